// zelconfig's terminal checks on a real pseudo-terminal: the size at start,
// a terminal made smaller or larger while it runs, terminal types, and the
// signals that end it on a screen; on a colour terminal, a monochrome one
// and one without function keys.
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <cstring>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace zeltest;


PtyOptions terminal_of(const Sandbox &box, int cols, int rows)
{
    PtyOptions options;
    options.cols = cols;
    options.rows = rows;
    options.env = box.env();
    return options;
}

struct TooSmall {
    int cols, rows;
};

class SmallTerminal : public ::testing::TestWithParam<TooSmall> {};

TEST_P(SmallTerminal, IsRefusedWithItsSizeAndStatusOne)
{
    Sandbox box;
    auto [cols, rows] = GetParam();
    PtyScreen screen(box.path(kZelconfig), {"-c"}, terminal_of(box, cols, rows));
    ASSERT_TRUE(screen.wait_for_input());
    std::string size = "(" + std::to_string(cols) + "x" + std::to_string(rows) + ")";
    EXPECT_EQ(screen.row_text(1), "Sorry, current window size " + size + " is too small.");
    EXPECT_EQ(screen.row_text(2), "Minimum window size is 80x24.  Exiting.");
    EXPECT_EQ(screen.row_text(3), "Press Return to continue");
    screen.send("x");
    ASSERT_TRUE(screen.wait_for_input()) << "only Return dismisses the message";
    screen.send("\r");
    ExitStatus end = screen.wait_exit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal, ::testing::Values(TooSmall{79, 24}, TooSmall{80, 23}, TooSmall{79, 23}),
                         [](const auto &info) {
                             return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

// A terminal of the minimum size, or one that reports no size, passes the
// check: the run goes on to read the options (two modes give the usage).
TEST(TerminalSize, MinimumAndUnknownSizesPass)
{
    Sandbox box;
    for (auto [cols, rows] : {std::pair{80, 24}, std::pair{0, 0}, std::pair{0, 30}, std::pair{132, 50}}) {
        PtyScreen screen(box.path(kZelconfig), {"-c", "-u"}, terminal_of(box, cols, rows));
        ExitStatus end = screen.wait_exit();
        EXPECT_EQ(end.code, 1) << cols << "x" << rows;
        EXPECT_EQ(screen.text().find("too small"), std::string::npos) << cols << "x" << rows;
        if (cols > 0 && rows > 0) {
            EXPECT_EQ(screen.row_text(0), "Usage: zelconfig [-v] [-s <hostname> ] -c|-u|-d<filename> [-f]");
        }
    }
}

// Shrinking while the program waits on its screens, on the introduction and
// on the confirmation screen, whose legend names its own keys: the error
// screen shows its own legend.
TEST(TerminalSize, ShrinkingWhileRunningEndsTheProgram)
{
    struct Case {
        const char *screen;
        std::vector<const char *> keys; // from the introduction to that screen (F2)
    } cases[] = {{"introduction", {}}, {"confirmation", {"\x1bOQ"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        Sandbox box;
        PtyScreen screen(box.path(kZelconfig), {}, terminal_of(box, 100, 30));
        ASSERT_TRUE(screen.wait_for_input());
        for (const char *key : c.keys) {
            screen.send(key);
            ASSERT_TRUE(screen.wait_for_input());
        }
        screen.resize(30, 99);
        ASSERT_TRUE(screen.wait_for_input());
        EXPECT_NE(screen.text().find("Sorry, unable to reduce window size smaller"), std::string::npos)
            << screen.text();
        EXPECT_NE(screen.text().find("than starting window size.  Exiting."), std::string::npos) << screen.text();
        EXPECT_EQ(screen.row_text(29), "    F2_OK    F6_Help") << screen.text();
        // Esc-2 stands for F2, which dismisses the error form; Return, the plain
        // terminal's message.
        screen.send("\x1b" "2\r");
        ExitStatus end = screen.wait_exit();
        EXPECT_EQ(end.code, 1);
    }
}

// The boot check hands the screens the console's own terminal type, which
// the system installs below its root: the screens start on it in colour
// (header white on red) and answer the Esc-digit keys.
TEST(ConsoleTerminal, TheBootChecksTypeStartsTheScreensInColour)
{
    Sandbox box;
    PtyOptions options = terminal_of(box, 80, 24);
    options.term = "qor-color";
    options.env.push_back("TERMINFO_DIRS=" + box.path("/usr/share/terminfo") + ":");
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_NE(screen.row_text(0).find("zelconfig - Introduction"), std::string::npos) << screen.text();
    EXPECT_EQ(screen.cell(0, 0).fg, 7);
    EXPECT_EQ(screen.cell(0, 0).bg, 1);
    screen.send("\x1b" "4"); // F4 leaves the introduction without writing anything
    ExitStatus end = screen.wait_exit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(access(box.path(kVLconfig).c_str(), F_OK), -1);
}

struct Terminal {
    const char *name;
    const char *term;
    bool function_keys; // the description has kf2 ... kf6
};

const Terminal kTerminals[] = {
    {"Colour", "xterm-256color", true},
    {"Mono", "vt100", true},
    {"NoFunctionKeys", "xterm-nofkeys", false},
};

class OnTerminal : public ::testing::TestWithParam<Terminal> {
protected:
    PtyOptions options(int cols = 80, int rows = 24) const
    {
        PtyOptions o = terminal_of(box, cols, rows);
        o.term = GetParam().term;
        o.env.push_back("TERMINFO_DIRS=" + test_terminfo_dir() + ":");
        return o;
    }
    std::string key(int n) const
    {
        // Esc and a digit stand in for a function key on every terminal.
        return "\x1b" + std::to_string(n);
    }
    std::string intro_legend() const
    {
        return GetParam().function_keys ? "    F2_Continue    F4_Bypass    F6_Help"
                                        : "    Esc-2_Continue    Esc-4_Bypass    Esc-6_Help";
    }
    Sandbox box;
};

const char *const kStored = "[XDISPLAY \"0\"]\ncoreKeyboard = \"IKBD\"\ncorePointer = \"ps2mouse\"\n";

// A hang-up, Ctrl-C, Ctrl-\ or a termination on the introduction and on the
// confirmation screen: the program ends by the signal, the terminal has its
// modes from before (stty -g), and the stored file is as it was, with nothing
// left beside it.
TEST_P(OnTerminal, EndingSignalOnAScreenGivesTheTerminalBack)
{
    box.write_file(kVLconfig, kStored);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        for (int presses : {0, 1}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (presses ? " on the confirmation screen" : " on the introduction"));
            PtyScreen screen(box.path(kZelconfig), {}, options());
            ASSERT_TRUE(screen.wait_for_input());
            EXPECT_EQ(screen.row_text(23), intro_legend());
            if (presses) {
                screen.send(key(2));
                ASSERT_TRUE(screen.wait_for_input());
                EXPECT_NE(screen.row_text(0).find("View and Edit"), std::string::npos) << screen.text();
            }
            kill(screen.pid(), sig);
            ExitStatus end = screen.wait_exit();
            EXPECT_EQ(end.signal, sig) << "exited " << end.exited << " with " << end.code;
            EXPECT_EQ(screen.modes(), screen.modes_at_start());
            EXPECT_EQ(box.read_file(kVLconfig), kStored);
            std::vector<std::string> beside;
            for (const auto &entry : std::filesystem::directory_iterator(box.path("/etc/velora/server/etc")))
                beside.push_back(entry.path().filename().string());
            EXPECT_EQ(beside, std::vector<std::string>{"VLconfig"});
        }
    }
}

// A terminal made larger: the screen takes the new size; the legend is on
// the new last row, and the keys still answer.
TEST_P(OnTerminal, GrowingTerminalTakesTheNewSize)
{
    PtyScreen screen(box.path(kZelconfig), {}, options());
    ASSERT_TRUE(screen.wait_for_input());
    screen.resize(30, 100);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(29), intro_legend()) << screen.text();
    EXPECT_EQ(screen.row_text(23), "") << screen.text();
    screen.send(key(4));
    EXPECT_TRUE(screen.wait_exit().exited);
    EXPECT_FALSE(box.exists(kVLconfig));
}

INSTANTIATE_TEST_SUITE_P(Terminals, OnTerminal, ::testing::ValuesIn(kTerminals),
                         [](const auto &info) { return std::string(info.param.name); });

// A terminal type without cursor addressing cannot show a screen: refused
// as an unknown type, nothing written.
TEST(TerminalType, WithoutCursorAddressingIsRefused)
{
    Sandbox box;
    PtyOptions options = terminal_of(box, 80, 24);
    options.term = "dumb";
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ExitStatus end = screen.wait_exit();
    EXPECT_TRUE(end.exited && end.code == 1) << end.code;
    EXPECT_NE(screen.text().find("The screens cannot start: the terminal type \"dumb\" is not known."),
              std::string::npos)
        << screen.text();
    EXPECT_FALSE(box.exists(kVLconfig));
}

} // namespace
