// The toolkit on a real pseudo-terminal, read back through libvterm: header
// and footer, Esc substitutes, menus, forms and the help viewer, under a
// colour terminal, a monochrome one, and one whose description lacks kf4.
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zeltest::PtyOptions;
using zeltest::PtyScreen;

struct Term {
    const char *name;  // test-name suffix
    const char *term;  // TERM
    bool colour;
    bool kf4;          // does the description define kf4
    const char *f5;    // the F5 key sequence
};

void PrintTo(const Term &term, std::ostream *out)
{
    *out << term.term;
}

const Term kTerms[] = {
    {"Colour", "xterm-256color", true, true, "\x1b[15~"},
    {"Mono", "vt100", false, true, "\x1bOt"},
    {"NoKf4", "xterm-nokf4", true, false, "\x1b[15~"},
};

const char *const kF2 = "\x1bOQ";
const char *const kF3 = "\x1bOR";
const char *const kDown = "\x1bOB";
const char *const kUp = "\x1bOA";
const char *const kEnd = "\x1b" "9"; // Esc-9: F9 ends the demo

// A private temporary directory, removed with everything below it.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "ttylib.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string &relative, const std::string &content) const
    {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << content;
    }
};

class Screen : public ::testing::TestWithParam<Term> {
protected:
    // Starts tty_demo with the widget arguments and waits for it to block.
    void start(const std::vector<std::string> &args)
    {
        PtyOptions options;
        options.term = GetParam().term;
        options.deadline = std::chrono::milliseconds(10000);
        options.env = {"ESCDELAY=0", "ZELCONFIG_ROOT=" + root_.path.string()};
        if (!GetParam().kf4)
            options.env.push_back("TERMINFO=" + zeltest::test_terminfo_dir());
        screen_ = std::make_unique<PtyScreen>(TTY_DEMO, args, options);
        ASSERT_TRUE(screen_->wait_for_input());
    }

    void press(const std::string &keys)
    {
        screen_->send(keys);
        ASSERT_TRUE(screen_->wait_for_input());
    }

    std::string row(int r) const { return screen_->row_text(r); }
    std::string footer() const { return row(screen_->rows() - 1); }
    std::string outcome() const { return row(1); }
    std::pair<int, int> cursor() const { return screen_->cursor(); }
    bool colour() const { return GetParam().colour; }

    // The row holding `text`, or -1.
    int find_row(const std::string &text) const
    {
        for (int r = 0; r < screen_->rows(); ++r)
            if (row(r).find(text) != std::string::npos)
                return r;
        return -1;
    }

    TempDir root_;
    std::unique_ptr<PtyScreen> screen_;
};

const char *const kHorizontal = "\u2500";
const char *const kVertical = "\u2502";

TEST_P(Screen, HeaderAndFooterLines)
{
    start({"keys", "0x2000008"}); // FK_CONTINUE | FK_HELP
    EXPECT_NE(row(0).find("Keys"), std::string::npos);
    EXPECT_EQ(footer(), "    F2_Continue    F6_Help");
    const int last = screen_->rows() - 1;
    if (colour()) {
        for (int col : {0, 3, 79}) {
            EXPECT_EQ(screen_->cell(0, col).fg, 7) << "header column " << col;
            EXPECT_EQ(screen_->cell(0, col).bg, 1) << "header column " << col;
            EXPECT_EQ(screen_->cell(last, col).fg, 0) << "footer column " << col;
            EXPECT_EQ(screen_->cell(last, col).bg, 2) << "footer column " << col;
        }
        EXPECT_EQ(screen_->cell(5, 10).bg, 4) << "the screen's background is blue";
        EXPECT_EQ(row(0), "  Keys");
    } else {
        EXPECT_EQ(screen_->cell(0, 0).text, kHorizontal);
        EXPECT_EQ(screen_->cell(0, 1).text, " ");
        EXPECT_EQ(screen_->cell(0, 2).text, "K");
        EXPECT_EQ(screen_->cell(0, 7).text, kHorizontal) << "line after \" Keys \"";
        EXPECT_EQ(screen_->cell(0, 79).text, kHorizontal);
        EXPECT_EQ(screen_->cell(last - 1, 40).text, kHorizontal) << "line above the footer";
    }
}

