// Clean builds of lua for armel (Release, -j8): the make that the build
// action runs, run directly (its words, folder and environment), and through
// vok_make: plain, through ccache with an empty cache and with a full one,
// and through distcc with two daemons on this machine's loopback addresses.
// Whole processes, interleaved round by round; medians with quartiles, and
// each as a ratio to the plain build through vok_make.
//
// Run from the source folder (as scripts/bench does), after
// scripts/third-party. Argument: rounds (default 11: each round builds lua
// four times).
#include <cstdlib>

#include "distcc_farm.h"
#include "proc.h"
#include "third_party.h"

extern char** environ;

using namespace bench;

namespace {

void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// No CCACHE_* or DISTCC_* setting of the caller's reaches the builds.
void clear_launcher_environment() {
    std::vector<std::string> names = {"VOK_COMPILER_LAUNCHER"};
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        if (var.rfind("CCACHE_", 0) == 0 || var.rfind("DISTCC_", 0) == 0) names.push_back(var.substr(0, var.find('=')));
    }
    for (const std::string& n : names) unsetenv(n.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? rounds_from(argc, argv) : 11;
    std::string build = build_folder();
    std::string lua = vt::third_party_dir(fs::current_path().string(), "lua");
    if (lua.empty()) {
        std::fprintf(stderr, "no lua sources: run scripts/third-party from the source folder\n");
        return 2;
    }
    ScratchSdk sdk(build);
    std::string proj = (sdk.root / "workspace" / "lua").string();
    fs::create_directories(sdk.root / "workspace");
    fs::copy(lua, proj, fs::copy_options::recursive);
    fs::create_directories(proj + "/Debug");
    spill(proj + "/GNUmakefile", vt::kLuaMakefile);
    const std::string out = proj + "/Release/zavri-1.0-device.core_gcc-12-armel.app";

    clear_launcher_environment();
    const std::string cold_cache = (sdk.root / "ccache-cold").string();
    const std::string warm_cache = (sdk.root / "ccache-warm").string();
    set("CCACHE_CONFIGPATH", (sdk.root / "ccache.conf").string());
    fs::create_directories(sdk.root / "distcc");
    set("DISTCC_DIR", (sdk.root / "distcc").string());
    vt::DistccFarm farm((sdk.root / "farm").string());
    if (!farm.ok()) {
        std::fprintf(stderr, "%s\n", farm.error().c_str());
        return 1;
    }
    set("DISTCC_HOSTS", farm.hosts());

    const std::vector<std::string> words = {sdk.inst + "/bin/vok_make", "-v", "1.0", "-a", "armel", "-t", "GCC-12",
                                            "-p", "app", "-c", "Release", "all", "-j8"};
    auto clean = [out] {
        std::error_code ec;
        fs::remove_all(out, ec);
    };
    Contender plain{words, proj + "/Debug"};
    plain.before = [clean] {
        clean();
        unsetenv("VOK_COMPILER_LAUNCHER");
    };
    // The recording build is the first one: it creates the target too.
    Contender direct = make_the_action_runs(sdk, "gcc-12-armel.app.xml", plain, build);
    direct.before = clean;
    Contender cold{words, proj + "/Debug"};
    cold.before = [clean, cold_cache] {
        clean();
        std::error_code ec;
        fs::remove_all(cold_cache, ec);
        set("VOK_COMPILER_LAUNCHER", "ccache");
        set("CCACHE_DIR", cold_cache);
    };
    // Its cache is filled by the untimed first run and kept.
    Contender warm{words, proj + "/Debug"};
    warm.before = [clean, warm_cache] {
        clean();
        set("VOK_COMPILER_LAUNCHER", "ccache");
        set("CCACHE_DIR", warm_cache);
    };
    Contender distcc{words, proj + "/Debug"};
    distcc.before = [clean] {
        clean();
        set("VOK_COMPILER_LAUNCHER", "distcc");
    };

    std::printf("clean build of lua for armel (Release, -j8) through vok_make: median (quartiles) of %d rounds\n",
                rounds);
    std::vector<Series> s = interleave({plain, cold, warm, distcc, direct}, rounds);
    const char* names[] = {"plain", "ccache, empty cache", "ccache, full cache", "distcc, two local daemons",
                           "make run directly"};
    const double base = s[0].med();
    for (size_t i = 0; i < s.size(); ++i)
        std::printf("%-26s %s ms   %5.2fx plain\n", names[i], s[i].text().c_str(), s[i].med() / base);
    std::printf("plain through vok_make: %.3fx the make run directly\n", base / s[4].med());
    farm.stop();
    for (const auto& d : farm.daemons())
        std::printf("distccd on %s: %zu compiles\n", d.addr.c_str(), vt::DistccFarm::compiles(d).size());
    return 0;
}
