// SDK variable expansion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/expansion.h"
#include "config/layout.h"
#include "platform/platform.h"
#include "test_install.h"

namespace {

// Runs each text through tag_checker against an installation of its own: gtest builds a new
// fixture for each test, so an installation folder set by one is replaced for the next.
class TagChecker : public testing::Test {
protected:
    std::string expand(const char* text) {
        // tag_checker takes writable text, so it gets a copy; the comparison below would also
        // reveal an input too long for this buffer.
        char buf[4096];
        snprintf(buf, sizeof buf, "%s", text);
        std::string r = vt::take_text(tag_checker(buf));
        EXPECT_STREQ(buf, text);  // the given text is not changed
        return r;
    }
    vt::Installation inst{1};
};

TEST_F(TagChecker, ExpandsKnownVariables) {
    char fake[] = "C:\\p\\q\\r";
    set_install_base_dir(fake);
    vt::ScopedEnv home("HOME", "\\h\\u");
    // Values come out with forward slashes, and names match by case. An unknown reference stays as
    // written, even "#{PATH}", which names an environment variable. In "#{#{VOK_HOME}}" the first
    // "}" closes the outer "#{", so the name read is "#{VOK_HOME", which is unknown.
    struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"#{VOK_HOME}/plugins", "C:/p/q/r/plugins"},
        {"#{VOK_HOME}#{VOK_HOME}", "C:/p/q/rC:/p/q/r"},
        {"no references", "no references"},
        {"", ""},
        {"#{HOME}", "/h/u"},
        {"#{OTHER} #{home} #{TARGET}", "#{OTHER} #{home} #{TARGET}"},
        {"a#b", "a#b"},
        {"a # b", "a # b"},
        {"end#", "end#"},
        {"#{VOK_HOME", "#{VOK_HOME"},
        {"#x#{VOK_HOME}", "#xC:/p/q/r"},
        {"#{#{VOK_HOME}}", "#{#{VOK_HOME}}"},
        {"#{PATH}", "#{PATH}"},
        {"#{OTHER}#{VOK_HOME}", "#{OTHER}C:/p/q/r"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand(c.in), c.want) << c.in;
    EXPECT_EQ(tag_checker(nullptr), nullptr);
}

TEST_F(TagChecker, IdsExpandOnlyWhileSet) {
    const char* text = "#{TARGET}|#{ROOTSTRAP}|#{TOOLCHAIN}";
    EXPECT_EQ(expand(text), text);
    char t[] = "rs_tc", r[] = "rs", c[] = "tc";
    set_target_id(t);
    set_rootstrap_id(r);
    set_toolchain_id(c);
    t[0] = 'X';  // the module keeps its own copy
    EXPECT_EQ(expand(text), "rs_tc|rs|tc");
    free_target_id();
    free_rootstrap_id();
    free_toolchain_id();
    free_target_id();  // nothing set: nothing to do
    EXPECT_EQ(expand(text), text);
    char empty[] = "";
    set_target_id(empty);
    EXPECT_EQ(expand("#{TARGET}"), "#{TARGET}");
    free_target_id();
}

TEST_F(TagChecker, HomeUnsetOrEmptyStaysAsWritten) {
    // The cast gives both list elements one type, without which the loop's list could not be
    // deduced.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        vt::ScopedEnv home("HOME", value);
        EXPECT_EQ(expand("#{HOME}/x"), "#{HOME}/x");
    }
}

TEST_F(TagChecker, ValuesAreExpandedInTurnButNeverWithoutEnd) {
    {
        vt::ScopedEnv home("HOME", "#{VOK_HOME}/h");
        EXPECT_EQ(expand("#{HOME}"), vt::forward_slashes(inst.dir()) + "/h");
    }
    // Each value brings its own reference back, so expansion must stop by itself: the result stays
    // within 2048 characters, still holds a reference, and keeps the "b" that follows it.
    for (const char* self : {"x#{HOME}", "#{HOME}", "#{HOME}#{HOME}"}) {
        vt::ScopedEnv home("HOME", self);
        std::string r = expand("a#{HOME}b");
        EXPECT_LE(r.size(), 2048u) << self;
        EXPECT_NE(r.find("#{HOME}"), std::string::npos) << self;
        EXPECT_EQ(r.substr(r.size() - 1), "b");
    }
    std::string big(1000, 'h');
    vt::ScopedEnv home("HOME", big.c_str());
    // Two values make 2000 characters; a third would make 3000 and pass the 2048 limit, so its
    // reference stays whole instead of being cut.
    EXPECT_EQ(expand("#{HOME}#{HOME}#{HOME}"), big + big + "#{HOME}");
}

TEST_F(TagChecker, SdkFolders) {
    // Created before sdk.info names it: canonical needs an existing folder, and a missing one
    // would not be taken as the data folder.
    std::string data = inst.sdk_root() + "/data";
    vt::fs::create_directories(data);
    vt::write_file(inst.sdk_root() + "/sdk.info", "ZAVRI_SDK_DATA_PATH=" + data + "\n");
    EXPECT_EQ(expand("#{SDK_INSTALLED_PATH}|#{SDK_DATA_PATH}"),
              vt::forward_slashes(inst.sdk_root()) + "|" + vt::forward_slashes(vt::fs::canonical(data).string()));
}

}  // namespace
