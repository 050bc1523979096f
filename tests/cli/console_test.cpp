// What the built commands say, and with which status, when a user gets
// something wrong: no failure looks like success, and each names its cause.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/vok_util.h"
#include "fixture.h"
#include "json_check.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// Rootstrap r1; toolchains GCC-9 (t1, declaring Debug and Release) and GCC-8
// (t2, declaring nothing), both for x86 apps, whose make action records its
// words; target r1_t1.
class Console : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so tests share no installation. The cases looped
    // over inside one test do share it, which is why the loops first clear what an earlier case
    // may have left.
    vt::Installation inst;
    // The folder vok_make is started in. It lies directly below the project, so its parent_path()
    // is where the Makefile and vok-presets.json belong.
    std::string debug;

    // The descriptors are written before the loop that sets their times back an hour, so that the
    // loop reaches them; one added after it would count as freshly changed.
    void SetUp() override {
        inst.install_command("vok");
        inst.install_command("vok_make");
        inst.add_rootstrap({{"id", "r1"}, {"name", "Device"}, {"version", "2.4"}, {"architecture", "x86"},
                            {"path", "/sr/r1"}, {"supportToolchainType", "gcc"}});
        // r2 is for arm while both toolchains are for x86, which gives the create case below its
        // mismatched pair to warn about.
        inst.add_rootstrap({{"id", "r2"}, {"name", "Board"}, {"version", "9.9"}, {"architecture", "arm"},
                            {"path", "/sr/r2"}, {"supportToolchainType", "gcc"}});
        add_toolchain("t1", "GCC-9", "<property key=\"BUILD_CONFIGURATIONS\" value=\"Debug, Release\"/>");
        add_toolchain("t2", "GCC-8", "");
        inst.add_target("r1_t1", "r1", "t1");
        // Start-up caches no descriptor changed in the last seconds.
        for (const auto& e : fs::directory_iterator(inst.plugin_dir()))
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
        // Without a Makefile vok_make would refuse the folder as no project. The builds here do
        // not depend on what it says, because the toolchains' make action starts the argrec
        // helper.
        vt::write_file(fs::path(debug).parent_path().string() + "/Makefile", "include $(VOK_MK)\n");
    }

    // extra is raw XML, placed between the project type and the make action. id and name go in
    // unescaped, so they must hold no characters special to XML. The action has two inputs, so one
    // build leaves one record of two words: the configuration, then the make options joined into a
    // single word, as in {"Release", "-j2 \"a b\""}.
    void add_toolchain(const std::string& id, const std::string& name, const std::string& extra) {
        const std::string rec = vt::xml_attrs({{"binaryPath", vt::helper_path("argrec")}});
        inst.add_descriptor(
            id, "toolchainDefinition",
            "<toolchain id=\"" + id + "\" name=\"" + name + "\" version=\"9\" architecture=\"x86\" "
            "toolchainType=\"gcc\"><property" +
                vt::xml_attrs({{"key", "PROJECT_TYPE"}, {"value", vt::artefact_type("app")}}) + "/>" + extra +
                "<action name=\"make\"><execute" + rec + "><input type=\"variable\" value=\"clibuildconfig\"/>"
                "<input type=\"variable\" value=\"options\"/>"
                "</execute></action></toolchain>");
    }

    // The working folder matters to vok_make, which finds the project from it, so it starts in
    // debug; vok starts in the installation's root. Output and errors are captured apart, since
    // the tests check which of the two a message went to.
    vt::RunResult run(const std::string& program, const Words& args) {
        Words words{inst.bin(program)};
        words.insert(words.end(), args.begin(), args.end());
        return vt::run_split(program == "vok_make" ? debug : inst.root(), words);
    }

    // Counts the builds by the records in argrec's log. Records add up over runs, so a loop must
    // remove the log before each case; with no log the count is 0.
    size_t builds() const { return vt::read_argrec(inst.argrec_log()).size(); }
};

