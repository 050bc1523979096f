// Compiles through a launcher named by VOK_COMPILER_LAUNCHER, end to end on
// this machine: ccache serves a clean rebuild from its cache with identical
// objects; distcc spreads a -j8 build over two daemons on loopback addresses
// and, with no daemon answering, compiles locally. For armel (lua, with its
// own Makefile) and the host (zlib, with its own CMake build); the programs
// run, armel under qemu-arm.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "distcc_farm.h"
#include "platform/platform.h"
#include "sdk_fixture.h"

namespace {

using vt::RunResult;

struct Build {
    const char* project;  // lua (make) or zlib (CMake)
    const char* arch;     // "host" or armel
    const char* tool;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.project << " " << b.arch << " " << b.tool; }

std::string param_name(const ::testing::TestParamInfo<Build>& p) {
    std::string name = std::string(p.param.project) + "_" + p.param.arch + "_" + p.param.tool;
    for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}

// Every object file below folder, by its path there, with its content.
std::map<std::string, std::string> objects(const std::string& folder) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".o")
            found[std::filesystem::relative(it->path(), folder).string()] = vt::read_file(it->path().string());
    return found;
}

class LauncherTest : public vt::ThirdPartyTest {
protected:
    void SetUp() override {
        ThirdPartyTest::SetUp();
        // Only this test's settings reach ccache and distcc: its own cache,
        // configuration and lock folder, no system configuration, no farm.
        std::vector<std::string> names;
        for (char** e = environ; *e; ++e) {
            std::string var = *e;
            if (var.rfind("CCACHE_", 0) == 0 || var.rfind("DISTCC_", 0) == 0)
                names.push_back(var.substr(0, var.find('=')));
        }
        for (const std::string& n : names) env(n, nullptr);
        env("CCACHE_DIR", tmp_.sub("ccache").c_str());
        env("CCACHE_CONFIGPATH", tmp_.sub("ccache.conf").c_str());
        std::filesystem::create_directories(tmp_.sub("distcc"));
        env("DISTCC_DIR", tmp_.sub("distcc").c_str());
    }

    void env(const std::string& name, const char* value) {
        envs_.push_back(std::make_unique<vt::ScopedEnv>(name.c_str(), value));
    }

    // The project of a build, copied into the workspace.
    std::string project_for(const Build& b) {
        std::string src = source(b.project);
        if (src.empty()) return "";
        return is_zlib(b) ? copy_project(src, b.project) : lua_project(src);
    }

    static bool is_zlib(const Build& b) { return std::string(b.project) == "zlib"; }
    std::string arch_of(const Build& b) const { return std::string(b.arch) == "host" ? arch_ : b.arch; }
    static const char* type_of(const Build& b) { return is_zlib(b) ? "sharedLib" : "app"; }

    RunResult make(const std::string& proj, const Build& b, const std::string& goal) {
        return vok_make(proj, request(arch_of(b), b.tool, type_of(b), {goal, "-j8"}), true);
    }

    std::string folder_of(const std::string& proj, const Build& b) const {
        return out(proj, "Debug", target(arch_of(b), b.tool, type_of(b)));
    }

    // The C compiler of a build, by its full path.
    std::string compiler_of(const Build& b) const {
        if (std::string(b.arch) == "armel") return "/usr/bin/arm-linux-gnueabi-gcc";
        return std::string(b.tool) == "LLVM-14" ? "/usr/bin/clang" : "/usr/bin/gcc";
    }

    // Runs what the build made: lua on a script, zlib's example.
    void expect_program_runs(const std::string& folder, const Build& b) {
        if (is_zlib(b)) {
            RunResult run = run_program(arch_of(b), {folder + "/example"});
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_NE(run.out.find("uncompress(): hello, hello!\n"), std::string::npos) << run.out;
        } else {
            RunResult run = run_lua(arch_of(b), folder + "/lua");
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_EQ(run.out.rfind(vt::kLuaScriptPrints, 0), 0u) << run.out;
        }
    }

    // ccache's counters (ccache --print-stats: a name and a number a line).
    std::map<std::string, long> ccache_stats() {
        RunResult r = vt::run_in(tmp_.path(), {"ccache", "--print-stats"});
        std::map<std::string, long> stats;
        std::istringstream in(r.out);
        std::string name;
        long n;
        while (in >> name >> n) stats[name] = n;
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(stats.empty()) << r.out;
        return stats;
    }

