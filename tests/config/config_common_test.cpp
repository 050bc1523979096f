// Key-value table and its file format.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/config_common.h"
#include "test_install.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs table() {
    Pairs out;
    for (int i = 0; i < get_config_size(); ++i) out.emplace_back(get_key_string(i), get_value_string(i));
    return out;
}

class ConfigTest : public testing::Test {
protected:
    // Settings load through the same table: load them before each test.
    void SetUp() override {
        get_print_level();
        initialize_config();
    }
    vt::Installation inst{1};
    vt::TempDir tmp;
};

TEST_F(ConfigTest, ReadsLines) {
    // 294 characters that hold a key and a value that fit, and one more.
    const std::string fits = "K" + std::string(37, ' ') + "=" + std::string(255, 'v');
    struct {
        std::string content;
        Pairs want;
        int unusable, first;
    } cases[] = {
        {"K=v\nK=w\n", {{"K", "w"}}, 0, 0},
        {"K = v\n  L\t=\tw \t\n", {{"K", "v"}, {"L", "w"}}, 0, 0},
        {"#c=1\n #d=2\n", {{"#d", "2"}}, 0, 0},
        {"K\n=L\nM==v\nN=a=b\n", {{"K", ""}, {"L", ""}, {"M", "v"}, {"N", "a"}}, 0, 0},
        {"\n\nK=v\n\n", {{"", ""}, {"K", "v"}}, 0, 0},
        {"===\nK=v\n=", {{"", ""}, {"K", "v"}}, 0, 0},
        {"K=v\r\nL=w\r\n", {{"K", "v"}, {"L", "w"}}, 0, 0},
        {"K=v", {{"K", "v"}}, 0, 0},
        {"K=\n", {{"K", ""}}, 0, 0},
        {"K=caf\xc3\xa9 \xe2\x82\xac\n", {{"K", "caf\xc3\xa9 \xe2\x82\xac"}}, 0, 0},
        {fits + "\n", {{"K", std::string(255, 'v')}}, 0, 0},
        // Unusable lines are skipped whole and counted, never cut or echoed.
        {"A=1\n" + fits + "v\nB=2\n", {{"A", "1"}, {"B", "2"}}, 1, 2},
        {"A=1\nK=" + std::string(256, 'v') + "\n" + std::string(31, 'k') + "=v\n", {{"A", "1"}}, 2, 2},
        {std::string("\x01\x02=\x03\nA=1\nB=\xff\xfe\nC=\xc3\n") + std::string("D=a\0b\n", 6) + "E=\x7f\n",
         {{"A", "1"}},
         5,
         1},
        {"A=\xed\xa0\x80\nB=\xc0\xaf\nC=\xf4\x90\x80\x80\nD=ok\n", {{"D", "ok"}}, 3, 1},
    };
    for (const auto& c : cases) {
        std::string f = tmp.sub("in.cfg");
        vt::write_file(f, c.content);
        set_key_value_string("STALE", "x");
        EXPECT_EQ(read_config_file(f.c_str()), 0);
        EXPECT_EQ(table(), c.want) << c.content;
        int first = -1;
        EXPECT_EQ(get_config_unusable_lines(&first), c.unusable) << c.content;
        EXPECT_EQ(first, c.first) << c.content;
    }
}

TEST_F(ConfigTest, SetKeepsFirstSetOrderAndCutsTexts) {
    EXPECT_EQ(set_key_value_string("A", "1"), 0);
    EXPECT_EQ(set_key_value_string("B", "2"), 0);
    EXPECT_EQ(set_key_value_string("A", "3"), 0);
    // A cut text is stored, and said to be no exact copy.
    EXPECT_EQ(set_key_value_string("C", std::string(300, 'c').c_str()), -1);
    EXPECT_EQ(table(), (Pairs{{"A", "3"}, {"B", "2"}, {"C", std::string(255, 'c')}}));

    // What the file could not give back is not stored at all.
    for (const char* bad : {"a=b", "a\nb", "a\rb"}) {
        EXPECT_EQ(set_key_value_string("D", bad), -1) << bad;
        EXPECT_EQ(set_key_value_string(bad, "v"), -1) << bad;
    }
    EXPECT_EQ(table(), (Pairs{{"A", "3"}, {"B", "2"}, {"C", std::string(255, 'c')}}));

    std::string long_key(40, 'k');
    EXPECT_EQ(set_key_value_string(long_key.c_str(), "x"), -1);
    EXPECT_EQ(set_key_value_string(long_key.c_str(), "y"), -1);
    EXPECT_EQ(get_config_size(), 5);
    EXPECT_STREQ(get_key_string(3), std::string(30, 'k').c_str());
    EXPECT_EQ(get_key_value_string(long_key.c_str()), nullptr);

    for (const char* miss : {"a", "A ", " A", ""}) EXPECT_EQ(get_key_value_string(miss), nullptr) << miss;
    for (int idx : {-1, get_config_size()}) {
        EXPECT_EQ(get_key_string(idx), nullptr);
        EXPECT_EQ(get_value_string(idx), nullptr);
    }
}

