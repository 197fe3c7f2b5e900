// The interactive configuration on a pseudo-terminal in a sandbox root: the
// roads of a run through the introduction, the confirmation screen, the
// device and attribute screens, the exit check, the test screen and the
// trial run, and what each road writes.
#include "x_display.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace zeltest;


const char *const kF2 = "\x1bOQ"; // xterm's function keys
const char *const kF3 = "\x1bOR";
const char *const kF4 = "\x1bOS";
const char *const kF5 = "\x1b[15~";
const char *const kF6 = "\x1b[17~";
const char *const kDown = "\x1bOB";
const char *const kUp = "\x1bOA";

// A machine for the probe: one PCI display card, a PS/2 mouse and a keyboard;
// no monitor it can identify.
void install_machine(const Sandbox &box, const std::string &device_id)
{
    std::string dir = "/sys/bus/pci/devices/0000:01:00.0/";
    box.write_file(dir + "class", "0x030000\n");
    box.write_file(dir + "vendor", "0x10de\n");
    box.write_file(dir + "device", device_id + "\n");
    box.write_file(dir + "subsystem_vendor", "0x1043\n");
    box.write_file(dir + "subsystem_device", "0x4021\n");
    box.write_file(dir + "revision", "0xb2\n");
    box.write_file(dir + "boot_vga", "1\n");
    box.write_file("/proc/bus/input/devices", "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
                                              "N: Name=\"ImPS/2 Generic Wheel Mouse\"\n"
                                              "H: Handlers=mouse0 event2 \n\n");
    box.write_file("/etc/default/keyboard", "XKBMODEL=\"pc104\"\nXKBLAYOUT=\"us\"\n");
}

// The stored configuration of the workstation before its card was replaced:
// a tested GeForce2 MX with a 17-inch CRT and a PS/2 mouse.
const char *const kStoredGeForce = R"VL([XDISPLAY "0"]
coreKeyboard = "IKBD"
corePointer = "ps2mouse"
listOfScreens = "geforce2mx"

[XSCREEN "QVTXnvidia"]
ddxHandler = "ddxQVTXnvidia.so.1"
ddxInitFunc = "QVTXnvidiaInit"
AdapterManufacturer = "NVIDIA"
AdapterModel = "GeForce2 MX (32MB)"

[XSCREENCONFIG "geforce2mx"]
device = "QVTXnvidia"
res = "1024x768"
defdepth = "8"
size = "17-inch (43cm)"
board = "nvidia/geforce2mx.xqa"
monitor = "generic/crt17.vda"
dpix = "75"
dpiy = "75"
desktop = "1024x768"
hz = "85"
MonitorManufacturer = "Generic"
MonitorModel = "17-inch CRT (70 kHz)"
DisplayChksum = "10de0110"

[XINPUT "ps2mouse"]
protocol = "PS/2"
buttons = "3"
dev = "/dev/kdmouse"
ptrfile = "ps2-3.ptr"
MouseManufacturer = "Generic"
MouseModel = "PS/2 Mouse (3 buttons)"
PtrChksum = "ps2-3"

[TESTEDOK "TestedOK"]
TestedByUser = "1"
)VL";

const char *const kTnt2 = "0x0028";
const char *const kQorhost = "/usr/velora/bin/qorhost";

// Clicks Xcheck's "Yes" once its window shows; false when it never does.
bool click_yes(const std::string &display)
{
    auto yes = wait_for_window(display, "Yes, the display works");
    if (!yes)
        return false;
    x_tool(display, {"xdotool", "mousemove", "--window", *yes, "10", "10", "click", "1"});
    return true;
}

// A run of zelconfig on its own sandbox root with the stand-ins of the
// keyboard commands.
class Interactive : public ::testing::Test {
protected:
    Sandbox box;
    ReservedDisplay display;

    void SetUp() override
    {
        for (const char *command : {"/usr/sbin/eeprom", "/usr/lib/set_keyboard_layout", "/usr/bin/loadkeys"})
            box.install_command(command);
    }
    std::unique_ptr<PtyScreen> start(const std::vector<std::string> &args, int rows = 24,
                                     const std::string &term = "xterm-256color")
    {
        PtyOptions options;
        options.rows = rows;
        options.term = term;
        options.env = box.env();
        options.env.push_back("ZELCONFIG_DISPLAY=" + display.number());
        options.env.push_back("TERMINFO_DIRS=" + test_terminfo_dir() + ":"); // the test entries
        return std::make_unique<PtyScreen>(box.path(kZelconfig), args, options);
    }
    // Sends keys on the screen titled `title` and waits for the next screen.
    static void on(PtyScreen &screen, const std::string &title, const std::vector<const char *> &keys)
    {
        ASSERT_EQ(screen.row_text(0), "  " + title) << screen.text();
        for (const char *key : keys) {
            screen.send(key);
            ASSERT_TRUE(screen.wait_for_input());
        }
    }
};

