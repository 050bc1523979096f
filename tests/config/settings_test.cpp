// Settings file: the default target, the print level, and target id parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/vok_util.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "test_install.h"

namespace {

TEST(Settings, DefaultTargetKeepsThePrintLevel) {
    vt::Installation inst(2);
    // An installation starts with no default target, so the empty id is the one that matches until
    // a target is set.
    EXPECT_EQ(does_default_target_exist(), 0);
    char empty[] = "", t1[] = "rs_tc", t2[] = "rs_tc2";
    EXPECT_EQ(is_default_target(empty), 1);
    EXPECT_EQ(is_default_target(t1), 0);

    EXPECT_EQ(set_default_target(t1), 0);
    const std::string& eol = vt::text_eol;
    // Setting the target writes the level line back too, so the whole file is compared. Line ends
    // come from vt::text_eol because they differ by platform.
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=rs_tc" + eol + "VOK_PRINT_LEVEL=2" + eol);
    EXPECT_STREQ(get_default_target(), "rs_tc");
    EXPECT_EQ(does_default_target_exist(), 1);
    EXPECT_EQ(is_default_target(t1), 1);
    EXPECT_EQ(is_default_target(t2), 0);
    EXPECT_EQ(get_print_level(), 2);

    // Without the unload, the getters could answer from the settings already in memory, and the
    // checks below would prove nothing about the file.
    unload_vok_config();  // as the next process would
    EXPECT_STREQ(get_default_target(), "rs_tc");
    EXPECT_EQ(get_print_level(), 2);

    EXPECT_EQ(reset_default_target(), 0);
    // The reset empties the target but keeps its key, and writes level 1 whatever level the run
    // has, here 2.
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=" + eol + "VOK_PRINT_LEVEL=1" + eol);
    EXPECT_STREQ(get_default_target(), "");
    EXPECT_EQ(get_print_level(), 2);  // the running process keeps its level
}

TEST(Settings, LoadingTheFile) {
    vt::Installation inst(1);
    const std::string cfg = shown_path(inst.cfg().c_str());
    // Builds the exact warning for a rejected level. The argument used is the level that applies
    // instead: 1 for junk in the file, but 2 for "loud" in the environment, where the file's valid
    // 2 stands.
    auto not_a_level = [&](const std::string& where, const std::string& value, int used = 1) {
        return "WARNING : " + where + ": VOK_PRINT_LEVEL \"" + value +
               "\" is not a print level (a whole number, 0 or more); " + std::to_string(used) + " is used.\n";
    };
    struct {
        const char* content;
        // An empty string counts as no level here: with 2 in the file, that case expects 2 and no
        // warning. An empty value in the file is warned about and becomes 1.
        const char* env_level;  // VOK_PRINT_LEVEL in the environment, or NULL
        const char* target;
        int level;
        std::string err;
    } cases[] = {
        {"VOK_DEFAULT_TARGET= a_b \nVOK_PRINT_LEVEL= 2\n", nullptr, "a_b", 2, ""},
        {"VOK_PRINT_LEVEL=0\n", nullptr, "", 0, ""},
        {"VOK_DEFAULT_TARGET=x\n", nullptr, "x", 1, ""},
        // Junk never silences: it counts as 1, and the warning names it.
        {"VOK_DEFAULT_TARGET=x\nVOK_PRINT_LEVEL=abc\n", nullptr, "x", 1, not_a_level(cfg + " line 2", "abc")},
        {"VOK_PRINT_LEVEL=3x\n", nullptr, "", 1, not_a_level(cfg + " line 1", "3x")},
        {"VOK_PRINT_LEVEL=-1\n", nullptr, "", 1, not_a_level(cfg + " line 1", "-1")},
        {"VOK_PRINT_LEVEL=\n", nullptr, "", 1, not_a_level(cfg + " line 1", "")},
        {"", nullptr, "", 1, ""},
        // The environment's level is the run's.
        {"VOK_PRINT_LEVEL=0\n", "2", "", 2, ""},
        {"VOK_PRINT_LEVEL=2\n", "0", "", 0, ""},
        {"VOK_PRINT_LEVEL=2\n", "", "", 2, ""},
        {"VOK_PRINT_LEVEL=2\n", "loud", "", 2, not_a_level("the environment", "loud", 2)},
    };
    for (const auto& c : cases) {
        vt::write_file(inst.cfg(), c.content);
        vt::ScopedEnv env("VOK_PRINT_LEVEL", c.env_level);
        // The file and the environment must be in place before the unload, because the next getter
        // loads both. Capturing starts before either getter runs, so a warning raised by the load
        // is caught.
        unload_vok_config();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::string target = get_default_target();
        const int level = get_print_level();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(target, c.target) << c.content;
        EXPECT_EQ(level, c.level) << c.content;
        EXPECT_EQ(out, "") << c.content;
        // The comparison is exact, so a warning printed twice fails as well as a missing one.
        EXPECT_EQ(err, c.err) << c.content;
    }
}

// A default target in the environment looks like a switch: it is named as
// not used, and the file's default stays.
TEST(Settings, DefaultTargetInTheEnvironmentIsNamed) {
    vt::Installation inst(1);
    vt::write_file(inst.cfg(), "VOK_DEFAULT_TARGET=a_b\n");
    vt::ScopedEnv env("VOK_DEFAULT_TARGET", "c_d");
    unload_vok_config();
    testing::internal::CaptureStderr();
    // This call does the loading, so the warning appears during it and the capture has to be open
    // already.
    EXPECT_STREQ(get_default_target(), "a_b");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING : VOK_DEFAULT_TARGET in the environment is not used; \"vok select <target-plugin-id>\" sets "
              "the default target.\n");
}