// A request that still lacks its toolchain: a case adds -t, and -c if it is about configurations.
const Words X86_APP{"-v", "2.4", "-a", "x86", "-p", "app"};

// Takes a by value, so that extending X86_APP or GCC9 changes a copy and leaves the shared words
// as they are.
Words with(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case sets the print level in the file, the environment or both, runs one command, and
// checks status, both streams and whether the make action ran.
TEST_F(Console, NoFailureLooksLikeSuccess) {
    // Starts with the quote that closes the rejected value: "loud" in the file gives
    // VOK_PRINT_LEVEL "loud" is not a print level, and so on.
    const std::string not_a_level = "\" is not a print level (a whole number, 0 or more); 1 is used.\n";
    struct Case {
        const char* what;
        std::string cfg_level;   // VOK_PRINT_LEVEL in vok.cfg
        const char* env_level;   // VOK_PRINT_LEVEL in the environment, or NULL
        std::string program;
        Words args;
        int status;              // -1: vok_make's failure
        std::string out_has;     // in standard output ("" when it must be empty)
        std::string err;         // standard error, whole
        bool built;
    };
    // The file's path in the form the warnings print it, since standard error is compared whole.
    const std::string cfg = shown_path(inst.cfg().c_str());
    // The level decides where a failure is told: at 1 ERR007 is expected on standard output, at 0
    // on standard error, without the "did you mean" line. A rejected level falls back rather than
    // to silence: a bad one in the file to 1, a bad one in the environment to the file's. So "x"
    // over a file saying 0 still runs at 0, and both the warning and ERR007 are on standard error.
    const Case cases[] = {
        // Configurations are the toolchain's to declare.
        {"mistyped configuration", "1", nullptr, "vok_make", with(X86_APP, {"-t", "GCC-9", "-c", "Relese"}), -1,
         "Error: The build configuration (-c) \"Relese\" is not one that the toolchain \"GCC-9\" (t1) declares.\n"
         "Configurations offered: Debug, Release; did you mean \"Release\"?\n",
         "", false},
        {"configuration in another case", "1", nullptr, "vok_make", with(X86_APP, {"-t", "GCC-9", "-c", "debug"}),
         -1, "Configurations offered: Debug, Release; did you mean \"Debug\"?\n", "", false},
        {"configuration close to none", "1", nullptr, "vok_make", with(X86_APP, {"-t", "GCC-9", "-c", "Profile"}),
         -1, "Configurations offered: Debug, Release.\n", "", false},
        {"declared configuration", "1", nullptr, "vok_make", with(X86_APP, {"-t", "GCC-9", "-c", "Release"}), 0,
         "BUILD_CONFIG\t: Release\n", "", true},
        {"a toolchain declaring none takes any", "1", nullptr, "vok_make",
         with(X86_APP, {"-t", "GCC-8", "-c", "Profile"}), 0, "BUILD_CONFIG\t: Profile\n", "", true},
        // A print level that is no number never silences.
        {"junk print level", "loud", nullptr, "vok", {"list", "target"}, 0, "r1_t1",
         "WARNING : " + cfg + " line 2: VOK_PRINT_LEVEL \"loud" + not_a_level, false},
        {"negative print level", "-3", nullptr, "vok", {"show", "nosuch"}, 1, "ERR007",
         "WARNING : " + cfg + " line 2: VOK_PRINT_LEVEL \"-3" + not_a_level, false},
        {"level 0 set on purpose silences a listing", "0", nullptr, "vok", {"list", "target"}, 0, "", "", false},
        {"level 0 leaves a failure on standard error", "0", nullptr, "vok", {"show", "nosuch"}, 1, "",
         "ERR007: The target \"nosuch\" does not exist. See next avaiable target names.\n", false},
        {"level 0 and a failing action", "0", nullptr, "vok", {"action", "r1_t1", "--", "make"}, 3, "",
         "vok: the action \"make\" of target \"r1_t1\" failed (status 3).\n", true},
        {"level 0 and a bad command line", "0", nullptr, "vok", {"select"}, 1, "",
         "ERR002: Invalid command options. See next usage.\n", false},
        {"mistyped target id", "1", nullptr, "vok", {"show", "r1-t1"}, 1, "\ndid you mean \"r1_t1\"?\n", "", false},
        {"mistyped target id at level 0", "0", nullptr, "vok", {"show", "r1-t1"}, 1, "",
         "ERR007: The target \"r1-t1\" does not exist. See next avaiable target names.\n", false},
        {"a pair of two architectures", "1", nullptr, "vok", {"create", "-root", "r2", "-tool", "t1", "r2_t1"}, 0,
         "Warning: The rootstrap \"r2\" is for arm, the toolchain \"t1\" for x86.\nTarget \"r2_t1\" is created.\n", "",
         false},
        // The environment's level is the run's.
        {"environment over the file", "0", "1", "vok", {"list", "target"}, 0, "r1_t1", "", false},
        {"environment traces", "1", "2", "vok", {"action", "r1_t1", "--", "make"}, 3, "CMD : ", "", true},
        {"junk in the environment", "0", "x", "vok", {"show", "nosuch"}, 1, "",
         "WARNING : the environment: VOK_PRINT_LEVEL \"x\" is not a print level (a whole number, 0 or more); 0 "
         "is used.\nERR007: The target \"nosuch\" does not exist. See next avaiable target names.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(inst.cfg(), "VOK_DEFAULT_TARGET=\nVOK_PRINT_LEVEL=" + c.cfg_level + "\n");
        // Lasts for one pass of the loop, so a level set for one case does not reach the next.
        // With a null env_level the file's level counts.
        vt::ScopedEnv level("VOK_PRINT_LEVEL", c.env_level);
        // The status argrec ends with. For vok it is 3, so the action cases can show that the
        // step's own status becomes the command's; the vok_make cases that build expect success
        // and need 0.
        vt::ScopedEnv status("ARGREC_STATUS", c.program == "vok" ? "3" : "0");
        fs::remove(inst.argrec_log());
        // The GCC-8 case pairs r1 with t2, and the create case makes r2_t1. Removing both targets
        // lets every case start from r1_t1 alone; a file that is not there is no error for
        // fs::remove.
        fs::remove(inst.plugin_file("r1_t2"));
        fs::remove(inst.plugin_file("r2_t1"));
        vt::RunResult r = run(c.program, c.args);
        // An exit status of -1 does not read back the same everywhere: POSIX keeps its low 8 bits,
        // giving 255, while Windows keeps 32.
        if (c.status == -1) {
            EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        } else {
            EXPECT_EQ(r.status, c.status);
        }
        // An empty string is found in any text, so find() would pass whatever was printed; silence
        // has to be compared as such.
        if (c.out_has.empty()) {
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        }
        // Compared whole, so a case with an empty err also proves that no stray warning was
        // printed.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(builds(), c.built ? 1u : 0u);
        // No run that said "Error" ended well.
        if (r.out.find("Error") != std::string::npos) {
            EXPECT_NE(r.status, 0);
        }
    }
}

// Unlike the table above, these cases run from different folders, and each also checks that the
// number of descriptors stays the same.
TEST_F(Console, EveryMistakeIsNamed) {
    const fs::path tmp = inst.root();
    const std::string root = tmp.root_path().string();
    // The first folder on the way to the installation: for /tmp/x the root path is / and the first
    // relative part tmp, giving /tmp. vok_make takes its parent for the project, so both this
    // folder and the root itself must end in the "root of the file system" message.
    const std::string below_root = (tmp.root_path() / *tmp.relative_path().begin()).string();
    const std::string empty = inst.workspace() + "/empty";
    // The Debug folder has to exist to be started in; what the case lacks is a project file beside
    // it.
    fs::create_directories(empty + "/Debug");
    // Follows the project's path in the message, so the path of the case is put in front of it.
    const std::string not_a_project = " is not a project: it holds no zavri-manifest.xml, Makefile, GNUmakefile, "
                                      "makefile or CMakeLists.txt (vok_make takes the parent of the working folder "
                                      "for the project).\nA project starts with a Makefile that ends in the SDK's "
                                      "make include, such as:\n    NAME := hello\n";
    const std::string at_root = " is the root of the file system, not a project: vok_make takes the parent of the "
                                "working folder for the project.\nA project starts with";
    // A complete request that would build as it stands, so the outcome of a case comes from the
    // word or folder it adds.
    const Words GCC9 = with(X86_APP, {"-t", "GCC-9"});
    // Both texts are looked for as parts here. An empty out_has checks nothing, while an empty
    // err_has demands silence.
    struct Case {
        const char* what;
        std::string dir;  // "": the project's Debug folder
        Words args;
        bool ok;
        std::string out_has, err_has;  // "" for err_has: standard error is empty
    };
    // In the first case -t takes "-p" as its value, so "app" is left over and the project type
    // counts as not given: the error names -p, and the warning names -t as the real slip. The near
    // misses build all the same, as their words go on to make, whereas make's own long options
    // must pass without a warning.
    const Case cases[] = {
        {"a value that is one of our options", "", {"-v", "2.4", "-a", "x86", "-t", "-p", "app"}, false,
         "Not given: -p (--project_type).\n",
         "Warning: -t took \"-p\" for its value: -t is probably missing its value.\n"},
        {"an option without its value at the end", "", with(GCC9, {"-c"}), false,
         "\nError: -c is the last word and has no value: give the build configuration (Debug/Release) after it.\n", ""},
        // Near misses of our long options still go to make, after a warning.
        {"--dryrun", "", with(GCC9, {"--dryrun"}), true, "BUILD_CONFIG",
         "Warning: \"--dryrun\" is no option of vok_make and goes to make; did you mean --dry-run?\n"},
        {"--compile_commands", "", with(GCC9, {"--compile_commands"}), true, "", "did you mean --compile-commands?\n"},
        {"--project-type", "", with(GCC9, {"--project-type", "app"}), true, "", "did you mean --project_type?\n"},
        {"--arch=x86", "", with(GCC9, {"--arch=x86"}), true, "", "did you mean --arch x86?\n"},
        {"make's own long options", "", with(GCC9, {"--jobs=2", "--jobs", "--keep-going", "--keep", "-j4"}), true,
         "BUILD_CONFIG", ""},
        // Not a project: nothing is created.
        {"no project files", empty + "/Debug", GCC9, false,
         "Error: " + fs::path(empty).make_preferred().string() + not_a_project, ""},
        {"run from the root", root, GCC9, false, at_root, ""},
        {"run from a folder below the root", below_root, GCC9, false, at_root, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(inst.argrec_log());
        fs::remove(inst.plugin_file("r1_t1"));
        // The target is put back before the descriptors are counted, so that a build for r1 and t1
        // finds its target there and has no reason to add one.
        inst.add_target("r1_t1", "r1", "t1");
        // The {} is a default-made directory_iterator, which is the end iterator, so the distance
        // is the number of entries.
        const size_t plugins = std::distance(fs::directory_iterator(inst.plugin_dir()), {});
        // Built by hand because run() would start vok_make in debug, and these cases choose their
        // folder.
        Words words{inst.bin("vok_make")};
        words.insert(words.end(), c.args.begin(), c.args.end());
        vt::RunResult r = vt::run_split(c.dir.empty() ? debug : c.dir, words);
        if (c.ok) {
            EXPECT_EQ(r.status, 0) << r.out;
        } else {
            EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        }
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        if (c.err_has.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        }
        EXPECT_EQ(builds(), c.ok ? 1u : 0u);
        // Holds for builds and refusals alike: neither may leave a descriptor behind or lose one.
        EXPECT_EQ(plugins, size_t(std::distance(fs::directory_iterator(inst.plugin_dir()), {})));
    }
}

// Each case puts its own presets file in place, or none, and compares the words that reached the
// make action, which shows what the preset and the command line came to together.
TEST_F(Console, PresetsRemember) {
    const std::string file = (fs::path(debug).parent_path() / "vok-presets.json").string();
    // Messages show the path with the platform's own separators, while file may hold mixed ones.
    const std::string shown = fs::path(file).make_preferred().string();
    // dev is the default and sets no configuration, rel sets every kind of value a case overrides,
    // and old names GCC-7, which no toolchain here is called.
    const std::string presets =
        "{\"schema_version\": 1, \"default\": \"dev\", \"presets\": {\n"
        " \"dev\": {\"platform_version\": \"2.4\", \"architecture\": \"x86\", \"toolchain\": \"GCC-9\", "
        "\"project_type\": \"app\"},\n"
        " \"rel\": {\"rootstrap_id\": \"r1\", \"architecture\": \"x86\", \"toolchain\": \"GCC-9\", "
        "\"project_type\": \"app\", \"configuration\": \"Release\", \"make_options\": [\"-j2\", \"a b\"]},\n"
        " \"old\": {\"platform_version\": \"2.4\", \"architecture\": \"x86\", \"toolchain\": \"GCC-7\", "
        "\"project_type\": \"app\"}}}\n";
    const std::string no_default = "{\"schema_version\": 1, \"presets\": {}}";
    struct Case {
        const char* what;
        std::string content;  // of the presets file; "-": there is none
        Words args;
        bool ok;
        std::string out_has;
        // The two words of the argrec record. A build without make options still records an empty
        // second word, as in {"Debug", ""}.
        Words built;  // the make action's words; empty: nothing was built
    };
    // Words typed beside a preset replace its values: with rel, "-c Debug -v 2.4 clean" builds
    // {"Debug", "clean"}, where -v displaces the rootstrap id and clean the preset's own make
    // options, -j2 included. The default preset steps in when no platform option is typed, so "-c
    // Release all" still uses dev but "-a x86" does not. A faulty file is an error even when no
    // preset is asked for or the presets are merely listed.
    const Case cases[] = {
        {"a preset", presets, {"--preset", "rel"}, true,
         "PRESET\t\t: rel (" + shown + ")\nROOTSTRAP_ID\t: r1\n", {"Release", "-j2 \"a b\""}},
        {"options beside it win", presets, {"--preset", "rel", "-c", "Debug", "-v", "2.4", "clean"}, true,
         "PLATFORM_VER\t: 2.4\nARCHITECTURE\t: x86\n", {"Debug", "clean"}},
        {"the default preset", presets, {}, true, "PRESET\t\t: dev, the default (" + shown + ")\n", {"Debug", ""}},
        {"the default with make options", presets, {"-c", "Release", "all"}, true, "PRESET\t\t: dev, the default",
         {"Release", "all"}},
        {"a platform option keeps the default out", presets, {"-a", "x86"}, false,
         "Error: Toolchain, architecture and project_type should be set.\n", {}},
        {"no presets file", "-", {}, false, "Error: Toolchain, architecture and project_type should be set.\n", {}},
        {"a file without a default", no_default, {}, false, "should be set.\n", {}},
        {"listed", presets, {"--list-presets"}, true,
         "Presets in " + shown + ":\n  dev (default): -v 2.4 -a x86 -t GCC-9 -p app\n"
         "  rel: -r r1 -a x86 -t GCC-9 -p app -c Release -j2 'a b'\n  old: -v 2.4 -a x86 -t GCC-7 -p app\n", {}},
        {"none to list", "-", {"--list-presets"}, true, "No presets: " + shown + " does not exist", {}},
        {"a mistyped preset", presets, {"--preset", "Rel"}, false,
         "Error: There is no preset \"Rel\" in " + shown + ".\nPresets offered: dev, rel, old; did you mean \"rel\"?\n",
         {}},
        {"a preset without a file", "-", {"--preset", "dev"}, false,
         "Error: There is no preset \"dev\": " + shown + " does not exist.\n", {}},
        {"a preset naming a toolchain the SDK lacks", presets, {"--preset", "old"}, false,
         "PRESET\t\t: old (" + shown + ")\n", {}},
        {"not JSON", "{\"schema_version\": 1,\n \"presets\": {", {"--preset", "dev"}, false,
         "Error: " + shown + ": is not valid JSON: line 2: ", {}},
        {"a wrong field", "{\"schema_version\": 1, \"presets\": {\"dev\": {\"toolchain\": 9}}}", {}, false,
         "Error: " + shown + ": presets.dev.toolchain: is not a non-empty string.\n", {}},
        {"an unknown field", "{\"schema_version\": 1, \"presets\": {\"dev\": {\"toolchian\": \"GCC-9\"}}}",
         {"--list-presets"}, false, "Error: " + shown + ": presets.dev.toolchian: is no field of a preset.\n", {}},
        {"a default naming nothing", "{\"schema_version\": 1, \"default\": \"x\", \"presets\": {}}", {}, false,
         "Error: " + shown + ": default: names no preset: \"x\".\n", {}},
        {"another schema version", "{\"schema_version\": 2, \"presets\": {}}", {"--list-presets"}, false,
         "Error: " + shown + ": schema_version: is not 1.\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(inst.argrec_log());
        if (c.content == "-")
            fs::remove(file);
        else
            vt::write_file(file, c.content);
        vt::RunResult r = run("vok_make", c.args);
        if (c.ok) {
            EXPECT_EQ(r.status, 0) << r.out;
        } else {
            EXPECT_TRUE(vt::is_status_minus_one(r.status)) << r.status;
        }
        // The PRESET line is expected even for old, which fails: the preset is announced before
        // its toolchain is looked up.
        EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
        const auto runs = vt::read_argrec(inst.argrec_log());
        if (c.built.empty()) {
            EXPECT_TRUE(runs.empty());
        } else {
            // Has to be an ASSERT, as runs[0] does not exist when nothing was built.
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0], c.built);
        }
    }
    // The missing toolchain is explained as if it had been typed.
    vt::write_file(file, presets);
    // Spells out the fields of old by hand. The presets file is in place for this run too, but its
    // platform options keep the default preset out, so the two outputs may differ by the PRESET
    // line alone.
    vt::RunResult typed = run("vok_make", {"-v", "2.4", "-a", "x86", "-t", "GCC-7", "-p", "app"});
    vt::RunResult preset = run("vok_make", {"--preset", "old"});
    EXPECT_EQ(preset.out, "PRESET\t\t: old (" + shown + ")\n" + typed.out);
}

// Saves a new preset, then replaces one from another, and reads the file back to see that the
// default, the order and the untouched preset survive.
TEST_F(Console, SavedPresetKeepsTheRest) {
    const std::string file = (fs::path(debug).parent_path() / "vok-presets.json").string();
    vt::write_file(file,
                   "{\"schema_version\": 1, \"default\": \"dev\", \"presets\": {"
                   "\"dev\": {\"platform_version\": \"2.4\", \"architecture\": \"x86\", \"toolchain\": \"GCC-9\", "
                   "\"project_type\": \"app\"}, \"b\": {\"rootstrap_id\": \"r1\", \"architecture\": \"x86\", "
                   "\"toolchain\": \"GCC-9\", \"project_type\": \"app\", \"make_options\": [\"x\"]}}}");
    // GCC-8 declares no configurations, so Profile is accepted. -j3 is no option of vok_make and
    // is saved as a make option.
    vt::RunResult saved = run("vok_make", {"--save-preset", "new", "-v", "2.4", "-a", "x86", "-t", "GCC-8", "-p",
                                           "app", "-c", "Profile", "-j3"});
    EXPECT_EQ(saved.status, 0) << saved.out;
    // Saving takes the place of building: the log is still empty here, which the check of the one
    // later build relies on.
    EXPECT_EQ(builds(), 0u);
    // Replacing one keeps its place.
    EXPECT_EQ(run("vok_make", {"--save-preset", "dev", "--preset", "b", "-c", "Release"}).status, 0);
    vt::Json doc = vt::parse_json(vt::read_file(file));
    EXPECT_EQ(doc["default"].text, "dev");
    // The keys are compared in file order: dev stays first although it was replaced, and new is
    // added at the end.
    EXPECT_EQ(doc["presets"].keys(), (Words{"dev", "b", "new"}));
    EXPECT_EQ(doc["presets"]["dev"]["rootstrap_id"].text, "r1");
    EXPECT_EQ(doc["presets"]["dev"]["configuration"].text, "Release");
    EXPECT_EQ(doc["presets"]["dev"]["make_options"][0].text, "x");
    // The old dev had a platform version and b has none. Its absence shows that the preset was
    // replaced whole and not merged with its former fields.
    EXPECT_FALSE(doc["presets"]["dev"].has("platform_version"));
    EXPECT_EQ(doc["presets"]["b"]["make_options"][0].text, "x");
    EXPECT_EQ(doc["presets"]["new"]["toolchain"].text, "GCC-8");
    EXPECT_EQ(doc["presets"]["new"]["make_options"][0].text, "-j3");
    vt::RunResult built = run("vok_make", {"--preset", "new"});
    EXPECT_EQ(built.status, 0) << built.out;
    // One record in all, from the build just made, with the saved configuration and make option.
    EXPECT_EQ(vt::read_argrec(inst.argrec_log()), (std::vector<Words>{{"Profile", "-j3"}}));
    // A save needs what a build needs, and leaves a broken file alone.
    EXPECT_TRUE(vt::is_status_minus_one(run("vok_make", {"--save-preset", "x", "-a", "x86"}).status));
    // Valid JSON of the wrong shape, an array where an object belongs. The request below is
    // complete, so the file is the reason for the failure.
    vt::write_file(file, "{\"schema_version\": 1, \"presets\": [] }");
    vt::RunResult broken = run("vok_make", {"--save-preset", "x", "-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app"});
    EXPECT_TRUE(vt::is_status_minus_one(broken.status));
    EXPECT_NE(broken.out.find("presets: is not an object.\n"), std::string::npos) << broken.out;
    // Compared byte for byte, so even a rewrite with the same meaning would fail.
    EXPECT_EQ(vt::read_file(file), "{\"schema_version\": 1, \"presets\": [] }");
}

TEST_F(Console, CatalogueCacheOffOnlyWhenAskedFor) {
    const std::string cache = (fs::path(inst.install_dir()) / "tmp" / "catalogue.cache").string();
    vt::wait_until_settled(inst.plugin_dir());  // descriptors changed a moment ago are not cached
    // Empty and "0" leave the cache on; "1" and "yes" turn it off.
    for (const char* value : {"", "0", "1", "yes"}) {
        SCOPED_TRACE(value);
        // Removed first, so that a cache found afterwards was written by this run.
        fs::remove(cache);
        vt::ScopedEnv off("VOK_NO_CATALOGUE_CACHE", value);
        EXPECT_EQ(run("vok", {"list", "target"}).status, 0);
        // True for "" through !*value and for "0" through the comparison, the two values for which
        // a cache file must exist; for the others it must not.
        EXPECT_EQ(vt::exists(cache), !*value || std::string(value) == "0");
    }
}

}  // namespace