TEST_P(Screen, EscSubstitutesAndLegendSwitch)
{
    start({"keys", "0x8"}); // FK_CONTINUE
    EXPECT_EQ(footer(), "    F2_Continue");
    press("\x1b");
    EXPECT_EQ(footer(), "    Esc-2_Continue");
    press("2");
    EXPECT_EQ(outcome(), "keys=266");
    press("\x1b");
    press("\x1b");
    press("2");
    EXPECT_EQ(outcome(), "keys=266 266") << "a second Esc is ignored";
    press("\x1bq");
    EXPECT_EQ(outcome(), "keys=266 266 113");
    EXPECT_EQ(footer(), "    Esc-2_Continue") << "the Esc legend stays until Esc F";
    press("\x1b");
    press("f");
    EXPECT_EQ(outcome(), "keys=266 266 113 27");
    EXPECT_EQ(footer(), "    F2_Continue");
    press(kF2);
    press("\x0c"); // Ctrl-L is never returned
    press("a");
    EXPECT_EQ(outcome(), "keys=266 266 113 27 266 97");
}

TEST_P(Screen, CtrlLRepaintsAGarbledTerminal)
{
    start({"keys", "0x8"});
    press("g");
    EXPECT_EQ(row(0).find("Keys"), std::string::npos) << "the demo cleared the terminal behind curses' back";
    EXPECT_EQ(footer(), "");
    press("\x0c");
    EXPECT_NE(row(0).find("Keys"), std::string::npos);
    EXPECT_EQ(outcome(), "keys=103");
    EXPECT_EQ(footer(), "    F2_Continue");
}

TEST_P(Screen, MissingFunctionKeyShowsItsEscForm)
{
    start({"keys", "0x2008"}); // FK_CONTINUE | FK_CHANGE
    EXPECT_EQ(footer(), GetParam().kf4 ? "    F2_Continue    F4_Change" : "    F2_Continue    Esc-4_Change");
}

TEST_P(Screen, FlexListNamesTheActions)
{
    start({"keys", "0x2000088", "Continue", "Quit Without Save", "Help"}); // F2, F3, F6
    EXPECT_EQ(footer(), "    F2_Continue    F3_Quit Without Save    F6_Help");
    press("\x1b");
    EXPECT_EQ(footer(), "    Esc-2_Continue    Esc-3_Quit Without Save    Esc-6_Help");
}

TEST_P(Screen, FooterDropsItemsThatDoNotFit)
{
    // Each item adds its length plus 4: the first five take 78 columns, so
    // F6_Help and every later item are dropped; with Esc-4_Bypass two more
    // columns push F5_Exit out as well.
    start({"keys", "0x83000898"}); // bits 3, 4, 7, 11, 24, 25, 31
    EXPECT_EQ(footer(), std::string("    F2_Continue    F2_Begin Installation    F3_Go Back    ") +
                            (GetParam().kf4 ? "F4_Bypass    F5_Exit" : "Esc-4_Bypass"));
}

