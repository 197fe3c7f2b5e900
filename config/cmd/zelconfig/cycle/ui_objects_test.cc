// The screen object table: lookups by exact key, the texts each screen shows,
// and the fields that stay null for screens without a list.
#include "ui_objects.h"
#include "zelconfig_msgs.h"

#include <gtest/gtest.h>

#include <libintl.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Makes a null text comparable, since a std::string must not be built from a null pointer. The
// marker also keeps null apart from "", the label of "__mismatch__".
std::string str(const char *text) { return text ? text : "(null)"; }

// The expected texts are the English ones. A program starts in the "C" locale, where dgettext
// returns its argument, so the first lookup fills the table untranslated.
TEST(ScreenObjects, EveryKeyGivesItsTexts)
{
    struct Case {
        const char *key, *title, *label, *confirm, *help;
    } cases[] = {
        {"display", "Video Device Selection", "Video Devices", "Video Device:", "Video Device"},
        {"pointer", "Pointing Device Selection", "Pointing Devices", "Pointing Device:", "Pointing Device"},
        {"keyboard", "Keyboard Type Selection", "Keyboard Types", "Keyboard Type:", "Keyboard Type"},
        {"monitor", "Monitor Type Selection", "Monitor Types", "Monitor Type:", "Monitor Type"},
        {"__size__", "Screen Size Selection", "Screen Sizes", "Screen Size:", "Screen Size"},
        {"__nbuttons__", "Number of Buttons", "Buttons", "Buttons:", "Buttons"},
        {"__layout__", "Keyboard Language Selection", "Keyboard Languages", "Keyboard Language:", "Keyboard Layout"},
        {"__device__", "Serial Communications Port Selection", "Serial Ports", "Serial Port:", "Serial Port"},
        {"__irq__", "Interrupt Number (IRQ) Selection", "IRQs", "IRQ:", "Interrupt Number (IRQ)"},
        {"__ioa__", "I/O Address Selection", "I/O Addresses", "I/O Address:", "I/O Address"},
        {"__position__", "Relative Screen Position Selection", "Relative Screen Positions",
         "Relative Screen Position", "Relative Screen Position"},
        {"__resolution__", "Display Resolution Selection", "Display Resolutions", "Display Resolution",
         "Display Resolution"},
        {"__desktop__", "Virtual Screen Resolution Selection", "Virtual Screen Resolutions",
         "Virtual Screen Resolution:", "Virtual Screen"},
        {"__confirm__", "zelconfig - View and Edit Window System Configuration", "Configure Devices",
         "Configure Devices", "Confirm Information"},
        {"__intro__", "zelconfig - Introduction", nullptr, nullptr, "Navigation"},
        {"__error__", "Error Notification", nullptr, nullptr, "Navigation"},
        {"__depth__", "Resolution/Colors Selection", "Resolution/Colors/Refresh Rate", "Resolution/Colors:",
         "Color Depth Number"},
        {"__bmemaddr__", "Memory Address Selection", "Memory Addresses", "Memory Address:", "Memory Address"},
        {"__btype__", "Bus Type Selection", "Bus Types", "Bus Type:", "Bus Type"},
        {"__concl__", "zelconfig Confirm Exit", nullptr, nullptr, "Navigation"},
        {"__mismatch__", "zelconfig Mismatch Detected", "", "Edit Configuration", "Navigation"},
        {"__xtest__", "zelconfig Window System Configuration Test", nullptr, nullptr, "Navigation"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ScreenObject *obj = ui_get_object(c.key);
        ASSERT_NE(obj, nullptr);
        // The rows must stand in table order: "display" is expected at index 0 and "__xtest__" at
        // 21.
        EXPECT_EQ(obj_get_index(c.key), index++);
        EXPECT_EQ(str(get_object_title(obj)), str(c.title));
        EXPECT_EQ(str(get_object_label(obj)), str(c.label));
        EXPECT_EQ(str(get_object_confirm(obj)), str(c.confirm));
        ASSERT_NE(get_object_text(obj), nullptr);
        HelpRef *help = get_object_help(obj);
        // Ends the test on null, because the next lines dereference help.
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->category, 0);
        EXPECT_EQ(str(help->subject), str(c.help));
        EXPECT_EQ(help->reserved, nullptr);
    }
}

