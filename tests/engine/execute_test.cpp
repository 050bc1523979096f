// The action engine: real actions of a fixture toolchain, run over helper
// programs that record the words they receive.
#include "engine/execute.h"
#include "engine/execute_command.h"
#include "engine/execute_env.h"
#include "engine/execute_run.h"
#include "engine/execute_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/target_action.h"
#include "catalogue/toolchain.h"
#include "common/vok_types.h"
#include "config/expansion.h"
#include "config/layout.h"
#include "config/settings.h"
#include "engine/execute_input.h"
#include "platform/command_words.h"
#include "platform/platform.h"
#include "registry/plugin.h"
#include "test_install.h"
#include "test_util.h"

namespace {

using Words = std::vector<std::string>;

std::string input(const std::string& type, const std::string& value) {
    return "<input type=\"" + vt::xml_escape(type) + "\" value=\"" + vt::xml_escape(value) + "\"/>";
}

std::string binary_step(const std::string& program, const std::string& inputs) {
    return "<execute binaryPath=\"" + vt::xml_escape(program) + "\">" + inputs + "</execute>";
}

std::string script_step(const std::string& program, const std::string& script,
                        const std::string& inputs) {
    return "<execute script=\"" + vt::xml_escape(program) + "\"><script>" + vt::xml_escape(script) +
           "</script>" + inputs + "</execute>";
}

std::string action(const std::string& name, const std::string& steps,
                   const std::string& extra = "") {
    return "<action name=\"" + name + "\"" + extra + ">" + steps + "</action>";
}

// An installation with rootstrap r1, toolchain t1 carrying the given actions,
// target r1_t1 and a descriptor data.xml to look values up in.
class ActionInstall {
public:
    explicit ActionInstall(const std::string& actions, const std::string& folder = "install",
                           int print_level = 2)
        : inst_(folder), root_(inst_.dir()), log_(inst_.argrec_log()) {
        std::string plugins = root_ + "/plugins/";
        vt::write_file(plugins + "r1.xml",
                       "<extension point=\"rootstrapDefinition\"><rootstrap id=\"r1\" name=\"r1\" "
                       "architecture=\"i386\" supportToolchainType=\"gcc\"/></extension>");
        vt::write_file(plugins + "t1.xml",
                       "<extension point=\"toolchainDefinition\"><toolchain id=\"t1\" name=\"T1\" "
                       "toolchainType=\"gcc\">" +
                           actions + "</toolchain></extension>");
        vt::write_file(plugins + "r1_t1.xml",
                       "<extension point=\"targetDefinition\"><target id=\"r1_t1\" name=\"r1_t1\" "
                       "rootstrapId=\"r1\" toolchainId=\"t1\"/></extension>");
        vt::write_file(plugins + "data.xml",
                       "<extension point=\"dataDefinition\">"
                       "<item name=\"ids\" value=\"#{TARGET}|#{TOOLCHAIN}|#{ROOTSTRAP}\"/>"
                       "<item name=\"drive\" value=\"C:/x/y\"/>"
                       "</extension>");
        inst_.use(print_level);  // this installation's print level from now on
        vt::load_catalogues(get_plugin_base_dir());
    }
    ~ActionInstall() {
        vt::unload_catalogues();
        vt::set_env("ARGREC_LOG", nullptr);
    }

    bool dry_run = false;  // run() shows the steps instead of running them

    struct Run {
        int result;
        std::string out;          // standard output of the run
        std::vector<Words> runs;  // words of each helper run
    };

    Run run(const std::string& name, const Words& args = {}) {
        std::remove(log_.c_str());
        string_list* list = nullptr;
        for (const std::string& a : args)
            list = list ? append_string_to_list(list, a.c_str()) : create_string_list(a.c_str());
        testing::internal::CaptureStdout();
        action_context ctx;
        ctx.dry_run = dry_run;
        int result = execute_target_action("r1_t1", name.c_str(), list, ctx);
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        if (list) remove_string_list(list);
        return {result, out, vt::read_argrec(log_)};
    }

    const std::string& root() const { return root_; }
    std::string tmp_dir() const { return root_ + "/tmp"; }
    // The temporary folder and its separator, as the engine writes them.
    std::string tmp_dir_name() const { return std::string(get_tmp_dir_name()) + PLAT_SEP_STR; }
    const std::string& argrec_log() const { return log_; }

private:
    vt::Installation inst_;
    std::string root_;
    std::string log_;
};

std::string argrec() {
    return vt::helper_path("argrec");
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : vt::fs::directory_iterator(folder, ec)) names.push_back(e.path().string());
    return names;
}

