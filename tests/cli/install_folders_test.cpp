// The built commands in installations whose folders hold blanks, "&" or
// characters outside Windows' ANSI code page, with a project folder holding
// blanks: a build through vok_make and vok down to the steps of the make
// action, and the target commands. Under wine on Windows the steps are a
// recorder .exe and batch scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command.h"
#include "fixture.h"
#include "platform/command_words.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Words that a command line or the command processor would act on: blanks,
// & | ^ < > ( ), and backslashes before a closing quote.
const char kSpecials[] = "x&y|z^w<v>u(t)";
const char kTrailingBackslash[] = "C:\\out dir\\";


std::string input(const std::string& type, const std::string& value) {
    return "<input" + vt::xml_attrs({{"type", type}, {"value", value}}) + "/>";
}

// The make action: the recorder .exe with the delegated words and words of
// every kind; on Windows also a batch step that hands the two folders to the
// recorder (a program gets them in UTF-16, whole) and one that records its
// words itself.
std::string make_action() {
    std::string vars;
    for (const char* v : {"options", "cliprojpath", "clisdkpath", "cliappid", "clibuildconfig"})
        vars += input("variable", v);
    std::string steps = "<execute" + vt::xml_attrs({{"binaryPath", vt::helper_path("argrec")}}) + ">" + vars +
                        input("string", "a b") + input("string", kSpecials) +
                        input("string", kTrailingBackslash) + input("string", "say \"hi\"") + "</execute>";
#ifdef _WIN32
    steps += "<execute script=\"bat\"><script>" +
             vt::xml_escape("@\"" + vt::helper_path("argrec") + "\" \"%~1\" \"%~2\"") + "</script>" +
             input("variable", "cliprojpath") + input("variable", "clisdkpath") + "</execute>";
    steps += "<execute script=\"BAT\"><script>" + vt::xml_escape(vt::batch_recorder()) + "</script>" +
             input("string", "a b") + input("string", kSpecials) + input("string", kTrailingBackslash) +
             input("string", "") + input("variable", "clibuildconfig") + "</execute>";
#endif
    return "<action name=\"make\">" + steps + "</action>";
}

class InstallFolders : public testing::TestWithParam<const char*> {
protected:
    InstallFolders() : inst_(GetParam()) {
        inst_.install_command("vok");
        inst_.install_command("vok_make");
        inst_.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "x86"},
                             {"supportToolchainType", "gcc"}});
        inst_.add_descriptor("t1", "toolchainDefinition",
                             "<toolchain id=\"t1\" name=\"GCC-9\" architecture=\"x86\" toolchainType=\"gcc\">"
                             "<property" +
                                 vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) +
                                 "/>" + make_action() + "</toolchain>");
        batrec_log_ = vt::u8(vt::u8(inst_.root()) / "batrec.log");
        vt::set_env("BATREC_LOG", batrec_log_.c_str());
    }
    ~InstallFolders() override { vt::set_env("BATREC_LOG", nullptr); }

    vt::RunResult vok(const Words& args) const {
        Words words{inst_.bin("vok")};
        words.insert(words.end(), args.begin(), args.end());
        return vt::run_in(inst_.root(), words);
    }
    std::string target_file(const std::string& id) const { return inst_.plugin_file(id); }
    std::string default_target() const {
        std::string s = vt::read_file(inst_.install_dir() + "/vok.cfg");
        size_t at = s.find("VOK_DEFAULT_TARGET=");
        if (at == std::string::npos) return "(none)";
        at += std::string("VOK_DEFAULT_TARGET=").size();
        return s.substr(at, s.find_first_of("\r\n", at) - at);
    }

    vt::Installation inst_;
    std::string batrec_log_;
};

