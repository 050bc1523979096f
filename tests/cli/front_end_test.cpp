// The front-end's shared functions: console lines, project inspection, the
// build-data text, the delegated command's words and target resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "cli/command.h"
#include "cli/console.h"
#include "cli/inspection.h"
#include "cli/resolution.h"
#include "config/layout.h"
#include "config/settings.h"
#include "fixture.h"
#include "platform/command_words.h"
#include "platform/platform.h"
#include "registry/plugin.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Words = std::vector<std::string>;

// The pointer lives only as long as the string. A literal such as w("") makes a temporary that
// ends with the full statement, so use the result inside the call and don't store it.
char* w(const std::string& s) { return const_cast<char*>(s.c_str()); }

std::string cwd() {
    // Zeroed first, so that a call that writes nothing gives an empty string.
    char buf[4096] = {0};
    plat_getcwd(buf, sizeof buf);
    return buf;
}

TEST(CliLines, TestsAndPrintersWriteTheirLines) {
    // The result is 1 for equal and 0 for different, the reverse of strcmp. Case counts, and a
    // prefix is not a match.
    EXPECT_EQ(compare_str("abc", "abc"), 1);
    EXPECT_EQ(compare_str("abc", "ABC"), 0);
    EXPECT_EQ(compare_str("abc", "ab"), 0);
    EXPECT_EQ(is_empty(""), 1);
    EXPECT_EQ(is_set_value(""), 0);
    // A single blank counts as a value; only the empty text does not.
    EXPECT_EQ(is_set_value(" "), 1);
    CaptureStdout();
    print_cli_usage("u");
    print_cli_example("e");
    // The "%s" has to come out as written: the message is printed as text. Used as a format, it
    // would read an argument that nobody passed.
    print_cli_error("x %s");
    print_cli_info("i");
    EXPECT_EQ(GetCapturedStdout(), "Usage: u\nExamples: e\nError: x %s\nInfo: i\n");
}

class Project : public ::testing::Test {
protected:
    // The project sits two levels down so that tests can put other folders beside it in ws.
    void SetUp() override { proj = tmp.sub("ws/proj"); vt::fs::create_directories(proj); }
    void manifest(const std::string& xml) { vt::write_file(proj + "/zavri-manifest.xml", xml); }
    vt::TempDir tmp;
    std::string proj;
};