const char *const kIntro = "zelconfig - Introduction";
const char *const kConfirm = "zelconfig - View and Edit Window System Configuration";
const char *const kVideo = "Video Device Selection";
const char *const kMonitor = "Monitor Type Selection";
const char *const kDepth = "Resolution/Colors Selection";
const char *const kDesktop = "Virtual Screen Resolution Selection";
const char *const kTest = "zelconfig Window System Configuration Test";

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The replaced card: the probe finds a TNT2 where a GeForce2 MX was stored.
class ReplacedCard : public Interactive {
protected:
    void SetUp() override
    {
        Interactive::SetUp();
        install_machine(box, kTnt2);
        box.write_file(kVLconfig, kStoredGeForce);
    }
    // From the start to the confirmation screen.
    std::unique_ptr<PtyScreen> to_confirmation(const std::vector<std::string> &args = {})
    {
        auto screen = start(args);
        EXPECT_TRUE(screen->wait_for_input());
        on(*screen, kIntro, {kF2});
        return screen;
    }
    // From the confirmation screen to a running trial: Xcheck's "No"
    // button, or nothing when it never shows.
    std::optional<std::string> start_trial(PtyScreen &screen)
    {
        on(screen, kConfirm, {kF2});
        EXPECT_EQ(screen.row_text(0), std::string("  ") + kTest);
        screen.send(kF2);
        return wait_for_window(display.number(), "^No$");
    }
    // From the confirmation screen: "No changes needed", then F4 on the test
    // screen writes the new card without a test mark.
    void bypass_the_test(PtyScreen &screen)
    {
        on(screen, kConfirm, {kF2});
        EXPECT_EQ(screen.row_text(0), std::string("  ") + kTest);
        screen.send(kF4);
        EXPECT_EQ(screen.wait_exit().code, 0);
        std::string written = box.read_file(kVLconfig);
        EXPECT_TRUE(has(written, "AdapterModel = \"RIVA TNT2 (32MB)\"")) << written;
        EXPECT_FALSE(has(written, "TESTEDOK")) << written;
    }
    // The video pass from the confirmation screen: the board whose list entry
    // starts with `board` and the resolution entry starting with `mode`, then a
    // trial answered with Yes.
    void choose_and_test(PtyScreen &screen, const std::string &board, const std::string &mode)
    {
        const std::string mark_board = board + "\r", mark_mode = mode + "\r";
        on(screen, kConfirm, {kDown, "\r", kF2});
        on(screen, kVideo, {mark_board.c_str()});
        ASSERT_TRUE(has(screen.text(), "[X] " + board)) << screen.text();
        on(screen, kVideo, {kF2});
        on(screen, kMonitor, {kF2});
        on(screen, kDepth, {mark_mode.c_str()});
        ASSERT_TRUE(has(screen.text(), "[X] " + mode)) << screen.text();
        on(screen, kDepth, {kF2});
        on(screen, kDesktop, {kF2});
        on(screen, kConfirm, {kF2});
        on(screen, kTest, {});
        screen.send(kF2);
        ASSERT_TRUE(click_yes(display.number())) << "Xcheck never showed its buttons";
    }
    // The stored file as it was, and no backup made.
    bool unchanged()
    {
        return box.read_file(kVLconfig) == kStoredGeForce && !box.exists("/etc/velora/server/etc/VLconfig.BAK");
    }
};