TEST_P(InstallFolders, BuildReachesEveryStepWithItsWordsWhole) {
    const std::string debug = inst_.add_project("My Project", vt::manifest_xml("org.example.app"));
    const std::string proj = vt::u8(vt::u8(debug).parent_path());
    const Words make_options{"all", "CFLAGS=\"-DX=1 -DY\"", kSpecials, kTrailingBackslash};
    Words words{inst_.bin("vok_make"), "-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app"};
    words.insert(words.end(), make_options.begin(), make_options.end());
    vt::RunResult r = vt::run_in(debug, words);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("SDK_PATH\t: " + inst_.sdk_root() + "\n")) << r.out;
    auto runs = vt::read_argrec(inst_.argrec_log());
    const Words binary{plat_options_value(make_options), proj, inst_.sdk_root(), "org.example.app", "Debug",
                       "a b", kSpecials, kTrailingBackslash, "say \"hi\""};
#ifdef _WIN32
    ASSERT_EQ(2u, runs.size()) << r.out;
    EXPECT_EQ(binary, runs[0]);
    EXPECT_EQ((Words{proj, inst_.sdk_root()}), runs[1]);
    std::string batch = vt::read_batch_log(batrec_log_);
    EXPECT_EQ("VOKW1=a b\nVOKW2=" + std::string(kSpecials) + "\nVOKW3=" + kTrailingBackslash + "\nVOKW5=Debug\n",
              batch);
#else
    ASSERT_EQ(1u, runs.size()) << r.out;
    EXPECT_EQ(binary, runs[0]);
#endif
    // Every script file went again.
    const fs::path tmp = vt::u8(inst_.install_dir()) / "tmp";
    EXPECT_TRUE(!fs::exists(tmp) || fs::is_empty(tmp));
}

TEST_P(InstallFolders, TargetsAreListedCreatedSelectedAndRemoved) {
    vt::RunResult r = vok({"list", "all"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("r1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("t1")) << r.out;

    r = vok({"create", "-root", "r1", "-tool", "t1", "my-win"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(0, vok({"select", "my-win"}).status);
    const std::string mine = vt::read_file(target_file("my-win"));

    // Ids stay case-sensitive; the file system need not be.
    r = vok({"create", "-root", "r1", "-tool", "t1", "MY-WIN"});
#ifdef _WIN32  // one file for both names: the descriptor of my-win is never written over
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(mine, vt::read_file(target_file("my-win")));
    EXPECT_EQ("my-win\n", vok({"list", "target"}).out);
    EXPECT_EQ(1, vok({"remove", "MY-WIN"}).status);
    EXPECT_TRUE(vt::exists(target_file("my-win")));
#else
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ(0, vok({"remove", "MY-WIN"}).status);
#endif
    EXPECT_EQ("my-win", default_target());

#ifdef _WIN32  // only there does an open file refuse to be deleted
    {
        FILE* held = _wfopen(vt::u8(target_file("my-win")).c_str(), L"rb");
        ASSERT_NE(held, nullptr);
        r = vok({"remove", "my-win"});
        std::fclose(held);
        EXPECT_EQ(1, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("INTERNAL ERROR can't remove the descriptor of target \"my-win\""))
            << r.out;
        EXPECT_TRUE(vt::exists(target_file("my-win")));
        EXPECT_EQ("my-win", default_target());
    }
#endif
    r = vok({"remove", "my-win"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_EQ("Target \"my-win\" is removed.\n", r.out);
    EXPECT_FALSE(vt::exists(target_file("my-win")));
    EXPECT_EQ("", default_target());
}

std::string folder_kind(const testing::TestParamInfo<const char*>& param) {
    static const char* const kinds[] = {"Blanks", "Ampersand", "NonAnsi"};
    return kinds[param.index];
}

// Blanks (as in "Program Files"), "&" (which ends a command outside quotes)
// and characters that no ANSI code page holds all at once.
INSTANTIATE_TEST_SUITE_P(Folders, InstallFolders,
                         testing::Values("Zavri SDK", "R&D", "SDK \xe6\xb5\x8b\xe8\xaf\x95 \xc3\xbc \xe0\xa4\x95"),
                         folder_kind);

}  // namespace
