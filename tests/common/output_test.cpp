// Levelled output at the print level of the settings file.
#include <gtest/gtest.h>

#include <string>

#include "common/output.h"
#include "test_install.h"

namespace {

TEST(Output, PrintLevels) {
    vt::Installation inst(1);
    // A message appears when its own level is at most the print level: at 2 the first two appear.
    // The third call prints an empty text, so level 3 gives the same output as level 2.
    struct {
        int print_level;
        std::string want;
    } cases[] = {{0, ""}, {1, "one 1\n"}, {2, "one 1\ntwo\n"}, {3, "one 1\ntwo\n"}};
    for (const auto& c : cases) {
        inst.set_print_level(c.print_level);
        testing::internal::CaptureStdout();
        VOK_PRINTF(1, "one %d\n", 1);
        VOK_PRINTF(2, "two\n");
        VOK_PRINTF(3, "%s", "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << c.print_level;
    }
}

}  // namespace
