// The built `vok` command run in temporary installations: its texts, exit
// statuses, the descriptors it writes and deletes and the settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "json_check.h"
#include "platform/command_words.h"
#include "platform/platform.h"
#include "test_util.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// One finished run as the tests compare it. Sdk::run fills it and takes the carriage returns out,
// so one expected text with plain '\n' ends serves every platform.
struct Output {
    int status;
    std::string out;  // line ends made plain
};

// Cuts the text at '\n' and sorts the pieces. Duplicates are kept, so a line printed twice does
// not equal the same line printed once. A newline at the very end adds no piece: "t1\nt2\n" and
// "t1\nt2" both give {t1, t2}, so this comparison can't tell them apart.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The registry lists descriptors in the folder's own order, so id lists are
// compared as sets of lines; the message before them must come first.
void expect_report(const Output& r, const std::string& expected) {
    // Every report checked through here is a failure with status 1, so commands that end with
    // another status need their own checks.
    EXPECT_EQ(1, r.status);
    // Only the first line is compared in its place. If a text has no newline, find gives npos and
    // substr then takes the whole text, so a one-line report works too.
    EXPECT_EQ(expected.substr(0, expected.find('\n')), r.out.substr(0, r.out.find('\n')));
    // Compares all lines again, the first included, so an extra, missing or repeated line anywhere
    // in the output fails the test.
    EXPECT_EQ(sorted_lines(expected), sorted_lines(r.out));
}

// Compared exactly with what a bare `vok` prints, so any change to the command's usage must be
// made here too. The literals are joined by the compiler: the two pieces of the show entry are one
// printed line. The star in *all is printed as it stands.
const char kUsageAll[] =
    "usage\n"
    "vok create -root <rootstrap-plugin-id> -tool <toolchain-plugin-id> <target-plugin-id>\n"
    "vok remove {all|<target-plugin-id>}\n"
    "vok select <target-plugin-id>\n"
    "vok list [target|tool|root|*all]\n"
    "vok show [<target-plugin-id>|target <target-plugin-id>|tool <toolchain-plugin-id>|root "
    "<rootstrap-plugin-id>]\n"
    "vok action <target-plugin-id> -- <action-name> <arguments>\n";

// Gives the message line only. The caller appends the ids that should follow, one per line, as in
// err007("nope") + "r1_t1\n". The wording is matched letter by letter, spelling included.
std::string err007(const std::string& id) {
    return "ERR007: The target \"" + id + "\" does not exist. See next avaiable target names.\n";
}
std::string err004(const std::string& id) {
    return "ERR004: The toolchain \"" + id + "\" does not exist. See next avaiable toolchain names.\n";
}
// Expected both from show root and from create when the rootstrap id is unknown. As with the other
// two, the caller appends the list of ids.
std::string err003(const std::string& id) {
    return "ERR003: The target rootstrap \"" + id +
           "\" does not exist. See following avaiable target rootstraps.\n";
}

// The shared fixture installation with the built commands in bin/ and
// plugins/ holding rootstrap r1, toolchains t1 (type gcc, matching r1) and t2
// (type llvm), and target r1_t1. t1's actions run the argument recorder.
class Sdk {
public:
    // Each test makes its own Sdk, so descriptors, settings and recorded runs made by one test are
    // not seen by the next. Many expected lists depend on exactly these four descriptors, so
    // adding one here changes the results of tests throughout the file.
    Sdk() {
        inst_.install_command("vok");
        inst_.install_command("vok_make");
        inst_.add_descriptor("r1", "rootstrapDefinition",
                             "<rootstrap id=\"r1\" name=\"Device\" version=\"2.4\" architecture=\"x86\" "
                             "path=\"/sr/r1\" supportToolchainType=\"gcc\"><property key=\"K\" value=\"v\"/>"
                             "</rootstrap>");
        // The attribute text is put directly behind the element name in "<execute", so it has to
        // bring its own leading blank.
        const std::string rec = vt::xml_attrs({{"binaryPath", vt::helper_path("argrec")}});
        // No program stands at this path. The action "broken" that uses it can be catalogued and
        // shown in a dry run, but its step can't start.
        const std::string missing = vt::xml_attrs({{"binaryPath", vt::helper_path("no-such-program")}});
        // The order of the input elements matters: it is the order of the recorded words, of the
        // names that query prints and of the JSON inputs. "make" mixes one fixed word with five
        // variables, while "clean" has a fixed word only and so needs no arguments.
        inst_.add_descriptor(
            "t1", "toolchainDefinition",
            "<toolchain id=\"t1\" name=\"GCC-9\" version=\"9\" architecture=\"x86\" path=\"/opt/gcc\" "
            "toolchainType=\"gcc\">"
            "<property" + vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) + "/>"
            "<tool name=\"cc\" path=\"/opt/gcc/cc\" version=\"9.2\"/>"
            "<action name=\"make\"><execute" + rec + ">"
            "<input type=\"string\" value=\"build\"/>"
            "<input type=\"variable\" value=\"options\"/>"
            "<input type=\"variable\" value=\"cliprojpath\"/>"
            "<input type=\"variable\" value=\"clisdkpath\"/>"
            "<input type=\"variable\" value=\"cliappid\"/>"
            "<input type=\"variable\" value=\"clibuildconfig\"/>"
            "</execute></action>"
            "<action name=\"clean\" predefined=\"YES\"><execute" + rec + ">"
            "<input type=\"string\" value=\"clean\"/></execute></action>"
            "<action name=\"broken\"><execute" + missing + "/></action>"
            "</toolchain>");
        // Leaves out version, path and actions on purpose: the show and JSON tests expect 1.0 for
        // the version and (null) or null for the path. Its type llvm differs from the gcc that r1
        // supports, which is what create must refuse with ERR015.
        inst_.add_descriptor("t2", "toolchainDefinition",
                             "<toolchain id=\"t2\" name=\"LLVM\" architecture=\"x86\" toolchainType=\"llvm\"/>");
        // The id is made of the rootstrap and toolchain ids joined by an underscore, the same id
        // vok_make is expected to use for r1 and t1.
        inst_.add_target("r1_t1", "r1", "t1");
    }

    Output vok(const Words& args) const { return run(inst_.root(), "vok", args); }
    // The folder is a parameter because vok_make is run from a project's build folder, while vok
    // is run from the installation's root.
    Output run(const std::string& dir, const std::string& cmd, const Words& args) const {
        // The command's path is the first word and each argument stays its own element, so a value
        // with blanks such as "-cliprojpath=/w/p q" needs no quotes here.
        Words words{inst_.bin(cmd)};
        words.insert(words.end(), args.begin(), args.end());
        vt::RunResult r = vt::run_in(dir, words);
        // Takes out every carriage return, not only those before a newline, so a stray one inside
        // a line would go unnoticed.
        r.out.erase(std::remove(r.out.begin(), r.out.end(), '\r'), r.out.end());
        return {r.status, r.out};
    }
    // A target, rootstrap or toolchain descriptor, by the id it is named after.
    std::string plugin(const std::string& id) const { return inst_.plugin_file(id); }
    // Tests also write this file directly, to set up states that vok select would not produce,
    // such as a default target that does not exist.
    std::string settings_path() const { return inst_.install_dir() + "/vok.cfg"; }
    // The text without carriage returns. Tests compare the whole file, so both the order of the
    // settings and the values of those left alone are checked.
    std::string settings() const {
        std::string s = vt::read_file(settings_path());
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        return s;
    }
    // One entry for each run of the recorder since its log began, oldest first, each holding the
    // arguments without the program. A second run in the same test is therefore runs[1], and an
    // empty list shows that no action reached the recorder.
    std::vector<Words> recorded() const { return vt::read_argrec(inst_.argrec_log()); }
    const vt::Installation& inst() const { return inst_; }