TEST_F(ReplacedCard, ChangedResolutionTestedByTheUserIsWritten)
{
    box.make_dir("/tmp", 01777);
    auto screen = to_confirmation();
    EXPECT_EQ(screen->row_text(4), "         Video Device: NVIDIA RIVA TNT2 (32MB)");
    EXPECT_EQ(screen->row_text(5), "          Screen Size: 17-inch (43cm)");
    EXPECT_EQ(screen->row_text(6), "    Resolution/Colors: 1024x768 - 256 colors @ 85Hz");
    EXPECT_EQ(screen->row_text(8), "         Monitor Type: Generic 17-inch CRT (70 kHz)");
    // Down alone only moves the cursor: F2 takes the marked line.
    EXPECT_EQ(screen->row_text(2), "  Current Window System Configuration (Return marks a line [X]):");
    EXPECT_EQ(screen->row_text(23), "    F2_Continue    F3_Quit Without Save    F6_Help");
    on(*screen, kConfirm, {kDown, "\r", kF2});
    on(*screen, kVideo, {kF2});
    on(*screen, kMonitor, {kF2});
    on(*screen, kDepth, {kDown, kDown, "\r", kF2}); // 1280x1024
    on(*screen, kDesktop, {kF2});
    EXPECT_TRUE(has(screen->text(), "Resolution/Colors: 1280x1024 - 256 colors @ 60Hz")) << screen->text();
    on(*screen, kConfirm, {kF2});
    ASSERT_EQ(screen->row_text(0), std::string("  ") + kTest);
    screen->send(kF2);
    // While it runs, the test screen counts down and says what to do. The
    // advice is drawn after the countdown, so once it shows both are there.
    ASSERT_TRUE(screen->wait_for_text("If no test image appears, wait: the test ends by itself"));
    EXPECT_TRUE(has(screen->text(), "The test is running: at most ")) << screen->text();
    // Meanwhile the previous file is kept as "/tmp/VLconfig_test", for root
    // alone.
    EXPECT_EQ(box.read_file("/tmp/VLconfig_test"), kStoredGeForce);
    struct stat copy {};
    EXPECT_EQ(lstat(box.path("/tmp/VLconfig_test").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0600u);
    ASSERT_TRUE(click_yes(display.number())) << "Xcheck never showed its buttons";
    ExitStatus end = screen->wait_exit();
    EXPECT_EQ(end.code, 0);

    std::string written = box.read_file(kVLconfig);
    EXPECT_TRUE(has(written, "[TESTEDOK \"TestedOK\"]\nTestedByUser = \"1\"")) << written;
    EXPECT_TRUE(has(written, "res = \"1280x1024\"")) << written;
    EXPECT_TRUE(has(written, "AdapterModel = \"RIVA TNT2 (32MB)\"")) << written;
    EXPECT_TRUE(has(written, "DisplayChksum = ")) << written;
    EXPECT_FALSE(has(written, "DisplayChksum = \"10de0110\"")) << "the probed checksum replaces the stored one";
    EXPECT_EQ(box.read_file("/etc/velora/server/etc/VLconfig.BAK"), kStoredGeForce);

    std::vector<CommandCall> calls = box.commands();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, "/usr/sbin/eeprom");
    ASSERT_EQ(calls[0].args.size(), 1u);
    EXPECT_EQ(calls[0].args[0], "kbd-type=US-English (PC 104)") << "the chosen keyboard type, one argument";
    EXPECT_EQ(calls[1].path, "/usr/lib/set_keyboard_layout");
    EXPECT_EQ(calls[2].path, "/usr/bin/loadkeys");
}

TEST_F(ReplacedCard, StepsBackAndLeavingThePassRestoresEverything)
{
    auto screen = to_confirmation();
    std::string before = screen->text();
    on(*screen, kConfirm, {kDown, "\r", kF2});
    const std::string legend = "    F2_Continue    F3_Go Back    F6_Help";
    EXPECT_EQ(screen->row_text(23), legend);
    on(*screen, kVideo, {kF2});
    EXPECT_EQ(screen->row_text(23), legend);
    EXPECT_EQ(screen->row_text(14), "      Monitor Types");
    on(*screen, kMonitor, {kDown, kDown, "\r", kF2}); // the 21-inch CRT
    EXPECT_EQ(screen->row_text(23), legend);
    on(*screen, kDepth, {kDown, "\r", kF2});
    EXPECT_EQ(screen->row_text(23), legend);
    on(*screen, kDesktop, {kDown, kDown, "\r", kF3});
    on(*screen, kDepth, {kF3});
    on(*screen, kMonitor, {kF3});
    on(*screen, kVideo, {kF3});
    ASSERT_EQ(screen->row_text(0), std::string("  ") + kConfirm);
    EXPECT_EQ(screen->text(), before) << "the previous monitor and attributes are back";
    screen->send(kF3);
    screen->wait_exit();
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(box.commands().empty());
}

TEST_F(ReplacedCard, LeavingWithoutSavingWritesNothing)
{
    {
        auto screen = to_confirmation();
        screen->send(kF3);
        EXPECT_EQ(screen->wait_exit().code, 0);
    }
    EXPECT_TRUE(unchanged());
    {
        auto screen = start({"-d", "/dump"});
        ASSERT_TRUE(screen->wait_for_input());
        screen->send(kF4);
        EXPECT_TRUE(screen->wait_exit().exited);
    }
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(box.exists("/dump")) << "bypassing makes no dump";
    EXPECT_TRUE(box.commands().empty());
}

TEST_F(ReplacedCard, BypassedTestWritesWithoutTestMark)
{
    auto screen = to_confirmation();
    bypass_the_test(*screen);
    EXPECT_EQ(box.commands().size(), 3u);
}

