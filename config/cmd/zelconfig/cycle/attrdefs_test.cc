/*
 * Checks the describing functions by value, and ui_init through the help directory and curMapIdx
 * it leaves behind. The second test works in a temporary tree and changes the process's locale and
 * environment. Its calls to ui_init build on each other, because the last locale is remembered
 * between them.
 */
#include "attrdefs.h"

#include "tty_help.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string described(AttrDescrFn describe, const char *value, int confirm)
{
    // The describing functions return malloc memory, so free is the deleter; null becomes "(none)"
    // to be comparable as text.
    std::unique_ptr<char, decltype(&std::free)> text(describe("dev", value, confirm), &std::free);
    return text ? text.get() : "(none)";
}

TEST(AttrDefinitions, MouseDevicesAreDescribedAsSerialPortsOrNotAtAll)
{
    struct Case {
        const char *value;
        int confirm;
        const char *text;
    };
    // "tty03" is the shortest value that can match, with "tty" at offset 0; "tty0" is one
    // character short and counts as another device.
    const Case cases[] = {
        {"/dev/tty00", 1, "/dev/tty00 (COM1 port)"},
        {"/dev/tty01", 0, "/dev/tty01 (COM2 port)"},
        {"tty03", 1, "tty03 (COM4 port)"},
        {"/dev/psaux", 1, "(none)"},
        {"/dev/psaux", 0, "/dev/psaux"},
        {"tty0", 1, "(none)"},
        {nullptr, 0, "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(described(MakeMouseDevDescr, c.value, c.confirm), c.text) << (c.value ? c.value : "null");
    EXPECT_EQ(described(MakeDefaultAttrDescr, "17", 1), "17");
    EXPECT_EQ(described(MakeDesktopDescr, nullptr, 1), "(none)");
}

TEST(AttrDefinitions, UiInitTakesTheLocalesHelpOrTheCHelpAndFillsTheIndexSet)
{
    if (!std::setlocale(LC_MESSAGES, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // mkdtemp writes the final name over the X's in place, so root is copied from pattern only
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "attrdefs-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    // The help entries are directories, because ui_init tests them for execute permission, which a
    // plain new file would lack.
    std::filesystem::create_directories(root + "/only-c/C/help/zelconfig.help");
    std::filesystem::create_directories(root + "/both/C/help/zelconfig.help");
    std::filesystem::create_directories(root + "/both/C.UTF-8/help/zelconfig.help");
    // The order matters. Step two changes only the root and must keep the old path; step three's
    // switch to "C" forces a rebuild, so that step four looks up C.UTF-8 afresh and finds it below
    // "/both".
    struct Step {
        const char *locale, *help_root, *expected;
    };
    // The directory is built anew only when the locale changed.
    const Step steps[] = {
        {"C.UTF-8", "/only-c", "/only-c/C/help/zelconfig.help"},
        {"C.UTF-8", "/both", "/only-c/C/help/zelconfig.help"},
        {"C", "/both", "/both/C/help/zelconfig.help"},
        {"C.UTF-8", "/both", "/both/C.UTF-8/help/zelconfig.help"},
    };
    for (const Step &step : steps) {
        std::setlocale(LC_MESSAGES, step.locale);
        setenv("ZELCONFIG_HELPROOT", (root + step.help_root).c_str(), 1);
        ui_init();
        ASSERT_NE(get_helpdir(), nullptr);
        EXPECT_EQ(std::string(get_helpdir()), root + step.expected) << step.locale << " " << step.help_root;
    }
    // A help root too long for the viewer's paths is refused.
    std::setlocale(LC_MESSAGES, "C");
    // The last step left C.UTF-8 as the remembered locale, so the switch to "C" makes this root
    // count. Its 1100 extra characters pass the 1024 limit, and the built-in root is used instead.
    setenv("ZELCONFIG_HELPROOT", (root + std::string(1100, 'x')).c_str(), 1);
    ui_init();
    EXPECT_STREQ(get_helpdir(), "/usr/velora/lib/locale/C/help/zelconfig.help");
    unsetenv("ZELCONFIG_HELPROOT");
    // The first five rows belong to REC_XSCREENCONFIG, expected as 3, and the pointer row to
    // REC_XINPUT, expected as 0.
    const int expected[numAttrDef] = {3, 3, 3, 3, 3, 0};
    for (int i = 0; i < numAttrDef; ++i)
        EXPECT_EQ(curMapIdx[i], expected[i]) << attrDefinition[i].attribute;
    std::filesystem::remove_all(root);
}

} // namespace