std::vector<std::string> numbered_items(int n)
{
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("Item " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    return items;
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string> &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_P(Screen, MenuPagesFromTheSelection)
{
    // 20 items on 8 rows, selection at item 5: items 4 to 11 with scroll marks.
    start(concat({"menu", "8", "0xE", "5", "-"}, numbered_items(20)));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row(3 + i), std::string(i == 0 ? "^" : i == 7 ? "v" : kVertical) + "   " +
                                  (i == 1 ? "[X] " : "[ ] ") + numbered_items(20)[4 + i])
            << "row " << 3 + i;
    EXPECT_EQ(cursor(), std::make_pair(4, 4)) << "cursor on the selected item's mark";
    if (colour()) {
        EXPECT_EQ(screen_->cell(4, 4).bg, 6) << "the cursor item's mark in the focus colour";
        EXPECT_EQ(screen_->cell(4, 8).bg, 4) << "its text is not highlighted";
    } else {
        EXPECT_FALSE(screen_->cell(4, 4).reverse) << "the mark's first column stays plain";
        EXPECT_TRUE(screen_->cell(4, 5).reverse);
        EXPECT_FALSE(screen_->cell(4, 8).reverse);
    }
    for (int i = 0; i < 6; ++i)
        press(kDown);
    EXPECT_EQ(row(3).substr(4), "[ ] Item 04") << "item 11 is still on the page";
    press(kDown);
    EXPECT_EQ(row(3).substr(4), "[X] Item 05") << "the page moved down by one item";
    EXPECT_EQ(cursor(), std::make_pair(10, 4));
}

TEST_P(Screen, RadioMenuRefusesEmptyChoiceAndDeselect)
{
    start({"menu", "8", "0xE", "-1", "Devices", "Alpha", "Beta", "Gamma"});
    EXPECT_EQ(row(3), "    Devices");
    EXPECT_EQ(screen_->cell(4, 4).text, kHorizontal) << "title underline";
    press("\x1b" "2");
    EXPECT_EQ(outcome(), "") << "F2 without a selection is refused";
    press(kUp);
    EXPECT_EQ(cursor(), std::make_pair(5, 4)) << "cursor up on item 0 stays";
    press(kDown);
    press("\r");
    press("\r");
    EXPECT_EQ(row(6), "    [X] Beta") << "Return on the selected item keeps it";
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 sel=1");
}

TEST_P(Screen, MenuStartWithCursorHintEndsWithoutChoice)
{
    start({"menu", "8", "0xE", "-4", "-", "Alpha", "Beta", "Gamma"});
    EXPECT_EQ(cursor(), std::make_pair(5, 4)) << "-4 puts the cursor on item 2";
    EXPECT_EQ(row(5), "    [ ] Gamma");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 sel=-4");
}

// Space and "x" mark the cursor item as Return does, in a list of one
// choice and in one of several.
TEST_P(Screen, SpaceAndXMarkTheCursorItem)
{
    struct Case {
        const char *flags;
        const char *key;
        const char *outcome;
    } cases[] = {
        {"0xE", " ", "result=266 sel=1"},
        {"0xE", "x", "result=266 sel=1"},
        {"0xC", " ", "result=266 sel=2"}, // several: bit 1 of the selection word
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " [" + c.key + "]");
        start({"menu", "8", c.flags, c.flags == std::string("0xE") ? "-1" : "0", "-", "Alpha", "Beta", "Gamma"});
        press(kDown);
        press(c.key);
        EXPECT_EQ(row(4), "    [X] Beta") << screen_->text();
        press(kF2);
        EXPECT_EQ(outcome(), c.outcome);
    }
}

TEST_P(Screen, MenuTypeAhead)
{
    start({"menu", "8", "0xE", "-1", "-", "Logitech", "Microsoft", "Mouse Systems", "Mono", "PS/2"});
    press("m");
    EXPECT_EQ(cursor(), std::make_pair(4, 8)) << "Microsoft, cursor after the typed letter";
    press("o");
    EXPECT_EQ(cursor(), std::make_pair(5, 9)) << "Mouse Systems";
    press("z");
    EXPECT_EQ(cursor(), std::make_pair(5, 9)) << "no match: the bell, the typed text stays \"mo\"";
    press("n");
    EXPECT_EQ(cursor(), std::make_pair(6, 10)) << "Mono";
    press("x");
    EXPECT_EQ(row(6), "    [X] Mono") << "x matching nothing marks like Return";
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 sel=3");
}