// Each rewrite reads the file anew under its lock: what another process
// wrote since this one loaded the settings stays.
TEST(Settings, RewritesKeepWhatOthersWroteMeanwhile) {
    vt::Installation inst(2);
    // Loads the settings before the file changes, so memory holds neither target a nor the OTHER
    // line. A rewrite made from memory would lose OTHER=x.
    EXPECT_EQ(get_print_level(), 2);
    const std::string& eol = vt::text_eol;
    vt::write_file(inst.cfg(), "VOK_DEFAULT_TARGET=a\nVOK_PRINT_LEVEL=2\nOTHER=x\n");
    char b[] = "b";
    EXPECT_EQ(set_default_target(b), 0);
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=b" + eol + "VOK_PRINT_LEVEL=2" + eol + "OTHER=x" + eol);
    // Clearing happens only when the file still names that target.
    auto removed = [](const char*, std::string*) { return 0; };
    std::string why;
    // The result 0 tells that the removal succeeded, not that the default was cleared: the file
    // names b, so removing a leaves it alone.
    EXPECT_EQ(remove_and_unset_default_target("a", removed, &why), 0);
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=b" + eol + "VOK_PRINT_LEVEL=2" + eol + "OTHER=x" + eol);
    EXPECT_STREQ(get_default_target(), "b");
    EXPECT_EQ(remove_and_unset_default_target("b", removed, &why), 0);
    // Only the target is emptied. The level stays 2, unlike after reset_default_target, which
    // writes 1.
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=" + eol + "VOK_PRINT_LEVEL=2" + eol + "OTHER=x" + eol);
    EXPECT_STREQ(get_default_target(), "");
    EXPECT_FALSE(vt::exists(inst.cfg() + ".tmp"));
}

using SettingsDeathTest = testing::Test;

// Reports raised before the print level is known go to standard error.
TEST(SettingsDeathTest, UnreadableSettingsFileIsReportedOnStandardError) {
    vt::Installation inst(1);
    vt::fs::remove(inst.cfg());
    unload_vok_config();
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the tests. The unload
    // above forces the getter to open the file that was just removed.
    EXPECT_EXIT(get_print_level(), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR can't open config file : " + shown_path(inst.cfg().c_str()) + " ("));
}

TEST(Ids, StringPartsAndTargetIds) {
    struct {
        const char* src;
        // Each character is a separator by itself: "a-b_c" split at "_-" has b as part 1.
        const char* delim;
        // Counts from 0 over non-empty parts, so "__a__b_" has a at 0 and b at 1. An index past
        // the last part gives an empty string.
        int index;
        const char* want;
    } parts[] = {
        {"a_b_c", "_", 0, "a"},  {"a_b_c", "_", 2, "c"},  {"a_b_c", "_", 3, ""},
        {"__a__b_", "_", 1, "b"}, {"a b\tc", " \t", 2, "c"}, {"", "_", 0, ""},
        {"abc", "", 0, "abc"},   {"a-b_c", "_-", 1, "b"},
    };
    for (const auto& c : parts) {
        // The functions take writable text, hence the copies. A new row must fit in 31 characters,
        // its delimiters in 7, or snprintf cuts it silently.
        char src[32], delim[8];
        snprintf(src, sizeof src, "%s", c.src);
        snprintf(delim, sizeof delim, "%s", c.delim);
        EXPECT_EQ(vt::take_text(get_string_part(src, delim, c.index)), c.want) << c.src << " " << c.index;
    }
    std::string lng(600, 'x');
    char delim[] = "_";
    // A part is cut at 512 characters, so 600 come back as 512.
    EXPECT_EQ(vt::take_text(get_string_part(&lng[0], delim, 0)), std::string(512, 'x'));

    struct {
        const char* target;
        const char* rootstrap;
        const char* toolchain;
    } ids[] = {
        {"rs_tc", "rs", "tc"}, {"rs_tc_more", "rs", "tc"}, {"solo", "solo", ""}, {"__rs__tc", "rs", "tc"},
    };
    for (const auto& c : ids) {
        char t[32];
        snprintf(t, sizeof t, "%s", c.target);
        EXPECT_EQ(vt::take_text(get_rootstrap_id_from_target_id(t)), c.rootstrap) << c.target;
        // The toolchain is the second part alone: "rs_tc_more" gives tc, and "solo", having one
        // part, gives an empty string.
        EXPECT_EQ(vt::take_text(get_toolchain_id_from_target_id(t)), c.toolchain) << c.target;
    }
}

}  // namespace

namespace {

// A rewrite waits for the settings file's lock, and gives up naming it.
TEST(SettingsDeathTest, HeldLockEndsTheRewriteNamingIt) {
    vt::Installation inst(1);
    EXPECT_EQ(get_print_level(), 1);
    const std::string lock_path = inst.cfg() + ".lock";
    std::string why;
    plat_lock* held = plat_lock_file(lock_path.c_str(), 1000, &why);
    ASSERT_NE(held, nullptr) << why;
    // Keeps the wait short, and the expected message names this same 200 ms.
    set_lock_wait_ms(200);
    const std::string before = vt::read_file(inst.cfg());
    char t[] = "t";
    // EXPECT_EXIT matches standard error only. The print level is known by now, so the child first
    // redirects its standard output there.
    EXPECT_EXIT((vt::stdout_to_stderr(), set_default_target(t)), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR cannot take the lock " + lock_path + ": timed out after 200 ms"));
    // The wait applies to the whole process, so later tests would otherwise give up after 200 ms
    // too.
    set_lock_wait_ms(VOK_LOCK_WAIT_MS);
    plat_unlock_file(held);
    // The rewrite gave up before touching the settings, so the text is what it was under the held
    // lock.
    EXPECT_EQ(vt::read_file(inst.cfg()), before);
}

}  // namespace