TEST_F(Project, NameAndVersionFromTheManifest) {
    // One manifest with the answers of both functions. The text "<null>" stands for a null result,
    // which keeps it apart from an empty one.
    struct Case {
        const char* what;
        std::string xml;  // empty: no manifest
        std::string name, version, out;
    };
    const std::string path = proj + "/zavri-manifest.xml";
    // Messages name it with the OS's separator alone.
    const std::string shown = proj + PLAT_SEP_STR + "zavri-manifest.xml";
    // An empty Name attribute counts as absent and DisplayName takes over, while a manifest
    // without Version gives "" and no message. Null is left for a manifest that is missing or
    // can't be parsed. The two calls report separately, so those cases expect two lines.
    const Case cases[] = {
        {"both", "<m><UiApp Name=\"N\"/><DisplayName>D</DisplayName><Version>1.2</Version></m>", "N", "1.2", ""},
        {"display name when no UiApp name", "<m><UiApp Name=\"\"/><DisplayName>D</DisplayName></m>", "D", "", ""},
        {"missing", "", "<null>", "<null>",
         "Info: The zavri-manifest.xml file does not exist: " + shown + "\n" +
             "Info: The zavri-manifest.xml file does not exist: " + shown + "\n"},
        {"malformed", "<m><UiApp", "<null>", "<null>",
         "Error: Error is occurred while getting Name from zavri-manifest.xml file: " + shown + "\n" +
             "Error: Error is occurred while getting Version from zavri-manifest.xml file: " + shown + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manifest of the case before would otherwise still be there for "missing". Removing a
        // file that isn't there is no error.
        vt::fs::remove(path);
        if (!c.xml.empty()) manifest(c.xml);
        CaptureStdout();
        std::string name = vt::take_text(get_project_name(w(proj)));
        std::string version = vt::take_text(get_project_version(w(proj)));
        EXPECT_EQ(GetCapturedStdout(), c.out);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(version, c.version);
    }
    CaptureStdout();
    // An empty and a null folder are both refused before any manifest is looked for; the message
    // shows the null one as "(null)".
    EXPECT_EQ(get_project_name(w("")), nullptr);
    EXPECT_EQ(get_project_version(nullptr), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Project does not exist: \nError: Project does not exist: (null)\n");
}

TEST_F(Project, ApplicationIdFromTheReferenceProjectWhenGiven) {
    manifest(vt::manifest_xml("own"));
    std::string ref = tmp.sub("ws/ref");
    vt::write_file(ref + "/zavri-manifest.xml", vt::manifest_xml("referenced"));
    // The reference project wins over the project's own manifest. An empty and a null reference
    // both mean that none was given.
    EXPECT_EQ(vt::take_text(get_appid(w(proj), w(ref))), "referenced");
    EXPECT_EQ(vt::take_text(get_appid(w(proj), w(""))), "own");
    EXPECT_EQ(vt::take_text(get_appid(w(proj), nullptr)), "own");

    CaptureStdout();
    // A reference that was given but doesn't exist is an error; there is no fall back to the id
    // "own".
    EXPECT_EQ(get_appid(w(proj), w(tmp.sub("ws/none"))), nullptr);
    EXPECT_EQ(get_appid(w(""), nullptr), nullptr);
    EXPECT_EQ(GetCapturedStdout(),
              "Error: Reference project does not exist: " + tmp.sub("ws/none") + "\nError: Project does not exist: \n");

    // An empty answer is a fresh copy too.
    manifest("<m><ui-application/></m>");
    // Kept as a raw pointer to tell "" from null and to pass it to free below. Returning a string
    // literal for the empty id would break that free.
    char* none = get_appid(w(proj), nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none, "");
    free(none);
}

TEST_F(Project, UnitTestProjectNamesTheProjectBesideIt) {
    struct Case {
        const char* what;
        std::string xml;  // empty: no unittest.xml
        std::string result, out;
    };
    // A unittest.xml that can't be parsed is treated like none at all: an empty result and no
    // output. Null is returned only where the file is readable but names no project. The path is
    // joined without being tidied, so "lib" gives proj + "/../lib", and that folder need not
    // exist.
    const Case cases[] = {
        {"no unit-test file", "", "", ""},
        {"tested project", "<u><targetProject>lib</targetProject></u>", proj + "/../lib",
         "Info: This is unittest project\n"},
        {"no tested project", "<u><targetProject/></u>", "<null>",
         "Info: This is unittest project\nError: Unittest target project is null. Pleases check unittest.xml file\n"},
        {"unreadable file", "<u>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the file of the previous case, so that "no unit-test file" holds whatever the
        // order of the table.
        vt::fs::remove(proj + "/unittest.xml");
        if (!c.xml.empty()) vt::write_file(proj + "/unittest.xml", c.xml);
        CaptureStdout();
        EXPECT_EQ(vt::take_text(get_unittest_proj_path(w(proj))), c.result);
        EXPECT_EQ(GetCapturedStdout(), c.out);
    }
}

TEST_F(Project, FoldersAreAbsoluteAndTheWorkingDirectoryStays) {
    std::string debug = proj + "/Debug";
    vt::fs::create_directories(debug);
    std::string install = tmp.sub("sdk/tools/vok-cli");
    vt::fs::create_directories(install);
    std::string before = cwd();
    ASSERT_EQ(plat_chdir(debug.c_str()), 0);
    // Asked of the system instead of reusing debug, so that the comparison at the end is between
    // two answers of the same call.
    std::string here = cwd();

    // The project is the parent of the build folder: ws/proj/Debug gives ws/proj, with the
    // separators of the OS.
    EXPECT_EQ(vt::take_text(get_project_path(w(here))), vt::fs::path(proj).make_preferred().string());
    set_install_base_dir(w(install));
    // The SDK root lies two levels above the install folder, so sdk/tools/vok-cli gives sdk. The
    // build folder passed in does not show in the result.
    EXPECT_EQ(vt::take_text(get_sdk_path(w(here))), tmp.sub("sdk"));
    // Folders that cannot be entered still give the folder asked for.
    set_install_base_dir(w(tmp.sub("gone/tools/vok-cli")));
    EXPECT_EQ(vt::take_text(get_sdk_path(w(here))), tmp.sub("gone"));
    std::string missing = tmp.sub("none/Debug");
    EXPECT_EQ(vt::take_text(get_project_path(w(missing))), tmp.sub("none"));
    // Neither the calls that succeeded nor those with missing folders may leave the process in
    // another directory.
    EXPECT_EQ(cwd(), here);
    // The working directory belongs to the whole process, and this one lies inside tmp. Later
    // tests must not start there, and Windows can't delete a folder that is in use.
    plat_chdir(before.c_str());
}

TEST(BuildData, FillsOnlyTheEmptyFieldsByItsReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        // The order is that of the buffers f[0] to f[3] below, and of the arguments of
        // init_build_data.
        Words before, after;  // platform version, architecture, toolchain, type
    };
    const Words none{"", "", "", ""};
    // A line is cut at its colons, and empty pieces between two colons are skipped. A known key
    // sets a flag, and the next piece that is no key becomes its value, without the blanks around
    // it. In "TYPE:PLATFORM_VER:v" two flags are up: v goes to the version, which comes first in
    // field order, and TYPE waits for w on the next line. After "TYPE:" the line end itself is
    // taken as an empty value, so app is ignored. The long line has 1018 + 5 = 1023 characters
    // before "app", so a 1024-byte read ends right after TYPE.
    const Case cases[] = {
        {"one key a line", "PLATFORM_VER:2.4\nARCHITECTURE: i386 \nTOOLCHAIN:GCC-4.9\nTYPE:app\n", none,
         {"2.4", "i386", "GCC-4.9", "app"}},
        {"given values win", "PLATFORM_VER:2.4\nARCHITECTURE:i386\n", {"", "armel", "", ""},
         {"2.4", "armel", "", ""}},
        {"a colon cuts the value", "TOOLCHAIN:GCC:4.9\n", none, {"", "", "GCC", ""}},
        {"keys and values share a line", "PLATFORM_VER:2.4:ARCHITECTURE::x86\n", none, {"2.4", "x86", "", ""}},
        {"the first flagged key takes it, the flag carries over", "TYPE:PLATFORM_VER:v\nw\n", none,
         {"v", "", "", "w"}},
        {"unrecognised keys", "TYPE\napp\ntype:app\nTYPE :app\n", none, none},
        {"an empty value leaves the field", "TYPE:\napp\n", none, none},
        {"a long line arrives in several reads", std::string(1018, 'x') + ":TYPE" + "app\n", none, {"", "", "", "app"}},
    };
    vt::TempDir tmp;
    const std::string file = tmp.sub("build.data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(file, c.text);
        char f[4][1024];
        // The fields are preset because the function both reads and writes them: one that already
        // holds text is kept.
        for (int i = 0; i < 4; ++i) snprintf(f[i], sizeof f[i], "%s", c.before[i].c_str());
        FILE* in = fopen(file.c_str(), "r");
        ASSERT_NE(in, nullptr);
        init_build_data(in, f[0], f[1], f[2], f[3]);
        // The stream stays the caller's to close.
        fclose(in);
        EXPECT_EQ((Words{f[0], f[1], f[2], f[3]}), c.after);
    }
}

std::string compose(const std::string& install, const std::string& target, const std::string& ops,
                    const std::string& config = "Debug", size_t size = 2049) {
    // One character more than the size passed on. It holds 'z' and must still do so afterwards,
    // which shows that nothing was written past the end.
    std::vector<char> cmd(size + 1, 'z');
    const std::vector<std::string> words =
        make_command_words(install.c_str(), target.c_str(), ops.c_str(), "/w/p", "/s", "id", config.c_str());
    int rc = compose_make_command(cmd.data(), size, words);
    EXPECT_EQ(cmd[size], 'z');
    // A refusal shows what is left in the buffer, so "<refused:>" also proves that no partial
    // command remains.
    return rc == 0 ? std::string(cmd.data()) : "<refused:" + std::string(cmd.data()) + ">";
}

TEST(MakeCommand, KeepsOrdinaryLinesAndEscapesWhatWouldSplit) {
    // Plain words stay bare, but the values of the options are quoted even when they don't need
    // it, as in "id".
    EXPECT_EQ(compose("/sdk/tools/v", "r_t", "all -j4"),
              "/sdk/tools/v/bin/vok action r_t -- make -options=\"all -j4\" -cliprojpath=\"/w/p\" "
              "-clisdkpath=\"/s\" -cliappid=\"id\" -clibuildconfig=\"Debug\"");
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the line.
    EXPECT_EQ(compose("/My SDK/tools/v", "r_t", "").rfind("\"/My SDK/tools/v/bin/vok\" action r_t -- make", 0), 0u);

    struct Case {
        std::string install, target, ops;
    };
    // Blanks and a tab in the program path, a quote inside the target, a backslash just before the
    // closing quote, runs of backslashes before quotes, and characters a shell would act on.
    const Case cases[] = {
        {"/My SDK\t/v", "r t", "a\"b"},
        {"/sdk", "r\"t", "c:\\dir\\"},
        {"/sdk", "r", "\\\\\" x \\ \"\" \\\\"},
        {"/sdk", "r", "$(touch x) `id`; a|b & c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        std::string line = compose(c.install, c.target, c.ops, "Re \"l\\");
        std::vector<std::string> words;
        // The line is judged by splitting it again, not by its exact escapes: what counts is that
        // the words come back unchanged.
        plat_split_command_line(line.c_str(), &words);
        EXPECT_EQ(words, (Words{c.install + "/bin/vok", "action", c.target, "--", "make", "-options=" + c.ops,
                                "-cliprojpath=/w/p", "-clisdkpath=/s", "-cliappid=id",
                                "-clibuildconfig=Re \"l\\"}));
    }
}

TEST(MakeCommand, RefusesWhatDoesNotFitInsteadOfCutting) {
    // The length with empty options. Each plain character added to the options makes the line one
    // longer, so the next two checks land on exactly 2048 and 2049 characters. The default size of
    // 2049 holds 2048 and the terminator.
    const size_t fixed = compose("/i", "t", "").size();
    EXPECT_EQ(compose("/i", "t", std::string(2048 - fixed, 'o')).size(), 2048u);
    EXPECT_EQ(compose("/i", "t", std::string(2049 - fixed, 'o')), "<refused:>");
    // Escaping counts: each quote takes two characters.
    EXPECT_EQ(compose("/i", "t", std::string((2048 - fixed) / 2 + 1, '"')), "<refused:>");
    // Ten bytes can't hold even the fixed part of the line.
    EXPECT_EQ(compose("/i", "t", "x", "Debug", 10), "<refused:>");
    std::vector<char> cmd(64, 'z');
    EXPECT_EQ(compose_make_command(cmd.data(), cmd.size(), make_command_words("/a\"b", "t", "", "", "", "", "")), -2);
    // The buffer was filled with 'z', so the call itself must have emptied it.
    EXPECT_EQ(cmd[0], '\0');
}

// The compilation database loses the entries of CMake's configure checks
// (a folder in CMakeFiles) and keeps every other entry as written; a file
// that is no database is left alone and reported.
TEST(CompileDatabase, DropsTheConfigureChecksOnly) {
    // CMakeFiles appears here only in the arguments. The entry must stay, because the "directory"
    // member alone decides.
    const std::string keep = "{\n    \"arguments\": [\"cc\", \"-o\", \"CMakeFiles/m.dir/m.c.o\", \"-c\", \"m.c\"],\n"
                             "    \"directory\": \"/p/out\",\n    \"file\": \"/p/m.c\"\n  }";
    // The folder's name merely contains CMakeFiles, so it doesn't count. The brace inside a string
    // and the nested object would mislead a search for the next "}", and the one-line layout shows
    // that kept entries aren't reformatted.
    const std::string odd = "{ \"directory\": \"/p/My CMakeFiles x\", \"n\": [1, {\"a\": \"}\"}], \"t\": true }";
    auto entry = [](const std::string& dir) {
        return "{\n    \"directory\": \"" + dir + "\",\n    \"file\": \"" + dir + "/x.c\"\n  }";
    };
    struct Case {
        // In the first case the first and third entries go, so the separators have to be set anew:
        // no comma before keep, one between keep and odd. A path that ends in CMakeFiles counts
        // too. Once all entries are dropped the file is "[]" with a line end, whereas an input of
        // "[]" isn't rewritten and gains none.
        std::string in, out;
    } cases[] = {
        {"[\n  " + entry("/p/out/CMakeFiles/3.25.1/CompilerIdC") + ",\n  " + keep + ",\n  " +
             entry("/p/out/CMakeFiles/CMakeScratch/TryCompile-ab") + ",\n  " + odd + "\n]\n",
         "[\n  " + keep + ",\n  " + odd + "\n]\n"},
        {"[" + entry("/p/out/sub/CMakeFiles") + "]", "[]\n"},
        {"[\n  " + keep + "\n]\n", "[\n  " + keep + "\n]\n"},  // nothing to drop: untouched
        {"[]", "[]"},
    };
    vt::TempDir tmp;
    const std::string db = tmp.sub("compile_commands.json");
    for (const Case& c : cases) {
        vt::write_file(db, c.in);
        std::string why;
        EXPECT_EQ(0, drop_configure_entries(db.c_str(), &why)) << why << c.in;
        EXPECT_EQ(c.out, vt::read_file(db)) << c.in;
    }
    // An object instead of an array, a list that breaks off, an element that is no object, and a
    // member without a value. The second has a folder that would be dropped, yet the file must
    // stay as it was.
    for (const std::string bad :
         {"{}", "[{\"directory\": \"/p/CMakeFiles\"", "[{\"directory\": \"/p\"}, 3]", "[{\"a\"}]"}) {
        vt::write_file(db, bad);
        std::string why;
        EXPECT_EQ(-1, drop_configure_entries(db.c_str(), &why)) << bad;
        EXPECT_NE("", why) << bad;
        EXPECT_EQ(bad, vt::read_file(db));
    }
    std::string why;
    // A database that doesn't exist is no failure: there is nothing to drop.
    EXPECT_EQ(0, drop_configure_entries(tmp.sub("none.json").c_str(), &why));
}

// The joined make options split back into exactly the words given, by the
// rules of both vok's command line and the action; plain words stay as they
// are, and no joined text is ever in the quoted form of an argument value.
TEST(MakeOptions, JoinedSoThatTheySplitBackIntoTheirWords) {
    EXPECT_EQ(plat_options_value({"all", "-j4", "V=1"}), "all -j4 V=1");
    EXPECT_EQ(plat_options_value({}), "");
    // The last case is one word that itself begins and ends with a quote, the likeliest to yield a
    // joined text in the quoted form checked below.
    const Words cases[] = {
        {"CPPFLAGS=-DA -DB"},
        {"all", "CPPFLAGS=-DA -DB"},
        {"A=say \"hi\"", "\"", "\"\"", " lead", "trail ", "tab\there"},
        {"back\\slash", "end\\", "end\\\\", "\\\"q", "C:\\dir\\"},
        {"$(touch x)", "`id`;", "a|b&c", "*", "%PATH%"},
        {"\"x\" and \"y\""},
    };
    for (const Words& words : cases) {
        std::string joined = plat_options_value(words);
        SCOPED_TRACE(joined);
        EXPECT_FALSE(!joined.empty() && joined.front() == '"' && joined.back() == '"');
        Words back;
        // The splitter takes a whole command line, so a program word goes in front and is dropped
        // again before the comparison.
        plat_split_command_line(("make " + joined).c_str(), &back);
        back.erase(back.begin());
        EXPECT_EQ(back, words);
    }
    // An empty option adds nothing.
    EXPECT_EQ(plat_options_value({"", "all", ""}), "all");
}

// Target resolution against catalogues loaded from a fixture installation.
class Resolution : public ::testing::Test {
protected:
    // A test that stops before load() has no catalogues to unload.
    void TearDown() override {
        if (loaded) vt::unload_catalogues();
    }
    // Call it after the descriptors are added, since the catalogues are read from them here. The
    // install folder has to be set first, as the plugin folder is asked for right after it.
    void load() {
        inst.write_settings();
        set_install_base_dir(w(inst.install_dir()));
        vt::load_catalogues(get_plugin_base_dir());
        loaded = true;
    }
    // An empty architecture or type leaves the attribute out altogether, which is what the tests
    // for missing attributes need.
    void rootstrap(const std::string& id, const std::string& name, const std::string& arch, const std::string& type,
                   const std::string& version = "2.4") {
        vt::Attrs a{{"id", id}, {"name", name}, {"version", version}};
        if (!arch.empty()) a.push_back({"architecture", arch});
        if (!type.empty()) a.push_back({"supportToolchainType", type});
        inst.add_rootstrap(a);
    }
    void toolchain(const std::string& id, const std::string& name, const std::string& type,
                   const std::string& project_type) {
        vt::Attrs a{{"id", id}, {"name", name}, {"architecture", "i386"}};
        if (!type.empty()) a.push_back({"toolchainType", type});
        // The unrelated property keeps the list filled, so a missing PROJECT_TYPE is tested among
        // other properties and not on an empty list.
        vt::Attrs props{{"OTHER", "x"}};
        if (!project_type.empty()) props.push_back({"PROJECT_TYPE", project_type});
        inst.add_toolchain(a, props);
    }
    // The ids of the catalogue in its own order, kept when wanted.
    template <typename Keep>
    static Words in_order(string_list* ids, Keep keep) {
        Words out;
        for (const std::string& id : vt::take(ids))
            if (keep(id)) out.push_back(id);
        return out;
    }

    vt::Installation inst;
    bool loaded = false;
};

// Used for the toolchains' PROJECT_TYPE as well as for the requests, so that both sides hold the
// same text.
const std::string APP = vt::artefact_type("app");

TEST_F(Resolution, PicksTheMatchingPairAndCreatesItsTarget) {
    rootstrap("r_a", "Emu", "i386", "gcc");
    rootstrap("r_b", "Dev", "i386", "llvm");
    rootstrap("r_noarch", "NoArch", "", "gcc");
    rootstrap("r_notype", "NoType", "i386", "");
    // The only rootstrap of version 5.0, so asking for that version leaves no other candidate. Its
    // id has underscores of its own.
    rootstrap("r_x_y", "Under", "i386", "gcc", "5.0");
    toolchain("t_gcc", "GCC", "gcc", APP);
    toolchain("t_llvm", "LLVM", "llvm", APP);
    toolchain("t_notype", "NT", "", APP);
    toolchain("t_noprop", "NP", "gcc", "");
    // The requested type is only the beginning of this value, so a comparison by prefix would
    // wrongly accept it.
    toolchain("t_prefix", "PX", "gcc", APP + "X");
    load();

    struct Case {
        const char* what;
        const char* root_id;  // nullptr: by platform
        std::string name, version, tool, type;
        std::string target;   // "<null>" when refused
        std::string out;
    };
    const std::string no_tool = "Error: Failed to get toolchain list.\n";
    const std::string no_root = "Error: Failed to get rootstrap list.\n";
    // The toolchain is found first, and its type then selects the rootstrap. GCC gives t_gcc of
    // type gcc; with 2.4 and i386 only r_a fits, as r_noarch and r_notype lack an attribute and
    // r_x_y is 5.0, hence r_a_t_gcc. Going by id skips those comparisons, so r_b of type llvm
    // still pairs with t_gcc.
    const Case cases[] = {
        {"any platform name", nullptr, "", "2.4", "GCC", APP, "r_a_t_gcc", ""},
        {"the given platform name", nullptr, "Dev", "2.4", "LLVM", APP, "r_b_t_llvm", ""},
        {"platform name with another case", nullptr, "dev", "2.4", "LLVM", APP, "<null>", no_root},
        {"a toolchain without a type matches no rootstrap", nullptr, "", "2.4", "NT", APP, "<null>", no_root},
        {"PROJECT_TYPE missing", nullptr, "", "2.4", "NP", APP, "<null>", no_tool},
        {"PROJECT_TYPE must be the whole key", nullptr, "", "2.4", "PX", APP, "<null>", no_tool},
        {"another project type", nullptr, "", "2.4", "GCC", vt::artefact_type("sharedLib"), "<null>", no_tool},
        {"underscores stay", nullptr, "", "5.0", "GCC", APP, "r_x_y_t_gcc", ""},
        {"by id, whatever the type", "r_b", "", "", "GCC", APP, "r_b_t_gcc", ""},
        {"by id, whatever the architecture", "r_noarch", "", "", "GCC", APP, "r_noarch_t_gcc", ""},
        {"by unknown id", "r_zz", "", "", "GCC", APP, "<null>", no_root},
        {"by id, toolchain first", "r_a", "", "", "GCC", vt::artefact_type("staticLib"), "<null>", no_tool},
    };
    // Targets made by earlier cases stay in the catalogue. A new successful case therefore needs a
    // target id of its own, or the "created" notice would not appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureStdout();
        std::string got = c.root_id ? vt::take_text(get_target_by_root_id(w(c.root_id), w("i386"), w(c.tool), w(c.type)))
                                    : vt::take_text(get_target(w(c.name), w(c.version), w("i386"), w(c.tool), w(c.type)));
        std::string out = GetCapturedStdout();
        EXPECT_EQ(got, c.target);
        EXPECT_EQ(out, c.out.empty() ? "Info: Target has created. [" + c.target + "]\n" : c.out);
        // An empty expected text marks success. The target must then be known to the running
        // process and also have its descriptor on disk.
        if (c.out.empty()) {
            EXPECT_EQ(is_target_available(c.target.c_str()), 1);
            EXPECT_TRUE(vt::exists(inst.plugin_file(c.target)));
            // Found on the next request, without a notice.
            CaptureStdout();
            std::string again = c.root_id
                                    ? vt::take_text(get_target_by_root_id(w(c.root_id), w("i386"), w(c.tool), w(c.type)))
                                    : vt::take_text(get_target(w(c.name), w(c.version), w("i386"), w(c.tool), w(c.type)));
            EXPECT_EQ(GetCapturedStdout(), "");
            EXPECT_EQ(again, c.target);
        }
    }
}

TEST_F(Resolution, FirstCandidatesInCatalogueOrderWithoutGoingBack) {
    toolchain("t_one", "T", "gcc", APP);
    toolchain("t_two", "T", "llvm", APP);
    rootstrap("r_g1", "G1", "i386", "gcc");
    rootstrap("r_g2", "G2", "i386", "gcc");
    load();

    // The order of the catalogue need not be that in which the descriptors were added, so it is
    // read from the catalogue. The filter leaves just the two toolchains of this test.
    Words tools = in_order(get_all_available_toolchain_ids(), [](const std::string& id) { return id[0] == 't'; });
    EXPECT_EQ(vt::take(get_toolchain(w("T"), w("i386"), w(APP))), tools);
    Words gcc_roots = in_order(get_all_available_rootstrap_ids(0), [](const std::string&) { return true; });
    // Both rootstraps fit when no name is given, and they come back in catalogue order; a name
    // narrows the list to one.
    EXPECT_EQ(vt::take(get_rootstrap(w(""), w("2.4"), w("i386"), w("gcc"))), gcc_roots);
    EXPECT_EQ(vt::take(get_rootstrap(w("G2"), w("2.4"), w("i386"), w("gcc"))), Words{"r_g2"});
    EXPECT_EQ(vt::take(get_rootstrap_by_id(w("r_g2"))), Words{"r_g2"});

    // Only the first toolchain is tried: with llvm first, no rootstrap fits.
    CaptureStdout();
    std::string got = vt::take_text(get_target(w(""), w("2.4"), w("i386"), w("T"), w(APP)));
    std::string out = GetCapturedStdout();
    // Which toolchain comes first decides the outcome. t_one is gcc and pairs with the first gcc
    // rootstrap; t_two is llvm, and the request fails although t_one would have fitted.
    if (tools[0] == "t_one") {
        EXPECT_EQ(got, gcc_roots[0] + "_t_one");
    } else {
        EXPECT_EQ(got, "<null>");
        EXPECT_EQ(out, "Error: Failed to get rootstrap list.\n");
    }
}

TEST_F(Resolution, RefusesATargetIdLongerThanItsField) {
    // Joined by an underscore the ids make 300 + 1 + 250 = 551 characters, over the limit of 511,
    // though each alone is below it.
    const std::string long_root(300, 'r');
    const std::string long_tool(250, 't');
    // The descriptor gets a short name of its own, because common file systems allow no file name
    // of 300 characters.
    inst.add_descriptor("long_root", "rootstrapDefinition",
                        "<rootstrap id=\"" + long_root + "\" version=\"2.4\" architecture=\"i386\" "
                        "supportToolchainType=\"gcc\"/>");
    inst.add_descriptor("long_tool", "toolchainDefinition",
                        "<toolchain id=\"" + long_tool + "\" name=\"T\" architecture=\"i386\" toolchainType=\"gcc\">"
                        "<property key=\"PROJECT_TYPE\" value=\"" + APP + "\"/></toolchain>");
    load();
    CaptureStdout();
    // Both ways of resolving must refuse the id, with one message per call, and not cut it: a
    // shortened id could name another target.
    EXPECT_EQ(get_target(w(""), w("2.4"), w("i386"), w("T"), w(APP)), nullptr);
    EXPECT_EQ(get_target_by_root_id(w(long_root), w("i386"), w("T"), w(APP)), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "Error: Target ID is longer than 511 characters.\n"
                                   "Error: Target ID is longer than 511 characters.\n");
}

}  // namespace