TEST_P(Screen, IntroFormKeys)
{
    start({"intro"});
    EXPECT_EQ(footer(), std::string("    F2_Continue    ") + (GetParam().kf4 ? "F4" : "Esc-4") + "_Bypass    F6_Help");
    EXPECT_EQ(cursor(), std::make_pair(screen_->rows() - 1, 0)) << "cursor parked";
    press("\r");
    EXPECT_EQ(outcome(), "") << "Return only rings the bell";
    press("\x1b" "4");
    EXPECT_EQ(outcome(), "result=268");
}

TEST_P(Screen, IntroFormEndsOnF2)
{
    start({"intro"});
    press(kF2);
    EXPECT_EQ(outcome(), "result=266");
}

// A trial run's alarm rings while a form waits (the error screen of a
// terminal made smaller during a trial): an interrupted wait for a key is no
// closed terminal. The form stays up and ends on F2.
TEST_P(Screen, FormWaitsWhileAnAlarmRings)
{
    start({"alarm"});
    press(kF2);
    EXPECT_EQ(outcome(), "result=266") << screen_->text();
}

// A hang-up, Ctrl-C, Ctrl-\ or a termination on a screen: the terminal gets
// its modes back (echo, line input) before the signal ends the program.
TEST_P(Screen, EndingSignalGivesTheTerminalBack)
{
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        start({"intro"});
        EXPECT_NE(screen_->modes(), screen_->modes_at_start()) << "curses reads keys one by one";
        kill(screen_->pid(), sig);
        const zeltest::ExitStatus status = screen_->wait_exit();
        EXPECT_EQ(status.signal, sig) << "exited " << status.exited << " with " << status.code;
        EXPECT_EQ(screen_->modes(), screen_->modes_at_start());
    }
}

// A terminal made larger: curses takes the new size, the legend moves to the
// new last row and the header spans the new width.
TEST_P(Screen, GrowingTerminalMovesTheLegend)
{
    start({"intro"});
    const std::string legend = footer();
    screen_->resize(30, 100);
    ASSERT_TRUE(screen_->wait_for_input());
    EXPECT_EQ(row(29), legend) << screen_->text();
    EXPECT_EQ(row(23), "") << screen_->text();
    EXPECT_NE(row(2).find("Press F2 to go on"), std::string::npos);
    if (colour())
        EXPECT_EQ(screen_->cell(0, 99).bg, 1) << "the header's colour reaches the new last column";
    else
        EXPECT_EQ(screen_->cell(0, 99).text, kHorizontal);
    press(kF2);
    EXPECT_EQ(outcome(), "result=266");
}

TEST_P(Screen, ErrorFormIgnoresF4)
{
    start({"error"});
    EXPECT_EQ(footer(), "    F2_OK    F6_Help");
    EXPECT_EQ(row(2), "  It failed.");
    press("\x1b" "4");
    EXPECT_EQ(outcome(), "");
    press("\x1b" "2");
    EXPECT_EQ(outcome(), "result=266");
}

TEST_P(Screen, RestartedCursesKeepsTheColourScheme)
{
    start({"restart"});
    EXPECT_EQ(row(2), "  Curses started again.");
    EXPECT_EQ(footer(), "    F2_OK    F6_Help");
    if (colour()) {
        EXPECT_EQ(screen_->cell(5, 10).bg, 4) << "the screen's background is blue again";
        EXPECT_EQ(screen_->cell(screen_->rows() - 1, 3).bg, 2) << "the footer is green";
    }
    press(kF2);
    EXPECT_EQ(outcome(), "result=266");
}

TEST_P(Screen, FormFocusStartsOnTheRadioField)
{
    start({"radio", "Current configuration:", "-1", "Change Video Device", "Change Keyboard",
           "Change Pointing Device"});
    EXPECT_EQ(row(2), "  Current configuration:");
    // Aligned labels share the width of the longest, "Configure Devices:".
    EXPECT_EQ(row(4), "    Video Device:      Acme 3D");
    EXPECT_EQ(row(5), "    Monitor Type:      MultiFrequency 48kHz");
    EXPECT_EQ(row(7), "      Configure Devices");
    EXPECT_EQ(cursor(), std::make_pair(9, 6)) << "on the radio list's first mark";
    press(kDown);
    press("\t");
    press("\r");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 sel=2");
}