TEST(ScreenObjects, InstructionTextsKeepTheirLines)
{
    EXPECT_STREQ(get_object_text(ui_get_object("__confirm__")),
                 "Current Window System Configuration (Return marks a line [X]):\n");
    EXPECT_STREQ(get_object_text(ui_get_object("__error__")), "Press F2 to dismiss this message.");
    std::string mismatch = get_object_text(ui_get_object("__mismatch__"));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(mismatch.rfind("WARNING!\nzelconfig has determined", 0), 0u);
    EXPECT_TRUE(mismatch.ends_with("Your previously recorded configuration is:\n"));
    std::string xtest = get_object_text(ui_get_object("__xtest__"));
    EXPECT_TRUE(xtest.ends_with("be able to use the window system.\n\n"));
    std::string intro = get_object_text(ui_get_object("__intro__"));
    // The space before the line break is part of the text. The whole string is the catalogue's
    // lookup key, so losing that space would lose the translation.
    EXPECT_NE(intro.find("zelconfig screens as well as screen navigation and how to \nsubstitute"), std::string::npos);
}

TEST(ScreenObjects, UnknownKeysGiveNullThatChains)
{
    // "Display" and "__INTRO__" differ from real keys only in case, and "__intro" lacks the last
    // two characters, so a search that ignored case or accepted prefixes would fail here.
    for (const char *key : {"nosuch", "Display", "__INTRO__", "", "__intro"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ui_get_object(key), nullptr);
        EXPECT_EQ(obj_get_index(key), -1);
        EXPECT_EQ(get_object_title(ui_get_object(key)), nullptr);
        EXPECT_EQ(get_object_text(ui_get_object(key)), nullptr);
        EXPECT_EQ(get_object_help(ui_get_object(key)), nullptr);
    }
    EXPECT_EQ(obj_get_index(nullptr), -1);
}

TEST(ScreenObjects, TranslatedOnceAndShared)
{
    ScreenObject *first = ui_get_object("monitor");
    char *title = first->title;
    HelpRef *help = first->help;
    // A second fill would allocate a new HelpRef while the first is still alive, so an unchanged
    // help pointer shows that the loop did not run again.
    obj_init();
    ScreenObject *again = ui_get_object("monitor");
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->title, title);
    EXPECT_EQ(again->help, help);
}

// With a catalogue in effect, the empty text (the mismatch list's title)
// must not come back as the catalogue's header entry.
TEST(ScreenObjects, ACatalogueLeavesTheEmptyTextEmpty)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zelmsgsXXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the writable buffer, and
    // dir can be built only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path dir = pattern;
    // gettext looks for locale/LC_MESSAGES/domain.mo below the bound directory, so this name must
    // equal the locale set further down.
    fs::create_directories(dir / "C.UTF-8" / "LC_MESSAGES");
    // The entry with the empty msgid is the header that an unguarded lookup of "" would return.
    // The temporary stream closes at the end of the statement, so the file is complete before
    // msgfmt reads it.
    std::ofstream(dir / "de.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                    "msgid \"Video Device\"\nmsgstr \"Grafikkarte\"\n";
    std::string mo = (dir / "C.UTF-8" / "LC_MESSAGES" / (std::string(ZEL_TEXT_DOMAIN) + ".mo")).string();
    ASSERT_EQ(std::system(("msgfmt -o " + mo + " " + (dir / "de.po").string()).c_str()), 0);
    // A null directory only asks for the current binding. The answer is copied because the string
    // belongs to gettext and the binding changes below.
    std::string previous_dir = bindtextdomain(ZEL_TEXT_DOMAIN, nullptr);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    bindtextdomain(ZEL_TEXT_DOMAIN, dir.c_str());

    // Checked first: without a working catalogue "" would come back empty anyway, and the next
    // check would prove nothing.
    EXPECT_STREQ(zelconfig_translate("Video Device"), "Grafikkarte") << "the catalogue is not in effect";
    EXPECT_STREQ(zelconfig_translate(""), "");
    EXPECT_EQ(zelconfig_translate(nullptr), nullptr);

    // Binding and locale are process-wide, so they are put back for tests that run later.
    bindtextdomain(ZEL_TEXT_DOMAIN, previous_dir.c_str());
    std::setlocale(LC_MESSAGES, "C");
    fs::remove_all(dir);
}

} // namespace