TEST_F(ConfigTest, LookupTrimsTheStoredValue) {
    set_key_value_string("K", "  v w \t\n");
    char* v = get_key_value_string("K");
    EXPECT_STREQ(v, "v w");
    EXPECT_STREQ(get_value_string(0), "v w");
    v[0] = 'X';  // a pointer into the table
    EXPECT_STREQ(get_key_value_string("K"), "X w");
}

TEST_F(ConfigTest, WritesLinesInSlotOrder) {
    std::string f = tmp.sub("out.cfg");
    set_key_value_string("B", "2");
    set_key_value_string("A", "");
    set_key_value_string("B", "3");
    EXPECT_EQ(write_config_file(f.c_str()), 0);
    EXPECT_EQ(vt::read_file(f), "B=3" + vt::text_eol + "A=" + vt::text_eol);
    // What is written reads back as itself: a key that begins with "#" is no
    // comment, and the empty key (" =K" read as it) is left out, since "=K"
    // would come back as the key K.
    initialize_config();
    EXPECT_EQ(set_key_value_string("#k", "v"), 0);
    EXPECT_EQ(set_key_value_string("K", "v"), 0);
    EXPECT_EQ(set_key_value_string("", "K"), 0);
    EXPECT_EQ(write_config_file(f.c_str()), 0);
    EXPECT_EQ(read_config_file(f.c_str()), 0);
    EXPECT_EQ(table(), (Pairs{{"#k", "v"}, {"K", "v"}}));
    initialize_config();
    EXPECT_EQ(write_config_file(f.c_str()), 0);
    EXPECT_EQ(vt::read_file(f), "");
}

// The settings keys always have room: other keys fill all slots but theirs.
TEST_F(ConfigTest, FullTableRefusesANewKeyButKeepsRoomForTheSettings) {
    const int others = CONFIG_MAX_ITEMS - 2;
    for (int i = 0; i < others; ++i) EXPECT_EQ(set_key_value_string(("K" + std::to_string(i)).c_str(), "v"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_key_value_string("ONE_TOO_MANY", "v"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the caller says what it means
    EXPECT_EQ(get_key_value_string("ONE_TOO_MANY"), nullptr);
    EXPECT_EQ(set_key_value_string("VOK_PRINT_LEVEL", "2"), 0);
    EXPECT_EQ(set_key_value_string("AGAIN_ONE_TOO_MANY", "v"), -1);
    EXPECT_EQ(set_key_value_string("VOK_DEFAULT_TARGET", "t"), 0);
    EXPECT_EQ(get_config_size(), CONFIG_MAX_ITEMS);
    EXPECT_EQ(set_key_value_string("K7", "changed"), 0);
    EXPECT_STREQ(get_key_value_string("K7"), "changed");
}

using ConfigDeathTest = ConfigTest;

TEST_F(ConfigDeathTest, FileThatDoesNotOpenQuits) {
    std::string missing = tmp.sub("none/x.cfg");
    set_key_value_string("K", "v");
    EXPECT_EXIT((vt::stdout_to_stderr(), read_config_file(missing.c_str())), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR can't open config file : " + missing));
    EXPECT_EXIT((vt::stdout_to_stderr(), write_config_file(missing.c_str())), testing::ExitedWithCode(1),
                vt::exit_pattern("INTERNAL ERROR can't write config file path : " + missing + " ("));
    EXPECT_EQ(table(), (Pairs{{"K", "v"}}));
}

}  // namespace