// On 80x24, a text of `lines` lines (an empty line after the first
// `paragraph` of them, when not 0) above two display-only fields, the second
// with a blank row after it, and the radio list of five items. The list gets
// the rows down to the footer; when fewer than three item rows would be
// left, the body gives up rows: the blank row, the text's empty line, the
// list's own rows down to one (it scrolls), and only then text lines after
// the first paragraph. The text's first line always stays on row 2.
TEST_P(Screen, RadioFieldKeepsAFewRowsAboveTheFooter)
{
    struct Case {
        int lines;      // non-empty text lines
        int paragraph;  // lines before an empty line; 0: none
        std::vector<int> shown; // the text lines in view, from row 2
        int title_row;  // the list's title
        int page;       // item rows in view
    } cases[] = {
        {8, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 14, 5},                          // room for every item
        {10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 16, 3},                  // exactly the few rows
        {12, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 17, 2},          // no blank row, two item rows
        {12, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 17, 2},          // and no empty text line
        {16, 3, {1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 18, 1},   // lines after the first paragraph go
        {16, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 18, 1},      // one paragraph: its end goes
    };
    const std::vector<std::string> items{"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"};
    auto line = [](int i) { return (i < 10 ? "Line 0" : "Line ") + std::to_string(i); };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " text lines, paragraph " + std::to_string(c.paragraph));
        std::string text;
        for (int i = 1; i <= c.lines; ++i)
            text += line(i) + (i == c.paragraph ? "\n\n" : "\n");
        start(concat({"radio", text, "-1"}, items));
        ASSERT_EQ(screen_->rows(), 24);
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(row(2 + static_cast<int>(i)), "  " + line(c.shown[i])) << screen_->text();
        // One empty row under the text, then the fields.
        const int video_row = 3 + static_cast<int>(c.shown.size());
        EXPECT_EQ(row(video_row - 1), "");
        EXPECT_EQ(row(video_row), "    Video Device:      Acme 3D");
        EXPECT_EQ(row(video_row + 1), "    Monitor Type:      MultiFrequency 48kHz");
        EXPECT_EQ(row(c.title_row), "      Configure Devices");
        // The item rows from item `top`, with the scroll marks in column 2
        // when not all items are in view (a one-row page shows the lower one).
        const int first_item = c.title_row + 2;
        const int last_item = first_item + c.page - 1;
        auto expect_page = [&](int top) {
            for (int i = 0; i < c.page; ++i) {
                const char *mark = c.page == 5         ? " "
                                   : i == c.page - 1   ? (top + c.page < 5 ? "v" : "-")
                                   : i == 0            ? (top > 0 ? "^" : "-")
                                                       : kVertical;
                EXPECT_EQ(row(first_item + i), std::string("  ") + mark + "   [ ] " + items[top + i]);
            }
        };
        expect_page(0);
        for (int r = last_item + 1; r < 21; ++r)
            EXPECT_EQ(row(r), "") << "row " << r;
        EXPECT_EQ(footer(), "    F2_Continue    F6_Help");
        EXPECT_EQ(cursor(), std::make_pair(first_item, 6));
        for (int i = 0; i < 4; ++i)
            press(kDown);
        expect_page(5 - c.page);
        EXPECT_EQ(cursor(), std::make_pair(last_item, 6)) << "on the last item";
        press("\r");
        press(kF2);
        EXPECT_EQ(outcome(), "result=266 sel=4");
        EXPECT_EQ(footer(), "    F2_Continue    F6_Help");
    }
}

TEST_P(Screen, ConfirmFieldSetsYes)
{
    start({"confirm", "0"});
    const int no = find_row("No");
    ASSERT_GT(no, 0);
    EXPECT_EQ(row(no), "      [X] No");
    press(kUp);
    press("\r");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 value=1");
}

struct TextCase {
    const char *keys;
    const char *value;
};

