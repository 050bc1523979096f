// vok_make --compile-commands on the sample SDK: bear records the build's
// compiler runs into the project's compile_commands.json, with which
// clang-tidy finds the cross sysroot's headers for an armel source.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32  // bear, clang-tidy and the sample SDK's toolchains are Debian's
#include <set>
#include <sstream>

#include "json_check.h"
#include "sdk_fixture.h"

namespace {

namespace fs = std::filesystem;
using vt::RunResult;
using vt::SdkTest;

vt::Json read_database(const std::string& proj) {
    std::string error;
    vt::Json db = vt::parse_json(vt::read_file(proj + "/compile_commands.json"), &error);
    EXPECT_EQ("", error);
    return db;
}

// The sources of the database's entries, each checked to be compiled by the
// armel compiler against the rootstrap's sysroot.
std::set<std::string> armel_sources(const vt::Json& db, const std::string& proj, const std::string& root) {
    std::set<std::string> files;
    for (const vt::Json& e : db.items) {
        files.insert(e["file"].text);
        EXPECT_EQ(proj, e["directory"].text);
        const vt::Json& args = e["arguments"];
        EXPECT_EQ("/usr/bin/arm-linux-gnueabi-gcc", args[0].text);
        bool sysroot = false;
        for (const vt::Json& a : args.items) sysroot |= a.text == "--sysroot=" + root;
        EXPECT_TRUE(sysroot) << e["file"].text;
    }
    return files;
}

TEST_F(SdkTest, CompileCommandsLetClangTidyFindTheCrossSysroot) {
    const std::string hello = project("hello");
    RunResult r = vok_make(hello, request("armel", "GCC-12", "app", {"all", "--compile-commands"}));
    ASSERT_EQ(0, r.status) << r.out;
    const std::set<std::string> sources = {hello + "/src/count.c", hello + "/src/main.c"};
    EXPECT_EQ(sources, armel_sources(read_database(hello), hello, sysroot("armel")));

    // clang-tidy takes the compiler, its target and the sysroot from the
    // database: stdio.h comes from the cross compiler's C library or the
    // rootstrap's (both armel's), not from the host. (-H
    // lists the headers on standard error, which joins the output here.)
    RunResult tidy = vt::run_in(hello, {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", "clang-tidy", "-p", hello,
                                        "--checks=-*,clang-analyzer-*", "--extra-arg=-H", hello + "/src/main.c"});
    EXPECT_EQ(0, tidy.status) << tidy.out;
    EXPECT_EQ(std::string::npos, tidy.out.find("error:")) << tidy.out;
    std::string stdio;
    std::istringstream lines(tidy.out);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(". ", 0) == 0 && l.size() > 8 && l.compare(l.size() - 8, 8, "/stdio.h") == 0) stdio = l.substr(2);
    ASSERT_NE("", stdio) << tidy.out;
    const std::string header = fs::canonical(stdio).string();
    EXPECT_TRUE(header == "/usr/arm-linux-gnueabi/include/stdio.h" ||
                header == fs::canonical(sysroot("armel")).string() + "/usr/include/stdio.h")
        << header;

    // Built already, the next run still records every source.
    r = vok_make(hello, request("armel", "GCC-12", "app", {"--compile-commands"}));
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_EQ(sources, armel_sources(read_database(hello), hello, sysroot("armel")));
}

// A CMake project's database holds its own sources, without the compiler
// checks of CMake's configure (CMakeFiles/).
TEST_F(SdkTest, CompileCommandsOfACMakeProjectLeaveTheConfigureOut) {
    const std::string proj = new_project(
        "tiny", {{"CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(tiny C)\n"
                                    "include(CheckIncludeFile)\ncheck_include_file(stdio.h HAVE_STDIO)\n"
                                    "add_executable(tiny tiny.c)\n"},
                 {"tiny.c", "int main(void) { return 0; }\n"}});
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"--compile-commands", "all"}));
    ASSERT_EQ(0, r.status) << r.out;
    const vt::Json db = read_database(proj);
    ASSERT_EQ(1u, db.items.size()) << vt::read_file(proj + "/compile_commands.json");
    EXPECT_EQ(proj + "/tiny.c", db.items[0]["file"].text);
}

// A dry run shows bear in front of the command and writes no database; a
// build without bear on the PATH fails and says so.
TEST_F(SdkTest, CompileCommandsNeedBear) {
    const std::string hello = project("hello");
    RunResult r = vok_make(hello, request("armel", "GCC-12", "app", {"--dry-run", "--compile-commands"}));
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("  POSIX shell: bear --output " + hello + "/compile_commands.json -- "))
        << r.out;
    EXPECT_FALSE(vt::exists(hello + "/compile_commands.json"));
    const std::string into = "Would build into: " + out(hello, "Debug", target("armel", "GCC-12", "app")) + "\n";
    EXPECT_EQ(into, r.out.substr(r.out.size() - std::min(r.out.size(), into.size()))) << r.out;

    vt::TempDir empty;
    vt::ScopedEnv path("PATH", empty.path().c_str());
    r = vok_make(hello, request("armel", "GCC-12", "app", {"--compile-commands"}));
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("Error: bear could not be started: it writes the compilation database (Debian package "
                         "bear).\n"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("The build failed")) << r.out;
    EXPECT_FALSE(vt::exists(hello + "/compile_commands.json"));
}

}  // namespace

#else

TEST(CompileCommands, PosixOnly) { GTEST_SKIP() << "bear and the sample SDK's toolchains are a Debian host's"; }

#endif