TEST(ArgumentEnvironment, KeysValuesEscapesAndStops) {
    ActionInstall inst("");
    struct Case {
        Words args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string out;
    } cases[] = {
        {{"-options=-j4"}, {{"options", "-j4"}}, ""},
        {{"-cliprojpath=C:/work/p=q"}, {{"cliprojpath", "C:/work/p=q"}}, ""},
        {{"--k=v", "-=x", "-e="}, {{"-k", "v"}, {"", "x"}, {"e", ""}}, ""},
        // Quoted values keep their quotes and go through escape processing.
        {{"-o=\"x\""}, {{"o", "\"x\""}}, ""},
        {{"-o=\"a\\:22b\""}, {{"o", "\"a\\\"b\""}}, ""},
        {{"-o=\"C:\\\\d\""}, {{"o", "\"C:\\d\""}}, ""},
        {{"-o=\"x\\:3fy\\:3Fz\""}, {{"o", "\"x\\?y\\?z\""}}, ""},
        // Not hex digits, the closing quote, or a byte 0: copied as written.
        {{"-o=\"a\\:2g\\:2\""}, {{"o", "\"a\\:2g\\:2\""}}, ""},
        {{"-o=\"a\\:00b\""}, {{"o", "\"a\\:00b\""}}, ""},
        // Unquoted, or quoted at one end only: no escape processing.
        {{"-o=a\\:22b"}, {{"o", "a\\:22b"}}, ""},
        {{"-o=\"a\\\\b"}, {{"o", "\"a\\\\b"}}, ""},
        {{"-o=\""}, {{"o", "\""}}, ""},
        {{"-a=1", "-a=2"}, {{"a", "1"}, {"a", "2"}}, ""},
        // The first malformed word stops the parsing.
        {{"-a=1", "b", "-c=3"},
         {{"a", "1"}},
         "WARNING : arguments start with '-' character. (b)\n"},
        {{"-a=1", "-b", "-c=3"}, {{"a", "1"}}, "WARNING : \"-b\" option does not have value.\n"},
        {{"b=1", "-c=3"}, {}, "WARNING : arguments start with '-' character. (b=1)\n"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        string_list* list = nullptr;
        for (const std::string& a : c.args)
            list = list ? append_string_to_list(list, a.c_str()) : create_string_list(a.c_str());
        testing::internal::CaptureStdout();
        execute_env* env = parse_execute_env(list);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        std::vector<std::pair<std::string, std::string>> got;
        for (execute_env* e = env; e; e = e->next) got.emplace_back(e->key, e->value);
        EXPECT_EQ(got, c.env);
        remove_execute_env(env);
        if (list) remove_string_list(list);
    }
}

TEST(TagReference, SplitsIntoFiveFields) {
    const char* N = nullptr;
    std::string long_id(600, 'p');
    struct Case {
        const char* value;
        const char* fields[5];
    } cases[] = {
        {"#{TARGET}:target:::rootstrapId", {"#{TARGET}", "target", N, N, "rootstrapId"}},
        {"a:b:c:d:e", {"a", "b", "c", "d", "e"}},
        {"a:b", {"a", "b", N, N, N}},
        {":b::", {N, "b", N, N, N}},
        {"a:b:c:d:xml:lang", {"a", "b", "c", "d", "xml:lang"}},
        {"", {N, N, N, N, N}},
        {nullptr, {N, N, N, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        execute_input in = {const_cast<char*>("tag"), const_cast<char*>(c.value), nullptr};
        execute_tag_value* tv = parse_tag_value(&in);
        ASSERT_NE(tv, nullptr);
        const char* got[5] = {tv->id, tv->name, tv->attr, tv->attr_value, tv->find_attr};
        for (int i = 0; i < 5; ++i) {
            if (c.fields[i])
                EXPECT_STREQ(got[i], c.fields[i]) << "field " << i;
            else
                EXPECT_EQ(got[i], nullptr) << "field " << i;
        }
        remove_execute_tag_value(tv);
    }
    std::string value = long_id + ":n";
    execute_input in = {const_cast<char*>("tag"), &value[0], nullptr};
    execute_tag_value* tv = parse_tag_value(&in);
    EXPECT_EQ(std::string(tv->id), long_id.substr(0, 512));
    EXPECT_STREQ(tv->name, "n");
    remove_execute_tag_value(tv);
}

// Each case is an action of one binary step over argrec; the words it
// received must be exactly the expected ones.
TEST(InputWords, EachInputBecomesOneIntactWord) {
    const std::string long_value(300, 'v');
    std::string many;
    for (int i = 0; i < 12; ++i) many += input("string", long_value);
    struct Case {
        std::string inputs;
        Words args;
        Words words;
        std::string warning;
    } cases[] = {
        {"", {}, {}, ""},
        {input("string", "-C") + input("string", "") + input("string", "#{TARGET}"),
         {},
         {"-C", "", "#{TARGET}"},
         ""},
        {input("variable", "cliprojpath") + input("variable", "e"),
         {"-cliprojpath=C:/w/p", "-e="},
         {"C:/w/p", ""},
         ""},
        {input("variable", "a"), {"-a=1", "-a=2"}, {"1"}, ""},
        // The quoted form, already prepared for the command line.
        {input("variable", "q") + input("variable", "r"),
         {"-q=\"a\\:22b\"", "-r=\"x\""},
         {"a\"b", "x"},
         ""},
        // Shell characters, quotes and backslashes reach the program untouched.
        {input("variable", "evil") + input("string", "a \"b\" \\\"c\\") +
             input("string", "C:\\dir\\"),
         {"-evil=$(touch pwned); echo \"hi` && touch pwned2"},
         {"$(touch pwned); echo \"hi` && touch pwned2", "a \"b\" \\\"c\\", "C:\\dir\\"},
         ""},
        {input("variable", "nope") + input("string", "x"),
         {},
         {"x"},
         "WARNING : this action needs \"nope\" argument.\n"},
        {input("variable", "a"),
         {"-a=1", "b"},
         {"1"},
         "WARNING : arguments start with '-' character. (b)\n"},
        {input("String", "x") + input("string", "y"),
         {},
         {"y"},
         "WARNING : \"String\" input type is not supported.\n"},
        {"<input value=\"v\"/>", {}, {}, "WARNING : \"(null)\" input type is not supported.\n"},
        {"<input type=\"string\"/>", {}, {""}, ""},
        {input("tag", "#{TARGET}:target:::rootstrapId"), {}, {"r1"}, ""},
        {input("tag", "data:item:name:ids:value"), {}, {"r1_t1|t1|r1"}, ""},
        // Drive paths keep their form for a native program.
        {input("tag", "data:item:name:drive:value"), {}, {"C:/x/y"}, ""},
        {input("tag", "missing:target:::id") + input("tag", "data") +
             input("tag", "data:item:name:none:value"),
         {},
         {"", "", ""},
         ""},
        {many, {}, Words(12, long_value), ""},
    };
    std::string actions;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        actions += action("case" + std::to_string(i), binary_step(argrec(), cases[i].inputs));
    ActionInstall inst(actions);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case" + std::to_string(i));
        ActionInstall::Run r = inst.run("case" + std::to_string(i), cases[i].args);
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.runs.size(), 1u) << r.out;
        EXPECT_EQ(r.runs[0], cases[i].words);
        if (cases[i].warning.empty())
            EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
        else
            EXPECT_NE(r.out.find(cases[i].warning), std::string::npos) << r.out;
    }
    EXPECT_FALSE(vt::exists("pwned"));
    EXPECT_FALSE(vt::exists("pwned2"));
}

// A value in the quoted form reaches the program as exactly one word: the
// text between its quotes, escapes decoded, read as one word by the Windows
// argument rules. Without a blank it is what it always was; no value splits.
TEST(InputWords, QuotedFormValuesAreOneWordEach) {
    struct Case {
        const char* value;  // as the argument gives it, after "-v="
        const char* word;   // what the program receives
    } cases[] = {
        {"\"\"", ""},
        {"\"a b\"", "a b"},
        {"\"a\\:22b\"", "a\"b"},
        {"\"a\\:2fb\"", "a\\/b"},
        {"\"C:\\\\d\"", "C:\\d"},
        {"\"C:\\\\d\\\\\"", "C:\\d\\"},
        {"\"x\" and \"y\"", "x and y"},
        {"\"", "\""},
        {"\"\"\"", ""},
        {"\"ab\\\"", "ab\\"},
        {"\"ab\\\\\\\\\"", "ab\\\\"},
        {"ab\\\\", "ab\\\\"},
        {"\"a b c d e /path/evil\"", "a b c d e /path/evil"},
        // Make options joined by the Windows argument rules: no quoted form.
        {"\"CFLAGS=-O2 -g\" ", "\"CFLAGS=-O2 -g\" "},
        {"\"a b\" \"c d\" ", "\"a b\" \"c d\" "},
    };
    ActionInstall inst(action("q", binary_step(argrec(), input("variable", "v") + input("string", "\"s t\""))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ActionInstall::Run r = inst.run("q", {std::string("-v=") + c.value});
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.runs.size(), 1u) << r.out;
        EXPECT_EQ(r.runs[0], (Words{c.word, "s t"}));
    }
}

TEST(Steps, FirstFailingStepEndsTheAction) {
    const std::string exitwith = vt::helper_path("exitwith");
    auto step = [&](const std::string& status) {
        return binary_step(exitwith, input("string", status));
    };
    ActionInstall inst(
        action("pass", step("0") + step("0") + step("0")) +
        action("second", step("0") + step("2") + step("0")) +
        action("unstartable",
               step("0") + binary_step(vt::helper_path("no-such-program"), "") + step("0")) +
        // The program's SDK variables are expanded as an input's are; one
        // that names nothing stays as written.
        action("home", binary_step("#{VOK_HOME}/argrec", input("string", "x"))) +
        action("unexpanded", binary_step("#{OTHER}/argrec", "")) +
        action("empty", "<execute script=\"bat\"/>") +
        // No escaping makes a double quote, %NAME% or a line end safe from
        // the command processor, so such a batch step does not run.
        action("batquote", script_step("bat", "echo %1", input("string", "a\"b")) + step("0")) +
        action("batpercent", script_step("bat", "echo %1", input("string", "%PATH%"))) +
        action("batline", script_step("bat", "echo %1", "<input type=\"string\" value=\"a&#10;b\"/>")));
    auto refused = [](const std::string& value) {
        return "Batch step not run: a batch script cannot receive the value '" + value +
               "' safely (the command processor acts on \", % and line ends whatever the "
               "quoting); pass it to a binary or shell step instead.\n";
    };
    const std::string home = vt::forward_slashes(inst.root());
    std::filesystem::copy_file(argrec(), inst.root() + "/argrec" + PLAT_PROGRAM_SUFFIX);
    struct Case {
        std::string action;
        int result;
        size_t runs;
        std::string out;
    } cases[] = {
        {"pass", 0, 3, "return : 0\n"},
        {"home", 0, 1, "CMD : " + home + "/argrec \"x\"\nreturn : 0\n"},
        {"second", 2, 2, "return : 2\n"},
        {"unstartable", -1, 1, "return : -1\n"},
        {"unexpanded", -1, 0, "CMD : #{OTHER}/argrec\nreturn : -1\n"},
        {"empty", 0, 0, ""},
        {"batquote", -1, 0, refused("a\"b")},
        {"batpercent", -1, 0, refused("%PATH%")},
        {"batline", -1, 0, refused("a\nb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ActionInstall::Run r = inst.run(c.action);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.runs.size(), c.runs);
        EXPECT_EQ(r.out.find("## Executing Action : " + c.action + "\n"), 0u) << r.out;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("CMD : cmd.exe"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("INTERNAL ERROR"), std::string::npos) << r.out;
        EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});
    }
    // A dry run names the program as it would run.
    inst.dry_run = true;
    ActionInstall::Run dry = inst.run("home");
    inst.dry_run = false;
    EXPECT_NE(dry.out.find("Step 1: program " + home + "/argrec\n"), std::string::npos) << dry.out;
}

// Turns the engine's dry run on for one scope.
struct DryRun {
    explicit DryRun(ActionInstall& on) : inst(on) { inst.dry_run = true; }
    ~DryRun() { inst.dry_run = false; }
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;
    ActionInstall& inst;
};

// The line after "  <label>: " in a dry run's account, or "" when none.
std::string shown_line(const std::string& out, const std::string& label, size_t nth = 0) {
    size_t at = 0;
    const std::string key = "  " + label + ":";
    for (size_t n = 0;; ++n) {
        at = out.find(key, at);
        if (at == std::string::npos) return "";
        if (n == nth) break;
        at += key.size();
    }
    at = out.find_first_not_of(' ', at + key.size());
    return out.substr(at, out.find('\n', at) - at);
}

// Every kind of step is shown and none runs: no program starts, no script
// file or temporary folder appears, and a failing step does not stop the rest.
TEST(DryRun, ShowsEveryStepAndRunsAndWritesNothing) {
    const std::string exitwith = vt::helper_path("exitwith");
    ActionInstall inst(action("all", binary_step(argrec(), input("string", "a b") + input("variable", "opt") +
                                                             input("tag", "data:item:name:ids:value")) +
                                        binary_step(exitwith, input("string", "3")) +
                                        script_step("/bin/sh", "echo \"$1\"", input("string", "x")) +
                                        script_step("BAT", "echo %1", input("string", "-v"))) +
                          action("unsafe", script_step("bat", "echo %1", input("string", "%PATH%")) +
                                               binary_step(argrec(), "")),
                      "install", 1);
    DryRun dry(inst);
    ActionInstall::Run r = inst.run("all", {"-opt=it's"});
    EXPECT_EQ(r.result, 0) << r.out;
    EXPECT_TRUE(r.runs.empty());
    EXPECT_FALSE(vt::exists(inst.tmp_dir()));
#ifndef _WIN32  // the words of paths without drive letters or backslashes, and no MSYS root
    const std::string script = inst.tmp_dir_name() + "XXXXXXXX";
    EXPECT_EQ("Dry run of action \"all\": 4 steps; nothing is run or written.\n"
              "Step 1: program " + argrec() + "\n"
              "  POSIX shell: " + argrec() + " 'a b' 'it'\\''s' 'r1_t1|t1|r1'\n"
              "  cmd.exe:     " + argrec() + " ^\"a b^\" it's r1_t1^|t1^|r1\n"
              "Step 2: program " + exitwith + "\n"
              "  POSIX shell: " + exitwith + " 3\n"
              "  cmd.exe:     " + exitwith + " 3\n"
              "Step 3: script for /bin/sh in a new file " + script + ", holding:\n"
              "    | #!/bin/sh\n"
              "    | \n"
              "    | echo \"$1\"\n"
              "  POSIX shell: /bin/sh " + script + " x\n"
              "  cmd.exe:     /bin/sh " + script + " x\n"
              "Step 4: script for BAT in a new file " + script + ".bat, holding:\n"
              "    | \n"
              "    | echo %1\n"
              "  POSIX shell: cmd.exe /D /V:OFF /E:ON /C " + script + ".bat -v\n"
              "  cmd.exe:     cmd.exe /D /V:OFF /E:ON /C \"\"" + script + ".bat\" \"-v\"\"\n",
              r.out);
#else
    EXPECT_EQ(0u, r.out.find("Dry run of action \"all\": 4 steps; nothing is run or written.\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Step 4: script for BAT")) << r.out;
#endif

    // A batch step that would not run ends the action as the run would.
    r = inst.run("unsafe");
    EXPECT_EQ(r.result, -1);
    EXPECT_TRUE(r.runs.empty());
    EXPECT_NE(r.out.find("Batch step not run: a batch script cannot receive the value '%PATH%' safely"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Step 2"), std::string::npos) << r.out;

    // Without the dry run the same action runs, up to its failing step.
    inst.dry_run = false;
    r = inst.run("all", {"-opt=it's"});
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(2u, r.runs.size());
}

// The words a dry run shows are those the program then receives: its
// cmd.exe line through the command processor's carets and the argument
// rules, and its POSIX shell line run by /bin/sh itself.
TEST(DryRun, ShowsTheWordsTheProgramReceives) {
    ActionInstall inst(action("tricky", binary_step(argrec(), input("variable", "a") + input("variable", "b") +
                                                                 input("string", "") + input("variable", "q") +
                                                                 input("string", "C:\\dir\\ x\\"))),
                      "install", 1);
    const Words args = {"-a=say \"hi\" & <bye> | (x) %PATH% !x! ^", "-b=$(touch pwned) `id` *",
                        "-q=\"a\\:22b\""};
    ActionInstall::Run real = inst.run("tricky", args);
    ASSERT_EQ(1u, real.runs.size()) << real.out;
    ActionInstall::Run dry;
    {
        DryRun on(inst);
        dry = inst.run("tricky", args);
    }
    ASSERT_TRUE(dry.runs.empty());
    Words cmd_words;
    plat_split_command_line(vt::after_command_processor(shown_line(dry.out, "cmd.exe")).c_str(), &cmd_words);
    ASSERT_FALSE(cmd_words.empty()) << dry.out;
    EXPECT_EQ(argrec(), cmd_words[0]);
    EXPECT_EQ(real.runs[0], Words(cmd_words.begin() + 1, cmd_words.end())) << dry.out;
#ifndef _WIN32  // /bin/sh
    vt::TempDir tmp;
    vt::write_file(tmp.sub("line.sh"), shown_line(dry.out, "POSIX shell") + "\n");
    std::remove(inst.argrec_log().c_str());
    ASSERT_EQ(0, plat_run(("/bin/sh " + tmp.sub("line.sh")).c_str()));
    std::vector<Words> by_shell = vt::read_argrec(inst.argrec_log());
    ASSERT_EQ(1u, by_shell.size()) << dry.out;
    EXPECT_EQ(real.runs[0], by_shell[0]);
    EXPECT_FALSE(vt::exists(tmp.sub("pwned")));
#endif
}

TEST(Availability, ActionsByTargetAndToolchain) {
    ActionInstall inst(action("make", binary_step(argrec(), "")) +
                      action("init", binary_step(argrec(), ""), " predefined=\"YES\"") +
                      action("low", binary_step(argrec(), ""), " predefined=\"yes\""));
    struct Case {
        const char* target;
        const char* action;
        int any;
        int predefined;
    } cases[] = {{"r1_t1", "make", 1, 0},
                 {"r1_t1", "init", 1, 1},
                 {"r1_t1", "low", 1, 0},
                 {"r1_t1", "nope", 0, 0},
                 {"r9_t9", "make", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.action);
        testing::internal::CaptureStdout();
        EXPECT_EQ(is_target_action_available(c.target, c.action), c.any);
        EXPECT_EQ(is_target_predefined_action_available(c.target, c.action), c.predefined);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    // A predefined action runs by name like any other.
    EXPECT_EQ(inst.run("init").runs.size(), 1u);

    // Missing actions and targets: -1; only the toolchain level reports.
    ActionInstall::Run r = inst.run("nope");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(execute_target_action("r9_t9", "make", nullptr), -1);
    EXPECT_EQ(execute_toolchain_action("t9", "make", nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    testing::internal::CaptureStdout();
    EXPECT_EQ(perform_toolchain_action(find_toolchain("t1"), "nope", nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR029 : \"nope\" action is not defined.\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(is_toolchain_action_available("t9", "make", 0), 0);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "ERR004: The toolchain \"t9\" does not exist. See next avaiable toolchain names.\nt1\n");

    // Listings by target: predefined actions are hidden from the list only;
    // a target that does not exist prints nothing.
    testing::internal::CaptureStdout();
    print_target_action_list("r1_t1");
    print_target_action_variables("r1_t1", "init");
    print_target_action_list("r9_t9");
    print_target_action_variables("r9_t9", "make");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "make\nlow\n\n");
}

TEST(ActionIds, PublishedOnlyWhileTheActionRuns) {
    ActionInstall inst(
        action("ids", binary_step(argrec(), input("tag", "#{TARGET}:target:::toolchainId") +
                                                input("tag", "data:item:name:ids:value"))));
    char refs[] = "#{TARGET}|#{TOOLCHAIN}|#{ROOTSTRAP}";
    char* before = tag_checker(refs);
    EXPECT_STREQ(before, refs);
    ActionInstall::Run r = inst.run("ids");
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0], (Words{"t1", "r1_t1|t1|r1"}));
    char* after = tag_checker(refs);
    EXPECT_STREQ(after, refs);
    std::free(before);
    std::free(after);
}

// The level-2 lines at print level 2, nothing of them at level 1.
TEST(Traces, ShownOnlyAtPrintLevelTwo) {
    const std::string steps = binary_step(argrec(), input("string", "-C"));
    for (int level : {1, 2}) {
        ActionInstall inst(action("make", steps), "install", level);
        ActionInstall::Run r = inst.run("make");
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.runs.size(), 1u);
        EXPECT_EQ(r.out, level == 1 ? ""
                                    : "## Executing Action : make\nCMD : " + argrec() +
                                          " \"-C\"\nreturn : 0\n");
    }
}

TEST(Scripts, WrittenAsNewFilesEachTime) {
    ActionInstall inst("");
    // Line ends as written; Windows stores them as CR LF.
    auto text_of = [](const std::string& path) {
        std::string t = vt::read_file(path);
        t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        return t;
    };
    std::set<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        std::string text = "echo " + std::to_string(i);
        std::string path = write_script("/bin/sh", text.c_str());
        EXPECT_TRUE(paths.insert(path).second) << path;
        EXPECT_EQ(text_of(path), "#!/bin/sh\n\n" + text + "\n");
    }
    std::string bat = write_script("BAT", "echo x\necho y");
    EXPECT_EQ(bat.substr(bat.size() - 4), ".bat");
    EXPECT_EQ(text_of(bat), "\necho x\necho y\n");
}

#ifndef _WIN32
// A script file is written only in a folder that no other user may write
// to (a sticky one will do): another user could put their own script in its
// place before it runs. The step then ends the command.
TEST(ScriptsDeathTest, NeverWrittenWhereAnotherUserCouldReplaceThem) {
    ActionInstall inst("");
    const std::string tmp = get_tmp_dir();
    struct stat st;
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "made for its owner alone";
    for (mode_t mode : {0777, 0775}) {
        chmod(tmp.c_str(), mode);
        EXPECT_EXIT(write_script("/bin/sh", "true"), testing::ExitedWithCode(1), "") << mode;
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << mode;
    }
    chmod(tmp.c_str(), 01777);
    EXPECT_TRUE(vt::exists(write_script("/bin/sh", "true")));
    chmod(tmp.c_str(), 0755);
}
#endif

// Script names come from the microsecond's random number, so two builds can
// draw the same one. Take every name of a window of microseconds first, then
// write scripts inside that window: no taken file may be used or replaced.
TEST(Scripts, TakenNamesAreNeverReused) {
    ActionInstall inst("");
    const std::string tmp = get_tmp_dir();
    auto now_usec = [] {
        long sec = 0, usec = 0;
        plat_time_of_day(&sec, &usec);
        return usec;
    };
    const long width = 400;
    long start = now_usec() + 20000;
    if (start + width >= 1000000) start = 20000;  // the window may fall in the next second
    std::set<std::string> taken;
    for (long u = start; u < start + width; ++u) {
        std::srand(static_cast<unsigned>(u));
        std::string name = tmp + PLAT_SEP_STR + std::to_string(std::rand());
        vt::write_file(name, "taken");
        taken.insert(name);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (long u = now_usec(); u < start || u >= start + width; u = now_usec()) {
        if (std::chrono::steady_clock::now() > give_up)
            GTEST_SKIP() << "clock too coarse for the window";
    }
    std::vector<std::string> written;
    while (now_usec() < start + width && written.size() < 2000)
        written.push_back(write_script("/bin/sh", "true"));
    for (const std::string& path : written) EXPECT_EQ(taken.count(path), 0u) << path;
    for (const std::string& path : taken) EXPECT_EQ(vt::read_file(path), "taken") << path;
}

#ifndef _WIN32
// Script steps under /bin/sh, the POSIX stand-in for the MSYS tree; the
// installation folder holds a blank, as under "Program Files".
TEST(Scripts, ShellStepReceivesQuotedWordsAndLeavesNoFile) {
    const std::string copy_name = "script-copy";
    const std::string text = "cat \"$0\" > \"$(dirname \"$0\")/../../" + copy_name + "\"\nexec \"" +
                             argrec() + "\" \"$@\"";
    vt::TempDir bin;
    const std::string spaced_sh = bin.sub("my sh");
    vt::fs::create_symlink("/bin/sh", spaced_sh);
    ActionInstall inst(action("sh", script_step("/bin/sh", text,
                                               input("string", "a b") + input("variable", "opt") +
                                                   input("tag", "data:item:name:drive:value"))) +
                          action("fail", script_step(spaced_sh, "exit 3", "")) +
                          action("bat", script_step("Bat", "echo x", input("string", "-v"))),
                      "Program Files");
    ActionInstall::Run r = inst.run("sh", {"-opt=say \"hi\" $HOME"});
    EXPECT_EQ(r.result, 0) << r.out;
    ASSERT_EQ(r.runs.size(), 1u) << r.out;
    // Drive paths take the shell's form inside a shell script.
    EXPECT_EQ(r.runs[0], (Words{"a b", "say \"hi\" $HOME", "/C/x/y"}));
    std::string script = vt::read_file(inst.root() + "/../" + copy_name);
    EXPECT_EQ(script, "#!/bin/sh\n\n" + text + "\n");
    EXPECT_NE(r.out.find("CMD : /bin/sh \"" + inst.tmp_dir() + "/"), std::string::npos) << r.out;
    EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});

    // An interpreter whose path holds a blank still starts.
    r = inst.run("fail");
    EXPECT_EQ(r.result, 3) << r.out;
    EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});

    // There is no command processor here: the batch step cannot start.
    r = inst.run("bat");
    EXPECT_EQ(r.result, -1);
    // The whole line after /C in quotes, as the command processor wants a
    // line that starts with one; /D: no AutoRun commands of the user.
    EXPECT_NE(r.out.find("CMD : cmd.exe /D /V:OFF /E:ON /C \"\"" + inst.tmp_dir() + "/"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(".bat\" \"-v\"\"\nreturn : -1\n"), std::string::npos) << r.out;
    EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});
}

