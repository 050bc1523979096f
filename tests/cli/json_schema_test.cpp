// Every JSON document of the built commands, on success and on failure, is
// valid against the schema file that is installed with them (checked by
// python3-jsonschema, draft 2020-12).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "json_check.h"
#include "test_util.h"

#ifndef _WIN32  // the validator is Debian's python3-jsonschema

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

const char kValidate[] =
    "import json, sys, jsonschema\n"
    "schema = json.load(open(sys.argv[1]))\n"
    "jsonschema.Draft202012Validator.check_schema(schema)\n"
    "errors = list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(open(sys.argv[2]))))\n"
    "for e in errors: print(e.message)\n"
    "sys.exit(1 if errors else 0)\n";

class JsonSchema : public ::testing::Test {
protected:
    vt::Installation inst;
    vt::TempDir tmp;
    std::string debug;

    void SetUp() override {
        if (vt::run_in(tmp.path(), {"python3", "-c", "import jsonschema"}).status != 0)
            GTEST_SKIP() << "python3-jsonschema is not installed (scripts/deps.sh installs it)";
        inst.install_command("vok");
        inst.install_command("vok_make");
        inst.add_rootstrap({{"id", "r1"}, {"name", "Device"}, {"version", "2.4"}, {"architecture", "x86"},
                            {"path", "/sr/r1"}, {"supportToolchainType", "gcc"}});
        inst.add_descriptor("t1", "toolchainDefinition",
                            "<toolchain id=\"t1\" name=\"GCC-9\" version=\"9\" architecture=\"x86\" "
                            "toolchainType=\"gcc\"><property key=\"PROJECT_TYPE\" value=\"" +
                                vt::artefact_type("app") +
                                "\"/><property key=\"BUILD_CONFIGURATIONS\" value=\"Debug Release\"/>"
                                "<tool name=\"cc\" path=\"/usr/bin/cc\" version=\"9\"/>"
                                "<action name=\"make\"><execute binaryPath=\"/bin/true\">"
                                "<input type=\"variable\" value=\"options\"/></execute></action></toolchain>");
        inst.add_target("r1_t1", "r1", "t1");
        // A platform with no target yet: a dry run would create one.
        inst.add_rootstrap({{"id", "r2"}, {"name", "Device"}, {"version", "2.5"}, {"architecture", "x86"},
                            {"path", "/sr/r2"}, {"supportToolchainType", "gcc"}});
        debug = inst.add_project("app", vt::manifest_xml("org.example.app"));
    }

    // The problems the validator finds in a document ("" when it is valid).
    std::string problems(const std::string& document) {
        const std::string file = tmp.sub("doc.json"), script = tmp.sub("validate.py");
        vt::write_file(file, document);
        vt::write_file(script, kValidate);
        const std::string schema = std::string(VOK_SOURCE_DIR) + "/schema/vok.schema.json";
        vt::RunResult r = vt::run_in(tmp.path(), {"python3", script, schema, file}, true);
        return r.status == 0 ? "" : "invalid: " + r.out;
    }
};

TEST_F(JsonSchema, EveryDocumentIsValid) {
    struct Case {
        std::string program;
        Words args;
        int status;
        const char* kind;  // the member that says which document it is
    } cases[] = {
        {"vok", {"list", "--json"}, 0, "targets"},
        {"vok", {"list", "tool", "--json"}, 0, "toolchains"},
        {"vok", {"show", "r1_t1", "--json"}, 0, "target"},
        {"vok", {"show", "tool", "t1", "--json"}, 0, "toolchain"},
        {"vok", {"show", "root", "r1", "--json"}, 0, "rootstrap"},
        {"vok", {"query", "r1_t1", "make", "--json"}, 0, "actions"},
        // A failure still leaves one document on standard output.
        {"vok", {"show", "r1-t1", "--json"}, 1, "error"},
        {"vok", {"show", "tool", "t9", "--json"}, 1, "error"},
        {"vok", {"list", "nothing", "--json"}, 1, "error"},
        {"vok", {"query", "r1_t1", "nope", "--json"}, 1, "error"},
        {"vok_make", {"--help", "--json"}, 0, "options"},
        {"vok_make", {"--dry-run", "--json", "-v", "2.4", "-a", "x86", "-t", "GCC-9", "-p", "app", "all"}, 0, "steps"},
        {"vok_make", {"--json", "--dry-run", "-v", "2.5", "-a", "x86", "-t", "GCC-9", "-p", "app"}, 0, "steps"},
        {"vok_make", {"--dry-run", "--json", "-v", "9.9", "-a", "x86", "-t", "GCC-9", "-p", "app"}, 255, "error"},
        {"vok_make", {"--dry-run", "--json", "-a", "x86"}, 255, "error"},
        {"vok_make", {"--json", "-v", "2.4", "-a", "x86", "-t", "GCC-9", "-p", "app"}, 255, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0] + " " + c.args[1]);
        Words words{inst.bin(c.program)};
        words.insert(words.end(), c.args.begin(), c.args.end());
        vt::RunResult r = vt::run_split(c.program == "vok" ? inst.root() : debug, words);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string error;
        vt::Json doc = vt::parse_json(r.out, &error);
        ASSERT_EQ(error, "") << r.out;
        EXPECT_TRUE(doc.has(c.kind)) << r.out;
        EXPECT_EQ(problems(r.out), "") << r.out;
        if (c.status != 0 && c.program == "vok") {
            // The text is on standard error, and the document carries it.
            EXPECT_EQ(doc["error"]["message"].text + "\n", r.err.substr(0, doc["error"]["message"].text.size() + 1));
            EXPECT_EQ(doc["error"]["code"].text, r.err.substr(0, 6));
        }
        if (c.status != 0 && c.program == "vok_make" && c.args[0] == "--dry-run") {
            // Its first "Error:" line, on standard error with the lines that explain it.
            EXPECT_NE(r.err.find("Error: " + doc["error"]["message"].text + "\n"), std::string::npos) << r.err;
            // The same status and text as without --json, the text moved to standard error.
            Words plain;
            for (const std::string& w : words)
                if (w != "--json") plain.push_back(w);
            vt::RunResult without = vt::run_split(debug, plain);
            EXPECT_EQ(without.status, r.status);
            EXPECT_EQ(without.out, r.err);
        }
    }
    // The validator does refuse what the schema does not allow.
    EXPECT_NE(problems("{\"schema_version\": 1, \"error\": {\"code\": \"E7\", \"message\": \"x\"}}"), "");
    EXPECT_NE(problems("{\"schema_version\": 2, \"targets\": []}"), "");
}