TEST_F(ReplacedCard, BootCheckShowsTheMismatchScreen)
{
    struct Case {
        const char *key;
        bool writes;
    } cases[] = {{kF3, false}, {kF5, true}, {kF2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key == kF3 ? "F3" : c.key == kF5 ? "F5" : "F2");
        box.write_file(kVLconfig, kStoredGeForce);
        box.remove("/etc/velora/server/etc/VLconfig.BAK");
        auto screen = start({"-t"}, 24);
        ASSERT_TRUE(screen->wait_for_input());
        std::string shown = screen->text();
        EXPECT_EQ(screen->row_text(0), "  zelconfig Mismatch Detected");
        EXPECT_TRUE(has(shown, "Your previously recorded configuration is:")) << shown;
        EXPECT_TRUE(has(shown, "Video Device: NVIDIA GeForce2 MX (32MB)")) << shown;
        EXPECT_TRUE(has(shown, "Change Video Device/Monitor")) << shown;
        EXPECT_EQ(screen->row_text(23), "    F2_Continue    F3_Bypass    F5_Bypass&Suppress    F6_Help");
        screen->send(c.key);
        if (c.key == kF2) {
            ASSERT_TRUE(screen->wait_for_input());
            EXPECT_EQ(screen->row_text(0), std::string("  ") + kConfirm);
            EXPECT_TRUE(has(screen->text(), "Video Device: NVIDIA RIVA TNT2 (32MB)"));
            screen->send(kF3);
        }
        screen->wait_exit();
        std::string written = box.read_file(kVLconfig);
        if (c.writes) {
            EXPECT_TRUE(has(written, "TestedByUser = \"2\"")) << written;
            EXPECT_TRUE(has(written, "AdapterModel = \"RIVA TNT2 (32MB)\"")) << written;
        } else {
            EXPECT_TRUE(unchanged());
        }
    }
}

// The stored configuration made to match the probed machine, without a test
// mark: the configuration was never tested. Returns what it stored.
std::string store_untested(const std::function<std::unique_ptr<PtyScreen>()> &boot_check, const Sandbox &box)
{
    {
        auto screen = boot_check();
        EXPECT_TRUE(screen->wait_for_input());
        screen->send(kF5); // stores the probed checksums
        EXPECT_EQ(screen->wait_exit().code, 0);
    }
    std::string written = box.read_file(kVLconfig);
    size_t mark = written.find("[TESTEDOK");
    EXPECT_NE(mark, std::string::npos) << written;
    box.write_file(kVLconfig, written.substr(0, mark));
    return written.substr(0, mark);
}

// Unchanged hardware whose configuration was never tested: the warning
// names no category, so it offers every one. The file holds no keyboard: the
// stored keyboard is unknown, and its item is preselected.
TEST_F(ReplacedCard, NeverTestedConfigurationOffersEveryCategory)
{
    std::string stored = store_untested([&] { return start({"-t"}); }, box);
    auto screen = start({"-t"}, 40);
    ASSERT_TRUE(screen->wait_for_input());
    std::string shown = screen->text();
    EXPECT_EQ(screen->row_text(0), "  zelconfig Mismatch Detected") << shown;
    for (const char *part : {"Video Device: NVIDIA RIVA TNT2 (32MB)", "Keyboard Type: Unknown",
                             "Pointing Device: Generic PS/2 Mouse (3 buttons)", "[ ] Change Video Device/Monitor",
                             "[X] Change Keyboard", "[ ] Change Pointing Device"})
        EXPECT_TRUE(has(shown, part)) << part << "\n" << shown;
    EXPECT_LT(shown.find("Change Keyboard"), shown.find("Change Pointing Device"));
    screen->send(kF3);
    screen->wait_exit();
    EXPECT_EQ(box.read_file(kVLconfig), stored) << "F3 writes nothing";
}

// At 80x24 the warning keeps its opening in view, on both roads to it (a
// replaced card: two categories; never tested: all three), on a colour
// terminal, a monochrome one and one without function keys: the body gives
// up blank rows and list rows instead.
TEST_F(ReplacedCard, MismatchWarningKeepsItsOpeningAt80x24)
{
    for (bool never_tested : {false, true}) {
        if (never_tested)
            store_untested([&] { return start({"-t"}); }, box);
        for (const char *term : {"xterm-256color", "vt100", "xterm-nofkeys"}) {
            SCOPED_TRACE(std::string(never_tested ? "never tested" : "replaced card") + " on " + term);
            auto screen = start({"-t"}, 24, term);
            ASSERT_TRUE(screen->wait_for_input());
            EXPECT_EQ(screen->row_text(2), "  WARNING!") << screen->text();
            EXPECT_EQ(screen->row_text(3), "  zelconfig has determined that the following devices may be either");
            EXPECT_TRUE(has(screen->text(), "Your previously recorded configuration is:")) << screen->text();
            EXPECT_TRUE(has(screen->text(), "Pointing Device: ")) << screen->text();
            EXPECT_TRUE(has(screen->text(), "[X] Change ")) << screen->text();
            const bool esc = std::string(term) == "xterm-nofkeys";
            EXPECT_EQ(screen->row_text(23),
                      esc ? "    Esc-2_Continue    Esc-3_Bypass    Esc-5_Bypass&Suppress    Esc-6_Help"
                          : "    F2_Continue    F3_Bypass    F5_Bypass&Suppress    F6_Help");
            screen->send("\x1b" "3"); // Esc-3 stands for F3 everywhere
            EXPECT_TRUE(screen->wait_exit().exited);
        }
    }
}