    std::vector<std::unique_ptr<vt::ScopedEnv>> envs_;
};

class CcacheBuild : public LauncherTest, public ::testing::WithParamInterface<Build> {};

// A plain build, then through ccache cold, then a clean rebuild through it
// warm: every object of the rebuild is a hit, and all three builds leave the
// same objects byte for byte.
TEST_P(CcacheBuild, CleanRebuildComesFromTheCacheWithIdenticalObjects) {
    const Build b = GetParam();
    std::string proj = project_for(b);
    if (proj.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    const std::string folder = folder_of(proj, b);

    RunResult r = make(proj, b, "all");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto plain = objects(folder);
    ASSERT_GT(plain.size(), 10u);
    ASSERT_EQ(make(proj, b, "clean").status, 0);
    ASSERT_TRUE(objects(folder).empty());

    env("VOK_COMPILER_LAUNCHER", "ccache");
    r = make(proj, b, "all");
    ASSERT_EQ(r.status, 0) << r.out;
    if (is_zlib(b))
        EXPECT_NE(vt::read_file(folder + "/toolchain.cmake").find("set(CMAKE_C_COMPILER_LAUNCHER \"ccache\")\n"),
                  std::string::npos);
    else
        EXPECT_NE(r.out.find("ccache " + compiler_of(b) + " "), std::string::npos) << r.out;
    auto stats = ccache_stats();
    EXPECT_EQ(stats["cache_miss"], (long)plain.size());
    EXPECT_EQ(stats["direct_cache_hit"] + stats["preprocessed_cache_hit"], 0);
    EXPECT_TRUE(objects(folder) == plain) << "objects differ from the plain build's";

    ASSERT_EQ(make(proj, b, "clean").status, 0);
    ASSERT_TRUE(objects(folder).empty());
    ASSERT_EQ(vt::run_in(tmp_.path(), {"ccache", "--zero-stats"}).status, 0);
    r = make(proj, b, "all");
    ASSERT_EQ(r.status, 0) << r.out;
    stats = ccache_stats();
    EXPECT_EQ(stats["direct_cache_hit"], (long)plain.size());
    EXPECT_EQ(stats["cache_miss"], 0);
    EXPECT_TRUE(objects(folder) == plain) << "objects differ from the plain build's";
    expect_program_runs(folder, b);
}

INSTANTIATE_TEST_SUITE_P(Sdk, CcacheBuild,
                         ::testing::Values(Build{"lua", "armel", "GCC-12"}, Build{"zlib", "host", "LLVM-14"}),
                         param_name);

class DistccBuild : public LauncherTest, public ::testing::WithParamInterface<Build> {};

// Every object is compiled by one of the two daemons, each daemon compiles
// some, by the compiler's full path, and nothing falls back to this machine.
TEST_P(DistccBuild, SpreadsOverTwoDaemons) {
    const Build b = GetParam();
    std::string proj = project_for(b);
    if (proj.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    const std::string folder = folder_of(proj, b);

    env("VOK_COMPILER_LAUNCHER", "distcc");
    // On a loaded machine a loopback connection is now and then reset, and
    // distcc then compiles that file here, as it should: such a build is
    // made again, with new daemons, up to three times in all.
    std::unique_ptr<vt::DistccFarm> farm;
    RunResult r;
    for (int attempt = 1;; ++attempt) {
        farm.reset();
        farm = std::make_unique<vt::DistccFarm>(tmp_.sub("farm" + std::to_string(attempt)));
        ASSERT_TRUE(farm->ok()) << farm->error();
        env("DISTCC_HOSTS", farm->hosts().c_str());
        r = make(proj, b, "all");
        ASSERT_EQ(r.status, 0) << r.out;
        if (r.out.find("running locally") == std::string::npos || attempt == 3) break;
        std::cerr << "attempt " << attempt << " fell back to a local compile; building again:\n" << r.out;
        ASSERT_EQ(make(proj, b, "clean").status, 0);
    }
    EXPECT_EQ(r.out.find("running locally"), std::string::npos) << r.out;
    const size_t built = objects(folder).size();
    ASSERT_GT(built, 10u);
    // CMake's configure checks compile through the launcher too.
    EXPECT_GE(farm->wait_for_compiles(built), built);
    farm->stop();
    for (const auto& d : farm->daemons()) {
        const auto lines = vt::DistccFarm::compiles(d);
        EXPECT_FALSE(lines.empty()) << "distccd on " << d.addr << " compiled nothing";
        for (const std::string& line : lines) EXPECT_NE(line.find(" " + compiler_of(b) + " "), std::string::npos) << line;
    }
    expect_program_runs(folder, b);
}

INSTANTIATE_TEST_SUITE_P(Sdk, DistccBuild,
                         ::testing::Values(Build{"lua", "armel", "GCC-12"}, Build{"zlib", "host", "GCC-12"}),
                         param_name);

// Hosts where nothing listens: distcc says so and compiles here, and the
// build succeeds.
TEST_F(LauncherTest, DistccWithNoDaemonAnsweringCompilesLocally) {
    const Build b{"lua", "armel", "GCC-12"};
    std::string proj = project_for(b);
    if (proj.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    const std::string hosts = "127.0.0.2:" + std::to_string(vt::free_port("127.0.0.2")) + " 127.0.0.3:" +
                              std::to_string(vt::free_port("127.0.0.3"));
    env("DISTCC_HOSTS", hosts.c_str());
    env("VOK_COMPILER_LAUNCHER", "distcc");
    RunResult r = make(proj, b, "all");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("distcc " + compiler_of(b) + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Warning: failed to distribute"), std::string::npos) << r.out;
    expect_program_runs(folder_of(proj, b), b);
}

// A launcher that cannot run fails the build before make runs, saying what is
// wrong with it; one that runs but makes nothing (echo) fails it at the first
// file that was not made, not a build that looks done.
TEST_F(LauncherTest, UnusableLauncherIsNamed) {
    std::string proj = project("hello");
    const std::string dir = tmp_.sub("launchers");
    std::filesystem::create_directories(dir + "/folder-launcher");
    vt::write_file(dir + "/plain-file", "#!/bin/sh\nexec \"$@\"\n");  // not executable
    std::string path;
    plat_getenv("PATH", &path);
    env("PATH", (dir + ":" + path).c_str());
    const std::string start = "vok-build: the compiler launcher ";
    struct Case {
        const char* launcher;
        std::string says;
    } cases[] = {
        {"no-such-launcher --flag", start + "\"no-such-launcher\" (VOK_COMPILER_LAUNCHER) is not installed"},
        {"plain-file", start + "\"plain-file\" (VOK_COMPILER_LAUNCHER) cannot run: " + dir +
                           "/plain-file is not executable"},
        {"", start + "\"" + dir + "/plain-file\" (VOK_COMPILER_LAUNCHER) cannot run: " + dir +
                 "/plain-file is not executable"},
        {"folder-launcher", start + "\"folder-launcher\" (VOK_COMPILER_LAUNCHER) cannot run: " + dir +
                                "/folder-launcher is a folder"},
    };
    for (const Case& c : cases) {
        const std::string launcher = *c.launcher ? c.launcher : dir + "/plain-file";
        env("VOK_COMPILER_LAUNCHER", launcher.c_str());
        RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"all"}), true);
        EXPECT_NE(r.status, 0) << launcher;
        EXPECT_NE(r.out.find(c.says + "\n"), std::string::npos) << r.out;
        EXPECT_TRUE(objects(proj + "/Debug").empty()) << launcher;
    }

    env("VOK_COMPILER_LAUNCHER", "echo");
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"all"}), true);
    EXPECT_NE(r.status, 0) << r.out;
    const std::string out = "Debug/" + target(arch_, "GCC-12", "app");
    EXPECT_NE(r.out.find("vok.mk: " + out + "/obj/src/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(".o was not made, though the commands for it succeeded (the compiler launcher: "
                         "VOK_COMPILER_LAUNCHER=echo)\n"),
              std::string::npos)
        << r.out;
    const std::string product = out + "/hello";
    EXPECT_FALSE(vt::exists(proj + "/" + product));
}

}  // namespace

#else

// The sample SDK targets a Debian host (see e2e_sdk_test.cpp).
TEST(LauncherTest, PosixOnly) { GTEST_SKIP() << "the sample SDK targets a Debian host"; }

#endif