// The presets file vok_make writes, and its list of them, are what the
// schema describes; the schema refuses the slips the reader refuses.
TEST_F(JsonSchema, PresetsFileAndListAreValid) {
    const std::string file = (fs::path(debug).parent_path() / "vok-presets.json").string();
    const Words saves[] = {
        {"--save-preset", "dev", "-v", "2.4", "-n", "Device", "-a", "x86", "-t", "GCC-9", "-p", "app"},
        {"--save-preset", "rel", "-r", "r1", "-a", "x86", "-t", "GCC-9", "-p", "app", "-c", "Release", "-j2", "all"},
    };
    for (const Words& args : saves) {
        Words words{inst.bin("vok_make")};
        words.insert(words.end(), args.begin(), args.end());
        ASSERT_EQ(vt::run_split(debug, words).status, 0);
        EXPECT_EQ(problems(vt::read_file(file)), "") << vt::read_file(file);
    }
    vt::RunResult list = vt::run_split(debug, {inst.bin("vok_make"), "--list-presets", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(problems(list.out), "") << list.out;
    vt::Json doc = vt::parse_json(list.out);
    ASSERT_EQ(doc["presets"].items.size(), 2u);
    EXPECT_EQ(doc["presets"][1]["make_options"][1].text, "all");
    EXPECT_EQ(doc["presets"][1]["platform_version"].kind, vt::Json::NUL);
    const std::string p = "\"architecture\": \"x86\", \"toolchain\": \"GCC-9\", \"project_type\": \"app\"";
    for (const std::string& bad : {
             "{\"schema_version\": 1, \"presets\": {\"a\": {" + p + "}}}",  // no platform
             "{\"schema_version\": 1, \"presets\": {\"a\": {\"rootstrap_id\": \"r1\", \"platform_version\": \"2\", " +
                 p + "}}}",
             "{\"schema_version\": 1, \"presets\": {\"a\": {\"rootstrap_id\": \"r1\", \"toolchian\": \"x\", " + p +
                 "}}}",
         }) {
        EXPECT_NE(problems(bad), "") << bad;
        vt::write_file(file, bad);
        EXPECT_NE(vt::run_split(debug, {inst.bin("vok_make"), "--list-presets"}).status, 0) << bad;
    }
}

// A dry run's document: the request as resolved, the target it uses or
// would create, and the make action's steps with the words they would get.
TEST_F(JsonSchema, DryRunDocumentHoldsThePlan) {
    struct Case {
        const char* version;
        const char* target;
        bool exists;
    } cases[] = {{"2.4", "r1_t1", true}, {"2.5", "r2_t1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        vt::RunResult r = vt::run_split(debug, {inst.bin("vok_make"), "--dry-run", "--json", "-v", c.version, "-a",
                                                "x86", "-t", "GCC-9", "-p", "app", "all", "V=a b"});
        ASSERT_EQ(r.status, 0) << r.err;
        vt::Json doc = vt::parse_json(r.out);
        EXPECT_EQ(doc["request"]["platform_version"].text, c.version);
        EXPECT_EQ(doc["request"]["configuration"].text, "Debug");
        EXPECT_EQ(doc["request"]["application_id"].text, "org.example.app");
        EXPECT_EQ(doc["target"]["id"].text, c.target);
        EXPECT_EQ(doc["target"]["exists"].boolean, c.exists);
        EXPECT_EQ(doc["target"]["toolchain_id"].text, "t1");
        EXPECT_NE(doc["output_folder"].text.find(std::string("Debug/") + c.target), std::string::npos);
        ASSERT_EQ(doc["steps"].items.size(), 1u);
        EXPECT_EQ(doc["steps"][0]["program"].text, "/bin/true");
        Words words;
        for (const vt::Json& w : doc["steps"][0]["words"].items) words.push_back(w.text);
        // The options variable is one word, the make options quoted in it as vok_make joined them.
        EXPECT_EQ(words, (Words{"/bin/true", "all \"V=a b\""}));
        // The text of the dry run went to standard error; nothing was created.
        EXPECT_NE(r.err.find("Dry run: nothing is created"), std::string::npos);
        EXPECT_EQ(vt::run_split(inst.root(), {inst.bin("vok"), "list", "--json"}).out.find("r2_t1"), std::string::npos);
    }
}

}  // namespace

#endif