private:
    vt::Installation inst_;
};

// Shared by the tests that name r1_t1, with or without the word "target", and the one that reaches
// it as the default: all must print the same text.
const char kR1T1Info[] = "NAME=r1_t1\nROOTSTRAP_ID=r1\nTOOLCHAIN_ID=t1\n";

// The help adds what came after the usage texts.
const std::string kHelp = std::string(kUsageAll) +
                          "vok query <target-plugin-id> <action-name>\n"
                          "vok action --dry-run <target-plugin-id> -- <action-name> <arguments>\n"
                          "vok list ... --json, vok show ... --json, vok query ... --json: the answer as one JSON "
                          "document\n"
                          "vok help | --help | --version\n";

// Uses run_split instead of Sdk::vok because the stream matters here. A bare `vok` prints the
// shorter usage on standard output and fails with 1, and a request for help succeeds with the
// longer text. An unknown word fails with 2, leaves standard output empty and puts its message and
// the help on standard error.
TEST(VokCommand, NoOrUnknownCommandPrintsTheWholeUsage) {
    Sdk in;
    struct Case {
        Words args;
        int status;
        std::string out, err;
    } cases[] = {
        {{}, 1, kUsageAll, ""},
        {{"help"}, 0, kHelp, ""},
        {{"--help"}, 0, kHelp, ""},
        {{"build"}, 2, "", "unknown command build.\n" + kHelp},
        {{"List"}, 2, "", "unknown command List; did you mean list?\n" + kHelp},
        {{"shwo"}, 2, "", "unknown command shwo; did you mean show?\n" + kHelp},
    };
    for (const Case& c : cases) {
        // The first case has no words, so args[0] may be read only after the check for an empty
        // list.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        Words words{in.inst().bin("vok")};
        words.insert(words.end(), c.args.begin(), c.args.end());
        vt::RunResult r = vt::run_split(in.inst().root(), words);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
    // The version names the commit too.
    vt::RunResult v = vt::run_split(in.inst().root(), {in.inst().bin("vok"), "--version"});
    EXPECT_EQ(0, v.status);
    // rfind with position 0 can match at the very start only, so this is a test for a prefix. The
    // commit behind it changes from build to build and is left free.
    EXPECT_EQ(0u, v.out.rfind("vok 0.1.0 (commit ", 0)) << v.out;
    vt::RunResult mv = vt::run_split(in.inst().root(), {in.inst().bin("vok_make"), "--tool-version"});
    EXPECT_EQ(0, mv.status);
    EXPECT_EQ(0u, mv.out.rfind("vok_make 0.1.0 (commit ", 0)) << mv.out;
}

// Each case fails on the form of its words alone, and the answer must hold the usage of that one
// command, not the whole list.
TEST(VokCommand, WrongWordsPrintThatCommandsUsage) {
    struct Case {
        Words args;
        std::string usage;
    };
    // These lines repeat the entries of kUsageAll, and for query that of kHelp, without the
    // newline, which the comparison below adds.
    const std::string create =
        "vok create -root <rootstrap-plugin-id> -tool <toolchain-plugin-id> <target-plugin-id>";
    const std::string show =
        "vok show [<target-plugin-id>|target <target-plugin-id>|tool <toolchain-plugin-id>|root "
        "<rootstrap-plugin-id>]";
    const std::string action = "vok action <target-plugin-id> -- <action-name> <arguments>";
    const std::string query = "vok query <target-plugin-id> <action-name>";
    const std::string list = "vok list [target|tool|root|*all]";
    const std::string remove = "vok remove {all|<target-plugin-id>}";
    // The cases cover too few words, one too many, a missing "--" and nothing after it. A correct
    // create has six words counting its name, and three of the wrong ones have six as well: a
    // repeated -root, a -tool with no value behind it, and no options at all. Counting words is
    // therefore not enough to pass.
    const Case cases[] = {
        {{"action", "r1_t1", "make"}, action},
        {{"action", "r1_t1", "make", "x"}, action},
        {{"action", "r1_t1", "--"}, action},
        {{"query", "r1_t1"}, query},
        {{"query", "r1_t1", "make", "x"}, query},
        {{"list", "targets"}, list},
        {{"list", "tool", "t1"}, list},
        {{"show", "tool"}, show},
        {{"show", "r1_t1", "x"}, show},
        {{"show", "tool", "t1", "x"}, show},
        {{"create", "-root", "r1", "-tool", "t1"}, create},
        {{"create", "-root", "r1", "-root", "r1", "x"}, create},
        {{"create", "-root", "r1", "x", "y", "-tool"}, create},
        {{"create", "r1", "t1", "x", "y", "z"}, create},
        {{"remove"}, remove},
        {{"remove", "r1_t1", "all"}, remove},
        {{"select"}, "vok select <target-plugin-id>"},
        {{"select", "r1_t1", "r1_t1"}, "vok select <target-plugin-id>"},
    };
    Sdk in;
    for (const Case& c : cases) {
        Output r = in.vok(c.args);
        EXPECT_EQ(1, r.status) << c.args[0] << " " << c.args.size();
        EXPECT_EQ("ERR002: Invalid command options. See next usage.\nusage\n" + c.usage + "\n", r.out)
            << c.args[0] << " " << c.args.size();
    }
    // Checked after all the cases: "remove r1_t1 all" must not have removed the target it names,
    // and "select r1_t1 r1_t1" must not have set a default.
    EXPECT_TRUE(vt::exists(in.plugin("r1_t1")));
    EXPECT_EQ("VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n", in.settings());
}

// Every command that takes a target id must give the same report. The installation has a single
// target, so the list has one line and the output can be compared as a whole without sorting.
TEST(VokCommand, UnknownTargetIsReportedWithTheTargetList) {
    Sdk in;
    const Words cases[] = {
        {"action", "nope", "--", "make"}, {"query", "nope", "make"}, {"show", "nope"},
        {"show", "target", "nope"},       {"remove", "nope"},        {"select", "nope"},
    };
    for (const Words& args : cases) {
        Output r = in.vok(args);
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_EQ(err007("nope") + "r1_t1\n", r.out) << args[0];
    }
    // A refused request leaves no trace: the action forms ran nothing, and the failed select did
    // not write "nope" as the default.
    EXPECT_TRUE(in.recorded().empty());
    EXPECT_EQ("VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n", in.settings());
}

TEST(VokCommand, UnknownActionIsReported) {
    struct Case {
        Words args;
        std::string action;
    };
    // "Make" is expected to fail although "make" exists, so action names are matched with their
    // case. Words behind an unknown name, such as "-a=1", don't change the report.
    const Case cases[] = {
        {{"action", "r1_t1", "--", "nope", "-a=1"}, "nope"},
        {{"action", "r1_t1", "--", "Make"}, "Make"},
        {{"query", "r1_t1", "nope"}, "nope"},
    };
    Sdk in;
    for (const Case& c : cases) {
        Output r = in.vok(c.args);
        EXPECT_EQ(1, r.status) << c.args[0];
        // Compared as a whole: unlike the report on an unknown target, no list of valid names
        // follows.
        EXPECT_EQ("ERR029 : \"" + c.action + "\" action is not defined.\n", r.out);
    }
    EXPECT_TRUE(in.recorded().empty());
}

TEST(VokCommand, ActionRunsWithTheWordsAfterItsName) {
    Sdk in;
    // Each word of the form -name=value fills the input variable of that name. The values with
    // blanks check that "all -j4" and "/w/p q" each arrive as one word.
    Output r = in.vok({"action", "r1_t1", "--", "make", "-options=all -j4", "-cliprojpath=/w/p q",
                    "-cliappid=org.app", "-clibuildconfig=Release"});
    EXPECT_EQ(0, r.status);
    // clisdkpath was not given: the step goes on without it.
    EXPECT_EQ("WARNING : this action needs \"clisdkpath\" argument.\n", r.out);
    // "make" has six inputs and clisdkpath has no value, so five words are expected: the missing
    // variable is left out altogether and does not leave an empty word in its place. The count is
    // asserted first because runs[0] would otherwise be read from an empty vector.
    auto runs = in.recorded();
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ((Words{"build", "all -j4", "/w/p q", "org.app", "Release"}), runs[0]);

    // A predefined action runs by name too.
    EXPECT_EQ(0, in.vok({"action", "r1_t1", "--", "clean"}).status);
    // The log keeps the first run, so the list is read again and the new run is the second entry.
    runs = in.recorded();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(Words{"clean"}, runs[1]);
}

// A dry run shows the steps with the words they would get and runs none;
// a request that would fail fails as the run would.
TEST(VokCommand, ActionDryRunShowsTheStepsAndRunsNothing) {
    Sdk in;
    // The same words as in the real run of the test before, so the warning and the words shown can
    // be set against what that run passes on.
    Output r = in.vok({"action", "--dry-run", "r1_t1", "--", "make", "-options=all -j4", "-cliprojpath=/w/p q",
                       "-cliappid=org.app", "-clibuildconfig=Release"});
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(in.recorded().empty());
    // The expected text is built from the helper's real path. The comparison below stops before
    // the "POSIX shell" line, because how that path must be quoted in the command lines depends on
    // the platform.
    const std::string rec = vt::helper_path("argrec");
    // The warning about the step's words follows the step it is about.
    EXPECT_EQ("Dry run of action \"make\": 1 step; nothing is run or written.\n"
              "Step 1: program " + rec + "\n"
              "WARNING : this action needs \"clisdkpath\" argument.\n",
              r.out.substr(0, r.out.find("  POSIX shell:")));
#ifndef _WIN32  // the helper's path needs no quotes in either shell
    // The two lines differ only in their quotes: a value with a blank is put in single quotes for
    // a POSIX shell and in double quotes for cmd.exe, while plain words stay bare.
    EXPECT_NE(std::string::npos, r.out.find("  POSIX shell: " + rec + " build 'all -j4' '/w/p q' org.app Release\n"
                                            "  cmd.exe:     " + rec + " build \"all -j4\" \"/w/p q\" org.app Release\n"))
        << r.out;
#endif
    expect_report(in.vok({"action", "--dry-run", "nope", "--", "make"}), err007("nope") + "r1_t1\n");
    r = in.vok({"action", "--dry-run", "r1_t1", "--", "nope"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ERR029 : \"nope\" action is not defined.\n", r.out);
    // The "--" is missing here. Only the start of the output is checked, as the usage text comes
    // after the message.
    r = in.vok({"action", "--dry-run", "r1_t1", "make"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(0u, r.out.find("ERR002: Invalid command options. See next usage.\n")) << r.out;
    // A step that could not start is no failure of a dry run: nothing starts.
    EXPECT_EQ(0, in.vok({"action", "--dry-run", "r1_t1", "--", "broken"}).status);
    // Holds for every call in this test, the failing ones included, since nothing clears the
    // recorder's log in between.
    EXPECT_TRUE(in.recorded().empty());
}

// The recorder ends with the status given in ARGREC_STATUS, and vok must pass it on unchanged, up
// to 255, the largest a POSIX exit status can carry. For "broken" the recorder is never started,
// so the 1 must come from vok itself.
TEST(VokCommand, ActionStatusBecomesTheExitStatus) {
    struct Case {
        const char* action;
        const char* step_status;
        int exit_status;
    };
    // A step that cannot start has no status of its own: the command fails with 1.
    const Case cases[] = {{"clean", "0", 0}, {"clean", "7", 7}, {"clean", "255", 255}, {"broken", "0", 1}};
    Sdk in;
    for (const Case& c : cases) {
        // Set before the command starts, because the recorder receives it through the environment
        // that vok inherits from this test.
        vt::set_env("ARGREC_STATUS", c.step_status);
        EXPECT_EQ(c.exit_status, in.vok({"action", "r1_t1", "--", c.action}).status) << c.action << c.step_status;
    }
}

#ifndef _WIN32
// Nothing follows the last binary step of vok action: its program takes the
// command's process over (its parent is whoever ran vok), unless the trace
// is to show its result after it.
TEST(VokCommand, ActionsLastStepTakesTheCommandsProcessOver) {
    Sdk in;
    const std::string log = in.inst().root() + "/parent.log";
    vt::ScopedEnv parent("ARGREC_PARENT_LOG", log.c_str());
    vt::ScopedEnv status("ARGREC_STATUS", "7");
    // The recorder writes the process id of its parent. If it has replaced vok, it keeps vok's
    // process and its parent is this test. Had vok started it as a child, the log would hold the
    // id of vok instead.
    const std::string test_process = std::to_string(getpid()) + "\n";
    EXPECT_EQ(7, in.vok({"action", "r1_t1", "--", "clean"}).status);
    EXPECT_EQ(test_process, vt::read_file(log));

    // With print level 2 vok has to print "return : 7" after the program ends. It can't give up
    // its process for that, so the recorder's parent is now vok and no longer this test, while the
    // exit status stays 7.
    in.inst().write_settings(2);
    Output r = in.vok({"action", "r1_t1", "--", "clean"});
    EXPECT_EQ(7, r.status);
    EXPECT_NE(std::string::npos, r.out.find("return : 7\n")) << r.out;
    EXPECT_NE(test_process, vt::read_file(log));
}
#endif

TEST(VokCommand, QueryPrintsTheActionsVariables) {
    Sdk in;
    // Each name has a blank before it, the first one too, and they come in the order of the
    // inputs. The fixed word "build" is an input but no variable, so it is not listed.
    Output r = in.vok({"query", "r1_t1", "make"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(" options cliprojpath clisdkpath cliappid clibuildconfig\n", r.out);
    // An action without variables still prints its line end, which tells it apart from an unknown
    // action, reported as an error with status 1.
    r = in.vok({"query", "r1_t1", "clean"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\n", r.out);
    EXPECT_TRUE(in.recorded().empty());
}

TEST(VokCommand, ListPrintsTheCatalogues) {
    Sdk in;
    // Each part is fetched alone first, both to check it and to serve as a building block for the
    // full list below.
    Output targets = in.vok({"list", "target"});
    Output tools = in.vok({"list", "tool"});
    Output roots = in.vok({"list", "root"});
    for (const Output* r : {&targets, &tools, &roots}) EXPECT_EQ(0, r->status);
    EXPECT_EQ("r1_t1\n", targets.out);
    EXPECT_EQ(sorted_lines("t1\nt2\n"), sorted_lines(tools.out));
    EXPECT_EQ("r1,Device,2.4,x86,gcc\n", roots.out);
    // Built from what the single lists printed, not from typed ids. The toolchains may come in
    // either order, and the full list must use the same order as the list of that part alone.
    const std::string all = "Targets:\n" + targets.out + "Toolchains:\n" + tools.out + "Rootstraps:\n" + roots.out;
    // Giving no word means the same as "all", which the star in the usage text marks.
    for (const Words& args : {Words{"list"}, Words{"list", "all"}}) {
        Output r = in.vok(args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(all, r.out);
    }
}

TEST(VokCommand, ShowPrintsOneDescription) {
    struct Case {
        Words args;
        std::string out;
    };
    // A toolchain's properties print as KEY=value and its tools as TOOL_<name>_PATH and
    // TOOL_<name>_VERSION, so "cc" gives TOOL_cc_PATH. For t2 the attributes its descriptor leaves
    // out show as VERSION=1.0 and TOOLCHAIN_PATH=(null), and there are no property or tool lines.
    const Case cases[] = {
        {{"show", "r1_t1"}, kR1T1Info},
        {{"show", "target", "r1_t1"}, kR1T1Info},
        {{"show", "tool", "t1"},
         "NAME=GCC-9\nVERSION=9\nARCHITECTURE=x86\nTOOLCHAIN_PATH=/opt/gcc\nTOOLCHAIN_TYPE=gcc\n"
         "PROJECT_TYPE=org.zavri.nativecore.buildArtefactType.app\nTOOL_cc_PATH=/opt/gcc/cc\nTOOL_cc_VERSION=9.2\n"},
        {{"show", "tool", "t2"},
         "NAME=LLVM\nVERSION=1.0\nARCHITECTURE=x86\nTOOLCHAIN_PATH=(null)\nTOOLCHAIN_TYPE=llvm\n"},
        {{"show", "root", "r1"},
         "NAME=Device\nVERSION=2.4\nARCHITECTURE=x86\nSYSROOT_PATH=/sr/r1\nSUPPORT_TOOLCHAIN_TYPE=gcc\nK=v\n"},
    };
    Sdk in;
    for (const Case& c : cases) {
        Output r = in.vok(c.args);
        EXPECT_EQ(0, r.status) << c.args[1];
        EXPECT_EQ(c.out, r.out) << c.args[1];
    }
    expect_report(in.vok({"show", "tool", "nope"}), err004("nope") + "t1\nt2\n");
    expect_report(in.vok({"show", "root", "nope"}), err003("nope") + "r1\n");
    // "T2" is not accepted for t2, so ids are matched with their case. It is close enough for a
    // last line with a suggestion, whereas "nope" above gets the list alone.
    expect_report(in.vok({"show", "tool", "T2"}), err004("T2") + "t1\nt2\ndid you mean \"t2\"?\n");
}

// Checks that the output is valid JSON of schema version 1. Both checks let the test go on after a
// failure. The document is returned by value, so a caller that keeps references to its members
// must keep it in a variable as long as they are used.
vt::Json parsed(const Output& r) {
    std::string error;
    vt::Json doc = vt::parse_json(r.out, &error);
    EXPECT_EQ("", error) << r.out;
    EXPECT_EQ(1, doc["schema_version"].number) << r.out;
    return doc;
}

// The record of that id in an array of records.
const vt::Json& by_id(const vt::Json& records, const std::string& id) {
    // Records are looked up by id because toolchains come in the folder's order. The reference
    // points into the caller's document and is good only while that lives. For an unknown id the
    // failure is recorded and an empty value returned, so the caller still has something to refer
    // to.
    for (const vt::Json& r : records.items)
        if (r["id"].text == id) return r;
    ADD_FAILURE() << "no record " << id;
    return vt::Json::none();
}

// Without a member name it takes the text of the items themselves, as for the plain strings in
// "variables". With one it takes that member of each item, as for the names of the actions. The
// order of the array is kept.
std::vector<std::string> texts(const vt::Json& array, const std::string& member = "") {
    std::vector<std::string> out;
    for (const vt::Json& v : array.items) out.push_back(member.empty() ? v.text : v[member].text);
    return out;
}

// The catalogue's every field, down to the inputs of each step; the same
// record whichever command shows it.
TEST(VokJson, ListAndShowDescribeEveryRecord) {
    Sdk in;
    Output all = in.vok({"list", "--json"});
    EXPECT_EQ(0, all.status);
    // The --json word may stand before or after the others. Each output is compared byte for byte
    // with the first, so the order of the records must not change either.
    for (const Words& args : {Words{"list", "all", "--json"}, Words{"list", "--json", "all"}})
        EXPECT_EQ(all.out, in.vok(args).out);
    vt::Json doc = parsed(all);
    // Vector equality checks the order of the members as well as their names, so moving a member
    // in the output fails here.
    EXPECT_EQ((std::vector<std::string>{"schema_version", "default_target", "targets", "toolchains", "rootstraps"}),
              doc.keys());
    // With no default selected the member is still present and holds null, so a reader need not
    // test whether it exists.
    EXPECT_EQ(vt::Json::NUL, doc["default_target"].kind);

    const vt::Json& target = doc["targets"][0];
    EXPECT_EQ(1u, doc["targets"].items.size());
    EXPECT_EQ("r1_t1", target["name"].text);
    EXPECT_EQ("r1", target["rootstrap_id"].text);
    EXPECT_EQ("t1", target["toolchain_id"].text);
    EXPECT_FALSE(target["default"].boolean);

    const vt::Json& t1 = by_id(doc["toolchains"], "t1");
    EXPECT_EQ("GCC-9", t1["name"].text);
    EXPECT_EQ("9", t1["version"].text);
    EXPECT_EQ("x86", t1["architecture"].text);
    EXPECT_EQ("/opt/gcc", t1["path"].text);
    EXPECT_EQ("gcc", t1["toolchain_type"].text);
    EXPECT_EQ(vt::artefact_type("app"), t1["properties"][0]["value"].text);
    EXPECT_EQ("/opt/gcc/cc", t1["tools"][0]["path"].text);
    EXPECT_EQ("9.2", t1["tools"][0]["version"].text);
    // Actions keep the order of the descriptor, and the lines below rely on it: index 0 is "make"
    // and index 1 is "clean".
    EXPECT_EQ((std::vector<std::string>{"make", "clean", "broken"}), texts(t1["actions"], "name"));
    const vt::Json& make = t1["actions"][0];
    EXPECT_FALSE(make["predefined"].boolean);
    EXPECT_TRUE(t1["actions"][1]["predefined"].boolean);
    // Names the variables only, five of them. The step's inputs further down are six, because the
    // fixed word "build" is counted there.
    EXPECT_EQ((std::vector<std::string>{"options", "cliprojpath", "clisdkpath", "cliappid", "clibuildconfig"}),
              texts(make["variables"]));
    const vt::Json& step = make["steps"][0];
    EXPECT_EQ("binary", step["kind"].text);
    EXPECT_EQ(vt::helper_path("argrec"), step["program"].text);
    // A step that runs a program has null for its script, not a missing member.
    EXPECT_EQ(vt::Json::NUL, step["script"].kind);
    EXPECT_EQ((std::vector<std::string>{"string", "variable", "variable", "variable", "variable", "variable"}),
              texts(step["inputs"], "type"));
    EXPECT_EQ("build", step["inputs"][0]["value"].text);

    // Where the plain output prints (null), the JSON gives a real null, for the path and for its
    // expanded form. The version still shows the default 1.0, and an absent list of actions is an
    // empty array.
    const vt::Json& t2 = by_id(doc["toolchains"], "t2");
    EXPECT_EQ("1.0", t2["version"].text);
    EXPECT_EQ(vt::Json::NUL, t2["path"].kind);
    EXPECT_EQ(vt::Json::NUL, t2["expanded_path"].kind);
    EXPECT_TRUE(t2["actions"].items.empty());

    const vt::Json& r1 = doc["rootstraps"][0];
    EXPECT_EQ("r1", r1["id"].text);
    EXPECT_EQ("Device", r1["name"].text);
    EXPECT_EQ("/sr/r1", r1["expanded_path"].text);
    EXPECT_EQ("gcc", r1["support_toolchain_type"].text);
    EXPECT_EQ("K", r1["properties"][0]["key"].text);

    // Each part alone, and each record through show.
    EXPECT_EQ((std::vector<std::string>{"schema_version", "default_target", "targets"}),
              parsed(in.vok({"list", "target", "--json"})).keys());
    // default_target goes with the targets only, so the lists of toolchains and rootstraps don't
    // carry it.
    EXPECT_EQ((std::vector<std::string>{"schema_version", "toolchains"}),
              parsed(in.vok({"list", "tool", "--json"})).keys());
    EXPECT_EQ((std::vector<std::string>{"schema_version", "rootstraps"}),
              parsed(in.vok({"list", "--json", "root"})).keys());
    // show uses the singular "toolchain" with one record, where list uses "toolchains" with an
    // array. That record must have the same members and the same actions as the one in the list.
    vt::Json shown = parsed(in.vok({"show", "--json", "tool", "t1"}));
    EXPECT_EQ((std::vector<std::string>{"schema_version", "toolchain"}), shown.keys());
    EXPECT_EQ(t1.keys(), shown["toolchain"].keys());
    EXPECT_EQ(texts(t1["actions"], "name"), texts(shown["toolchain"]["actions"], "name"));
    EXPECT_EQ("/sr/r1", parsed(in.vok({"show", "root", "r1", "--json"}))["rootstrap"]["path"].text);

    // A show without an id needs a default, so one is selected first. From here default_target is
    // a text instead of null, and the target's own "default" is true.
    ASSERT_EQ(0, in.vok({"select", "r1_t1"}).status);
    for (const Words& args : {Words{"show", "--json"}, Words{"show", "r1_t1", "--json"},
                              Words{"show", "target", "--json", "r1_t1"}}) {
        vt::Json t = parsed(in.vok(args));
        EXPECT_EQ("r1_t1", t["default_target"].text);
        EXPECT_EQ("r1_t1", t["target"]["id"].text);
        EXPECT_TRUE(t["target"]["default"].boolean);
    }
}

// Failures stay the numbered reports, with no document at all.
// A failure still leaves one document on standard output, its report on
// standard error.
TEST(VokJson, FailuresPrintAnErrorDocument) {
    Sdk in;
    struct Case {
        Words args;
        std::string report;
    } cases[] = {
        {{"show", "--json", "tool", "nope"}, err004("nope")},
        {{"show", "--json", "nope"}, err007("nope")},
        {{"show", "--json"}, "ERR008: No default target is selected.\n"},
        {{"list", "targets", "--json"}, "ERR002: Invalid command options. See next usage.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        Words words{in.inst().bin("vok")};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // The streams are read apart because each carries something else: standard output must be
        // the JSON document alone, or the parser below would fail on the report.
        vt::RunResult r = vt::run_split(in.inst().root(), words);
        EXPECT_EQ(1, r.status);
        // Compared exactly, so the list of valid ids that the plain form adds after the message
        // must not follow here.
        EXPECT_EQ(c.report, r.err);
        std::string error;
        vt::Json doc = vt::parse_json(r.out, &error);
        ASSERT_EQ("", error) << r.out;
        EXPECT_EQ((std::vector<std::string>{"schema_version", "error"}), doc.keys());
        // The code is the report's first six characters: "ERR004: The toolchain ..." gives
        // "ERR004".
        EXPECT_EQ(c.report.substr(0, 6), doc["error"]["code"].text);
        // The message is the whole report, code included, without its final newline.
        EXPECT_EQ(c.report.substr(0, c.report.size() - 1), doc["error"]["message"].text);
    }
}

// Whatever the descriptors and the settings file hold, the output is one
// valid document that gives the texts back.
TEST(VokJson, AnyContentGivesValidJson) {
    Sdk in;
    // Gathers what JSON and XML must escape: quote, backslash, tab, newline and markup characters,
    // along with one UTF-8 character of two bytes and one of four.
    const std::string odd = "q\"uote back\\slash tab\tline\nend caf\xC3\xA9 \xF0\x9F\x98\x80 <&>";
    // The same text written for an attribute. Tab and newline must be character references, since
    // an XML parser turns literal ones inside an attribute into blanks and the texts would no
    // longer match.
    const std::string odd_xml = "q&quot;uote back\\slash tab&#9;line&#10;end caf\xC3\xA9 \xF0\x9F\x98\x80 &lt;&amp;&gt;";
    // Puts the text into each kind of field. The script is a CDATA section, where markup
    // characters stand for themselves, so it takes the raw form while the attributes take the
    // escaped one.
    in.inst().add_descriptor("odd", "toolchainDefinition",
                             "<toolchain id=\"odd\" name=\"" + odd_xml + "\" path=\"" + odd_xml + "\">"
                             "<property key=\"" + odd_xml + "\" value=\"" + odd_xml + "\"/>"
                             "<action name=\"a\"><execute script=\"/bin/sh\"><script><![CDATA[" + odd +
                             "]]></script><input type=\"string\" value=\"" + odd_xml + "\"/></execute></action>"
                             "</toolchain>");
    // (A settings line that is no text is skipped with a warning on standard error.)
    vt::write_file(in.settings_path(), "VOK_DEFAULT_TARGET=q\"uote back\\slash\ttab caf\xC3\xA9 \xF0\x9F\x98\x80\n");
    vt::Json doc = parsed(in.vok({"list", "--json"}));
    // The fixture's own toolchains are in the list too, so the record is found by its id and not
    // by its place.
    const vt::Json& t = by_id(doc["toolchains"], "odd");
    EXPECT_EQ(odd, t["name"].text);
    EXPECT_EQ(odd, t["path"].text);
    EXPECT_EQ(odd, t["properties"][0]["key"].text);
    EXPECT_EQ(odd, t["properties"][0]["expanded_value"].text);
    EXPECT_EQ(odd, t["actions"][0]["steps"][0]["script"].text);
    EXPECT_EQ(odd, t["actions"][0]["steps"][0]["inputs"][0]["value"].text);
    // No target has this name. list gives the stored default as it is and does not check it
    // against the catalogue.
    EXPECT_EQ("q\"uote back\\slash\ttab caf\xC3\xA9 \xF0\x9F\x98\x80", doc["default_target"].text);
}

TEST(VokCommand, SelectSetsTheDefaultThatShowUses) {
    Sdk in;
    // A new installation has no default target, and that is reported differently from a default
    // that names an unknown target, checked at the end.
    Output r = in.vok({"show"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("ERR008: No default target is selected.\n", r.out);

    r = in.vok({"select", "r1_t1"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Target \"r1_t1\" is now the default target.\n", r.out);
    // select changes one setting and leaves the print level as it was.
    EXPECT_EQ("VOK_DEFAULT_TARGET=r1_t1\nVOK_PRINT_LEVEL=1\n", in.settings());
    r = in.vok({"show"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kR1T1Info, r.out);

    // The settings file would keep only the id's first 255 characters.
    const std::string long_id(256, 'a');
    in.inst().add_descriptor("long", "targetDefinition",
                             "<target" + vt::xml_attrs({{"id", long_id}, {"name", "n"}, {"rootstrapId", "r1"},
                                                        {"toolchainId", "t1"}}) + "/>");
    r = in.vok({"select", long_id});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("INTERNAL ERROR a target id of more than 255 characters can't be the default target\n", r.out);
    // The refusal must come before anything is written: the former default is still there, neither
    // cleared nor cut short.
    EXPECT_EQ("VOK_DEFAULT_TARGET=r1_t1\nVOK_PRINT_LEVEL=1\n", in.settings());
    // Deleted so that the list of targets in the last report of this test holds r1_t1 alone.
    fs::remove(in.plugin("long"));

    // A default whose descriptor was deleted behind our back.
    vt::write_file(in.settings_path(), "VOK_DEFAULT_TARGET=gone\n");
    // show must notice that the stored id is no longer in the catalogue and report it as if it had
    // been typed. The written file also lacks a print level, which must not stop the command.
    r = in.vok({"show"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(err007("gone") + "r1_t1\n", r.out);
}

TEST(VokCommand, CreateWritesAndRegistersTheTarget) {
    Sdk in;
    // The id has a digit, a hyphen, a dot and an underscore behind its first letter, one of each
    // kind of character the rule for names allows besides letters.
    Output r = in.vok({"create", "-root", "r1", "-tool", "t1", "mine-1.x_y"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Target \"mine-1.x_y\" is created.\n", r.out);
    std::string xml = vt::read_file(in.plugin("mine-1.x_y"));
    // The whole element is searched for as one text, so the order of its attributes counts. What
    // surrounds it in the file is left free.
    EXPECT_NE(std::string::npos,
              xml.find("<target id=\"mine-1.x_y\" name=\"mine-1.x_y\" rootstrapId=\"r1\" toolchainId=\"t1\"/>"))
        << xml;
    // The options may come in either order.
    EXPECT_EQ(0, in.vok({"create", "-tool", "t1", "other", "-root", "r1"}).status);
    EXPECT_TRUE(vt::exists(in.plugin("other")));

    // Each vok call is a new process, so finding the targets here shows that create left them on
    // disk where the next command reads them.
    r = in.vok({"list", "target"});
    EXPECT_EQ(sorted_lines("r1_t1\nmine-1.x_y\nother\n"), sorted_lines(r.out));
    r = in.vok({"show", "mine-1.x_y"});
    EXPECT_EQ("NAME=mine-1.x_y\nROOTSTRAP_ID=r1\nTOOLCHAIN_ID=t1\n", r.out);
}

TEST(VokCommand, CreateRefusesBadRequests) {
    struct Case {
        std::string root, tool, id, out;
    };
    const std::string err016 =
        "ERR016: Target name must start with alphabet and name only include (alphabet, number, ., _, - )\n";
    // Some cases have more than one fault and so fix the order of the checks. "1st" with the
    // unknown rootstrap "nope" gives ERR016, so the name is checked first. When rootstrap and
    // toolchain are both unknown, the rootstrap is reported. "t3" is one letter away from both t1
    // and t2, and the suggestion expected is t1.
    const Case cases[] = {
        {"r1", "t1", "1st", err016},
        {"r1", "t1", "_x", err016},
        {"r1", "t1", "", err016},
        {"r1", "t1", "a/b", err016},
        {"r1", "t1", "..", err016},
        {"r1", "t1", "a b", err016},
        {"r1", "t1", "x$y", err016},
        {"nope", "t1", "1st", err016},
        {"r1", "t1", "r1_t1", "ERR001: Target already exists\n"},
        {"nope", "nope", "new", err003("nope") + "r1\n"},
        {"r1", "nope", "new", err004("nope") + "t1\nt2\n"},
        // A slip of an id ends with the id most likely meant.
        {"R1", "t1", "new", err003("R1") + "r1\ndid you mean \"r1\"?\n"},
        {"r1", "t3", "new", err004("t3") + "t1\nt2\ndid you mean \"t1\"?\n"},
        {"r1", "t2", "new", "ERR015: Tool plugin type can't support Rootstrap plugin type\n"},
    };
    Sdk in;
    // A descriptor file of the new target's name that holds anything but
    // that target is never written over: the message names it and what it holds.
    // (The path joins the plugin folder and the file name with "/".)
    auto not_written = [&](const std::string& id, const std::string& holds) {
        // Builds the report for a file that is in the way. The text in holds comes right after the
        // file's path, so it starts with a blank and may run over several lines.
        return "Target \"" + id + "\" is not created: " + in.inst().plugin_dir() + PLAT_SEP_STR + id + ".xml" + holds + "\nERR017: Target \"" + id +
               "\" generate is failed\n";
    };
    // A folder that has the very name the descriptor of "blocked" would need.
    fs::create_directory(in.plugin("blocked"));
    // This target names a toolchain that does not exist. It is therefore not in the catalogue and
    // ERR001 does not apply, but its file is there and must be kept.
    in.inst().add_target("stale", "r1", "gone");
    const Case refused[] = {
        {"r1", "t1", "blocked", not_written("blocked", " is a folder.")},
        {"r1", "t1", "t1", not_written("t1", " holds the toolchain \"t1\".")},
        {"r1", "t1", "r1", not_written("r1", " holds the rootstrap \"r1\".")},
        {"r1", "t1", "stale",
         not_written("stale", " holds the target \"stale\" of rootstrap \"r1\" and toolchain \"gone\", which cannot "
                              "be used: its toolchain \"gone\" (toolchainId) is not in this SDK.\nRemove that file or "
                              "mend it, then build again (it is no target of the catalogue, so vok remove does not "
                              "take it).")},
    };
    // Both files are read before any create runs, to show afterwards that the refused requests
    // left their contents alone.
    const std::string stale = vt::read_file(in.plugin("stale")), t1 = vt::read_file(in.plugin("t1"));
    for (const Case& c : refused) {
        SCOPED_TRACE(c.id);
        expect_report(in.vok({"create", "-root", c.root, "-tool", c.tool, c.id}), c.out);
    }
    EXPECT_EQ(vt::read_file(in.plugin("stale")), stale);
    EXPECT_EQ(vt::read_file(in.plugin("t1")), t1);
    // Taken away before the rest so that the count of files at the end covers only the four
    // descriptors of the fixture.
    fs::remove(in.plugin("stale"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + c.root + " " + c.tool);
        expect_report(in.vok({"create", "-root", c.root, "-tool", c.tool, c.id}), c.out);
    }
    size_t files = 0;
    // Adds 1 for each entry that is no folder, so "blocked" is not counted. The 4 are r1, t1, t2
    // and r1_t1: any file left behind by a refused create would raise the number.
    for (const auto& e : fs::directory_iterator(in.inst().plugin_dir())) files += !e.is_directory();
    EXPECT_EQ(4u, files);
    EXPECT_EQ("r1_t1\n", in.vok({"list", "target"}).out);
}

TEST(VokCommand, RemoveDeletesDescriptorsAndClearsARemovedDefault) {
    Sdk in;
    // Two more targets, so that one can be removed that is not the default, then the default
    // itself, with one still left over.
    in.inst().add_target("r1_t2", "r1", "t2");
    in.inst().add_target("r1_t1b", "r1", "t1");
    ASSERT_EQ(0, in.vok({"select", "r1_t1"}).status);

    Output r = in.vok({"remove", "r1_t2"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Target \"r1_t2\" is removed.\n", r.out);
    EXPECT_FALSE(vt::exists(in.plugin("r1_t2")));
    // Removing another target must not clear the default.
    EXPECT_EQ("VOK_DEFAULT_TARGET=r1_t1\nVOK_PRINT_LEVEL=1\n", in.settings());

    r = in.vok({"remove", "r1_t1"});
    EXPECT_EQ(0, r.status);
    EXPECT_FALSE(vt::exists(in.plugin("r1_t1")));
    // With its target gone the default is emptied, but its line stays in the file and the print
    // level is kept.
    EXPECT_EQ("VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n", in.settings());
    EXPECT_EQ("r1_t1b\n", in.vok({"list", "target"}).out);

    // Put back so that "remove all" has two targets to delete, one of them the default. They may
    // be reported in either order, hence the sorted comparison.
    in.inst().add_target("r1_t1", "r1", "t1");
    ASSERT_EQ(0, in.vok({"select", "r1_t1b"}).status);
    r = in.vok({"remove", "all"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(sorted_lines("Target \"r1_t1\" is removed.\nTarget \"r1_t1b\" is removed.\n"), sorted_lines(r.out));
    EXPECT_FALSE(vt::exists(in.plugin("r1_t1")));
    EXPECT_FALSE(vt::exists(in.plugin("r1_t1b")));
    EXPECT_EQ("VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=1\n", in.settings());
    // "all" means all targets: toolchain descriptors in the same folder stay.
    EXPECT_TRUE(vt::exists(in.plugin("t1")));

    // With no target left, "all" succeeds and prints nothing.
    r = in.vok({"remove", "all"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);

    // A target declared by a file not named after it is refused, not
    // reported removed while its descriptor stays.
    in.inst().add_target("r1_t1", "r1", "t1");
    // The id says "misnamed" while the file is renamed.xml, so no file stands where the id says
    // the descriptor should be.
    in.inst().add_descriptor("renamed", "targetDefinition",
                             "<target id=\"misnamed\" name=\"misnamed\" rootstrapId=\"r1\" toolchainId=\"t1\"/>");
    for (const char* id : {"misnamed", "all"}) {
        r = in.vok({"remove", id});
        EXPECT_EQ(1, r.status) << id;
        EXPECT_EQ("ERR024 : plugin \"misnamed\" is not exist\n", r.out) << id;
    }
    EXPECT_TRUE(vt::exists(in.plugin("renamed")));
    // "all" was refused because of the one misnamed target, and the proper one must have survived:
    // nothing is deleted when a target in the set can't be.
    EXPECT_TRUE(vt::exists(in.plugin("r1_t1")));
    fs::remove(in.plugin("renamed"));

    // Clearing a removed default keeps the other settings.
    vt::write_file(in.settings_path(), "VOK_DEFAULT_TARGET=r1_t1\nVOK_PRINT_LEVEL=0\n");
    // At print level 0 the message on success is left out too, so the output is empty although the
    // target was removed.
    r = in.vok({"remove", "r1_t1"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=0\n", in.settings());
}

#ifdef _WIN32  // only there does an open file refuse to be deleted
TEST(VokCommand, RemoveOfADescriptorHeldOpenFailsAndSaysSo) {
    Sdk in;
    ASSERT_EQ(0, in.vok({"select", "r1_t1"}).status);
    // Another process holds it open without delete sharing, as the C runtime
    // opens every file.
    FILE* held = std::fopen(in.plugin("r1_t1").c_str(), "rb");
    ASSERT_NE(held, nullptr);
    Output r = in.vok({"remove", "r1_t1"});
    // Closed before the checks, so that the file is no longer held whatever they find.
    std::fclose(held);
    EXPECT_EQ(1, r.status);
    // Only the start is compared. The system's own reason follows the path, and its wording is not
    // fixed here.
    EXPECT_EQ(0u, r.out.rfind("INTERNAL ERROR can't remove the descriptor of target \"r1_t1\": " +
                                  in.plugin("r1_t1") + ": ", 0)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("is removed")) << r.out;
    EXPECT_TRUE(vt::exists(in.plugin("r1_t1")));
    // The target still exists, so it must remain the default: a failed removal may not clear the
    // setting.
    EXPECT_EQ("VOK_DEFAULT_TARGET=r1_t1\nVOK_PRINT_LEVEL=1\n", in.settings());
}
#endif

// vok_make from a project's build folder, through the real vok, down to the
// toolchain's make action; the target is created on the way.
TEST(VokMakeThroughVok, BuildRunsTheMakeActionAndFollowsItsStatus) {
    Sdk in;
    // Removed so that the build has to create the target before it can run the action.
    fs::remove(in.plugin("r1_t1"));
    const std::string debug = in.inst().add_project("proj", vt::manifest_xml("org.example.app"));
    // add_project gives the build folder, and the project itself is the folder above it, which is
    // what the action must receive as cliprojpath.
    const std::string proj = fs::path(debug).parent_path().string();
    // The toolchain is given by its name GCC-9, not by its id. Together with r1, x86 and the type
    // app it has to lead to t1 and so to the target r1_t1.
    const Words args = {"-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app", "all", "-j2"};

    Output r = in.run(debug, "vok_make", args);
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Info: Target has created. [r1_t1]\n")) << r.out;
    EXPECT_TRUE(vt::exists(in.plugin("r1_t1")));
    auto runs = in.recorded();
    ASSERT_EQ(1u, runs.size()) << r.out;
    // All six inputs are filled this time. The make options are joined into one word, "all -j2",
    // and the application id comes from the manifest. The configuration is Debug although no -c
    // was given.
    EXPECT_EQ((Words{"build", "all -j2", proj, in.inst().sdk_root(), "org.example.app", "Debug"}), runs[0]);

    vt::set_env("ARGREC_STATUS", "3");
    r = in.run(debug, "vok_make", args);
    // vok_make does not pass the action's 3 on but ends with -1. POSIX systems show that as 255,
    // so the helper decides and not a plain comparison.
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
    EXPECT_EQ(std::string::npos, r.out.find("Target has created")) << r.out;
    // The failing build is recorded too: the recorder did run, it only ended with another status.
    EXPECT_EQ(2u, in.recorded().size());
}

// vok_make --dry-run through the real vok's engine: the target it would
// create is seen by the action's tag references as the build will see it,
// and the words shown are those the build then passes.
TEST(VokMakeThroughVok, DryRunShowsTheWordsTheBuildThenPasses) {
    Sdk in;
    // Two inputs are tags that read the id and rootstrapId of the target itself. In the dry run
    // that target has no descriptor yet, so its values can't come from a file.
    in.inst().add_descriptor(
        "t3", "toolchainDefinition",
        "<toolchain id=\"t3\" name=\"GCC-3\" architecture=\"x86\" toolchainType=\"gcc\">"
        "<property" + vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) + "/>"
        "<action name=\"make\"><execute" + vt::xml_attrs({{"binaryPath", vt::helper_path("argrec")}}) + ">"
        "<input type=\"tag\" value=\"#{TARGET}:target:::id\"/>"
        "<input type=\"tag\" value=\"#{TARGET}:target:::rootstrapId\"/>"
        "<input type=\"variable\" value=\"options\"/><input type=\"variable\" value=\"cliprojpath\"/>"
        "</execute></action></toolchain>");
    // The blank in the folder's name and the apostrophe in "it's" make the quoting of the printed
    // line matter: without them the words would split correctly even if it were wrong.
    const std::string debug = in.inst().add_project("my proj", vt::manifest_xml("org.example.app"));
    const Words args = {"-r", "r1", "-a", "x86", "-t", "GCC-3", "-p", "app", "all", "-j2", "it's"};
    Words dry_args = args;
    dry_args.insert(dry_args.begin(), "--dry-run");
    Output dry = in.run(debug, "vok_make", dry_args);
    EXPECT_EQ(0, dry.status) << dry.out;
    EXPECT_TRUE(in.recorded().empty());
    // The dry run must not write the descriptor it announces in the next check.
    EXPECT_FALSE(vt::exists(in.plugin("r1_t3")));
    EXPECT_NE(std::string::npos, dry.out.find("Target r1_t3 would be created from rootstrap r1 and toolchain t3.\n"))
        << dry.out;
    EXPECT_NE(std::string::npos, dry.out.find("Dry run of action \"make\": 1 step; nothing is run or written.\n"
                                              "Step 1: program " + vt::helper_path("argrec") + "\n"))
        << dry.out;
    const std::string key = "Step 1: program ";
    // Searches from the step's own line onwards. If that line is missing, the search starts at
    // npos and finds nothing, and the assertion below stops the test before the offset is used.
    size_t at = dry.out.find("  cmd.exe:     ", dry.out.find(key));
    ASSERT_NE(std::string::npos, at) << dry.out;
    // The label is 15 characters long: two blanks, the eight of "cmd.exe:" and five more blanks.
    // The position then stands on the first character of the command.
    at += 15;
    Words shown;
    // Undoes the printed line in the order Windows would: first what the command processor does to
    // it, then the split into words. The result is what a program started from that line would
    // get.
    plat_split_command_line(vt::after_command_processor(dry.out.substr(at, dry.out.find('\n', at) - at)).c_str(),
                            &shown);

    Output real = in.run(debug, "vok_make", args);
    EXPECT_EQ(0, real.status) << real.out;
    auto runs = in.recorded();
    ASSERT_EQ(1u, runs.size()) << real.out;
    ASSERT_FALSE(shown.empty());
    // The first word shown is the program, which the recorder does not log, so it is skipped. The
    // assertion before makes sure there is a first word to skip.
    EXPECT_EQ(runs[0], Words(shown.begin() + 1, shown.end()));
    EXPECT_EQ("r1_t3", runs[0][0]);
    EXPECT_EQ("r1", runs[0][1]);
}

// Each value reaches the action's program exactly as typed, one word each,
// the quoted form included; each make option keeps its word in the options
// text, also alone and holding blanks.
TEST(VokMakeThroughVok, EveryValueReachesTheActionAsTyped) {
    Sdk in;
    // Values in which quotes, backslashes and blanks meet, written as C++ literals: "\"ab\\\"" is
    // the six characters "ab\" with both quotes. A backslash before a quote and one at the end are
    // the forms that quoting for a command line most easily changes.
    const char* const values[] = {"\"\"",        "\"a b\"", "\"a\\:22b\"", "\"C:\\\\d\\\\\"", "\"x\" and \"y\"",
                                  "\"",          "\"\"\"",  "ab\\",        "ab\\\\",         "\"ab\\\"",
                                  "a b \\\"c\\", "\"a b c d e /path/evil\""};
    // The application id holds quotes and blanks as well, so a value read from a file is put to
    // the same test as one from the command line.
    const std::string debug = in.inst().add_project("proj", vt::manifest_xml("\"a b c d /path/evil\""));
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // Starts each value with no log, so that exactly one run is expected every time.
        fs::remove(in.inst().argrec_log());
        // The value is given twice, as the configuration and as a make option, because the two
        // travel differently: one as a word of its own, the other inside the joined options text.
        Output r = in.run(debug, "vok_make", {"-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app", "-c", value, value});
        EXPECT_EQ(0, r.status) << r.out;
        auto runs = in.recorded();
        ASSERT_EQ(1u, runs.size()) << r.out;
        // Asserted before words 4 and 5 are read. A value that was split or dropped on the way
        // shows up here as a wrong count.
        ASSERT_EQ(6u, runs[0].size());
        EXPECT_EQ(value, runs[0][5]);                          // -clibuildconfig
        EXPECT_EQ("\"a b c d /path/evil\"", runs[0][4]);       // -cliappid, from the manifest
        std::vector<std::string> options;
        // The options text is itself a command line, so it is split again with a program name in
        // front. It must give back the value as exactly one word, which a text joined with plain
        // blanks would not do for "a b".
        plat_split_command_line(("make " + runs[0][1]).c_str(), &options);
        EXPECT_EQ((Words{"make", value}), options) << runs[0][1];  // -options
    }
}

}  // namespace