// On a monochrome terminal, Esc then 5 stands in for F5: the warning is
// suppressed.
TEST_F(ReplacedCard, EscapeDigitStandsInForAFunctionKey)
{
    auto screen = start({"-t"}, 24, "vt100");
    ASSERT_TRUE(screen->wait_for_input());
    EXPECT_EQ(screen->row_text(23), "    F2_Continue    F3_Bypass    F5_Bypass&Suppress    F6_Help");
    screen->send("\x1b" "5");
    EXPECT_EQ(screen->wait_exit().code, 0) << screen->text();
    EXPECT_TRUE(has(box.read_file(kVLconfig), "TestedByUser = \"2\""));
}

// A trial whose server dies at once counts as failed: an error screen names
// the reason, with the server's last line, and where its output is kept
// (not on the terminal); then the confirmation screen comes back, repainted
// whole, and bypassing the test then writes without a test mark. A key
// typed while the trial ran (F3 here) was the trial's: it does not quit the
// confirmation screen. A second trial keeps the first one's log as ".old".
TEST_F(ReplacedCard, FailedTrialSaysWhyAndReturnsToTheConfirmationScreen)
{
    box.install_command("/usr/velora/bin/Xqor");
    box.set_command_status("/usr/velora/bin/Xqor", 1);
    box.set_command_output("/usr/velora/bin/Xqor", "\n\n\n\n\n\n\n\n\n\n\n\n\nXqor: no screens found\n");
    auto screen = to_confirmation();
    std::string confirmation = screen->text();
    for (int trial = 1; trial <= 2; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        on(*screen, kConfirm, {kF2});
        const std::string test_then_f3 = std::string(kF2) + kF3;
        on(*screen, kTest, {test_then_f3.c_str()});
        ASSERT_EQ(screen->row_text(0), "  Error Notification") << screen->text();
        std::string shown = screen->text();
        EXPECT_TRUE(has(shown, "ended before it")) << shown;
        EXPECT_TRUE(has(shown, "accepted clients (exit status 1).")) << shown;
        EXPECT_TRUE(has(shown, "It wrote last:\n    Xqor: no screens found\n")) << shown;
        EXPECT_TRUE(has(shown, box.path("/var/log/zelconfig/trial.log"))) << shown;
        EXPECT_TRUE(has(box.read_file("/var/log/zelconfig/trial.log"), "Xqor: no screens found"));
        EXPECT_EQ(box.exists("/var/log/zelconfig/trial.log.old"), trial == 2);
        EXPECT_EQ(box.read_file(kVLconfig), kStoredGeForce) << "the previous file is back after the trial";
        on(*screen, "Error Notification", {kF2});
        EXPECT_EQ(screen->text(), confirmation);
    }
    EXPECT_TRUE(has(box.read_file("/var/log/zelconfig/trial.log.old"), "Xqor: no screens found"));
    bypass_the_test(*screen);
}

// The run ends while the trial server shows its image: Ctrl-C (the screen
// is blank, the user breaks off), a hang-up, Ctrl-\ or a termination of the
// program alone (a stop script), or a terminal made smaller (the error
// screen, then the end). The trial ends at once, its server with it, and
// the program ends only with the stored file back in place of the trial
// configuration and the terminal handed back.
TEST_F(ReplacedCard, RunEndedDuringTheTrialPutsThePreviousFileBack)
{
    struct Case {
        const char *how;
        int signal; // sent to zelconfig alone; 0: see how
    } cases[] = {{"Ctrl-C", 0}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM},
                 {"smaller terminal", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string how = c.how;
        box.write_file(kVLconfig, kStoredGeForce);
        auto screen = to_confirmation();
        on(*screen, kConfirm, {kF2});
        ASSERT_EQ(screen->row_text(0), std::string("  ") + kTest);
        screen->send(kF2);
        ASSERT_TRUE(wait_for_window(display.number(), "Yes, the display works")) << "Xcheck never showed its buttons";
        EXPECT_NE(box.read_file(kVLconfig), kStoredGeForce) << "the trial runs on the chosen configuration";
        if (c.signal) {
            kill(screen->pid(), c.signal);
        } else if (how == "Ctrl-C") {
            screen->send("\x03");
        } else {
            screen->resize(23, 80);
            ASSERT_TRUE(screen->wait_for_input());
            EXPECT_EQ(screen->row_text(0), "  Error Notification") << screen->text();
            screen->send(kF2);
        }
        ExitStatus end = screen->wait_exit();
        EXPECT_FALSE(end.timed_out) << "the trial was held to its end";
        // A signal ends the program by that signal, once the file is back.
        if (how == "Ctrl-C")
            EXPECT_EQ(end.signal, SIGINT);
        else if (c.signal)
            EXPECT_EQ(end.signal, c.signal);
        else
            EXPECT_TRUE(end.exited && end.code == 1) << end.code;
        EXPECT_EQ(box.read_file(kVLconfig), kStoredGeForce);
        EXPECT_EQ(screen->modes(), screen->modes_at_start());
        EXPECT_EQ(access(display.socket().c_str(), F_OK), -1) << "the trial server outlived the run";
    }
    EXPECT_TRUE(box.commands().empty()) << "no keyboard commands after an interrupted run";
}

