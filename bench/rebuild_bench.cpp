// A no-op rebuild of the sample application through vok_make, timed against
// the make that the build action runs, run directly with the same words, in
// the same folder and with the same environment as the action gives it, with
// the sample SDK alone and with 1,000 extra descriptors in the plugin folder.
// Whole processes, interleaved round by round; medians with quartiles.
//
// Run from the source folder (as scripts/bench does); the build folder is the
// one this program was built in. Argument: rounds (default 31).
#include <stdlib.h>
#include <sys/utsname.h>

#include "proc.h"

using namespace bench;

namespace {

void report(const char* what, const std::vector<Series>& s) {
    double make = s[1].med(), vm = s[0].med();
    std::printf("%-30s make %s ms   vok_make %s ms   %5.2fx (+%.2f ms)\n", what, s[1].text().c_str(),
                s[0].text().c_str(), vm / make, vm - make);
}

// The make that the build action runs for this request, as it runs it: the
// toolchain's make is replaced for one no-op build by a recorder that notes
// its folder, words and environment and then becomes make.
Contender make_the_action_runs(const ScratchSdk& sdk, const Contender& vok_make, const std::string& build) {
    const std::string descriptor = sdk.plugins + "/gcc-12-host.app.xml";
    const std::string original = slurp(descriptor);
    const std::string recorder = build + "/bench-helpers/record_make";
    std::string recording = replace_all(original, "path=\"/usr/bin/make\"", "path=\"" + recorder + "\"");
    if (recording == original) {
        std::fprintf(stderr, "%s names no /usr/bin/make\n", descriptor.c_str());
        std::exit(1);
    }
    const std::string log = sdk.root.string() + "/make.log";
    spill(descriptor, recording);
    setenv("VOK_BENCH_MAKE_LOG", log.c_str(), 1);
    run(vok_make.args, vok_make.cwd);
    unsetenv("VOK_BENCH_MAKE_LOG");
    spill(descriptor, original);

    std::string data = slurp(log);
    std::vector<std::string> items;
    for (size_t at = 0; at < data.size();) {
        size_t end = data.find('\0', at);
        if (end == std::string::npos) break;
        items.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    // folder, "", words..., "", environment...
    size_t words_end = 2;
    while (words_end < items.size() && !items[words_end].empty()) ++words_end;
    if (items.size() < 2 || words_end >= items.size()) {
        std::fprintf(stderr, "no make was recorded in %s\n", log.c_str());
        std::exit(1);
    }
    std::vector<std::string> args{"/usr/bin/make"};
    args.insert(args.end(), items.begin() + 2, items.begin() + static_cast<long>(words_end));
    Contender make{args, items[0]};
    make.env.assign(items.begin() + static_cast<long>(words_end) + 1, items.end());
    return make;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = rounds_from(argc, argv);
    std::string build = build_folder();
    std::string source = fs::current_path().string();
    if (!fs::exists(source + "/examples/hello/Makefile")) {
        std::fprintf(stderr, "run from the source folder\n");
        return 2;
    }
    ScratchSdk sdk(build);
    std::string proj = (sdk.root / "workspace" / "hello").string();
    fs::create_directories(proj + "/Debug");
    for (const char* item : {"Makefile", "zavri-manifest.xml", "src"})
        fs::copy(source + "/examples/hello/" + item, proj + "/" + item, fs::copy_options::recursive);
    struct utsname u {};
    uname(&u);
    std::string arch = u.machine;

    Contender vok_make{{sdk.inst + "/bin/vok_make", "-v", "1.0", "-a", arch, "-t", "GCC-12", "-p", "app",
                        "all"},
                       proj + "/Debug"};
    // The first build creates the target and builds the program.
    run(vok_make.args, vok_make.cwd);
    Contender make = make_the_action_runs(sdk, vok_make, build);

    // A no-op rebuild comes once the descriptors changed are old enough for
    // the catalogue cache to take them in.
    settle();
    std::printf("no-op rebuild of the sample application: median (quartiles) of %d rounds\n", rounds);
    std::string line;
    for (const std::string& w : make.args) line += " " + w;
    std::printf("make as the action runs it, in %s with %zu variables:%s\n", make.cwd.c_str(), make.env.size(),
                line.c_str());
    report("sample SDK (11 descriptors)", interleave({vok_make, make}, rounds));
    add_descriptors(sdk.plugins, 1000);
    settle();
    report("with 1,000 extra descriptors", interleave({vok_make, make}, rounds));
    return 0;
}