// A program path longer than the usual command buffer (Windows paths stop far
// shorter, so POSIX only).
TEST(Steps, LongProgramPathRuns) {
    std::string program = VOK_HELPER_DIR;
    while (program.size() < 3000) program += "/.";
    program += "/argrec";
    ActionInstall inst(action("long", binary_step(program, input("string", "x"))));
    ActionInstall::Run r = inst.run("long");
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0], Words{"x"});
}
#endif

// The path of a batch script goes on the command processor's line: a folder
// holding a character it acts on is refused before any script is written, in
// a dry run as in a run. Other steps do not mind.
TEST(Scripts, BatchStepRefusedInAFolderTheCommandProcessorWouldRewrite) {
    for (const char* folder : {"a%OS%b", "a!b", "a^b"}) {
        SCOPED_TRACE(folder);
        const char c = folder[1];
        ActionInstall inst(action("bat", script_step("bat", "echo x", input("string", "-v"))) +
                               action("bin", binary_step(argrec(), input("string", "%OS%!^"))),
                           folder, 1);
        for (int dry : {1, 0}) {
            inst.dry_run = dry;
            ActionInstall::Run r = inst.run("bat");
            EXPECT_EQ(r.result, -1);
            EXPECT_NE(r.out.find("Batch step not run: the folder '"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string(folder) + PLAT_SEP_STR + "tools"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("' for its script holds the character '" + std::string(1, c) + "'"),
                      std::string::npos)
                << r.out;
            EXPECT_TRUE(r.runs.empty());
        }
        inst.dry_run = false;
        EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});
        ActionInstall::Run r = inst.run("bin");
        EXPECT_EQ(r.result, 0) << r.out;
        EXPECT_EQ(r.runs, std::vector<Words>{Words{"%OS%!^"}});
    }
}

