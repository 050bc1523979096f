// Real third-party code through the sample SDK: zlib with its own CMake
// build, unmodified, and lua with its own Makefile under a few lines on the
// make include, for the host's GCC and LLVM and for armel, Debug and Release;
// their programs run (armel under qemu-arm). The sources come from Debian's
// source packages through scripts/third-party, into build/third-party/.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32
#include <ostream>

#include "sdk_fixture.h"

namespace {

using vt::RunResult;

// What zlib's configure build adds: configure with SDK_CFLAGS alone, as
// configure links its tests with CFLAGS only.
const char kZlibConfigureMakefile[] =
    "# zlib's own configure and Makefile, run in the target's output folder.\n"
    "include $(VOK_MK)\n"
    "all: $(OUT)/Makefile\n"
    "\t$(MAKE) -C $(OUT)\n"
    "$(OUT)/Makefile:\n"
    "\tmkdir -p $(OUT) && cd $(OUT) && CFLAGS=\"$(CONFIG_CFLAGS) $(SDK_CFLAGS)\" $(CURDIR)/configure\n";

using vt::ThirdPartyTest;

struct Build {
    const char* project;  // zlib or lua
    const char* arch;     // "host" or armel
    const char* tool;
    const char* config;
};

void PrintTo(const Build& b, std::ostream* os) {
    *os << b.project << " " << b.arch << " " << b.tool << " " << b.config;
}

class ThirdPartyBuild : public ThirdPartyTest, public ::testing::WithParamInterface<Build> {};

TEST_P(ThirdPartyBuild, BuildsAndRuns) {
    const Build b = GetParam();
    const std::string arch = std::string(b.arch) == "host" ? arch_ : b.arch;
    const std::string name = b.project;
    std::string src = source(name);
    if (src.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    const bool zlib = name == "zlib";
    std::string proj = zlib ? copy_project(src, name) : lua_project(src);

    const std::string type = zlib ? "sharedLib" : "app";
    RunResult r = vok_make(proj, request(arch, b.tool, type, {"-c", b.config, "all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string folder = out(proj, b.config, target(arch, b.tool, type));
    const int machine = arch == "armel" ? 40 : vt::read_elf(vt::command_path("vok")).machine;

    if (zlib) {
        std::string cache = vt::read_file(folder + "/CMakeCache.txt");
        EXPECT_NE(cache.find(std::string("CMAKE_BUILD_TYPE:STRING=") + b.config + "\n"), std::string::npos);
        // Configure checks link against the sysroot.
        EXPECT_NE(cache.find("HAVE_FSEEKO:INTERNAL=1\n"), std::string::npos);
        EXPECT_EQ(vt::read_elf(folder + "/libz.so").machine, machine);
        RunResult run = run_program(arch, {folder + "/example"});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("uncompress(): hello, hello!\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("inflate with dictionary: hello, hello!\n"), std::string::npos) << run.out;
    } else {
        EXPECT_NE(r.out.find(std::string(b.config) == "Release" ? "-O2 -DNDEBUG" : "-O0 -g"), std::string::npos)
            << r.out;
        EXPECT_EQ(vt::read_elf(folder + "/lua").machine, machine);
        RunResult run = run_lua(arch, folder + "/lua");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.rfind(vt::kLuaScriptPrints, 0), 0u) << run.out;
    }
}

std::vector<Build> builds() {
    std::vector<Build> all;
    for (const char* project : {"zlib", "lua"})
        for (const Build& t : {Build{"", "host", "GCC-12", ""}, Build{"", "host", "LLVM-14", ""},
                               Build{"", "armel", "GCC-12", ""}})
            for (const char* config : {"Debug", "Release"}) all.push_back({project, t.arch, t.tool, config});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Sdk, ThirdPartyBuild, ::testing::ValuesIn(builds()),
                         [](const ::testing::TestParamInfo<Build>& p) {
                             std::string name = std::string(p.param.project) + "_" + p.param.arch + "_" +
                                                p.param.tool + "_" + p.param.config;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// zlib's own configure on armel, given the compiler and SDK_CFLAGS from the
// make include, links its tests against the sysroot and finds vsnprintf
// (without it, zlib falls back to vsprintf).
TEST_F(ThirdPartyTest, ZlibConfigureFindsVsnprintfOnArmel) {
    std::string src = source("zlib");
    if (src.empty()) GTEST_SKIP() << "no third-party sources: run scripts/third-party";
    std::string proj = copy_project(src, "zlib");
    vt::write_file(proj + "/GNUmakefile", kZlibConfigureMakefile);
    RunResult r = vok_make(proj, request("armel", "GCC-12", "app", {"all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Checking for vsnprintf() in stdio.h... Yes."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Checking for return value of vsnprintf()... Yes."), std::string::npos) << r.out;
    const std::string folder = out(proj, "Debug", target("armel", "GCC-12", "app"));
    RunResult run = run_program("armel", {folder + "/example"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("uncompress(): hello, hello!\n"), std::string::npos) << run.out;
}

}  // namespace

#else

// The sample SDK targets a Debian host (see e2e_sdk_test.cpp).
TEST(ThirdPartyTest, PosixOnly) { GTEST_SKIP() << "the sample SDK targets a Debian host"; }

#endif
