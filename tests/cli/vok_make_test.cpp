// End-to-end runs of the built vok_make, copied into a fixture installation
// whose bin/vok is the argument recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/command.h"
#include "fixture.h"
#include "json_check.h"
#include "platform/command_words.h"
#include "platform/platform.h"

namespace {

using vt::Installation;
using vt::RunResult;
using Words = std::vector<std::string>;

// The rootstrap id and the toolchain id joined by an underscore: "mobile-2.4-emulator" + "_" +
// "gcc-i386-app". PLATFORM_APP resolves to this pair in the catalogue below, so renaming either id
// there means changing this constant too.
const char APP_TARGET[] = "mobile-2.4-emulator_gcc-i386-app";

// The installation most tests share: two 2.4 rootstraps (i386, armel) and a
// 3.0 one for another toolchain type; GCC for i386 apps and armel libraries,
// LLVM for i386 apps.
void add_catalogue(const Installation& inst) {
    // The two 2.4 rootstraps share version and toolchain type, so -v 2.4 with GCC-4.9 does not
    // pick one by itself. The architecture decides: i386 gives the emulator, armel the device.
    inst.add_rootstrap({{"id", "mobile-2.4-emulator"}, {"name", "Zavri Emulator 2.4"}, {"version", "2.4"},
                        {"architecture", "i386"}, {"supportToolchainType", "zavri.gcc"}});
    inst.add_rootstrap({{"id", "mobile-2.4-device"}, {"name", "Zavri Device 2.4"}, {"version", "2.4"},
                        {"architecture", "armel"}, {"supportToolchainType", "zavri.gcc"}});
    // Its toolchain type is zavri.llvm, so a request for version 3.0 with GCC-4.9 finds no
    // rootstrap, while naming this id with -r still pairs it with a GCC toolchain. Both outcomes
    // are tested below.
    inst.add_rootstrap({{"id", "mobile-3.0-emulator"}, {"name", "Zavri Emulator 3.0"}, {"version", "3.0"},
                        {"architecture", "i386"}, {"supportToolchainType", "zavri.llvm"}});
    // Three toolchains carry the name GCC-4.9, so -t alone is ambiguous; architecture and project
    // type together single one out. For example armel with sharedLib gives gcc-armel-lib, and i386
    // with sharedLib gives nothing.
    inst.add_toolchain({{"id", "gcc-i386-app"}, {"name", "GCC-4.9"}, {"architecture", "i386"},
                        {"toolchainType", "zavri.gcc"}},
                       {{"PROJECT_TYPE", vt::artefact_type("app")}});
    inst.add_toolchain({{"id", "gcc-armel-lib"}, {"name", "GCC-4.9"}, {"architecture", "armel"},
                        {"toolchainType", "zavri.gcc"}},
                       {{"PROJECT_TYPE", vt::artefact_type("sharedLib")}});
    // The type sharedLibX is a made-up one that begins with a library word. It lets a test show
    // that such a type is built like a library, with an empty application id.
    inst.add_toolchain({{"id", "gcc-armel-libx"}, {"name", "GCC-4.9"}, {"architecture", "armel"},
                        {"toolchainType", "zavri.gcc"}},
                       {{"PROJECT_TYPE", vt::artefact_type("sharedLibX")}});
    // Same architecture and project type as gcc-i386-app, so just the name and the toolchain type
    // tell the two apart.
    inst.add_toolchain({{"id", "llvm-i386-app"}, {"name", "LLVM-3.6"}, {"architecture", "i386"},
                        {"toolchainType", "zavri.llvm"}},
                       {{"PROJECT_TYPE", vt::artefact_type("app")}});
}

// Fixture that gives each test its own installation, with the catalogue, the real vok_make and a
// recorder in the place of vok. A test runs vok_make from the project's build folder, then
// compares the printed output and the words the recorder logged. Since gtest builds a new fixture
// object for every test, targets created and descriptors changed in one test do not reach another.
class VokMake : public ::testing::Test {
protected:
    // The name is a parameter so that a derived fixture can run the same set-up in an SDK whose
    // name holds a blank.
    explicit VokMake(const std::string& sdk_name = "sdk") : inst(sdk_name) {}
    void SetUp() override {
        add_catalogue(inst);
        inst.install_command("vok_make");
        inst.install_recorder("vok");
        // The returned path is the folder the commands are run from, and its parent is the
        // project. vok_make takes the parent of its working folder for the project, so running
        // from the project itself is a different case with its own test.
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    }
    RunResult run(const Words& args) { return run_from(debug, args); }
    // Puts the full path of the installed vok_make in front of the arguments and starts it with
    // dir as the working folder. The folder is part of the input here, since the project path is
    // derived from it.
    RunResult run_from(const std::string& dir, const Words& args) {
        Words words{inst.bin("vok_make")};
        words.insert(words.end(), args.begin(), args.end());
        return vt::run_in(dir, words);
    }
    // Reads the log anew on each call and gives one word list per run of the recorder, oldest
    // first. The runs add up within a test, so loops that expect exactly one run delete the log
    // first. Tests that expect no run rely on an absent log giving an empty list.
    std::vector<Words> recorded() const { return vt::read_argrec(inst.argrec_log()); }
    std::string proj() const { return (vt::fs::path(debug).parent_path()).string(); }
    // The words vok must receive for a build.
    Words expected(const std::string& target, const std::string& ops, const std::string& proj_path,
                   const std::string& app_id, const std::string& config = "Debug") const {
        // Lists are compared whole, so the order counts, and an empty value still leaves its word,
        // as in "-options=". Some tests pick words by position: index 1 is the target and index 7
        // is "-cliappid=". Inserting a word here shifts those. The program's own name is not part
        // of the list.
        return {"action", target, "--", "make", "-options=" + ops, "-cliprojpath=" + proj_path,
                "-clisdkpath=" + inst.sdk_root(), "-cliappid=" + app_id, "-clibuildconfig=" + config};
    }