TEST_F(ReplacedCard, PreviousFileThatCannotBePutBackEndsWithOne)
{
    auto screen = to_confirmation();
    auto no = start_trial(*screen);
    ASSERT_TRUE(no) << "Xcheck never showed its buttons";
    box.remove(kVLconfig);
    box.make_dir(kVLconfig);
    x_tool(display.number(), {"xdotool", "mousemove", "--window", *no, "5", "5", "click", "1"});
    ASSERT_TRUE(screen->wait_for_input());
    ASSERT_EQ(screen->row_text(0), "  Error Notification") << screen->text();
    EXPECT_TRUE(has(screen->text(), "zelconfig: cannot put the previous configuration back")) << screen->text();
    screen->send(kF2);
    ASSERT_TRUE(screen->wait_for_input());
    EXPECT_TRUE(has(screen->text(), "The test image was not confirmed")) << screen->text();
    on(*screen, "Error Notification", {kF2});
    on(*screen, kConfirm, {});
    screen->send(kF3);
    ExitStatus end = screen->wait_exit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 1) << screen->text();
}

// Another run that commits while the trial configuration stands in the file
// (here an unconfigure) waits until the previous file is back: its change
// is made to that file and not undone by the put-back.
TEST_F(ReplacedCard, CommitDuringTheTrialWaitsForThePutBack)
{
    auto screen = to_confirmation();
    auto no = start_trial(*screen);
    ASSERT_TRUE(no) << "Xcheck never showed its buttons";
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, box.path("/etc/velora/server/etc/.VLconfig.lock").c_str(), IN_OPEN), 0);
    RunResult unconfigure;
    std::thread other([&] { unconfigure = box.run(kZelconfig, {"-u"}); });
    struct pollfd opened = {watch, POLLIN, 0};
    EXPECT_EQ(poll(&opened, 1, 10000), 1) << "the unconfigure never came to its commit";
    close(watch);
    x_tool(display.number(), {"xdotool", "mousemove", "--window", *no, "5", "5", "click", "1"});
    other.join();
    EXPECT_EQ(unconfigure.exit.code, 0) << unconfigure.err;
    while (screen->row_text(0) != std::string("  ") + kConfirm) {
        ASSERT_TRUE(screen->wait_for_input());
        if (screen->row_text(0) != std::string("  ") + kConfirm)
            screen->send(kF2);
    }
    screen->send(kF3);
    screen->wait_exit();
    std::string now = box.read_file(kVLconfig);
    EXPECT_FALSE(has(now, "[XSCREEN")) << now;
    EXPECT_EQ(box.read_file("/etc/velora/server/etc/VLconfig.BAK"), kStoredGeForce);
}

// The trial runs the chosen driver on the chosen board: the GeForce2 MX at
// 1024x768 with 65536 colours leaves a configuration whose scan-out is
// 1024x768, and the TNT2 chosen on the screens is the chip qorhost reports.
TEST_F(ReplacedCard, TheTrialShowsTheChosenBoardsPicture)
{
    auto screen = to_confirmation();
    ASSERT_NO_FATAL_FAILURE(choose_and_test(*screen, "NVIDIA GeForce2 MX (32MB)", "1024x768 - 65536 colors"));
    EXPECT_EQ(screen->wait_exit().code, 0);
    std::string written = box.read_file(kVLconfig);
    EXPECT_TRUE(has(written, "board = \"nvidia/geforce2mx.xqa\"\nmonitor")) << written;
    EXPECT_EQ(box.png_size("/var/log/zelconfig/trial-scan.png"), std::pair(1024, 768));
    RunResult run = box.run(kQorhost, {"-o", box.path("/scan.png")});
    EXPECT_EQ(run.exit.code, 0) << run.err;
    const std::string geforce = "1024x768 16-bit on GeForce2 MX: 0 pixels differ from the software picture\n";
    EXPECT_EQ(run.out, geforce);
    EXPECT_EQ(box.png_size("/scan.png"), std::pair(1024, 768));
    EXPECT_TRUE(has(box.read_file("/var/log/zelconfig/trial.log"), geforce)) << "the trial's own line";

    screen = start({});
    ASSERT_TRUE(screen->wait_for_input());
    on(*screen, kIntro, {kF2});
    ASSERT_NO_FATAL_FAILURE(choose_and_test(*screen, "NVIDIA RIVA TNT2 (32MB)", "1024x768 - 65536 colors"));
    EXPECT_EQ(screen->wait_exit().code, 0);
    run = box.run(kQorhost, {});
    EXPECT_EQ(run.exit.code, 0) << run.err;
    const std::string tnt2 = "1024x768 16-bit on RIVATNT2: 0 pixels differ from the software picture\n";
    EXPECT_EQ(run.out, tnt2);
    EXPECT_TRUE(has(box.read_file("/var/log/zelconfig/trial.log"), tnt2));
    EXPECT_TRUE(has(box.read_file("/var/log/zelconfig/trial.log.old"), geforce)) << "the first trial's log";
}