#ifdef _WIN32
// The working folder for the object's lifetime.
class InFolder {
public:
    explicit InFolder(const std::string& dir) {
        EXPECT_EQ(0, plat_getcwd(saved_, sizeof saved_));
        EXPECT_EQ(0, plat_chdir(dir.c_str()));
    }
    ~InFolder() { plat_chdir(saved_); }

private:
    char saved_[1024];
};

// A cmd.exe or any program in the working folder (a project's Debug folder)
// never runs in place of the command processor or of a program on PATH.
TEST(Steps, ProgramsInTheWorkingFolderNeverRunInstead) {
    vt::TempDir work, logs;
    // The planted programs record their words; the real ones do not.
    vt::fs::copy_file(argrec(), work.sub("cmd.exe"));
    vt::fs::copy_file(argrec(), work.sub("planted.exe"));
    const std::string log = logs.sub("bat.log");
    vt::ScopedEnv env("BATREC_LOG", log.c_str());
    ActionInstall inst(action("bat", script_step("bat", vt::batch_recorder(), input("string", "a b"))) +
                       action("planted", binary_step("planted", input("string", "x"))) +
                       action("path", binary_step("argrec", input("string", "y"))));
    InFolder in(work.path());
    ActionInstall::Run r = inst.run("bat");
    EXPECT_EQ(r.result, 0) << r.out;
    EXPECT_TRUE(r.runs.empty());
    EXPECT_EQ(vt::read_batch_log(log), "VOKW1=a b\n");

    r = inst.run("planted");
    EXPECT_EQ(r.result, -1) << r.out;
    EXPECT_TRUE(r.runs.empty());
    EXPECT_EQ(plat_find_program("planted", nullptr), -1);

    // A bare name is looked for on PATH, and found there.
    std::string path;
    ASSERT_EQ(0, plat_getenv("PATH", &path));
    vt::ScopedEnv on_path("PATH", (std::string(VOK_HELPER_DIR) + ";" + path).c_str());
    r = inst.run("path");
    EXPECT_EQ(r.result, 0) << r.out;
    EXPECT_EQ(r.runs, std::vector<Words>{Words{"y"}});
}