TEST_P(Screen, FreshTextField)
{
    // Return keeps the value and, on the form's last text field, points to F2.
    const TextCase cases[] = {{"d", "d"}, {"\b", ""}, {"", "abc"}, {" x", "abc"}, {"de\b\bf", "f"}};
    for (const TextCase &c : cases) {
        start({"text", "abc", "1"});
        EXPECT_EQ(cursor(), std::make_pair(2, 8)) << "fresh: the cursor at the field's start";
        press(std::string(c.keys) + "\r");
        EXPECT_EQ(row(5), "  > Press F2 to go to the next screen.");
        press(kF2);
        EXPECT_EQ(outcome(), std::string("result=266 value=[") + c.value + "]") << "keys " << c.keys;
    }
}

TEST_P(Screen, TextFieldScrollsPastItsWidth)
{
    start({"text", "", "0"});
    press("abcdefghijkl");
    EXPECT_EQ(row(2), "  Name: <defghijkl");
    if (colour()) {
        EXPECT_EQ(screen_->cell(2, 9).bg, 6) << "the field being edited in the focus colour";
    }
    EXPECT_EQ(cursor(), std::make_pair(2, 18));
    press("\b\b\b");
    EXPECT_EQ(row(2), "  Name: abcdefghi");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 value=[abcdefghi]");
}

TEST_P(Screen, InstallationIntroductionOnlyOnce)
{
    root_.write("tmp/.run_install_intro", "");
    start({"wintro"});
    EXPECT_NE(row(0).find("The Halvex Installation Program"), std::string::npos);
    EXPECT_EQ(footer(), "    F2_Continue    F6_Help");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 again=-1");
    EXPECT_FALSE(fs::exists(root_.path / "tmp/.run_install_intro"));
}

TEST_P(Screen, WerrorWaitsForReturn)
{
    start({"werror"});
    EXPECT_EQ(row(2), "  Disk /dev/dsk0 is 100% full.");
    EXPECT_EQ(row(5), "  Press Return to continue");
    press("x \x1b" "2");
    EXPECT_EQ(row(2), "  Disk /dev/dsk0 is 100% full.") << "every key but Return is ignored";
    press("\r");
    EXPECT_EQ(outcome(), "returned");
}

TEST_P(Screen, EscBeforeTheFirstFooterKeepsTheEscLegend)
{
    start({"werror"});
    press("\x1b");
    press("\r");
    EXPECT_EQ(outcome(), "returned");
    EXPECT_EQ(footer(), "    Esc-2_Continue");
}

// A program that ends with exit while the screens are up (a malformed
// database file found while a screen asks for its options) hands the
// terminal back reading lines with echo. The screen is not cleared: without
// an alternate screen the last message stays readable.
TEST_P(Screen, ExitWithTheScreensUpRestoresTheTerminal)
{
    start({"exit"});
    EXPECT_FALSE(screen_->line_mode()) << "curses reads keys one by one";
    screen_->send(kF2);
    const zeltest::ExitStatus status = screen_->wait_exit();
    EXPECT_TRUE(status.exited && status.code == 1) << "code " << status.code << ", signal " << status.signal;
    EXPECT_TRUE(screen_->line_mode()) << screen_->text();
    if (colour())
        EXPECT_EQ(find_row("zelconfig - Introduction"), -1) << "back from the alternate screen\n" << screen_->text();
    else
        EXPECT_NE(find_row("Ended with the screens up."), -1) << screen_->text();
}

// A help directory: topics with a short and a long text, how-to with one
// text, and no reference index at all.
class Help : public Screen {
protected:
    void SetUp() override
    {
        help_.write("topics/Topics", "! subjects of the screens\nNavigation\n\tnavigation.txt\nLong Text\n\tlong.txt\n");
        help_.write("topics/navigation.txt", "line one\nline two\nline three\nline four\nline five\n");
        std::string text;
        for (int i = 1; i <= 40; ++i)
            text += "long line " + std::to_string(i) + "\n";
        help_.write("topics/long.txt", text);
        help_.write("howto/Howto", "Test the Configuration\n\ttest.txt\n");
        help_.write("howto/test.txt", "Press F2 on the test screen.\n");
    }