    Installation inst;
    std::string debug;
};

// The base request of most tests. It resolves to APP_TARGET and gives no -c, so the expected
// configuration is Debug.
const Words PLATFORM_APP{"-v", "2.4", "-a", "i386", "-t", "GCC-4.9", "-p", "app"};

// Takes the first list by value, so the shared PLATFORM_APP stays as it is. The order matters to
// the result: words in b come later on the command line, and the last value of an option wins, so
// with(PLATFORM_APP, {"-p", "App"}) asks for the type App.
Words with(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs a table of requests that must succeed and checks that vok gets exactly one call with
// exactly the expected words. The choice of target, the joining of free arguments and the default
// configuration are all seen through that one comparison.
TEST_F(VokMake, DelegatesTheRequestedBuild) {
    // Here what labels the case in a failure message, args is the input, and the rest are the
    // parts of the expected vok command that differ between cases.
    struct Case {
        const char* what;
        Words args;
        std::string target, ops, app_id, config;
    };
    // An option that takes a value takes the next word whatever it looks like, so "-c", "-h"
    // builds a configuration named "-h" and prints no help. Words that merely resemble options,
    // such as "-ai386", go to make. Empty free arguments are dropped before the joining, so "",
    // "all", "", "x" gives "all x" without extra blanks.
    const Case cases[] = {
        {"by platform, free arguments joined", with(PLATFORM_APP, {"all", "-j4"}), APP_TARGET, "all -j4",
         "org.example.app", "Debug"},
        {"long names, the last value wins",
         {"--arch", "armel", "--arch", "i386", "--toolchain", "GCC-4.9", "--version", "2.4", "--project_type",
          "app", "--configuration", "Release"},
         APP_TARGET, "", "org.example.app", "Release"},
        {"only whole words are options", with(PLATFORM_APP, {"--arch=armel", "-ai386", "--ARCH"}), APP_TARGET,
         "--arch=armel -ai386 --ARCH", "org.example.app", "Debug"},
        {"a value may begin with a dash", {"-v", "2.4", "-a", "i386", "-t", "GCC-4.9", "-p", "app", "-c", "-h"},
         APP_TARGET, "", "org.example.app", "-h"},
        {"empty free arguments add nothing", with({"", "all", "", "x"}, PLATFORM_APP), APP_TARGET, "all x",
         "org.example.app", "Debug"},
        {"a value of 1024 characters is taken whole", with(PLATFORM_APP, {"-c", std::string(1024, 'c')}), APP_TARGET,
         "", "org.example.app", std::string(1024, 'c')},
        {"an empty configuration is Debug", with(PLATFORM_APP, {"-c", ""}), APP_TARGET, "", "org.example.app",
         "Debug"},
        {"platform name narrows the choice", with(PLATFORM_APP, {"-n", "Zavri Emulator 2.4"}), APP_TARGET, "",
         "org.example.app", "Debug"},
        {"another toolchain type picks its rootstrap", {"-v", "3.0", "-a", "i386", "-t", "LLVM-3.6", "-p", "app"},
         "mobile-3.0-emulator_llvm-i386-app", "", "org.example.app", "Debug"},
        {"by rootstrap id, version ignored, library without manifest read",
         {"-r", "mobile-2.4-device", "-v", "9.9", "-a", "armel", "-t", "GCC-4.9", "-p", "sharedLib", "all"},
         "mobile-2.4-device_gcc-armel-lib", "all", "", "Debug"},
        {"rootstrap id pairs with any toolchain type",
         {"-r", "mobile-3.0-emulator", "-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "mobile-3.0-emulator_gcc-i386-app", "", "org.example.app", "Debug"},
        {"any type beginning with a library word is a library",
         {"-v", "2.4", "-a", "armel", "-t", "GCC-4.9", "-p", "sharedLibX"}, "mobile-2.4-device_gcc-armel-libx", "",
         "", "Debug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second case would find two runs in the log and fail the check for
        // exactly one.
        vt::fs::remove(inst.argrec_log());
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<Words> runs = recorded();
        // An ASSERT, because the next line reads runs[0], which does not exist when vok was not
        // started. It ends the whole test, so the cases after a failing one are not run.
        ASSERT_EQ(runs.size(), 1u) << r.out;
        EXPECT_EQ(runs[0], expected(c.target, c.ops, proj(), c.app_id, c.config));
    }
}

// Compares whole outputs, so the order of the lines, the tabs and the absence of extra lines are
// all part of the check.
TEST_F(VokMake, PrintsTheSummaryThenCreatesTheTargetOnce) {
    // The lines that follow PLATFORM_VER for this request. PLATFORM_NAME and ROOTSTRAP_ID would
    // stand between the two parts, but they are printed just when -n or -r is given, as the
    // library request further down does.
    const std::string summary_tail = "ARCHITECTURE\t: i386\nTOOLCHAIN\t: GCC-4.9\nBUILD_CONFIG\t: Debug\n"
                                     "PROJECT_TYPE\t: app\nPROJECT_PATH\t: " + proj() + "\nSDK_PATH\t: " +
                                     inst.sdk_root() + "\nAPPLICATION_ID\t: org.example.app\n";
    RunResult first = run(PLATFORM_APP);
    EXPECT_EQ(first.out, "PLATFORM_VER\t: 2.4\n" + summary_tail + "Info: Target has created. [" + APP_TARGET + "]\n");
    EXPECT_TRUE(vt::exists(inst.plugin_file(APP_TARGET)));

    // The first run left the descriptor in the plugins folder, so the same request now finds its
    // target. The output has no "Info:" line, yet vok is started again with the same words.
    RunResult second = run(PLATFORM_APP);
    EXPECT_EQ(second.out, "PLATFORM_VER\t: 2.4\n" + summary_tail);
    ASSERT_EQ(recorded().size(), 2u);
    EXPECT_EQ(recorded()[1], recorded()[0]);

    // Every optional line, and the empty id of a library project.
    RunResult lib = run({"-v", "2.4", "-n", "Any", "-r", "mobile-2.4-device", "-a", "armel", "-t", "GCC-4.9", "-p",
                         "sharedLib", "-c", "Release"});
    // The name "Any" belongs to no rootstrap and still does no harm, because -r decides the
    // rootstrap and -n is merely shown. The APPLICATION_ID line keeps its blank after the colon
    // even though the value is empty.
    EXPECT_EQ(lib.out, "PLATFORM_VER\t: 2.4\nPLATFORM_NAME\t: Any\nROOTSTRAP_ID\t: mobile-2.4-device\n"
                       "ARCHITECTURE\t: armel\nTOOLCHAIN\t: GCC-4.9\nBUILD_CONFIG\t: Release\n"
                       "PROJECT_TYPE\t: sharedLib\nPROJECT_PATH\t: " + proj() + "\nSDK_PATH\t: " + inst.sdk_root() +
                       "\nAPPLICATION_ID\t: \nInfo: Target has created. [mobile-2.4-device_gcc-armel-lib]\n");
}

TEST_F(VokMake, UsesAnExistingTargetAsItStands) {
    // The descriptor names another pair: a target is found by its id alone.
    inst.add_target(APP_TARGET, "mobile-2.4-device", "gcc-armel-lib");
    // The request resolves to the emulator and the i386 toolchain, whose joined id is APP_TARGET.
    // A target with that id exists, so it is used although its descriptor names the device and the
    // armel toolchain.
    RunResult r = run(PLATFORM_APP);
    EXPECT_EQ(r.out.find("Info: Target has created."), std::string::npos) << r.out;
    ASSERT_EQ(recorded().size(), 1u);
    // Word 1 is the target in the list that expected() builds.
    EXPECT_EQ(recorded()[0][1], APP_TARGET);
}

// A descriptor of the target's name that is not that target is never
// written over: vok_make says what it holds and builds nothing.
TEST_F(VokMake, NeverWritesTheTargetOverAnotherDescriptor) {
    // The descriptor file that creating the target would write, which each case fills with
    // something else beforehand.
    const std::string file = inst.plugin_file(APP_TARGET);
    // Both descriptors carry the id APP_TARGET but cannot serve as a target: the first names a
    // rootstrap that the SDK does not have, the second has no toolchainId. The absent attribute
    // shows up as "(null)" in the message.
    struct Case {
        std::string xml;  // the <target> element of the file in the way
        std::string why;
    } cases[] = {
        {"<target id=\"" + std::string(APP_TARGET) + "\" name=\"n\" rootstrapId=\"gone-root\" toolchainId=\"gcc-i386-app\"/>",
         "the target \"" + std::string(APP_TARGET) + "\" of rootstrap \"gone-root\" and toolchain \"gcc-i386-app\", which "
         "cannot be used: its rootstrap \"gone-root\" (rootstrapId) is not in this SDK."},
        {"<target id=\"" + std::string(APP_TARGET) + "\" name=\"n\" rootstrapId=\"mobile-2.4-emulator\"/>",
         "the target \"" + std::string(APP_TARGET) + "\" of rootstrap \"mobile-2.4-emulator\" and toolchain \"(null)\", "
         "which cannot be used: its attribute toolchainId is missing."},
    };
    // Joined with the platform's own separator, because the text is compared character by
    // character with what vok_make prints.
    const std::string shown = inst.plugin_dir() + PLAT_SEP_STR + APP_TARGET + ".xml";  // as the message names it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        inst.add_descriptor(APP_TARGET, "targetDefinition", c.xml);
        // Taken after the descriptor is put in place and before the run, so the comparison below
        // shows that the run left the content unchanged.
        const std::string before = vt::read_file(file);
        RunResult r = run(PLATFORM_APP);
        EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        const std::string tail = std::string("Error: Target \"") + APP_TARGET + "\" is not created: " + shown +
                                 " holds " + c.why + "\nRemove that file or mend it, then build again (it is no "
                                 "target of the catalogue, so vok remove does not take it).\nError: Failed to create "
                                 "target.\n";
        // Guards the subtraction in the next line. Both sizes are unsigned, so with an output
        // shorter than the tail the difference would wrap to a huge position and substr would
        // throw instead of giving a readable failure. The other comparisons of an output's end
        // follow the same pattern.
        ASSERT_GE(r.out.size(), tail.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
        EXPECT_EQ(vt::read_file(file), before);
        // The recorder's log comes into being with its first run, so its absence shows that vok
        // was not started in this case or in the one before.
        EXPECT_FALSE(vt::exists(inst.argrec_log()));
    }
}

// Compared byte for byte, tabs included. It ends with a newline, which the tests that cut the
// usage out of a longer text depend on.
const std::string USAGE_LINE =
    "Usage: \tvok_make\t[-v|--version]\t\t\t*platform version\n\t\t\t[-n|--name]\t\t\tplatform name\n"
    "\t\t\t[-r|--root_id]\t\t\t*rootstrap id\n\t\t\t[-a|--arch]\t\t\t*architecture\n"
    "\t\t\t[-t|--toolchain]\t\t*toolchain\n\t\t\t[-p|--project_type]\t\t*project type (app/sharedLib/staticLib)\n"
    "\t\t\t[-c|--configuration]\t\tbuild configuration (Debug/Release)\n\t\t\tmake option\n";
// The fixed examples name nothing of this SDK: its own take their place.
const std::string SDK_EXAMPLES = "\t$ vok_make -v 2.4 -a armel -t GCC-4.9 -p sharedLib all\n"
                                 "\t$ vok_make -r mobile-3.0-emulator -a i386 -t LLVM-3.6 -p app all\n";
// Has to stay below USAGE_LINE and SDK_EXAMPLES: strings at namespace scope are constructed in the
// order of their definitions, so placed higher it would be joined from strings not yet
// constructed.
const std::string USAGE_AND_EXAMPLES = USAGE_LINE + "\nExamples: \n" + SDK_EXAMPLES;
// Begins with a newline, the blank line that separates it from the lists printed before it in the
// help.
const std::string OPTIONS_BLOCK =
    "\nOptions beyond the usage line:\n"
    "  -h, --help           prints the usage, the examples and what this SDK offers\n"
    "  --dry-run            shows the target, the vok command and the steps of the build, and creates, writes and "
    "runs nothing\n"
    "  --compile-commands   writes compile_commands.json in the project folder for the build (with bear)\n"
    "  --json               with --help: the help as one JSON document\n"
    "  --tool-version       prints the version of vok_make and the commit it was built from\n"
    "  --list-presets       prints the presets of vok-presets.json in the project folder (with --json: as JSON)\n"
    "  --preset NAME        the options of that preset of vok-presets.json in the project folder; options given "
    "beside it win\n"
    "  --save-preset NAME   writes the options given beside it as that preset into vok-presets.json, and builds "
    "nothing\n";

// Covers two stages of refusal. Requests with something missing or too long are refused before the
// summary, so their whole output is known. Requests that are complete but match nothing print the
// summary first and fail afterwards.
TEST_F(VokMake, RefusesIncompleteOrUnresolvableRequests) {
    struct Case {
        const char* what;
        Words args;
        std::string out;  // the whole output, or the lines right after the summary
        bool whole;
    };
    const std::string no_toolchain = "Error: Toolchain, architecture and project_type should be set.\n";
    // Recovers the usage without the examples. USAGE_LINE ends with a newline and the examples
    // begin with another, so the search hits the usage's own last newline, and the + 1 keeps it in
    // the result.
    const std::string usage_line = USAGE_AND_EXAMPLES.substr(0, USAGE_AND_EXAMPLES.find("\n\nExamples: ") + 1);
    const std::string run_help = "Run vok_make --help for the platforms, architectures and toolchains of this SDK.\n";
    // In "-t", "-p", "app" the toolchain becomes "-p" and "app" a free argument, so the project
    // type is what is reported as not given. Three make options of 700 characters with two blanks
    // between them make 2102, above the limit of 2048. The id "mobile-2.4" begins two existing ids
    // but equals neither, and so matches nothing.
    const Case cases[] = {
        // What is missing is named on the second line.
        {"no arguments", {},
         no_toolchain + "Not given: -a (--arch), -t (--toolchain), -p (--project_type); also -v (--version) or -r "
                        "(--root_id).\n" + usage_line + run_help,
         true},
        {"-h as a value is no help", {"-a", "i386", "-t", "-h"},
         no_toolchain + "Not given: -p (--project_type); also -v (--version) or -r (--root_id).\n" + run_help, true},
        {"no project type", {"-v", "2.4", "-a", "i386", "-t", "GCC-4.9"},
         no_toolchain + "Not given: -p (--project_type).\n" + run_help, true},
        {"a value that is an option", {"-v", "2.4", "-a", "i386", "-t", "-p", "app"},
         no_toolchain + "Not given: -p (--project_type).\n" + run_help, true},
        {"no platform", {"-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "Error: Platform version or rootstrap ID should be set.\nNot given: -v (--version) or -r (--root_id).\n" +
             run_help,
         true},
        {"value option without its value", {"-v", "2.4", "-a"},
         USAGE_AND_EXAMPLES + "Error: -a is the last word and has no value: give the architecture after it.\n", true},
        {"make options longer than their field",
         with(PLATFORM_APP, {std::string(700, 'a'), std::string(700, 'b'), std::string(700, 'c')}),
         "Error: Make options are longer than 2048 characters.\n", true},
        {"no such toolchain", {"-v", "2.4", "-a", "i386", "-t", "GCC-9", "-p", "app"},
         "Error: Failed to get toolchain list.\nError: Failed to create target.\n", false},
        {"toolchain for another architecture", {"-v", "2.4", "-a", "i386", "-t", "GCC-4.9", "-p", "sharedLib"},
         "Error: Failed to get toolchain list.\nError: Failed to create target.\n", false},
        {"platform name compared with its case", with(PLATFORM_APP, {"-n", "zavri emulator 2.4"}),
         "Error: Failed to get rootstrap list.\nError: Failed to create target.\n", false},
        {"no rootstrap supports the toolchain's type",
         {"-v", "3.0", "-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "Error: Failed to get rootstrap list.\nError: Failed to create target.\n", false},
        {"no such rootstrap id", {"-r", "mobile-2.4", "-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "Error: Failed to get rootstrap list.\nError: Failed to create target.\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run(c.args);
        // A process that returns -1 shows up as 255 on POSIX systems, which keep the low eight
        // bits of the status, and as -1 on Windows. The helper is asked instead of comparing with
        // one number.
        EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        if (c.whole) {
            EXPECT_EQ(r.out, c.out);
        } else {
            // The explanation follows these lines (see ExplainsTheFirstFieldThatMatchesNothing).
            size_t summary = r.out.find("APPLICATION_ID\t: ");
            ASSERT_NE(summary, std::string::npos) << "summary first: " << r.out;
            // APPLICATION_ID is the last line of the summary, so the position after its newline is
            // where the error lines must start.
            size_t after = r.out.find('\n', summary) + 1;
            // Compares just as many characters as the case expects, because more explanation
            // follows that another test checks.
            EXPECT_EQ(r.out.substr(after, c.out.size()), c.out) << r.out;
        }
    }
    // One check after the loop covers all cases, since nothing in the loop deletes the log.
    EXPECT_FALSE(vt::exists(inst.argrec_log()));
}

// The lines after the last "Error:" line of an output.
Words lines_after_error(const std::string& out) {
    // Searches from the end, because a failed request prints several such lines. After "Error:
    // Failed to get toolchain list." and "Error: Failed to create target." the result starts with
    // the line below the second one.
    size_t at = out.rfind("Error: ");
    Words lines;
    // An output without an error gives an empty list, which the callers' size or equality checks
    // then report.
    if (at == std::string::npos) return lines;
    size_t pos = out.find('\n', at) + 1;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        // The newline is left out of each line, so expected lines are written without one.
        lines.push_back(out.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// One row for each rootstrap and toolchain name that fit by type and architecture. The two armel
// toolchains named GCC-4.9 share a row, with their project types joined as "sharedLib,
// sharedLibX". Each column is as wide as its longest cell plus two blanks, so a longer name in the
// catalogue shifts every row, the header included. The device row comes first although the
// emulator was added first.
const std::string COMBINATIONS_TABLE =
    "  PLATFORM_VER  PLATFORM_NAME       ROOTSTRAP_ID         ARCHITECTURE  TOOLCHAIN  PROJECT_TYPES\n"
    "  2.4           Zavri Device 2.4    mobile-2.4-device    armel         GCC-4.9    sharedLib, sharedLibX\n"
    "  2.4           Zavri Emulator 2.4  mobile-2.4-emulator  i386          GCC-4.9    app\n"
    "  3.0           Zavri Emulator 3.0  mobile-3.0-emulator  i386          LLVM-3.6   app\n";

// The fields are examined in a fixed order, and the first one that rules out everything left is
// the one reported. The expected sentence names the fields that had matched up to then, so it also
// shows the order.
TEST_F(VokMake, ExplainsTheFirstFieldThatMatchesNothing) {
    struct Case {
        const char* what;
        Words args;
        std::string field_line, offered_line;  // the second and third lines after the "Error:" line
    };
    // LLVM-3.6 exists, but no 2.4 rootstrap supports its type, so for -v 2.4 on i386 just GCC-4.9
    // is offered, without a suggestion. "i368" and "gcc-4.9" are close to an offered value and do
    // get one. With -r the toolchains are not narrowed by the rootstrap, which is why armel and
    // i386 are both offered for mobile-2.4-device.
    const Case cases[] = {
        {"platform version", {"-v", "2.5", "-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "Nothing matches the platform version (-v) \"2.5\".",
         "Platform versions offered: 2.4, 3.0; did you mean \"2.4\"?"},
        {"platform name", with(PLATFORM_APP, {"-n", "zavri emulator 2.4"}),
         "Nothing matches the platform name (-n) \"zavri emulator 2.4\" with platform version \"2.4\".",
         "Platform names offered: Zavri Device 2.4, Zavri Emulator 2.4; did you mean \"Zavri Emulator 2.4\"?"},
        {"rootstrap id", {"-r", "mobile-2.4-emulater", "-a", "i386", "-t", "GCC-4.9", "-p", "app"},
         "Nothing matches the rootstrap id (-r) \"mobile-2.4-emulater\".",
         "Rootstrap ids offered: mobile-2.4-device, mobile-2.4-emulator, mobile-3.0-emulator; "
         "did you mean \"mobile-2.4-emulator\"?"},
        {"architecture", {"-v", "2.4", "-a", "i368", "-t", "GCC-4.9", "-p", "app"},
         "Nothing matches the architecture (-a) \"i368\" with platform version \"2.4\".",
         "Architectures offered: armel, i386; did you mean \"i386\"?"},
        {"toolchain", {"-v", "2.4", "-a", "i386", "-t", "gcc-4.9", "-p", "app"},
         "Nothing matches the toolchain (-t) \"gcc-4.9\" with platform version \"2.4\" and architecture \"i386\".",
         "Toolchains offered: GCC-4.9; did you mean \"GCC-4.9\"?"},
        {"a toolchain of another platform", {"-v", "2.4", "-a", "i386", "-t", "LLVM-3.6", "-p", "app"},
         "Nothing matches the toolchain (-t) \"LLVM-3.6\" with platform version \"2.4\" and architecture \"i386\".",
         "Toolchains offered: GCC-4.9."},
        {"project type of another toolchain", {"-v", "2.4", "-a", "armel", "-t", "GCC-4.9", "-p", "app"},
         "Nothing matches the project type (-p) \"app\" with platform version \"2.4\", architecture \"armel\" and "
         "toolchain \"GCC-4.9\".",
         "Project types offered: sharedLib, sharedLibX."},
        {"project type no toolchain declares", with(PLATFORM_APP, {"-p", "App"}),
         "No toolchain of this SDK declares the project type (-p) \"App\".",
         "Project types declared: app, sharedLib, sharedLibX; did you mean \"app\"?"},
        {"by rootstrap id, any toolchain architecture",
         {"-r", "mobile-2.4-device", "-a", "x86_64", "-t", "GCC-4.9", "-p", "sharedLib"},
         "Nothing matches the architecture (-a) \"x86_64\" with rootstrap id \"mobile-2.4-device\".",
         "Architectures offered: armel, i386."},
        {"by rootstrap id, toolchain",
         {"-r", "mobile-2.4-device", "-a", "armel", "-t", "GCC-4.8", "-p", "sharedLib"},
         "Nothing matches the toolchain (-t) \"GCC-4.8\" with rootstrap id \"mobile-2.4-device\" and "
         "architecture \"armel\".",
         "Toolchains offered: GCC-4.9; did you mean \"GCC-4.9\"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run(c.args);
        EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        Words lines = lines_after_error(r.out);
        // The three lines are read by index below, so a shorter explanation has to end the test
        // here.
        ASSERT_GE(lines.size(), 3u) << r.out;
        // With a start position of 0, rfind can match at the beginning alone, so this means
        // "starts with".
        EXPECT_EQ(lines[0].rfind("Request: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], c.field_line);
        EXPECT_EQ(lines[2], c.offered_line);
        // The table of what exists ends every explanation.
        ASSERT_GE(r.out.size(), COMBINATIONS_TABLE.size());
        EXPECT_EQ(r.out.substr(r.out.size() - COMBINATIONS_TABLE.size()), COMBINATIONS_TABLE);
    }
    EXPECT_FALSE(vt::exists(inst.argrec_log()));

    // One whole explanation, from the "Error:" lines on.
    RunResult r = run({"-r", "mobile-2.4-device", "-v", "9.9", "-a", "armel", "-t", "GCC-4.9", "-p", "staticLib"});
    // The usage line names staticLib, but no toolchain in the catalogue declares it, and no
    // offered type is suggested in its place. The version 9.9 exists nowhere and is not what the
    // message complains of, since -r makes -v irrelevant.
    const std::string tail = "Error: Failed to get toolchain list.\nError: Failed to create target.\n"
                             "Request: rootstrap id \"mobile-2.4-device\", architecture \"armel\", toolchain \"GCC-4.9\", "
                             "project type \"staticLib\"; -v and -n play no part with -r.\n"
                             "No toolchain of this SDK declares the project type (-p) \"staticLib\".\n"
                             "Project types declared: app, sharedLib, sharedLibX.\n"
                             "Combinations in this SDK:\n" + COMBINATIONS_TABLE;
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// Checks the section on the SDK at the end of the help, then runs the printed example commands to
// show that they resolve in this very catalogue.
TEST_F(VokMake, HelpShowsWhatThisSdkOffers) {
    RunResult r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    const std::string section = "\nIn this SDK:\n" + COMBINATIONS_TABLE + SDK_EXAMPLES;
    ASSERT_GE(r.out.size(), section.size());
    EXPECT_EQ(r.out.substr(r.out.size() - section.size()), section);

    // The commands work as printed, in the examples and in the section.
    size_t pos = 0;
    // Counted so that the loop cannot pass by finding no example at all.
    int examples = 0;
    while ((pos = r.out.find("\t$ vok_make ", pos)) != std::string::npos) {
        size_t end = r.out.find('\n', pos);
        // The prefix searched for, a tab, "$ vok_make " and its blanks, is 12 characters long, so
        // the rest of the line is the arguments.
        std::string line = r.out.substr(pos + 12, end - pos - 12);
        pos = end;
        if (line.find('"') != std::string::npos) continue;  // the fixed examples of the usage
        Words args;
        // Splits at single blanks. That is enough here, because lines with a double quote were
        // skipped above and no value in the remaining ones holds a blank.
        for (size_t at = 0; at < line.size();) {
            size_t blank = line.find(' ', at);
            if (blank == std::string::npos) blank = line.size();
            args.push_back(line.substr(at, blank - at));
            at = blank + 1;
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(run(args).status, 0);
        ++examples;
    }
    // The two examples are printed twice, once under "Examples:" and once in the section on this
    // SDK, which makes 2 * 2 = 4 commands.
    EXPECT_EQ(examples, 4);
    // Every example has to reach vok as well as end with status 0.
    EXPECT_EQ(recorded().size(), 4u);
}

// The help as one document: the options, the values the text help lists
// and the combinations, as the table shows them.
TEST_F(VokMake, HelpAsJson) {
    RunResult r = run({"--help", "--json"});
    EXPECT_EQ(r.status, 0);
    std::string error;
    vt::Json doc = vt::parse_json(r.out, &error);
    // An empty error text means that the output parsed as one document; the checks after it would
    // say little about a broken one.
    ASSERT_EQ("", error) << r.out;
    EXPECT_EQ(1, doc["schema_version"].number);
    // The comparison of the key list includes the order of the keys.
    EXPECT_EQ((Words{"schema_version", "options", "platform_versions", "toolchains", "architectures",
                     "configurations", "combinations"}),
              doc.keys());
    const vt::Json& options = doc["options"];
    // The entries below are picked by position, so adding or moving an option in the help means
    // changing these indexes along with the count.
    ASSERT_EQ(15u, options.items.size()) << r.out;
    EXPECT_EQ("--arch", options[0]["long"].text);
    EXPECT_EQ("-a", options[0]["short"].text);
    EXPECT_EQ("architecture", options[0]["value"].text);
    EXPECT_TRUE(options[0]["required"].boolean);
    // The member "or" names an option that can stand in for this one, and is null where there is
    // none. --version and --root_id point at each other, because either of them identifies the
    // platform.
    EXPECT_EQ(vt::Json::NUL, options[0]["or"].kind);
    EXPECT_EQ("--version", options[2]["long"].text);
    EXPECT_EQ("--root_id", options[2]["or"].text);
    EXPECT_EQ("--version", options[6]["or"].text);
    EXPECT_FALSE(options[3]["required"].boolean);  // --name
    EXPECT_EQ("--preset", options[7]["long"].text);
    EXPECT_EQ(vt::Json::NUL, options[7]["short"].kind);
    EXPECT_EQ("--help", options[9]["long"].text);
    EXPECT_EQ(vt::Json::NUL, options[9]["value"].kind);
    EXPECT_EQ("--json", options[12]["long"].text);
    EXPECT_EQ(vt::Json::NUL, options[12]["short"].kind);
    // Sorts the values, so the checks that use it do not depend on the order in which the document
    // lists them.
    auto texts = [](const vt::Json& a) {
        Words w;
        for (const vt::Json& v : a.items) w.push_back(v.text);
        std::sort(w.begin(), w.end());
        return w;
    };
    EXPECT_EQ((Words{"2.4", "3.0"}), texts(doc["platform_versions"]));
    EXPECT_EQ((Words{"GCC-4.9", "LLVM-3.6"}), texts(doc["toolchains"]));
    EXPECT_EQ((Words{"armel", "i386"}), texts(doc["architectures"]));
    // These toolchains declare no configurations: any is taken.
    EXPECT_EQ(Words{}, texts(doc["configurations"]));
    const vt::Json& rows = doc["combinations"];
    // The rows come in the order of COMBINATIONS_TABLE, so row 0 is the device and row 2 the LLVM
    // pairing.
    ASSERT_EQ(3u, rows.items.size());
    EXPECT_EQ("2.4", rows[0]["platform_version"].text);
    EXPECT_EQ("Zavri Device 2.4", rows[0]["platform_name"].text);
    EXPECT_EQ("mobile-2.4-device", rows[0]["rootstrap_id"].text);
    EXPECT_EQ("armel", rows[0]["architecture"].text);
    EXPECT_EQ("GCC-4.9", rows[0]["toolchain"].text);
    EXPECT_EQ((Words{"sharedLib", "sharedLibX"}), texts(rows[0]["project_types"]));
    EXPECT_EQ("LLVM-3.6", rows[2]["toolchain"].text);

    // --json before --help, or after it among other words; but a value of
    // an option is no --json, and without --help it has nothing to go with.
    EXPECT_EQ(r.out, run({"--json", "-a", "i386", "--help"}).out);
    // The words after --help are still looked through for --json here, and the complete build
    // request before it starts no build.
    EXPECT_EQ(r.out, run(with(PLATFORM_APP, {"--help", "-c", "Debug", "--json"})).out);
    RunResult text = run({"--help"});
    // Here --json is the value of -n, so the plain text is printed.
    EXPECT_EQ(text.out, run({"-n", "--json", "--help"}).out);
    EXPECT_EQ(text.out, run({"--help", "-n", "--json"}).out);
    Words alone_words{inst.bin("vok_make")};
    for (const std::string& w : with(PLATFORM_APP, {"--json"})) alone_words.push_back(w);
    // Keeps standard output and standard error apart, since the refusal appears on both: as an
    // "Error:" line on the one and as a JSON document on the other.
    RunResult alone = vt::run_split(debug, alone_words);
    EXPECT_TRUE(vt::is_status_minus_one(alone.status));
    const std::string refusal = "--json goes with --help or --dry-run: vok_make --help --json, vok_make --dry-run --json ....";
    EXPECT_EQ("Error: " + refusal + "\n", alone.err);
    EXPECT_EQ(refusal, vt::parse_json(alone.out)["error"]["message"].text);
    // PLATFORM_APP alone would build, so this shows that an unaccompanied --json stops the run
    // before vok is started.
    EXPECT_FALSE(vt::exists(inst.argrec_log()));
}

// A dry run resolves, says which target it would create from what, and
// shows the command; it creates, writes and runs nothing. (These toolchains
// have no make action: the real vok would fail on it, and so does the dry run.)
TEST_F(VokMake, DryRunCreatesAndRunsNothing) {
    // A default-constructed directory_iterator, the {} here, is the end position, so the distance
    // is the number of entries in the plugins folder.
    const size_t plugins_before = std::distance(vt::fs::directory_iterator(inst.plugin_dir()), {});
    RunResult r = run(with(PLATFORM_APP, {"--dry-run", "all", "-j4"}));
    EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
    EXPECT_FALSE(vt::exists(inst.argrec_log()));
    EXPECT_FALSE(vt::exists(inst.plugin_file(APP_TARGET)));
    // Catches a file left under some other name, such as a temporary one, which the check for the
    // target's own descriptor would not see.
    EXPECT_EQ(plugins_before, size_t(std::distance(vt::fs::directory_iterator(inst.plugin_dir()), {})));
    EXPECT_EQ(std::string::npos, r.out.find("Target has created")) << r.out;
    const std::string expected_target = "Dry run: nothing is created, written or run.\nTarget " +
                                        std::string(APP_TARGET) +
                                        " would be created from rootstrap mobile-2.4-emulator and toolchain "
                                        "gcc-i386-app.\nCommand:\n";
    size_t at = r.out.find(expected_target);
    ASSERT_NE(std::string::npos, at) << r.out;
    // The summary comes first, as in a build.
    EXPECT_EQ(0u, r.out.find("PLATFORM_VER\t: 2.4\n")) << r.out;
    // The command's words, through the command processor's carets and the
    // argument rules, are the words vok would be given.
    size_t cmd_at = r.out.find("  cmd.exe:     ", at);
    ASSERT_NE(std::string::npos, cmd_at) << r.out;
    // The label searched for is 15 characters long: two blanks, the 8 of "cmd.exe:" and five
    // blanks. The command starts right after it.
    cmd_at += 15;
    std::string line = r.out.substr(cmd_at, r.out.find('\n', cmd_at) - cmd_at);
    Words words;
    // Undoes the two layers of quoting in the order in which they would be undone in a real run:
    // the command processor first, then the splitting into arguments.
    plat_split_command_line(vt::after_command_processor(line).c_str(), &words);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(inst.install_dir() + "/bin/vok", words[0]);  // as the delegated command names it
    // The first word is the program, which the recorder's lists do not hold, so it is skipped
    // before comparing with expected().
    EXPECT_EQ(expected(APP_TARGET, "all -j4", proj(), "org.example.app"), Words(words.begin() + 1, words.end()));
    EXPECT_NE(std::string::npos, r.out.find("ERR029 : \"make\" action is not defined.\n")) << r.out;

    // An existing target is named as it stands, and stays as it is.
    inst.add_target(APP_TARGET, "mobile-2.4-emulator", "gcc-i386-app");
    // Kept to show that a dry run does not rewrite a descriptor that is already there.
    const std::string xml = vt::read_file(inst.plugin_file(APP_TARGET));
    r = run(with(PLATFORM_APP, {"--dry-run"}));
    EXPECT_NE(std::string::npos, r.out.find("Target " + std::string(APP_TARGET) +
                                            " exists: rootstrap mobile-2.4-emulator, toolchain gcc-i386-app.\n"))
        << r.out;
    EXPECT_EQ(xml, vt::read_file(inst.plugin_file(APP_TARGET)));

    // A request that does not resolve fails as a build would.
    r = run({"--dry-run", "-v", "2.5", "-a", "i386", "-t", "GCC-4.9", "-p", "app"});
    EXPECT_TRUE(vt::is_status_minus_one(r.status));
    EXPECT_NE(std::string::npos, r.out.find("Error: Failed to create target.\n")) << r.out;
    // The announcement belongs to a request that resolves. This one fails at the platform version,
    // so the output must not claim a dry run.
    EXPECT_EQ(std::string::npos, r.out.find("Dry run")) << r.out;
    EXPECT_FALSE(vt::exists(inst.argrec_log()));
}

TEST_F(VokMake, SaysWhereItLookedForAMissingInstallation) {
    // Removes the whole folder, which is another state than a folder without descriptors: the
    // latter makes the help say that no rootstrap pairs with a toolchain.
    vt::fs::remove_all(inst.plugin_dir());
    const std::string line = "No SDK installation found: the plugins folder \"" + inst.plugin_dir() + "\" does not exist.\n";
    RunResult build = run(PLATFORM_APP);
    EXPECT_TRUE(vt::is_status_minus_one(build.status));
    // lines_after_error gives lines without their newline, so it is cut off here too. The list has
    // this single entry: without an installation there is neither a "Request:" line nor a table.
    EXPECT_EQ(lines_after_error(build.out), Words{line.substr(0, line.size() - 1)}) << build.out;
    RunResult help = run({"-h"});
    EXPECT_EQ(help.status, 0);
    // The help still ends with status 0. Its lists are empty, and the line on the absent folder
    // takes the place of the section on this SDK.
    const std::string tail = "Architectures:\t\t\n" + OPTIONS_BLOCK + "\n" + line;
    ASSERT_GE(help.out.size(), tail.size());
    EXPECT_EQ(help.out.substr(help.out.size() - tail.size()), tail);
}

TEST_F(VokMake, HintsWhenRunFromTheProjectFolderItself) {
    // Its parent is no project: refused before anything is read or created,
    // naming the folder that is.
    const std::string named = "Error: " + inst.workspace() + " is not a project: it holds no zavri-manifest.xml, "
                              "Makefile, GNUmakefile, makefile or CMakeLists.txt (vok_make takes the parent of the "
                              "working folder for the project).\nThe working folder " + proj() +
                              " holds the project: run vok_make from a folder inside it, such as Debug.\n";
    // The library request is there because a library build reads no manifest; the check of the
    // parent folder applies to it all the same.
    for (const Words& request : {PLATFORM_APP, Words{"-v", "2.4", "-a", "armel", "-t", "GCC-4.9", "-p", "sharedLib"}}) {
        RunResult r = run_from(proj(), request);
        EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.out;
        // The message has to be at the very start of the output, so the refusal comes before the
        // summary.
        EXPECT_EQ(r.out.rfind(named, 0), 0u) << r.out;
    }
    EXPECT_TRUE(recorded().empty());

    // A project inside a project: the parent is a project as well.
    vt::write_file(inst.workspace() + "/zavri-manifest.xml", vt::manifest_xml("org.example.outer"));
    // The workspace now holds a manifest and counts as a project, so the run from the inner
    // project's folder builds the outer one.
    RunResult nested = run_from(proj(), PLATFORM_APP);
    EXPECT_EQ(nested.status, 0) << nested.out;
    // The first "Info:" line has to be the one on the created target, so no hint about the working
    // folder is printed before it.
    EXPECT_EQ(nested.out.find("Info: "), nested.out.find("Info: Target has created")) << nested.out;
}

TEST_F(VokMake, WarnsWhenARootstrapIdPairsAnotherArchitecture) {
    // A rootstrap named by id is not checked against the architecture asked for. The armel device
    // and the i386 toolchain are joined to "mobile-2.4-device_gcc-i386-app", and the mismatch
    // gives a warning while the build goes on.
    RunResult r = run({"-r", "mobile-2.4-device", "-a", "i386", "-t", "GCC-4.9", "-p", "app"});
    EXPECT_EQ(r.status, 0) << r.out;
    // Starting with the last line of the summary fixes the place of the warning: after the summary
    // and before the target is created.
    const std::string lines = "APPLICATION_ID\t: org.example.app\n"
                              "Warning: The rootstrap \"mobile-2.4-device\" is for armel, the toolchain \"gcc-i386-app\" "
                              "for i386.\n"
                              "Info: Target has created. [mobile-2.4-device_gcc-i386-app]\n";
    ASSERT_GE(r.out.size(), lines.size());
    EXPECT_EQ(r.out.substr(r.out.size() - lines.size()), lines);
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0][1], "mobile-2.4-device_gcc-i386-app");
}

TEST_F(VokMake, EndsAFailedBuildWithItsStatus) {
    // The recorder ends with the status named in this variable, which stands for a build that
    // failed with 3.
    vt::ScopedEnv status("ARGREC_STATUS", "3");
    RunResult r = run(PLATFORM_APP);
    // vok_make does not hand the 3 on as its own status. It ends with -1 and gives the number in
    // its last line.
    EXPECT_TRUE(vt::is_status_minus_one(r.status));
    const std::string last = "Error: The build failed (status 3).\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
}

// The values of one kind in the order the registry loads the descriptors (by
// file name), each once.
std::string listed(const Installation& inst, const std::vector<std::pair<std::string, std::string>>& by_file) {
    // Works out the expected list from the files in the plugins folder, so it follows the sorted
    // file names and not the order of the add calls. For the architectures, gcc-armel-lib.xml
    // comes first and gives armel, gcc-armel-libx.xml repeats it and is skipped, and
    // gcc-i386-app.xml gives i386.
    std::vector<std::string> names;
    plat_list_dir(inst.plugin_dir().c_str(), &names);
    std::sort(names.begin(), names.end());
    std::vector<std::string> seen;
    std::string out;
    for (const auto& n : names)
        for (const auto& f : by_file)
            if (n == f.first + ".xml" && std::find(seen.begin(), seen.end(), f.second) == seen.end()) {
                seen.push_back(f.second);
                // The separator follows every value, the last one included, so the result here is
                // "armel, i386, ", as the help prints it.
                out += f.second + ", ";
            }
    return out;
}

TEST_F(VokMake, HelpEndsTheReadingAndListsTheCatalogue) {
    std::string lists =
        "Platform Versions:\t" +
        listed(inst, {{"mobile-2.4-emulator", "2.4"}, {"mobile-2.4-device", "2.4"}, {"mobile-3.0-emulator", "3.0"}}) +
        "\nToolchains:\t\t" +
        listed(inst, {{"gcc-i386-app", "GCC-4.9"}, {"gcc-armel-lib", "GCC-4.9"}, {"gcc-armel-libx", "GCC-4.9"},
                      {"llvm-i386-app", "LLVM-3.6"}}) +
        "\nArchitectures:\t\t" +
        listed(inst, {{"gcc-i386-app", "i386"}, {"gcc-armel-lib", "armel"}, {"gcc-armel-libx", "armel"},
                      {"llvm-i386-app", "i386"}}) +
        "\n";
    // The SDK's own section follows (see HelpShowsWhatThisSdkOffers).
    for (const Words& args : {Words{"-h"}, with(PLATFORM_APP, {"all", "--help", "-a"})}) {
        // The second request ends with an -a that has no value. That is no error there, because
        // the reading of the options ends at --help.
        RunResult r = run(args);
        EXPECT_EQ(r.status, 0);
        // The 1 is for the newline between the examples and the lists.
        EXPECT_EQ(r.out.substr(0, USAGE_AND_EXAMPLES.size() + 1 + lists.size()), USAGE_AND_EXAMPLES + "\n" + lists);
    }
    EXPECT_FALSE(vt::exists(inst.argrec_log()));

    // An installation that holds no rootstraps or toolchains, unlike the fixture's own.
    Installation empty;
    empty.install_command("vok_make");
    RunResult r = vt::run_in(empty.workspace(), {empty.bin("vok_make"), "--help"});
    EXPECT_EQ(r.status, 0);
    // With nothing to pair, the heading "Examples:" stands without any command below it, and the
    // lists are empty.
    EXPECT_EQ(r.out, USAGE_LINE + "\nExamples: \n\nPlatform Versions:\t\nToolchains:\t\t\nArchitectures:\t\t\n" +
                         OPTIONS_BLOCK + "\nIn this SDK: no rootstrap pairs with a toolchain.\n");

    // Where the SDK has what the fixed examples name, those lines stay.
    empty.add_rootstrap({{"id", "mobile-2.4-emulator.core"}, {"name", "Zavri Emulator 2.4"}, {"version", "Mobile 2.4"},
                         {"architecture", "armel"}, {"supportToolchainType", "zavri.llvm"}});
    // This rootstrap fits the i386 toolchain added next, while the one before it is for armel and
    // pairs with nothing. The two share name and version, so the fixed examples can be met through
    // this one.
    empty.add_rootstrap({{"id", "m"}, {"name", "Zavri Emulator 2.4"}, {"version", "Mobile 2.4"},
                         {"architecture", "i386"}, {"supportToolchainType", "zavri.llvm"}});
    empty.add_toolchain({{"id", "llvm"}, {"name", "LLVM-3.6"}, {"architecture", "i386"}, {"toolchainType", "zavri.llvm"}},
                        {{"PROJECT_TYPE", vt::artefact_type("app")}});
    r = vt::run_in(empty.workspace(), {empty.bin("vok_make"), "--help"});
    EXPECT_NE(r.out.find("\nExamples: \n\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all\n"
                         "\t$ vok_make -v \"Mobile 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" clean\n"
                         "\t$ vok_make -v \"Mobile 2.4\" -n \"Zavri Emulator 2.4\" -a \"i386\" -t \"LLVM-3.6\" -p \"app\" all\n\n"),
              std::string::npos)
        << r.out;
}

// Each case puts a manifest, or none, into the same project and looks at the id that reaches vok,
// or at the refusal. A manifest that cannot give an id stops an app build, while no manifest at
// all leaves the id empty.
TEST_F(VokMake, ReadsTheApplicationIdFromTheManifest) {
    const std::string manifest = proj() + "/zavri-manifest.xml";
    const std::string shown = vt::fs::path(manifest).make_preferred().string();  // as the command prints it
    struct Case {
        const char* what;
        std::string manifest;  // empty: no manifest file
        Words request;
        std::string app_id;    // the id built with; "-": nothing is built or created
        std::string line;      // the first line printed
    };
    const Words LIB{"-v", "2.4", "-a", "armel", "-t", "GCC-4.9", "-p", "sharedLib"};
    const std::string unreadable = "Error: Error is occurred while getting ID from zavri-manifest.xml file: " +
                                   shown + "\n";
    // An appid that is empty counts as none, so the service application's id is taken. The last
    // case uses a manifest cut off in the middle of a tag and still builds, because the type
    // sharedLib does not need the file.
    const Case cases[] = {
        {"ui application", vt::manifest_xml("org.example.app"), PLATFORM_APP, "org.example.app", ""},
        {"service application when the ui one has none",
         "<manifest><ui-application appid=\"\"/><service-application appid=\"org.example.svc\"/></manifest>",
         PLATFORM_APP, "org.example.svc", ""},
        {"first of two ui applications",
         "<manifest><ui-application appid=\"one\"/><ui-application appid=\"two\"/></manifest>", PLATFORM_APP,
         "one", ""},
        {"no manifest, a Makefile", "", PLATFORM_APP, "", "Info: The zavri-manifest.xml file does not exist: "},
        // An app must not be built without its id.
        {"truncated manifest", "<manifest><ui-application appid=\"x\">", PLATFORM_APP, "-", unreadable},
        {"not XML", "appid=x\n", PLATFORM_APP, "-", unreadable},
        {"no appid", "<manifest><ui-application/></manifest>", PLATFORM_APP, "-",
         "Error: " + shown +
             " declares no application id: no ui-application or service-application element has an appid "
             "attribute.\n"},
        {"a library reads no manifest", "<manifest><ui-application", LIB, "", "PLATFORM_VER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::fs::remove(inst.argrec_log());
        vt::fs::remove(manifest);
        // Earlier cases create this target, so it is removed before every run; otherwise the check
        // that a refused build creates no target would find an old one.
        vt::fs::remove(inst.plugin_file(APP_TARGET));
        if (!c.manifest.empty()) vt::write_file(manifest, c.manifest);
        // Marks the folder as a project even in the case without a manifest, which would otherwise
        // be refused for holding none of the known project files.
        vt::write_file(proj() + "/Makefile", "include $(VOK_MK)\n");
        RunResult r = run(c.request);
        // Passes for cases whose line is empty, since every text starts with the empty string.
        EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
        if (c.app_id == "-") {
            EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status << r.out;
            // For a refused manifest this line is the entire output, so not even the summary is
            // printed.
            EXPECT_EQ(r.out, c.line);
            EXPECT_TRUE(recorded().empty());
            EXPECT_FALSE(vt::exists(inst.plugin_file(APP_TARGET)));
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(recorded().size(), 1u);
        // The library request builds another target, so its list is not compared with
        // APP_TARGET's; just the word for the application id is, and it must be empty.
        if (c.request == PLATFORM_APP) EXPECT_EQ(recorded()[0], expected(APP_TARGET, "", proj(), c.app_id));
        else EXPECT_EQ(recorded()[0][7], "-cliappid=");
    }
}

TEST_F(VokMake, EndsWithZeroOnlyWhenTheBuildSucceeded) {
    // The value is what the recorder returns in place of a build. Only 0 makes vok_make end with
    // 0; 1 and 2 both become -1.
    for (const char* status : {"0", "1", "2"}) {
        vt::set_env("ARGREC_STATUS", status);
        RunResult r = run(PLATFORM_APP);
        if (std::string(status) == "0") {
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_TRUE(vt::is_status_minus_one(r.status)) << status << " gave " << r.status;
        }
    }
    // Set back for the last run, so that a failure there comes from the removed vok and not from
    // the status 2 of the loop.
    vt::set_env("ARGREC_STATUS", "0");
    // One run for each status: a failed build is not tried again.
    EXPECT_EQ(recorded().size(), 3u);
    vt::fs::remove(inst.bin("vok"));
    EXPECT_TRUE(vt::is_status_minus_one(run(PLATFORM_APP).status));
}

TEST_F(VokMake, PassesEveryValueAsOneIntactWord) {
    // A file that comes into being only if a shell carries out the $(touch ...) in the make option
    // below.
    const std::string marker = inst.root() + "/ran";
    // Holds what shells and argument splitters treat specially: quotes, $, backquotes, command
    // separators, backslashes in front of a quote, a blank and a backslash at the very end.
    const std::string ops = "CFLAGS=\"-DX=1\" $HOME $(touch " + marker + ") `id` ; | & back\\\\\" dir\\";
    RunResult r = run(with(PLATFORM_APP, {ops, "-c", "Rel \"x\\"}));
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(recorded().size(), 1u);
    // The make option travels in the joined form, which splits back into it.
    const std::string joined = plat_options_value({ops});
    // The configuration, with its quote and final backslash, is expected unchanged, whereas the
    // make option is expected in the joined form, since all make options share the single word
    // "-options=".
    EXPECT_EQ(recorded()[0], expected(APP_TARGET, joined, proj(), "org.example.app", "Rel \"x\\"));
    Words back;
    // Splitting behind a leading "make" has to give two words, so the option comes back as one
    // word in spite of its blanks.
    plat_split_command_line(("make " + joined).c_str(), &back);
    EXPECT_EQ(back, (Words{"make", ops}));
    EXPECT_FALSE(vt::exists(marker));
}

TEST_F(VokMake, RefusesABuildCommandThatDoesNotFit) {
    // The 2000 characters are within the 2048 allowed for the make options, so that check lets
    // them pass. Together with the program, the target and the paths the command goes over its own
    // limit, and the refusal comes from there.
    RunResult r = run(with(PLATFORM_APP, {std::string(2000, 'o')}));
    EXPECT_TRUE(vt::is_status_minus_one(r.status));
    const std::string tail = "Error: The build command is longer than 2048 characters.\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_FALSE(vt::exists(inst.argrec_log()));
}

#ifndef _WIN32
// Windows folder names cannot hold a double quote.
TEST_F(VokMake, PassesAProjectFolderHoldingQuotes) {
    // The name holds quotes and ends in a backslash, which would swallow a closing quote if the
    // path were quoted carelessly on its way to vok.
    std::string quoted = inst.add_project("my \"app\"\\", vt::manifest_xml("org.example.q"));
    RunResult r = run_from(quoted, PLATFORM_APP);
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(recorded().size(), 1u);
    // The path is written out instead of taken from proj(), because proj() names the fixture's own
    // project and this run uses another one.
    EXPECT_EQ(recorded()[0], expected(APP_TARGET, "", inst.workspace() + "/my \"app\"\\", "org.example.q"));
}
#endif

// The same fixture in an SDK named with a blank, so the path of vok and the value of -clisdkpath
// hold one too.
class VokMakeInSpacedSdk : public VokMake {
protected:
    VokMakeInSpacedSdk() : VokMake("My SDK") {}
};

TEST_F(VokMakeInSpacedSdk, RunsVokFromAnInstallationWithBlanks) {
    RunResult r = run(with(PLATFORM_APP, {"all"}));
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(recorded().size(), 1u);
    // expected() takes the SDK path from the installation, blank included, so a command split at
    // that blank would give more words and fail here.
    EXPECT_EQ(recorded()[0], expected(APP_TARGET, "all", proj(), "org.example.app"));
}

}  // namespace
