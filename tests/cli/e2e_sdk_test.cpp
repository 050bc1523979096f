// The main job end to end: the sample SDK installed with `cmake --install`,
// vok_make run from a sample project's Debug folder, the real vok running the
// toolchain's make action, and the programs it built.
#include <gtest/gtest.h>

#include "test_util.h"

#ifndef _WIN32
#include <algorithm>
#include <random>

#include "platform/command_words.h"
#include "sdk_fixture.h"

namespace {

namespace fs = std::filesystem;

using vt::RunResult;
using vt::run_in;
using vt::SdkTest;

fs::file_time_type mtime(const std::string& path) { return fs::last_write_time(path); }

const char kGreeting[] = "Hello from org.zavri.sample.hello";

std::string words_line(const std::string& arch) {
    return "8 distinct words on " + arch + ", \"be\" most often (2 times)\n";
}

class HostToolchainTest : public SdkTest, public ::testing::WithParamInterface<const char*> {};

// Each host toolchain builds the three project types and the C++
// application; the applications run and the libraries are what their type
// says.
TEST_P(HostToolchainTest, BuildsEveryProjectType) {
    const std::string tool = GetParam();

    std::string hello = project("hello");
    RunResult r = vok_make(hello, request(arch_, tool, "app", {"all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("APPLICATION_ID\t: org.zavri.sample.hello\n"), std::string::npos) << r.out;
    RunResult run = run_in(tmp_.path(), {out(hello, "Debug", target(arch_, tool, "app")) + "/hello"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kGreeting) + " (" + arch_ + ", Debug build, assertions on)\n" +
                           "\"native code runs here\" has 4 words\n");

    std::string greet = project("greet");
    r = vok_make(greet, request(arch_, tool, "sharedLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("APPLICATION_ID\t: \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-fPIC"), std::string::npos) << r.out;
    vt::Elf so = vt::read_elf(out(greet, "Debug", target(arch_, tool, "sharedLib")) + "/libgreet.so");
    EXPECT_TRUE(so.ok);
    EXPECT_EQ(so.type, 3);

    std::string calc = project("calc");
    r = vok_make(calc, request(arch_, tool, "staticLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string archive = vt::read_file(out(calc, "Debug", target(arch_, tool, "staticLib")) + "/libcalc.a");
    EXPECT_EQ(archive.compare(0, 8, "!<arch>\n"), 0);

    std::string words = project("words");
    r = vok_make(words, request(arch_, tool, "app", {"-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(tool == "GCC-12" ? "/usr/bin/g++ " : "/usr/bin/clang++ "), std::string::npos) << r.out;
    run = run_in(tmp_.path(), {out(words, "Debug", target(arch_, tool, "app")) + "/words"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, words_line(arch_));

    // One target per pair, written into the plugin folder.
    for (const char* type : {"app", "sharedLib", "staticLib"}) {
        std::string id = target(arch_, tool, type);
        EXPECT_TRUE(vt::exists(inst_ + "/plugins/" + id + ".xml")) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Sdk, HostToolchainTest, ::testing::Values("GCC-12", "LLVM-14"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// The second build of an unchanged project creates no target, prints no
// creation notice and rebuilds nothing.
TEST_F(SdkTest, SecondBuildIsUpToDate) {
    std::string hello = project("hello");
    RunResult first = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("Info: Target has created. [zavri-1.0-host.core_gcc-12-host.app]\n"),
              std::string::npos) << first.out;
    std::string program = out(hello, "Debug", "zavri-1.0-host.core_gcc-12-host.app") + "/hello";
    auto built = mtime(program);
    size_t plugins = 0;
    for (auto& e : fs::directory_iterator(inst_ + "/plugins")) plugins += e.is_regular_file();

    RunResult second = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out.find("Target has created"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Nothing to be done"), std::string::npos) << second.out;
    // The last line of a build names its output folder.
    const std::string built_line = "Built: " + out(hello, "Debug", "zavri-1.0-host.core_gcc-12-host.app") + "\n";
    for (const RunResult* r : {&first, &second})
        EXPECT_EQ(r->out.substr(r->out.size() - std::min(r->out.size(), built_line.size())), built_line) << r->out;
    size_t after = 0;
    for (auto& e : fs::directory_iterator(inst_ + "/plugins")) after += e.is_regular_file();
    EXPECT_EQ(after, plugins);
    EXPECT_EQ(mtime(program), built);
}

// Release builds into its own folder with optimisation and without
// assertions; Debug keeps its own build.
TEST_F(SdkTest, ReleaseBuildsWithItsOwnFlags) {
    std::string hello = project("hello");
    RunResult debug = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(debug.status, 0) << debug.out;
    EXPECT_NE(debug.out.find("-O0 -g"), std::string::npos) << debug.out;

    RunResult release = vok_make(hello, request(arch_, "GCC-12", "app", {"-c", "Release"}));
    ASSERT_EQ(release.status, 0) << release.out;
    EXPECT_NE(release.out.find("BUILD_CONFIG\t: Release\n"), std::string::npos) << release.out;
    EXPECT_NE(release.out.find("-O2 -DNDEBUG"), std::string::npos) << release.out;
    EXPECT_EQ(release.out.find("-O0"), std::string::npos) << release.out;
    EXPECT_EQ(release.out.find("warning: the configuration"), std::string::npos) << release.out;

    // The toolchain declares its configurations: another is refused before
    // anything is built.
    const std::string id = target(arch_, "GCC-12", "app");
    RunResult odd = vok_make(hello, request(arch_, "GCC-12", "app", {"-c", "release"}), true);
    EXPECT_NE(odd.status, 0) << odd.out;
    EXPECT_NE(odd.out.find("Configurations offered: Debug, Release; did you mean \"Release\"?\n"),
              std::string::npos) << odd.out;
    EXPECT_FALSE(vt::exists(out(hello, "release", id)));

    RunResult run = run_in(tmp_.path(), {out(hello, "Release", id) + "/hello"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string(kGreeting) + " (" + arch_ + ", Release build, assertions off)\n"),
              std::string::npos) << run.out;
    EXPECT_TRUE(vt::exists(out(hello, "Debug", id) + "/hello"));
}

// The armel applications, C and C++, are 32-bit ARM programs built against
// the cross root, and they run under qemu-arm.
TEST_F(SdkTest, ArmelApplicationsRunUnderQemu) {
    if (rootstrap_missing("armel")) GTEST_SKIP() << vt::kNoRootstraps;
    const std::string id = target("armel", "GCC-12", "app");
    std::string hello = project("hello");
    RunResult r = vok_make(hello, request("armel", "GCC-12", "app", {"all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("--sysroot=" + sysroot("armel") + " "), std::string::npos) << r.out;
    std::string program = out(hello, "Debug", id) + "/hello";
    vt::Elf e = vt::read_elf(program);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.elf_class, 1);
    EXPECT_EQ(e.machine, 40);
    RunResult run = run_program("armel", {program});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string(kGreeting) + " (armel, Debug build, assertions on)\n"),
              std::string::npos) << run.out;

    std::string words = project("words");
    r = vok_make(words, request("armel", "GCC-12", "app", {"-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("/usr/bin/arm-linux-gnueabi-g++ "), std::string::npos) << r.out;
    EXPECT_EQ(vt::read_elf(out(words, "Debug", id) + "/words").machine, 40);
    run = run_program("armel", {out(words, "Debug", id) + "/words"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, words_line("armel"));
}

// A compile error fails the build: the request resolves and make runs, but
// vok_make exits with -1 and leaves no program behind.
TEST_F(SdkTest, FailingCompileFailsTheBuild) {
    std::string hello = project("hello");
    vt::write_file(hello + "/src/count.c", "int count_words(const char *text) { return text }\n");
    RunResult r = vok_make(hello, request(arch_, "GCC-12", "app"));
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status << r.out;
    EXPECT_NE(r.out.find("Info: Target has created."), std::string::npos) << r.out;
    const std::string obj = "Debug/" + target(arch_, "GCC-12", "app") + "/obj/src/count.o";
    EXPECT_NE(r.out.find("-c -o " + obj + ".tmp src/count.c"), std::string::npos) << r.out;
    EXPECT_FALSE(vt::exists(out(hello, "Debug", target(arch_, "GCC-12", "app")) + "/hello"));
}

// A linker or compiler killed halfway (by the system's out-of-memory killer,
// say) after writing a few bytes leaves nothing that the next build takes
// for up to date: it links or compiles again and the program runs.
TEST_F(SdkTest, ToolKilledHalfwayLeavesNoProduct) {
    // gcc, except for the one run the case names: there the tool it runs (ld,
    // cc1) writes four bytes to the -o file and is killed, and it fails as gcc
    // then does.
    const std::string dying = tmp_.sub("dying-cc");
    vt::write_file(dying,
                   "#!/bin/sh\n"
                   "for a; do case $prev in -o) out=$a;; esac; prev=$a; done\n"
                   "case \" $* \" in *\" -c \"*) run=compile;; *) run=link;; esac\n"
                   "case \" $run $* \" in *\" $DIE_AT \"*)\n"
                   "  sh -c 'printf junk > \"$1\"; kill -9 $$' tool \"$out\"; exit 1;;\nesac\n"
                   "exec gcc \"$@\"\n");
    fs::permissions(dying, fs::perms::owner_all);
    struct Case {
        const char* what;
        const char* die_at;  // "link", or a word of the dying compile's command line
    } cases[] = {{"link", "link"}, {"compile of count.c", "src/count.c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string hello = project("hello");
        const std::string program = out(hello, "Debug", target(arch_, "GCC-12", "app")) + "/hello";
        {
            vt::ScopedEnv die("DIE_AT", c.die_at);
            RunResult r = vok_make(hello, request(arch_, "GCC-12", "app", {"all", "CC=" + dying}), true);
            ASSERT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
        }
        EXPECT_FALSE(vt::exists(program));
        RunResult again = vok_make(hello, request(arch_, "GCC-12", "app", {"all"}), true);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(again.out.find("Nothing to be done"), std::string::npos) << again.out;
        EXPECT_EQ(run_in(tmp_.path(), {program}).status, 0) << again.out;
        fs::remove_all(hello);
    }
}

// An SDK in a folder whose name holds a blank builds as any other: the make
// include is found and a second build rebuilds nothing.
TEST_F(SdkTest, SdkFolderWithABlank) {
    install_sdk(tmp_.sub("My SDK"));
    std::string hello = project("hello");
    RunResult r = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string program = out(hello, "Debug", target(arch_, "GCC-12", "app")) + "/hello";
    EXPECT_EQ(run_in(tmp_.path(), {program}).status, 0);
    r = vok_make(hello, request(arch_, "GCC-12", "app"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Nothing to be done"), std::string::npos) << r.out;
}

// Every target has its own output folder: an unchanged library built for
// armel and then for the host gives two libraries, each for its machine,
// and two rootstraps of one version and architecture do not share one.
TEST_F(SdkTest, EveryTargetBuildsIntoItsOwnFolder) {
    std::string greet = project("greet");
    RunResult r = vok_make(greet, request("armel", "GCC-12", "sharedLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    r = vok_make(greet, request(arch_, "GCC-12", "sharedLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Nothing to be done"), std::string::npos) << r.out;
    vt::Elf armel = vt::read_elf(out(greet, "Debug", target("armel", "GCC-12", "sharedLib")) + "/libgreet.so");
    vt::Elf host = vt::read_elf(out(greet, "Debug", target(arch_, "GCC-12", "sharedLib")) + "/libgreet.so");
    ASSERT_TRUE(armel.ok && host.ok);
    EXPECT_EQ(armel.machine, 40);
    EXPECT_NE(host.machine, 40);

    // A second host platform of version 1.0, told apart by its name.
    std::string host_root = vt::read_file(inst_ + "/plugins/zavri-1.0-host.core.xml");
    for (auto [from, to] : {std::pair<std::string, std::string>{"zavri-1.0-host.core", "zavri-1.0-lab.core"},
                            {"name=\"Zavri Host\"", "name=\"Zavri Lab\""}}) {
        size_t at = host_root.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        host_root.replace(at, from.size(), to);
    }
    vt::write_file(inst_ + "/plugins/zavri-1.0-lab.core.xml", host_root);
    r = vok_make(greet, request(arch_, "GCC-12", "sharedLib", {"-n", "Zavri Lab"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Nothing to be done"), std::string::npos) << r.out;
    EXPECT_TRUE(vt::exists(out(greet, "Debug", "zavri-1.0-lab.core_gcc-12-host.sharedLib") + "/libgreet.so"));
}

// The project type reaches make: the same sources give the product the
// type names.
TEST_F(SdkTest, ProjectTypeChoosesTheProduct) {
    std::string greet = project("greet");
    RunResult r = vok_make(greet, request(arch_, "GCC-12", "staticLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string folder = out(greet, "Debug", target(arch_, "GCC-12", "staticLib"));
    EXPECT_EQ(vt::read_file(folder + "/libgreet.a").compare(0, 8, "!<arch>\n"), 0);
    EXPECT_FALSE(vt::exists(folder + "/libgreet.so"));
    EXPECT_EQ(r.out.find("-fPIC"), std::string::npos) << r.out;
}

// The tools reach make so that a makefile or sub-make that sets its own
// keeps it, while one that sets none gets the target's.
TEST_F(SdkTest, SubMakeKeepsItsOwnTools) {
    std::string proj = new_project(
        "tools", {{"Makefile",
                   "include $(VOK_MK)\n"
                   "all:\n"
                   "\t@echo 'top: $(CC)|$(AR)|$(CROSS_COMPILE)|$(SDK_CFLAGS)|$(PROJECT_TYPE)|$(OUT)'\n"
                   "\t@$(MAKE) --no-print-directory -C sub\n"},
                  {"sub/Makefile", "CC = own-cc\nAR = ar rc\nall:\n\t@echo 'sub: $(CC)|$(AR)'\n"}});
    RunResult r = vok_make(proj, request("armel", "GCC-12", "staticLib"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("top: /usr/bin/arm-linux-gnueabi-gcc|/usr/bin/arm-linux-gnueabi-ar|"
                         "/usr/bin/arm-linux-gnueabi-|--sysroot=" + sysroot("armel") +
                         "|staticLib|Debug/zavri-1.0-device.core_gcc-12-armel.staticLib\n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sub: own-cc|ar rc\n"), std::string::npos) << r.out;
}

// Each make option reaches make as the word typed, blanks and quotes
// included, and nothing evaluates it: the project writes what make received.
TEST_F(SdkTest, MakeOptionsKeepTheirWords) {
    std::string proj = new_project(
        "options", {{"Makefile",
                     "include $(VOK_MK)\n"
                     "all:\n"
                     "\t@: $(foreach v,$(filter OPT_%,$(.VARIABLES)),$(file >$(v),$(value $(v))))\n"
                     "\t@: $(file >goals,$(MAKECMDGOALS))\n"}});
    std::vector<std::pair<std::string, std::string>> values = {
        {"OPT_1", "-DA -DB"},       {"OPT_2", "say \"hi\" \"\""}, {"OPT_3", "back\\slash\\"},
        {"OPT_4", "x  y "},         {"OPT_5", "tab\tin"},            {"OPT_6", "$(touch pwned) `touch pwned`; *"},
        {"OPT_7", "\\\"\\\\\""}};
    // And words drawn from the characters the splitting rules treat apart (a
    // fixed seed: every run draws the same; "v" first, as make drops a
    // value's leading blanks).
    std::mt19937 draw(12);
    const std::string special = "ab \t\"\\";
    for (int i = 0; i < 40; ++i) {
        std::string value = "v";
        for (size_t n = draw() % 12; n > 0; --n) value += special[draw() % special.size()];
        values.push_back({"OPT_R" + std::to_string(i), value});
    }
    std::vector<std::string> options = {"all"};
    for (const auto& [name, value] : values) options.push_back(name + "=" + value);
    options.push_back("-j2");
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "staticLib", options));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& [name, value] : values) EXPECT_EQ(vt::read_file(proj + "/" + name), value + "\n") << name;
    EXPECT_EQ(vt::read_file(proj + "/goals"), "all\n");
    EXPECT_FALSE(vt::exists(proj + "/pwned"));
    EXPECT_FALSE(vt::exists(proj + "/Debug/pwned"));

    // A single option with blanks, which joined begins and ends with a quote.
    fs::remove(proj + "/OPT_1");
    r = vok_make(proj, request(arch_, "GCC-12", "staticLib", {"OPT_1=-DA -DB"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vt::read_file(proj + "/OPT_1"), "-DA -DB\n");
}

// The action splits the options value by the rules vok's own command line
// is split by, whatever text it holds but the quoted form of an argument
// value (first and last character a double quote), which the engine treats
// apart: with make replaced by a recorder, the words it receives are those
// the rules give for random texts of the characters they treat apart.
TEST_F(SdkTest, ActionSplitsOptionsByTheCommandLineRules) {
    const std::string descriptor = inst_ + "/plugins/gcc-12-host.app.xml";
    std::string text = vt::read_file(descriptor);
    const std::string make_tool = "path=\"/usr/bin/make\"";
    size_t at = text.find(make_tool);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, make_tool.size(), "path=\"" + vt::helper_path("argrec") + "\"");
    vt::write_file(descriptor, text);
    const std::string vok = inst_ + "/bin/vok";
    RunResult r = run_in(tmp_.path(), {vok, "create", "-root", "zavri-1.0-host.core", "-tool", "gcc-12-host.app", "t"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string proj = new_project("split", {{"Makefile", ""}});
    const std::string log = tmp_.sub("argrec.log");
    vt::ScopedEnv logging("ARGREC_LOG", log.c_str());

    std::mt19937 draw(7);
    const std::string special = "a \t\"\\";
    int runs = 0;
    while (runs < 150) {
        std::string options;
        for (size_t n = draw() % 16; n > 0; --n) options += special[draw() % special.size()];
        if (!options.empty() && options.front() == '"' && options.back() == '"') continue;
        SCOPED_TRACE("options: [" + options + "]");
        vt::fs::remove(log);
        r = run_in(tmp_.path(), {vok, "action", "t", "--", "make", "-options=" + options, "-cliprojpath=" + proj,
                                 "-clibuildconfig=Debug", "-cliappid=", "-clisdkpath=" + sdk_});
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::vector<std::string>> recorded = vt::read_argrec(log);
        ASSERT_EQ(recorded.size(), 1u);
        std::vector<std::string> want;
        plat_split_command_line(("make " + options).c_str(), &want);
        want.erase(want.begin());
        EXPECT_EQ(recorded[0], want);
        ++runs;
    }
}

// A CMake project: a C++ program on a C library, a second program, and a
// test declared with its target.
const std::vector<std::pair<std::string, std::string>> kCMakeProject = {
    {"CMakeLists.txt",
     "cmake_minimum_required(VERSION 3.16)\nproject(shapes C CXX)\nenable_testing()\n"
     "add_library(area STATIC area.c)\nadd_executable(shapes main.cpp)\n"
     "target_link_libraries(shapes area)\nadd_executable(other other.c)\n"
     "add_test(NAME area COMMAND shapes)\nset_tests_properties(area PROPERTIES PASS_REGULAR_EXPRESSION \"area 9\")\n"},
    {"area.c", "double square_area(double side) { return side * side; }\n"},
    {"main.cpp",
     "#include <iostream>\nextern \"C\" double square_area(double side);\n"
     "int main() { std::cout << \"area \" << square_area(3) << \"\\n\"; }\n"},
    {"other.c", "int main(void) { return 0; }\n"}};

// A project with a CMakeLists.txt and no makefile is configured with a
// toolchain file made from the target and built in the target's output
// folder; make options that name targets carry over, and a second build
// neither configures again nor rebuilds.
TEST_F(SdkTest, CMakeProjectBuildsForEachTarget) {
    if (rootstrap_missing("armel")) GTEST_SKIP() << vt::kNoRootstraps;
    std::string proj = new_project("shapes", kCMakeProject);
    std::string host = out(proj, "Debug", target(arch_, "GCC-12", "app"));
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"shapes", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(vt::exists(host + "/toolchain.cmake"));
    EXPECT_FALSE(vt::exists(host + "/other"));
    RunResult run = run_in(tmp_.path(), {host + "/shapes"});
    EXPECT_EQ(run.out, "area 9\n");

    std::string armel = out(proj, "Debug", target("armel", "GCC-12", "app"));
    r = vok_make(proj, request("armel", "GCC-12", "app", {"all", "-j2"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(vt::read_file(armel + "/toolchain.cmake").find("set(CMAKE_SYSTEM_PROCESSOR \"arm\")"),
              std::string::npos);
    EXPECT_TRUE(vt::exists(armel + "/other"));
    EXPECT_EQ(vt::read_elf(armel + "/shapes").machine, 40);
    run = run_program("armel", {armel + "/shapes"});
    EXPECT_EQ(run.out, "area 9\n");

    auto built = mtime(armel + "/shapes");
    r = vok_make(proj, request("armel", "GCC-12", "app", {"all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Configuring"), std::string::npos) << r.out;
    EXPECT_EQ(mtime(armel + "/shapes"), built);

    // The test declared with its target runs under the emulator, which
    // finds the device's libraries in the rootstrap.
    r = vok_make(proj, request("armel", "GCC-12", "app", {"test"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("100% tests passed, 0 tests failed out of 1"), std::string::npos) << r.out;
}

// A configure that fails is run again by every later build until it
// succeeds, so a goal never runs in a folder CMake did not configure: here
// the folder already has a test/ subfolder, in which make would find
// nothing to do for "test" and succeed.
TEST_F(SdkTest, FailedConfigureRunsAgainUntilItSucceeds) {
    const std::string lists =
        "cmake_minimum_required(VERSION 3.16)\nproject(probe C)\nenable_testing()\nadd_subdirectory(test)\n";
    std::string proj = new_project(
        "probe", {{"CMakeLists.txt", lists + "message(FATAL_ERROR \"no probe yet\")\n"},
                  {"test/CMakeLists.txt", "add_executable(probe probe.c)\nadd_test(NAME probe COMMAND probe)\n"},
                  {"test/probe.c", "int main(void) { return 0; }\n"}});
    for (const char* goal : {"all", "test"}) {
        SCOPED_TRACE(goal);
        RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {goal}), true);
        EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
        EXPECT_NE(r.out.find("no probe yet"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("vok-build: CMake's configure of Debug/" + target(arch_, "GCC-12", "app") + " failed"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Nothing to be done"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("No rule to make target"), std::string::npos) << r.out;
    }
    vt::write_file(proj + "/CMakeLists.txt", lists);
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"all", "test"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("100% tests passed, 0 tests failed out of 1"), std::string::npos) << r.out;
}

// -DNAME=VALUE and -UNAME among the make options go to CMake's configure: a
// changed set configures again, the same set does not. A make project
// refuses them.
TEST_F(SdkTest, CacheOptionsGoToCMake) {
    std::string proj = new_project(
        "flavours", {{"CMakeLists.txt",
                      "cmake_minimum_required(VERSION 3.16)\nproject(flavours C)\n"
                      "option(WITH_EXTRA \"the extra program\" OFF)\nset(GREETING \"plain\" CACHE STRING \"\")\n"
                      "add_executable(main main.c)\ntarget_compile_definitions(main PRIVATE GREETING=\"${GREETING}\")\n"
                      "if(WITH_EXTRA)\n  add_executable(extra main.c)\n"
                      "  target_compile_definitions(extra PRIVATE GREETING=\"extra\")\nendif()\n"},
                     {"main.c", "#include <stdio.h>\nint main(void) { puts(GREETING); return 0; }\n"}});
    const std::string folder = out(proj, "Debug", target(arch_, "GCC-12", "app"));
    RunResult r = vok_make(proj, request(arch_, "GCC-12", "app", {"-DWITH_EXTRA=ON", "-DGREETING=two words", "all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(vt::exists(folder + "/extra"));
    EXPECT_EQ(run_in(tmp_.path(), {folder + "/main"}).out, "two words\n");

    r = vok_make(proj, request(arch_, "GCC-12", "app", {"-DWITH_EXTRA=ON", "-DGREETING=two words", "all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Configuring"), std::string::npos) << r.out;

    r = vok_make(proj, request(arch_, "GCC-12", "app", {"-UWITH_EXTRA", "all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Configuring done"), std::string::npos) << r.out;
    EXPECT_NE(vt::read_file(folder + "/CMakeCache.txt").find("WITH_EXTRA:BOOL=OFF\n"), std::string::npos);
    // The cache keeps what was set and not unset.
    EXPECT_EQ(run_in(tmp_.path(), {folder + "/main"}).out, "two words\n");

    std::string hello = project("hello");
    r = vok_make(hello, request(arch_, "GCC-12", "app", {"all", "-DFAST=1"}), true);
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
    EXPECT_NE(r.out.find("vok-build: \"-DFAST=1\" is a CMake cache option, and this project is built with make\n"),
              std::string::npos)
        << r.out;
}

// EXTRA_CPPFLAGS on the command line adds to the project's CPPFLAGS
// (calc's -Iinclude), where CPPFLAGS= would replace them.
TEST_F(SdkTest, ExtraFlagsAddToTheProjects) {
    std::string calc = project("calc");
    RunResult r = vok_make(calc, request(arch_, "GCC-12", "staticLib",
                                         {"EXTRA_CPPFLAGS=-DCALC_EXTRA=1", "EXTRA_CFLAGS=-Wshadow", "all"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" -Iinclude -DCALC_EXTRA=1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-Wall -Wextra -Wshadow -c "), std::string::npos) << r.out;
}

// The launcher's words reach it as typed, in make builds as in CMake ones:
// neither make nor the shell that runs a recipe acts on them.
TEST_F(SdkTest, LauncherWordsStayLiteral) {
    const std::string log = tmp_.sub("launcher.log"), launcher = tmp_.sub("launcher");
    vt::write_file(launcher, "#!/bin/sh\nprintf '%s\\n' \"$1\" \"$2\" >> \"$LAUNCHER_LOG\"\nshift 2\nexec \"$@\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
    vt::ScopedEnv log_env("LAUNCHER_LOG", log.c_str());
    vt::ScopedEnv env("VOK_COMPILER_LAUNCHER", (launcher + " A=`>owned` B=$(HOME)$$x'").c_str());
    struct Case {
        const char* what;
        std::string proj;
        std::string goal;
    } cases[] = {{"make", project("hello"), "all"}, {"CMake", new_project("shapes", kCMakeProject), "shapes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        RunResult r = vok_make(c.proj, request(arch_, "GCC-12", "app", {c.goal}), true);
        ASSERT_EQ(r.status, 0) << r.out;
        std::string words = vt::read_file(log);
        ASSERT_FALSE(words.empty());
        const std::string each = "A=`>owned`\nB=$(HOME)$$x'\n";  // one compile's
        for (size_t at = 0; at < words.size(); at += each.size()) ASSERT_EQ(words.substr(at, each.size()), each) << words;
        for (const auto& e : fs::recursive_directory_iterator(c.proj))
            EXPECT_NE(e.path().filename(), "owned") << e.path();
    }
}

// The toolchain file quotes every value for CMake, puts the launcher's
// words in front of each compiler and splits the emulator into its words.
TEST_F(SdkTest, ToolchainFileQuotesItsValues) {
    vt::ScopedEnv launcher("VOK_COMPILER_LAUNCHER", " /usr/bin/env\tA=1 ");
    RunResult r = run_in(tmp_.path(), {inst_ + "/libexec/vok-build", "toolchain-file", "/c c/cc\"", "x$y;z\\w",
                                       "ar", "ranlib", "strip", "make", "cmake", "armel", "T 1", "arm-", "k.app",
                                       "t 1", "/root", "-Wl,a \"b\"", "Linux", "arm", " qemu  -L\t/r ", "arm-x", "-"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "# CMake toolchain file of the target t 1 (T 1, armel),\n"
              "# written by the SDK's build action.\n"
              "set(CMAKE_SYSTEM_NAME \"Linux\")\n"
              "set(CMAKE_SYSTEM_PROCESSOR \"arm\")\n"
              "set(TARGET_TRIPLET \"arm-x\")\n"
              "set(CMAKE_C_COMPILER \"/c c/cc\\\"\")\n"
              "set(CMAKE_CXX_COMPILER \"x\\$y\\;z\\\\w\")\n"
              "set(CMAKE_C_COMPILER_LAUNCHER \"/usr/bin/env\" \"A=1\")\n"
              "set(CMAKE_CXX_COMPILER_LAUNCHER \"/usr/bin/env\" \"A=1\")\n"
              "set(CMAKE_AR \"ar\" CACHE FILEPATH \"Archiver\")\n"
              "set(CMAKE_RANLIB \"ranlib\" CACHE FILEPATH \"Ranlib\")\n"
              "set(CMAKE_STRIP \"strip\" CACHE FILEPATH \"Strip\")\n"
              "set(CMAKE_SYSROOT \"/root\")\n"
              "set(CMAKE_FIND_ROOT_PATH \"/root\")\n"
              "set(CMAKE_LIBRARY_ARCHITECTURE \"arm-x\")\n"
              "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
              "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)\n"
              "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)\n"
              "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)\n"
              "set(ENV{PKG_CONFIG_SYSROOT_DIR} \"/root\")\n"
              "set(ENV{PKG_CONFIG_LIBDIR} "
              "\"/root/usr/lib/arm-x/pkgconfig:/root/usr/lib/pkgconfig:/root/usr/share/pkgconfig\")\n"
              "set(ENV{PKG_CONFIG_PATH} \"\")\n"
              "set(CMAKE_EXE_LINKER_FLAGS_INIT \"-Wl,a \\\"b\\\"\")\n"
              "set(CMAKE_SHARED_LINKER_FLAGS_INIT \"-Wl,a \\\"b\\\"\")\n"
              "set(CMAKE_MODULE_LINKER_FLAGS_INIT \"-Wl,a \\\"b\\\"\")\n"
              "set(CMAKE_CROSSCOMPILING_EMULATOR \"qemu\" \"-L\" \"/r\")\n");
}

// The toolchain file serves a user's own CMake runs: written out for a
// target by its action, it cross-builds the project for armel.
TEST_F(SdkTest, ToolchainFileServesOwnCMakeRuns) {
    if (rootstrap_missing("armel")) GTEST_SKIP() << vt::kNoRootstraps;
    const std::string vok = inst_ + "/bin/vok";
    RunResult r = run_in(tmp_.path(), {vok, "create", "-root", "zavri-1.0-device.core", "-tool", "gcc-12-armel.app",
                                       "dev"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = run_in(tmp_.path(), {vok, "create", "-root", "zavri-1.0-host.core", "-tool", "llvm-14-host.app", "host"});
    ASSERT_EQ(r.status, 0) << r.out;

    std::string file = tmp_.sub("dev.cmake");
    r = run_in(tmp_.path(), {vok, "action", "dev", "--", "toolchain-file", "-file=" + file});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string text = vt::read_file(file);
    const std::string root = sysroot("armel");
    for (const std::string& line :
         {std::string("set(CMAKE_SYSTEM_NAME \"Linux\")\n"), std::string("set(TARGET_TRIPLET \"arm-linux-gnueabi\")\n"),
          std::string("set(CMAKE_C_COMPILER \"/usr/bin/arm-linux-gnueabi-gcc\")\n"),
          std::string("set(CMAKE_CXX_COMPILER \"/usr/bin/arm-linux-gnueabi-g++\")\n"),
          "set(CMAKE_SYSROOT \"" + root + "\")\n", "set(CMAKE_FIND_ROOT_PATH \"" + root + "\")\n",
          "set(CMAKE_CROSSCOMPILING_EMULATOR \"/usr/bin/qemu-arm\" \"-L\" \"" + root + "\")\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_EQ(text.find("LINKER_FLAGS"), std::string::npos) << text;
    r = run_in(tmp_.path(), {vok, "action", "dev", "--", "toolchain-file", "-file=-"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, text);

    // The host's own root: no system name and no sysroot, so CMake builds natively.
    r = run_in(tmp_.path(), {vok, "action", "host", "--", "toolchain-file", "-file=-"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("set(CMAKE_CXX_COMPILER \"/usr/bin/clang++\")\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CMAKE_SYSTEM_NAME"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CMAKE_SYSROOT"), std::string::npos) << r.out;

    // Without a file to write, the action fails.
    r = run_in(tmp_.path(), {vok, "action", "dev", "--", "toolchain-file"});
    EXPECT_NE(r.status, 0) << r.out;

    std::string proj = new_project("own-shapes", kCMakeProject);
    std::string bin = tmp_.sub("shapes-build");
    r = run_in(tmp_.path(), {"cmake", "-S", proj, "-B", bin, "-DCMAKE_TOOLCHAIN_FILE=" + file,
                             "-DCMAKE_BUILD_TYPE=Release"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = run_in(tmp_.path(), {"cmake", "--build", bin, "-j2"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vt::read_elf(bin + "/shapes").machine, 40);
    EXPECT_EQ(run_program("armel", {bin + "/shapes"}).out, "area 9\n");
}

}  // namespace

#else

// The sample SDK's toolchains are the GNU and LLVM compilers of a Debian
// host and its make action runs them with make: there is nothing to run it
// with on Windows.
TEST(SdkTest, PosixOnly) { GTEST_SKIP() << "the sample SDK targets a Debian host"; }

#endif