// A batch file named as a binary step runs as a batch step does: through the
// command processor by its path, every word whole, none of them run as a
// command, ! left alone, and the same refusals.
TEST(Steps, BatchFileAsProgramRunsAsABatchStep) {
    vt::TempDir dir;
    const std::string log = dir.sub("bat.log");
    const std::string injected = dir.sub("injected.txt");
    vt::ScopedEnv env("BATREC_LOG", log.c_str());
    const std::string attack = "X=a & echo INJECTED>" + injected + " & rem";
    for (const char* name : {"rec.bat", "REC.Cmd"}) {
        SCOPED_TRACE(name);
        const std::string file = dir.sub(name);
        vt::write_file(file, vt::batch_recorder() + "\n>>\"%BATREC_LOG%\" echo !OS!\n");
        ActionInstall inst(action("b", binary_step(file, input("variable", "o") + input("string", "a b"))) +
                           action("unsafe", binary_step(file, input("string", "%OS%"))));
        ActionInstall::Run r = inst.run("b", {"-o=" + attack});
        EXPECT_EQ(r.result, 0) << r.out;
        EXPECT_EQ(vt::read_batch_log(log), "VOKW1=" + attack + "\nVOKW2=a b\n!OS!\n");
        EXPECT_FALSE(vt::exists(injected));
        EXPECT_NE(r.out.find("CMD : " + plat_command_processor() + " /D /V:OFF /E:ON /C \"\"" + file + "\""),
                  std::string::npos)
            << r.out;
        std::remove(log.c_str());

        r = inst.run("unsafe");
        EXPECT_EQ(r.result, -1);
        EXPECT_NE(r.out.find("Batch step not run: a batch script cannot receive the value '%OS%'"),
                  std::string::npos)
            << r.out;
        EXPECT_FALSE(vt::exists(log));
    }

    const std::string odd = dir.sub("p%OS%q.bat");
    vt::write_file(odd, vt::batch_recorder());
    ActionInstall inst(action("odd", binary_step(odd, "")), "install", 1);
    ActionInstall::Run r = inst.run("odd");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.out, "Batch step not run: the path of the batch file '" + odd +
                         "' holds the character '%', which the command processor would act on; use a path "
                         "without % ! ^ or \".\n");
    EXPECT_FALSE(vt::exists(log));
}

