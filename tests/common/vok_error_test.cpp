// The numbered error catalogue and the usage texts.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/rootstrap.h"
#include "catalogue/target.h"
#include "catalogue/toolchain.h"
#include "common/vok_error.h"
#include "config/layout.h"
#include "registry/plugin.h"
#include "test_install.h"

namespace {

// The last argument 0 asks vok_error to return. With 1 it would end the process before the
// captured text could be read.
std::string report(int no, const char* arg) {
    testing::internal::CaptureStdout();
    vok_error(no, arg, 0);
    return testing::internal::GetCapturedStdout();
}

TEST(ErrorCatalogue, MessagesThatReturn) {
    vt::Installation inst(1);
    // Texts are compared in full, so any change of wording shows here. Numbers without a message
    // of their own, here 0, 32, -1 and 99, share the internal error text, and a null argument to
    // it prints as (null).
    struct {
        int no;
        const char* arg;
        std::string want;
    } cases[] = {
        {1, "x", "ERR001: Target already exists\n"},
        {3, "r1", "ERR003: The target rootstrap \"r1\" does not exist. See following avaiable target rootstraps.\n"},
        {4, "t1", "ERR004: The toolchain \"t1\" does not exist. See next avaiable toolchain names.\n"},
        {7, "x", "ERR007: The target \"x\" does not exist. See next avaiable target names.\n"},
        {10, nullptr, "ERR010: Invalild project path.\n"},
        {14, nullptr, "ERR014: Invalid mode is used. Use \"emulate\" or \"build\"\n"},
        {19, "a.xml", "ERR019: a.xml file does not exist in parent director\n"},
        {24, "p", "ERR024 : plugin \"p\" is not exist\n"},
        {25, "-x", "WARNING : arguments start with '-' character. (-x)\n"},
        {29, "make", "ERR029 : \"make\" action is not defined.\n"},
        {30, "x", "WARNING : there is an action tag which does not have \"name\" attribute.\n"},
        {99, "abc", "INTERNAL ERROR abc\n"},
        {0, "abc", "INTERNAL ERROR abc\n"},
        {32, "abc", "INTERNAL ERROR abc\n"},
        {-1, "abc", "INTERNAL ERROR abc\n"},
        {99, nullptr, "INTERNAL ERROR (null)\n"},
    };
    // With empty catalogues the lists after 3, 4 and 7 are empty.
    for (const auto& c : cases) EXPECT_EQ(report(c.no, c.arg), c.want) << c.no;

    // Print level 0 silences a report that returns.
    inst.set_print_level(0);
    EXPECT_EQ(report(1, "x"), "");
}

TEST(ErrorCatalogue, MissingRootstrapToolchainOrTargetListsWhatIsAvailable) {
    vt::Installation inst(1);
    std::string plugins = get_plugin_base_dir();
    // The body starts inside the open point attribute, so each caller supplies the extension
    // point's name, the closing quote and bracket, and then the element.
    auto descriptor = [&](const std::string& file, const std::string& body) {
        vt::write_file(plugins + "/" + file,
                       "<?xml version=\"1.0\"?>\n<extension point=\"" + body + "</extension>\n");
    };
    descriptor("r1.xml", "rootstrapDefinition\"><rootstrap id=\"r1\" supportToolchainType=\"gcc\"/>");
    descriptor("r2.xml", "rootstrapDefinition\"><rootstrap id=\"r2\" supportToolchainType=\"gcc\"/>");
    descriptor("t1.xml", "toolchainDefinition\"><toolchain id=\"t1\" toolchainType=\"gcc\"/>");
    descriptor("r1_t1.xml",
               "targetDefinition\"><target id=\"r1_t1\" name=\"r1_t1\" rootstrapId=\"r1\" toolchainId=\"t1\"/>");
    // The descriptors must be on disk before this call, since the lists in the reports come from
    // the loaded catalogues.
    vt::load_catalogues(get_plugin_base_dir());

    std::string rootstraps = report(3, "rx");
    // rfind from position 0 is a test for a prefix. The ids begin after the first newline, so the
    // message and the list are checked apart.
    EXPECT_EQ(rootstraps.rfind("ERR003: The target rootstrap \"rx\" does not exist.", 0), 0u) << rootstraps;
    std::string ids = rootstraps.substr(rootstraps.find('\n') + 1);
    EXPECT_EQ(ids, "r1\nr2\n");  // loaded by file name
    EXPECT_EQ(report(4, "tx"), "ERR004: The toolchain \"tx\" does not exist. See next avaiable toolchain names.\nt1\n");
    EXPECT_EQ(report(7, "x"), "ERR007: The target \"x\" does not exist. See next avaiable target names.\nr1_t1\n");
    // Error 1 prints no list even when the catalogues are filled.
    EXPECT_EQ(report(1, "x"), "ERR001: Target already exists\n");

    // MessagesThatReturn expects empty lists, so the entries loaded here must not stay behind for
    // another test in the same process.
    vt::unload_catalogues();
}

using ErrorCatalogueDeathTest = testing::Test;

TEST(ErrorCatalogueDeathTest, QuittingReportsEndWithStatusOne) {
    vt::Installation inst(1);
    // Error 2 takes a command name and ends the process even with quit 0, as the "remove" and
    // "build" rows show. Names are matched by case: "remove" finds its usage line, while "Remove"
    // gives the internal error, as does "build". The patterns are regular expressions, hence the
    // escaped braces and bars.
    struct {
        int no;
        const char* arg;
        int quit;
        const char* want;
    } cases[] = {
        {1, "x", 1, "^ERR001: Target already exists\n$"},
        {99, "boom", 1, "^INTERNAL ERROR boom\n$"},
        {2, "remove", 0, "^ERR002: Invalid command options. See next usage.\nusage\nvok remove \\{all\\|<target-plugin-id>\\}\n$"},
        {2, "query", 1, "^ERR002: Invalid command options. See next usage.\nusage\nvok query <target-plugin-id> <action-name>\n$"},
        {2, "build", 0, "^INTERNAL ERROR.\n$"},
        {2, "Remove", 1, "^INTERNAL ERROR.\n$"},
    };
    // EXPECT_EXIT runs the statement in a child process and matches only its standard error, so
    // standard output is sent there first; the parent's streams are untouched. The parentheses
    // keep the comma expression a single macro argument. The ^ and $ anchors also fail a report
    // that is written twice.
    for (const auto& c : cases)
        EXPECT_EXIT((vt::stdout_to_stderr(), vok_error(c.no, c.arg, c.quit)), testing::ExitedWithCode(1), c.want)
            << c.no << " " << c.arg;
    // Level 0 hides the report from standard output, never from standard error.
    inst.set_print_level(0);
    // Standard output is not redirected here, so the matched text must have been written to
    // standard error by vok_error itself.
    EXPECT_EXIT(vok_error(1, "x", 1), testing::ExitedWithCode(1), "^ERR001: Target already exists\n$");
    // At level 0 only the first line is left; the usage text that follows it at level 1 is absent.
    EXPECT_EXIT(vok_error(2, "remove", 1), testing::ExitedWithCode(1),
                "^ERR002: Invalid command options. See next usage.\n$");
}

using UsageDeathTest = testing::Test;

TEST(UsageDeathTest, PrintsTheTextsAndQuits) {
    vt::Installation inst(1);
    // These lines are shared by the full usage and the single ones. They become part of a regular
    // expression, so braces, brackets, bars and stars are escaped.
    const std::string create = "vok create -root <rootstrap-plugin-id> -tool <toolchain-plugin-id> <target-plugin-id>\n";
    const std::string remove = "vok remove \\{all\\|<target-plugin-id>\\}\n";
    const std::string action = "vok action <target-plugin-id> -- <action-name> <arguments>\n";
    // The value 42 stands for a type without a usage text: the heading is still printed, then the
    // internal error, and the exit status stays 1.
    struct {
        USAGE_TYPE type;
        std::string want;
    } cases[] = {
        {USAGE_ALL, "^usage\n" + create + remove + "vok select <target-plugin-id>\nvok list \\[target\\|tool\\|root\\|\\*all\\]\n"
                    "vok show \\[<target-plugin-id>\\|target <target-plugin-id>\\|tool <toolchain-plugin-id>\\|root "
                    "<rootstrap-plugin-id>\\]\n" + action + "$"},
        {USAGE_REMOVE, "^usage\n" + remove + "$"},
        {USAGE_QUERY, "^usage\nvok query <target-plugin-id> <action-name>\n$"},
        {static_cast<USAGE_TYPE>(42), "^usage\nINTERNAL ERROR unknown usage\n$"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT((vt::stdout_to_stderr(), print_usage(c.type)), testing::ExitedWithCode(1), c.want) << c.type;
    inst.set_print_level(0);
    // With print level 0 the usage texts give way to the same single line that error 2 leaves on
    // standard error.
    EXPECT_EXIT(print_usage(USAGE_ALL), testing::ExitedWithCode(1),
                "^ERR002: Invalid command options. See next usage.\n$");
}

}  // namespace
