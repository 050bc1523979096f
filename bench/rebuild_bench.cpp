// A no-op rebuild of the sample application through vok_make, timed against
// the same make invocation run directly in the project folder, with the
// sample SDK alone and with 1,000 extra descriptors in the plugin folder.
// Whole processes, interleaved round by round; medians with quartiles.
//
// Run from the source folder (as scripts/bench does); the build folder is the
// one this program was built in. Argument: rounds (default 31).
#include <stdlib.h>
#include <sys/utsname.h>

#include <utility>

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
    // What the make action of the host GCC toolchain runs in the project
    // folder: make, with the build's values in its environment. Set here for
    // the whole run; the action sets them again for the vok_make runs.
    const std::pair<const char*, std::string> environment[] = {
        {"VOK_MK", sdk.inst + "/share/vok/vok.mk"}, {"CC", "/usr/bin/gcc"}, {"CXX", "/usr/bin/g++"},
        {"AR", "/usr/bin/ar"}, {"RANLIB", "/usr/bin/ranlib"}, {"STRIP", "/usr/bin/strip"},
        {"CROSS_COMPILE", ""}, {"SDK_CFLAGS", "--sysroot=/"}, {"SDK_LDFLAGS", "--sysroot=/"},
        {"SYSROOT", "/"}, {"BUILD_CONFIG", "Debug"}, {"OUT", "Debug/zavri-1.0-host.core_gcc-12-host.app"},
        {"PROJECT_TYPE", "app"}, {"ARCH", arch}, {"APP_ID", "org.zavri.sample.hello"}, {"SDK_PATH", sdk.sdk}};
    for (const auto& [name, value] : environment) setenv(name, value.c_str(), 1);
    Contender make{{"/usr/bin/make", "all"}, proj};

    // The first build creates the target and builds the program; a no-op
    // rebuild comes later, once the new descriptor is old enough for the
    // catalogue cache to take it in.
    run(vok_make.args, vok_make.cwd);
    settle();
    std::printf("no-op rebuild of the sample application: median (quartiles) of %d rounds\n", rounds);
    report("sample SDK (11 descriptors)", interleave({vok_make, make}, rounds));
    add_descriptors(sdk.plugins, 1000);
    settle();
    report("with 1,000 extra descriptors", interleave({vok_make, make}, rounds));
    return 0;
}