// A configuration whose handler is not there: the trial fails as a server
// would that cannot load its driver, the error screen gives the server's
// reason, the confirmation screen comes back and the stored file is as it
// was.
TEST_F(ReplacedCard, AMissingHandlerFailsTheTrial)
{
    box.remove("/usr/velora/lib/modules/ddxQVTXnvidia.so.1");
    auto screen = to_confirmation();
    std::string confirmation = screen->text();
    on(*screen, kConfirm, {kF2});
    on(*screen, kTest, {kF2});
    ASSERT_EQ(screen->row_text(0), "  Error Notification") << screen->text();
    EXPECT_TRUE(has(screen->text(), "It wrote last:\n    qorhost: cannot load the handler")) << screen->text();
    const std::string log = box.read_file("/var/log/zelconfig/trial.log");
    EXPECT_TRUE(has(log, "qorhost: cannot load the handler ddxQVTXnvidia.so.1: " +
                             box.path("/usr/velora/lib/modules/ddxQVTXnvidia.so.1") + ": cannot open shared object file"))
        << log;
    on(*screen, "Error Notification", {kF2});
    EXPECT_EQ(screen->text(), confirmation) << "the confirmation screen comes back";
    EXPECT_EQ(box.read_file(kVLconfig), kStoredGeForce) << "the previous file is back after the trial";
    EXPECT_FALSE(box.exists("/var/log/zelconfig/trial-scan.png")) << "no picture of a driver that never ran";
    screen->send(kF3);
    screen->wait_exit();
    EXPECT_EQ(box.read_file(kVLconfig), kStoredGeForce);
}

// Help opens from every kind of screen on the screen's own subject.
TEST_F(ReplacedCard, HelpShowsTheScreensSubject)
{
    auto screen = to_confirmation();
    on(*screen, kConfirm, {kF6});
    EXPECT_TRUE(has(screen->text(), "Confirm Information")) << screen->text();
}

// Several hundred monitors: the list scrolls and type-ahead finds an entry.
TEST_F(ReplacedCard, LongListAnswersTypeAhead)
{
    for (int i = 0; i < 400; ++i) {
        char model[8];
        std::snprintf(model, sizeof model, "M%03d", i);
        box.write_file("/usr/velora/etc/devdata/QVTXaccel/monitors/acme/" + std::string(model) + ".vda",
                       "[MONITOR_DESCRIPTION]\nManufacturer = \"Acme\"\nModelNumber = \"" + std::string(model) +
                           "\"\nCRTSize = 17\nMaxHorizontalFrequency = \"70 kHz\"\n\n[ESTABLISHED_TIMINGS]\n"
                           "\"1024x768 @ 75Hz\"\n");
    }
    auto screen = to_confirmation();
    on(*screen, kConfirm, {kDown, "\r", kF2});
    on(*screen, kVideo, {kF2});
    on(*screen, kMonitor, {"Acme M3", "\r"});
    EXPECT_TRUE(has(screen->text(), "[X] Acme M300")) << screen->text();
    on(*screen, kMonitor, {kF2});
    while (screen->row_text(0) != std::string("  ") + kConfirm) {
        screen->send(kF2);
        ASSERT_TRUE(screen->wait_for_input());
    }
    EXPECT_TRUE(has(screen->text(), "Monitor Type: Acme M300")) << screen->text();
}

// Leaving with the monitor still "Unknown": no trial, the configuration is
// written with the unknown entries; the final check of the written file
// then finds the screen list "Unknown" and makes the status 1.
TEST(InteractiveUnknown, LeavingWithUnknownDevicesWritesThem)
{
    Sandbox box;
    install_machine(box, "0x0110"); // no EDID: the monitor stays unknown
    box.make_dir("/etc/velora/server/etc"); // a first configuration: no file yet
    for (const char *command : {"/usr/sbin/eeprom", "/usr/lib/set_keyboard_layout", "/usr/bin/loadkeys"})
        box.install_command(command);
    PtyOptions options;
    options.env = box.env();
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ASSERT_TRUE(screen.wait_for_input());
    screen.send(kF2);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_TRUE(has(screen.text(), "Monitor Type: Unknown")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "[X] Change Video Device/Monitor")) << "the unknown category is preselected";
    for (const char *key : {kUp, "\r", kF2}) {
        screen.send(key);
        ASSERT_TRUE(screen.wait_for_input());
    }
    EXPECT_EQ(screen.row_text(0), "  zelconfig Confirm Exit") << screen.text();
    EXPECT_EQ(screen.row_text(23), "    F2_Continue    F4_Bypass    F6_Help");
    screen.send(kF2);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(0), std::string("  ") + kConfirm) << "F2 goes back to configure";
    for (const char *key : {kUp, "\r", kF2}) {
        screen.send(key);
        ASSERT_TRUE(screen.wait_for_input());
    }
    EXPECT_EQ(screen.row_text(0), "  zelconfig Confirm Exit") << screen.text();
    screen.send(kF4);
    int code = screen.wait_exit().code;
    std::string written = box.read_file(kVLconfig);
    EXPECT_EQ(code, 1) << written;
    EXPECT_TRUE(has(written, "listOfScreens = \"Unknown\"")) << written;
    EXPECT_FALSE(has(written, "TESTEDOK")) << written;
}

