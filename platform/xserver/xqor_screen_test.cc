/*
 * Runs parse_screen over one table of stored string pairs. Accepted rows are compared through
 * geometry(), which also shows the defaults filling in for null values; rejected rows must return
 * no screen and quote the offending value in the error.
 */
#include "xqor_screen.h"

#include <gtest/gtest.h>

namespace {

struct ScreenCase {
    const char *res, *defdepth;
    const char *expected; // the geometry, or when rejected the value the error must name
    bool accepted = true;
};

TEST(XqorScreen, StoredValuesBecomeTheXvfbScreen)
{
    const ScreenCase cases[] = {
        {nullptr, nullptr, "1024x768x24"},
        {"800x600", "16", "800x600x16"},
        {"1280x1024", nullptr, "1280x1024x24"},
        {nullptr, "8", "1024x768x8"},
        {"640x480", "30", "640x480x30"},
        {"8192x8192", "15", "8192x8192x15"},
        {"1024", "8", "1024", false},
        {"1024x", "8", "1024x", false},
        {"x768", "8", "x768", false},
        {"1024x768x8", "8", "1024x768x8", false},
        {"0x768", "8", "0x768", false},
        {"8193x600", "8", "8193x600", false},
        {"-800x600", "8", "-800x600", false},
        {" 800x600", "8", " 800x600", false},
        {"800x600", "4", "4", false},
        {"800x600", "32", "32", false},
        {"800x600", "24 ", "24 ", false},
        {"800x600", "", "", false},
    };
    for (const auto &c : cases) {
        std::string error;
        auto screen = xqor::parse_screen(c.res, c.defdepth, error);
        SCOPED_TRACE(std::string(c.res ? c.res : "(none)") + " / " + (c.defdepth ? c.defdepth : "(none)"));
        if (c.accepted) {
            // Stops the whole test here, since the next line dereferences the optional; later rows
            // then do not run.
            ASSERT_TRUE(screen) << error;
            EXPECT_EQ(screen->geometry(), c.expected);
        } else {
            EXPECT_FALSE(screen);
            // The quotes are part of the search: a bare 4 would also match the 24 in the error's
            // list of depths, and an empty value would match any text.
            EXPECT_NE(error.find(std::string("\"") + c.expected + "\""), std::string::npos) << error;
        }
    }
}

} // namespace
