/*
 * Checks how the fixed paths and the trial display's number are derived from two environment
 * variables. The helpers read the environment again on each call, so a test sets a variable, calls
 * them and compares. Both tests unset their variable at the end, which keeps a value from leaking
 * into later tests of the same process.
 */
#include "zel_root.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct EnvCase {
    const char *root; // nullptr: unset
    const char *fixed;
    const char *expected;
};

class RootPath : public ::testing::TestWithParam<EnvCase> {};

TEST_P(RootPath, JoinsBelowTheRoot)
{
    const EnvCase &c = GetParam();
    if (c.root)
        setenv("ZELCONFIG_ROOT", c.root, 1);
    else
        unsetenv("ZELCONFIG_ROOT");
    EXPECT_EQ(zel::root_path(c.fixed), c.expected);
    unsetenv("ZELCONFIG_ROOT");
}

INSTANTIATE_TEST_SUITE_P(Cases, RootPath,
                         ::testing::Values(EnvCase{nullptr, "/etc/sysidcfg", "/etc/sysidcfg"},
                                           EnvCase{"", "/etc/sysidcfg", "/etc/sysidcfg"},
                                           EnvCase{"/tmp/r", "/etc/sysidcfg", "/tmp/r/etc/sysidcfg"},
                                           EnvCase{"/tmp/r//", "/etc/sysidcfg", "/tmp/r/etc/sysidcfg"},
                                           EnvCase{"/", "/tmp/.zelboot", "/tmp/.zelboot"}));

TEST(DisplayNumber, DefaultsToZeroAndRefusesAnythingButDigits)
{
    unsetenv("ZELCONFIG_DISPLAY");
    EXPECT_EQ(zel::display_name().value(), ":0");
    EXPECT_EQ(zel::display_socket().value(), "/tmp/.X11-unix/X0");
    setenv("ZELCONFIG_DISPLAY", "17", 1);
    EXPECT_EQ(zel::display_name().value(), ":17");
    // "1234567" is all digits and fails only by its length, seven against a limit of six; the
    // others each hold a character that is no digit.
    for (const char *bad : {"1/../x", "-1", "1 2", "1234567"}) {
        setenv("ZELCONFIG_DISPLAY", bad, 1);
        EXPECT_FALSE(zel::display_number().has_value()) << bad;
    }
    unsetenv("ZELCONFIG_DISPLAY");
}

} // namespace