// Batch steps through the command processor, which exists only on Windows;
// the installation folder holds a blank, as under "Program Files".
TEST(Scripts, BatchStepRunsThroughTheCommandProcessorAndLeavesNoFile) {
    ActionInstall inst(action("bat", script_step("Bat", "@\"" + argrec() + "\" %*\n@exit /b %errorlevel%",
                                                input("string", "a b") + input("string", "-v"))),
                      "Program Files");
    vt::ScopedEnv status("ARGREC_STATUS", "4");
    ActionInstall::Run r = inst.run("bat");
    EXPECT_EQ(r.result, 4) << r.out;
    ASSERT_EQ(r.runs.size(), 1u) << r.out;
    EXPECT_EQ(r.runs[0], (Words{"a b", "-v"}));
    EXPECT_NE(r.out.find("CMD : " + plat_command_processor() + " /D /V:OFF /E:ON /C \"\""), std::string::npos)
        << r.out;
    EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});
}

// Each word reaches a batch script whole, backslashes as they stand, from an
// installation folder holding & (which the command processor would take for
// the end of a command outside quotes).
TEST(Scripts, BatchStepReceivesEveryWordWhole) {
    vt::TempDir logs;
    const std::string log = logs.sub("bat.log");
    vt::ScopedEnv env("BATREC_LOG", log.c_str());
    ActionInstall inst(action("bat", script_step("bat", vt::batch_recorder(),
                                                input("string", "a b") + input("string", "x&y|z^w<v>u(t)!") +
                                                    input("string", "C:\\out dir\\") + input("string", "") +
                                                    input("variable", "dir") + input("string", "end\\\\"))),
                      "R&D");
    ActionInstall::Run r = inst.run("bat", {"-dir=C:\\My Project\\Debug\\"});
    EXPECT_EQ(r.result, 0) << r.out;
    EXPECT_EQ(vt::read_batch_log(log),
              "VOKW1=a b\nVOKW2=x&y|z^w<v>u(t)!\nVOKW3=C:\\out dir\\\nVOKW5=C:\\My Project\\Debug\\\n"
              "VOKW6=end\\\\\n");
    EXPECT_EQ(files_in(inst.tmp_dir()), std::vector<std::string>{});
}
#endif

