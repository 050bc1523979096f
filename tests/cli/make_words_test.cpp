// The make options through the real commands: vok_make, the vok it starts,
// the make action's step (the SDK's build action) and make, here a recorder
// of the words it receives. Each option arrives as the word typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// The build action of this build, as the installation holds it.
std::string build_action_path() {
#ifdef _WIN32
    const char* name = "vok-build.exe";
#else
    const char* name = "vok-build";
#endif
    return vt::u8((vt::u8(std::string(VOK_BIN_DIR)).parent_path() / "libexec" / name).make_preferred());
}

std::string input(const std::string& type, const std::string& value) {
    return "<input" + vt::xml_attrs({{"type", type}, {"value", value}}) + "/>";
}

class MakeWords : public testing::Test {
protected:
    MakeWords() {
        inst_.install_command("vok");
        inst_.install_command("vok_make");
        const fs::path libexec = vt::u8(inst_.install_dir()) / "libexec";
        fs::create_directories(libexec);
        const std::string action = vt::u8(libexec / vt::u8(build_action_path()).filename());
        fs::copy_file(vt::u8(build_action_path()), vt::u8(action));
        inst_.add_rootstrap({{"id", "r1"}, {"version", "2.4"}, {"architecture", "x86"},
                             {"supportToolchainType", "gcc"}});
        // The build action's words: the tools (make is the recorder), the
        // toolchain's and rootstrap's values (a host build: no sysroot), then
        // the delegated arguments.
        std::string inputs = input("string", "make");
        const Words target_words = {"cc",  "c++",   "ar", "ranlib", "strip", vt::helper_path("argrec"),
                                    "cmake", "x86", "GCC-9", "", vt::artefact_type("app"), "r1_t1",
                                    "",    "",      "",   "",       "",      ""};
        for (const std::string& w : target_words)
            inputs += input("string", w);
        for (const char* v : {"cliprojpath", "clibuildconfig", "cliappid", "clisdkpath", "options"})
            inputs += input("variable", v);
        inst_.add_descriptor("t1", "toolchainDefinition",
                             "<toolchain id=\"t1\" name=\"GCC-9\" architecture=\"x86\" toolchainType=\"gcc\">"
                             "<property" +
                                 vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) +
                                 "/><action name=\"make\"><execute" + vt::xml_attrs({{"binaryPath", action}}) +
                                 ">" + inputs + "</execute></action></toolchain>");
        debug_ = inst_.add_project("app", vt::manifest_xml("org.example.app"));
    }

    // The words make received from a build with these make options.
    Words build(const Words& options) {
        fs::remove(vt::u8(inst_.argrec_log()));
        Words words{inst_.bin("vok_make"), "-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app"};
        words.insert(words.end(), options.begin(), options.end());
        vt::RunResult r = vt::run_in(debug_, words, true);
        EXPECT_EQ(0, r.status) << r.out;
        auto runs = vt::read_argrec(inst_.argrec_log());
        EXPECT_EQ(1u, runs.size()) << r.out;
        return runs.empty() ? Words{"(make did not run)"} : runs[0];
    }

    vt::Installation inst_;
    std::string debug_;
};

TEST_F(MakeWords, EachOptionReachesMakeAsTyped) {
    struct Case {
        std::string word;
        bool alone;  // also the only option: it is then the whole options value
    } cases[] = {
        {"all", false},
        {"two words", true},
        {"say \"hi\"", true},
        {"\"", true},
        {"\"quoted\"", true},
        {"$HOME $(touch x) `id`", false},
        {"%PATH% !x! ^a", false},
        {"a&b|c<d>e(f)", false},
        {"a;b", false},
        {"tab\there", false},
        {"end\\", true},
        {"C:\\out dir\\", true},
        {"\\\\\" x \\", false},
        {"-key=a \"b\"", true},
        {"na\xc3\xafve \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac", false},
    };
    Words all;
    for (const Case& c : cases) all.push_back(c.word);
    EXPECT_EQ(all, build(all));
    for (const Case& c : cases) {
        if (!c.alone) continue;
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Words{c.word}, build({c.word}));
    }
    // An empty option adds nothing, wherever it stands.
    EXPECT_EQ((Words{"a", "b"}), build({"", "a", "", "b", ""}));
}

}  // namespace