    void open(const std::vector<std::string> &subjects)
    {
        start(concat({"-h", help_.path.string(), "help"}, subjects));
    }

    TempDir help_;
};

TEST_P(Help, SubjectThenListThenMainIndexThenLeave)
{
    open({"Navigation"});
    EXPECT_NE(row(0).find("Navigation"), std::string::npos);
    EXPECT_EQ(row(3), "        line one");
    EXPECT_EQ(footer(), "    F3_Topics    " + std::string(GetParam().kf4 ? "F5" : "F5") + "_Exit Help");
    press(kF3);
    EXPECT_NE(row(0).find("Help Subjects"), std::string::npos);
    EXPECT_EQ(row(3), "            [X] Navigation");
    EXPECT_EQ(footer(), "    F2_Goto    F3_Main Index    F5_Exit Help");
    press(kF3);
    EXPECT_NE(row(0).find("Help Main Index"), std::string::npos);
    press(GetParam().f5);
    EXPECT_EQ(outcome(), "closed=1");
    EXPECT_EQ(row(5), "  caller screen 0") << "the caller's screen is redrawn";
}

TEST_P(Help, FormHelpKeyOpensItsSubjectAndReturnsToTheForm)
{
    start({"-h", help_.path.string(), "intro"});
    press("\x1b" "6");
    EXPECT_NE(row(0).find("Navigation"), std::string::npos);
    EXPECT_EQ(row(3), "        line one");
    press(GetParam().f5);
    EXPECT_NE(row(2).find("Press F2 to go on"), std::string::npos) << "the form is redrawn";
    EXPECT_EQ(footer(), "    Esc-2_Continue    Esc-4_Bypass    Esc-6_Help") << "the Esc legend stays in force";
    press(kF2);
    EXPECT_EQ(outcome(), "result=266");
}

// F1, F6 (or its Esc form) and "?" open the help of the form's field.
TEST_P(Help, EveryHelpKeyOpensTheFieldsSubject)
{
    for (const char *key : {"\x1bOP", "\x1b" "6", "?"}) {
        SCOPED_TRACE(key + (key[0] == '\x1b'));
        start({"-h", help_.path.string(), "intro"});
        press(key);
        EXPECT_NE(row(0).find("Navigation"), std::string::npos) << screen_->text();
        EXPECT_EQ(row(3), "        line one");
        press(GetParam().f5);
        press(kF2);
        EXPECT_EQ(outcome(), "result=266");
    }
}

// The legend form changed inside the viewer (Esc there, or Esc F): the list
// the viewer returns to shows its legend in the form now in force.
TEST_P(Help, LegendFormChangedInTheViewerShowsOnTheList)
{
    start({"-h", help_.path.string(), "radio", "Pick one.", "-1", "Alpha", "Beta"});
    press("?");
    press("\x1b");
    press("5"); // Esc-5: leaves the viewer with the Esc legend in force
    EXPECT_EQ(row(2), "  Pick one.");
    EXPECT_EQ(footer(), "    Esc-2_Continue    Esc-6_Help");
    press("\x1b");
    press("?");
    press("\x1b");
    press("f"); // back to the function keys inside the viewer
    press(GetParam().f5);
    EXPECT_EQ(footer(), "    F2_Continue    F6_Help");
    press("\r");
    press(kF2);
    EXPECT_EQ(outcome(), "result=266 sel=0");
}

TEST_P(Help, ShortTextRingsAtItsEnd)
{
    open({"Navigation"});
    EXPECT_EQ(cursor(), std::make_pair(3, 8));
    for (int i = 0; i < 6; ++i)
        press(kDown);
    EXPECT_EQ(cursor(), std::make_pair(7, 8)) << "the cursor stops on the fifth line";
    EXPECT_EQ(row(3), "        line one") << "nothing scrolls";
}

