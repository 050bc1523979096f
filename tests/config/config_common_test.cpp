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
    vt::TestInstall inst;
    vt::TempDir tmp;
};

TEST_F(ConfigTest, ReadsLines) {
    std::string long_line = "K=" + std::string(292, 'v') + "L=w\n";
    struct {
        std::string content;
        Pairs want;
    } cases[] = {
        {"K=v\nK=w\n", {{"K", "w"}}},
        {"K = v\n  L\t=\tw \t\n", {{"K", "v"}, {"L", "w"}}},
        {"#c=1\n #d=2\n", {{"#d", "2"}}},
        {"K\n=L\nM==v\nN=a=b\n", {{"K", ""}, {"L", ""}, {"M", "v"}, {"N", "a"}}},
        {"\n\nK=v\n\n", {{"", ""}, {"K", "v"}}},
        {"===\nK=v\n=", {{"", ""}, {"K", "v"}}},
        {"K=v\r\nL=w\r\n", {{"K", "v"}, {"L", "w"}}},
        {"K=v", {{"K", "v"}}},
        {"K=\n", {{"K", ""}}},
        {long_line, {{"K", std::string(255, 'v')}, {"L", "w"}}},
    };
    for (const auto& c : cases) {
        std::string f = tmp.sub("in.cfg");
        vt::write_file(f, c.content);
        set_key_value_string("STALE", "x");
        EXPECT_EQ(read_config_file(f.c_str()), 0);
        EXPECT_EQ(table(), c.want) << c.content;
    }
}

TEST_F(ConfigTest, SetKeepsFirstSetOrderAndCutsTexts) {
    set_key_value_string("A", "1");
    set_key_value_string("B", "2");
    set_key_value_string("A", "3");
    set_key_value_string("C", std::string(300, 'c').c_str());
    EXPECT_EQ(table(), (Pairs{{"A", "3"}, {"B", "2"}, {"C", std::string(255, 'c')}}));

    std::string long_key(40, 'k');
    set_key_value_string(long_key.c_str(), "x");
    set_key_value_string(long_key.c_str(), "y");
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
    initialize_config();
    EXPECT_EQ(write_config_file(f.c_str()), 0);
    EXPECT_EQ(vt::read_file(f), "");
}

TEST_F(ConfigTest, FullTableRefusesANewKeyWithoutQuitting) {
    for (int i = 0; i < CONFIG_MAX_ITEMS; ++i) set_key_value_string(("K" + std::to_string(i)).c_str(), "v");
    testing::internal::CaptureStdout();
    set_key_value_string("ONE_TOO_MANY", "v");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("INTERNAL ERROR ", 0), 0u) << out;
    EXPECT_NE(out.find("ONE_TOO_MANY"), std::string::npos) << out;
    EXPECT_EQ(get_config_size(), CONFIG_MAX_ITEMS);
    EXPECT_EQ(get_key_value_string("ONE_TOO_MANY"), nullptr);
    set_key_value_string("K7", "changed");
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
