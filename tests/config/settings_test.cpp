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
    EXPECT_EQ(does_default_target_exist(), 0);
    char empty[] = "", t1[] = "rs_tc", t2[] = "rs_tc2";
    EXPECT_EQ(is_default_target(empty), 1);
    EXPECT_EQ(is_default_target(t1), 0);

    EXPECT_EQ(set_default_target(t1), 0);
    const std::string& eol = vt::text_eol;
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=rs_tc" + eol + "VOK_PRINT_LEVEL=2" + eol);
    EXPECT_STREQ(get_default_target(), "rs_tc");
    EXPECT_EQ(does_default_target_exist(), 1);
    EXPECT_EQ(is_default_target(t1), 1);
    EXPECT_EQ(is_default_target(t2), 0);
    EXPECT_EQ(get_print_level(), 2);

    unload_vok_config();  // as the next process would
    EXPECT_STREQ(get_default_target(), "rs_tc");
    EXPECT_EQ(get_print_level(), 2);

    EXPECT_EQ(reset_default_target(), 0);
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=" + eol + "VOK_PRINT_LEVEL=1" + eol);
    EXPECT_STREQ(get_default_target(), "");
    EXPECT_EQ(get_print_level(), 2);  // the running process keeps its level
}

TEST(Settings, LoadingTheFile) {
    vt::Installation inst(1);
    struct {
        const char* content;
        const char* target;
        int level;
    } cases[] = {
        {"VOK_DEFAULT_TARGET= a_b \nVOK_PRINT_LEVEL= 2\n", "a_b", 2},
        {"VOK_PRINT_LEVEL=0\n", "", 0},
        {"VOK_DEFAULT_TARGET=x\n", "x", 1},
        {"VOK_DEFAULT_TARGET=x\nVOK_PRINT_LEVEL=abc\n", "x", 0},
        {"VOK_PRINT_LEVEL=3x\n", "", 3},
        {"", "", 1},
    };
    for (const auto& c : cases) {
        vt::write_file(inst.cfg(), c.content);
        unload_vok_config();
        testing::internal::CaptureStdout();
        EXPECT_STREQ(get_default_target(), c.target) << c.content;
        EXPECT_EQ(get_print_level(), c.level) << c.content;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.content;
    }
}

// Each rewrite reads the file anew under its lock: what another process
// wrote since this one loaded the settings stays.
TEST(Settings, RewritesKeepWhatOthersWroteMeanwhile) {
    vt::Installation inst(2);
    EXPECT_EQ(get_print_level(), 2);
    const std::string& eol = vt::text_eol;
    vt::write_file(inst.cfg(), "VOK_DEFAULT_TARGET=a\nVOK_PRINT_LEVEL=2\nOTHER=x\n");
    char b[] = "b";
    EXPECT_EQ(set_default_target(b), 0);
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=b" + eol + "VOK_PRINT_LEVEL=2" + eol + "OTHER=x" + eol);
    // Clearing happens only when the file still names that target.
    EXPECT_EQ(unset_default_target("a"), 0);
    EXPECT_EQ(vt::read_file(inst.cfg()), "VOK_DEFAULT_TARGET=b" + eol + "VOK_PRINT_LEVEL=2" + eol + "OTHER=x" + eol);
    EXPECT_STREQ(get_default_target(), "b");
    EXPECT_EQ(unset_default_target("b"), 0);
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
    EXPECT_EXIT(get_print_level(), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR can't open config file : " + shown_path(inst.cfg().c_str()) + " ("));
}

TEST(Ids, StringPartsAndTargetIds) {
    struct {
        const char* src;
        const char* delim;
        int index;
        const char* want;
    } parts[] = {
        {"a_b_c", "_", 0, "a"},  {"a_b_c", "_", 2, "c"},  {"a_b_c", "_", 3, ""},
        {"__a__b_", "_", 1, "b"}, {"a b\tc", " \t", 2, "c"}, {"", "_", 0, ""},
        {"abc", "", 0, "abc"},   {"a-b_c", "_-", 1, "b"},
    };
    for (const auto& c : parts) {
        char src[32], delim[8];
        snprintf(src, sizeof src, "%s", c.src);
        snprintf(delim, sizeof delim, "%s", c.delim);
        EXPECT_EQ(vt::take_text(get_string_part(src, delim, c.index)), c.want) << c.src << " " << c.index;
    }
    std::string lng(600, 'x');
    char delim[] = "_";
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
    set_lock_wait_ms(200);
    const std::string before = vt::read_file(inst.cfg());
    char t[] = "t";
    EXPECT_EXIT((vt::stdout_to_stderr(), set_default_target(t)), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR cannot take the lock " + lock_path + ": timed out after 200 ms"));
    set_lock_wait_ms(VOK_LOCK_WAIT_MS);
    plat_unlock_file(held);
    EXPECT_EQ(vt::read_file(inst.cfg()), before);
}

}  // namespace