TEST_P(Help, LongTextScrolls)
{
    open({"Long Text"});
    const int area = screen_->rows() - 7;
    EXPECT_EQ(screen_->cell(3, 1).text, "-") << "nothing above";
    EXPECT_EQ(screen_->cell(3 + area - 1, 1).text, "v") << "more below";
    for (int i = 0; i < area; ++i)
        press(kDown);
    EXPECT_EQ(row(3), " ^      long line 2");
    EXPECT_EQ(cursor(), std::make_pair(3 + area - 1, 8));
    press(GetParam().f5);
    EXPECT_EQ(outcome(), "closed=1");
}

TEST_P(Help, UnknownSubjectOpensTheListAndMainIndexRemembersCategory)
{
    open({"No Such Subject", "-"});
    EXPECT_NE(row(0).find("Help Subjects"), std::string::npos);
    press(kF3);
    press(kDown);
    press("\r");
    press(kF2);
    EXPECT_NE(row(0).find("Help Subjects"), std::string::npos);
    EXPECT_EQ(row(3), "            [X] Test the Configuration");
    press("\x1b" "5");
    press("\r"); // the second opening starts at the main index
    EXPECT_NE(row(0).find("Help Main Index"), std::string::npos);
    const int howto = find_row("How To");
    ASSERT_GT(howto, 0);
    EXPECT_EQ(row(howto), "            [X] How To");
    press("\x1b" "5");
    EXPECT_EQ(outcome(), "closed=2");
}

TEST_P(Help, MissingIndexStillLetsTheUserLeave)
{
    open({"-"});
    press(kDown);
    press(kDown);
    press("\r");
    press(kF2);
    EXPECT_NE(row(0).find("Help Subjects"), std::string::npos) << "the empty Reference list";
    press(kF2);
    EXPECT_NE(row(0).find("Help Subjects"), std::string::npos) << "nothing to go to";
    press(kF3);
    EXPECT_NE(row(0).find("Help Main Index"), std::string::npos);
    press(GetParam().f5);
    EXPECT_EQ(outcome(), "closed=1");
}

// A terminal type curses does not know, or one without cursor addressing
// (dumb): the screens that wait for keys could never be drawn or ended, so
// the program ends at once and says why.
TEST(UnknownTerminal, ScreensEndTheProgramWithTheTerminalType)
{
    TempDir root;
    root.write("tmp/.run_install_intro", "");
    struct Case {
        const char *widget;
        const char *term;
    } cases[] = {{"intro", "no-such-terminal"}, {"error", "no-such-terminal"}, {"confirm", "no-such-terminal"},
                 {"wintro", "no-such-terminal"}, {"intro", "dumb"}};
    for (const auto &[widget, term] : cases) {
        SCOPED_TRACE(std::string(widget) + " on " + term);
        PtyOptions options;
        options.term = term;
        options.deadline = std::chrono::milliseconds(10000);
        options.env = {"ZELCONFIG_ROOT=" + root.path.string()};
        std::vector<std::string> args{widget};
        if (std::string(widget) == "confirm")
            args.push_back("1");
        PtyScreen screen(TTY_DEMO, args, options);
        EXPECT_EQ(screen.wait(), PtyScreen::Waited::exit) << screen.text();
        const zeltest::ExitStatus status = screen.wait_exit();
        EXPECT_TRUE(status.exited && status.code == 1) << "code " << status.code << ", signal " << status.signal;
        EXPECT_NE(screen.text().find("The screens cannot start: the terminal type \"" + std::string(term) +
                                     "\" is not known."),
                  std::string::npos)
            << screen.text();
    }
}

std::string term_name(const ::testing::TestParamInfo<Term> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Terms, Screen, ::testing::ValuesIn(kTerms), term_name);
INSTANTIATE_TEST_SUITE_P(Terms, Help, ::testing::ValuesIn(kTerms), term_name);

} // namespace
