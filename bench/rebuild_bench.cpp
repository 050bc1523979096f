// A no-op rebuild of the sample application through vok_make, timed against
// the make that the build action runs, run directly with the same words, in
// the same folder and with the same environment as the action gives it, with
// the sample SDK alone and with 1,000 and 10,000 extra descriptors in the
// plugin folder.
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
    Contender make = make_the_action_runs(sdk, "gcc-12-host.app.xml", vok_make, build);

    // A no-op rebuild comes once the descriptors changed are old enough for
    // the catalogue cache to take them in.
    settle();
    std::printf("no-op rebuild of the sample application: median (quartiles) of %d rounds\n", rounds);
    std::string line;
    for (const std::string& w : make.args) line += " " + w;
    std::printf("make as the action runs it, in %s with %zu variables:%s\n", make.cwd.c_str(), make.env.size(),
                line.c_str());
    size_t descriptors = 0;
    for (const auto& e : fs::directory_iterator(sdk.plugins)) descriptors += e.path().extension() == ".xml";
    const std::string label = "sample SDK (" + std::to_string(descriptors) + " descriptors)";
    report(label.c_str(), interleave({vok_make, make}, rounds));
    add_descriptors(sdk.plugins, 1000);
    settle();
    report("with 1,000 extra descriptors", interleave({vok_make, make}, rounds));
    // The same 1,000 and 9,000 more (ids are numbered from 0 again).
    add_descriptors(sdk.plugins, 10000);
    settle();
    report("with 10,000 extra descriptors", interleave({vok_make, make}, rounds));
    return 0;
}