// A first configuration from the start: the introduction, the video pass
// with the first monitor of the list, then "No changes needed" and F2 on
// the test screen.
// Walks a first configuration to the test screen and answers it with
// `test_key`: F2 starts the trial, F4 writes without one.
void start_first_trial(PtyScreen &screen, const char *test_key = kF2)
{
    for (const char *key : {kF2, kF2, kF2, "\r", kF2}) {
        screen.send(key);
        ASSERT_TRUE(screen.wait_for_input());
    }
    while (screen.row_text(0) != std::string("  ") + kConfirm) {
        screen.send(kF2);
        ASSERT_TRUE(screen.wait_for_input());
    }
    for (const char *key : {kF2, test_key}) {
        screen.send(key);
        ASSERT_TRUE(screen.wait_for_input());
    }
}

// A first configuration whose trial fails leaves no configuration file
// behind; leaving then writes nothing.
TEST(InteractiveFirst, FailedTrialRemovesTheTrialFile)
{
    Sandbox box;
    install_machine(box, "0x0110");
    box.make_dir("/etc/velora/server/etc");
    box.install_command("/usr/velora/bin/Xqor");
    box.set_command_status("/usr/velora/bin/Xqor", 1);
    PtyOptions options;
    options.env = box.env();
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ASSERT_TRUE(screen.wait_for_input());
    ASSERT_NO_FATAL_FAILURE(start_first_trial(screen));
    ASSERT_EQ(screen.row_text(0), "  Error Notification") << screen.text();
    screen.send(kF2);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(0), std::string("  ") + kConfirm) << "the failed trial leads back";
    EXPECT_FALSE(box.exists(kVLconfig));
    screen.send(kF3);
    screen.wait_exit();
    EXPECT_FALSE(box.exists(kVLconfig));
}

// A configuration that cannot be written (its directory is missing) is
// reported on the error screen and never trial-run: the server would test
// something else. The confirmation screen comes back.
TEST(InteractiveFirst, ConfigurationThatCannotBeWrittenIsNotTried)
{
    Sandbox box;
    install_machine(box, "0x0110");
    box.install_command("/usr/velora/bin/Xqor");
    PtyOptions options;
    options.env = box.env();
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ASSERT_TRUE(screen.wait_for_input());
    ASSERT_NO_FATAL_FAILURE(start_first_trial(screen));
    ASSERT_EQ(screen.row_text(0), "  Error Notification") << screen.text();
    EXPECT_EQ(screen.row_text(2).rfind("  zelconfig: the configuration was not written: ", 0), 0u) << screen.text();
    int dismiss = 0;
    while (dismiss < 23 && screen.row_text(dismiss) != "  Press F2 to dismiss this message.")
        ++dismiss;
    ASSERT_LT(dismiss, 23) << screen.text();
    EXPECT_EQ(screen.row_text(dismiss - 1), "") << "one empty row before the dismiss line";
    EXPECT_NE(screen.row_text(dismiss - 2), "") << screen.text();
    EXPECT_EQ(screen.row_text(23), "    F2_OK    F6_Help");
    screen.send(kF2);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(0), std::string("  ") + kConfirm) << screen.text();
    for (const CommandCall &call : box.commands())
        EXPECT_NE(call.path, "/usr/velora/bin/Xqor") << "no trial of a configuration that is not written";
    screen.send(kF3);
    EXPECT_TRUE(screen.wait_exit().exited);
    EXPECT_FALSE(box.exists(kVLconfig));
}

// Writing without a trial into a missing directory: the error is shown and
// the run does not end as a success.
TEST(InteractiveFirst, ConfigurationThatCannotBeWrittenEndsWithOne)
{
    Sandbox box;
    install_machine(box, "0x0110");
    PtyOptions options;
    options.env = box.env();
    PtyScreen screen(box.path(kZelconfig), {}, options);
    ASSERT_TRUE(screen.wait_for_input());
    ASSERT_NO_FATAL_FAILURE(start_first_trial(screen, kF4));
    // The screens have ended by then: the error waits on the plain terminal.
    EXPECT_TRUE(has(screen.text(), "zelconfig: the configuration was not written: ")) << screen.text();
    EXPECT_TRUE(has(screen.text(), "Press Return to continue")) << screen.text();
    screen.send("\r");
    ExitStatus status = screen.wait_exit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 1);
    EXPECT_FALSE(box.exists(kVLconfig));
}

} // namespace