// A program path with a blank starts that program, not the one named by the
// part before the blank, and the program sees its arguments as they were
// given; the trace shows the path as the descriptor wrote it.
TEST(Steps, ProgramPathWithABlankStartsThatProgram) {
    vt::TempDir tools;
    const std::string suffix = PLAT_PROGRAM_SUFFIX;
    const std::string program = tools.sub("My Tools") + PLAT_SEP_STR + "rec";
    vt::fs::create_directories(tools.sub("My Tools"));
    vt::fs::copy_file(argrec(), program + suffix);
    // The program Windows would try first for the unquoted path.
    vt::fs::copy_file(argrec(), tools.sub("My") + suffix);
    ActionInstall inst(action("written", binary_step(program + suffix, input("string", "x"))) +
                      action("bare", binary_step(program, input("string", "y"))) +
                      action("quoted", binary_step("\"" + program + suffix + "\"", input("string", "z"))));
    for (const auto& c : {std::make_pair("written", "x"), std::make_pair("bare", "y"), std::make_pair("quoted", "z")}) {
        SCOPED_TRACE(c.first);
        ActionInstall::Run r = inst.run(c.first);
        EXPECT_EQ(r.result, 0) << r.out;
        ASSERT_EQ(r.runs.size(), 1u) << r.out;
        EXPECT_EQ(r.runs[0], Words{c.second});
    }
    ActionInstall::Run r = inst.run("written");
    EXPECT_NE(r.out.find("CMD : " + program + suffix + " \"x\"\n"), std::string::npos) << r.out;
}

}  // namespace
