// Configuration without the screens and for network clients, through the
// installed program in a sandbox root: the system identification file on an
// unconfigured system, the silent fill through the boot-parameter lookup,
// and a network client's line in the boot-parameters database.
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

using namespace zeltest;

const char *const kUnconfigured = "/etc/.ZELUNCONFIGURED";
const char *const kBootparams = "/etc/bootparams";
const char *const kLookup = "/sbin/bpgetfile";

// The escape sequence that a terminal sends for F2 in application keypad style. The hexadecimal
// escape ends before the "O", which is no hexadecimal digit.
const char *const kF2 = "\x1bOQ";

// Entries of the shipped database's GeForce2 MX workstation, among entries of
// other programs.
const std::string kDisplay = "display=srv:QVTXnvidia {ddxHandler=ddxQVTXnvidia.so.1 ddxInitFunc=QVTXnvidiaInit}\n";
// The device value repeats the name in kDisplay, which ties the monitor to that display. The size
// is quoted because it contains a blank.
const std::string kMonitor = "monitor=srv:geforce2mx{device=QVTXnvidia res=1024x768 defdepth=8 size=\"17-inch (43cm)\""
                             " board=nvidia/geforce2mx.xqa monitor=generic/crt17.vda hz=85}\n";
const std::string kPointer = "pointer=srv:ps2mouse {protocol=PS/2 buttons=3 dev=/dev/kdmouse ptrfile=ps2-3.ptr}\n";
const std::string kKeyboard = "keyboard=srv:IKBD {kbdfile=pc104-us.kbd}\n";
// These entries stand among the device entries to show that they are passed over; "timezone" must
// not turn up in the written configuration.
const std::string kOthers = "timezone=US/Pacific\nname_service=NIS {domain_name=example.com}\n";

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The search moves on by one character after each hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The text with every line ended by a carriage return and a newline.
std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string host()
{
    // The buffer is zeroed and one byte longer than the size passed on, so the name stays
    // terminated even if gethostname cuts it off without a terminator.
    char name[257] = {};
    gethostname(name, 256);
    return name;
}

class Silent : public ::testing::Test {
protected:
    // The configuration directory is made here so that a run can store its result; tests about a
    // failed write remove it again. The commands stand in for the system's own inside the sandbox.
    void SetUp() override
    {
        box.make_dir("/etc/velora/server/etc");
        box.make_dir("/tmp");
        for (const char *command : {"/usr/sbin/eeprom", "/usr/lib/set_keyboard_layout", "/usr/bin/loadkeys"})
            box.install_command(command);
    }
    // One sandbox serves a whole test, including all rounds of a loop, so each round has to reset
    // the files that the one before it changed.
    Sandbox box;
};

TEST_F(Silent, SysidcfgConfiguresWithoutScreensAndRemovesTheMarker)
{
    struct Case {
        const char *name;
        std::string sysidcfg;
        std::string err;
    } cases[] = {
        {"every device", kOthers + kKeyboard + kDisplay + kMonitor + kPointer, kAllConfigured},
        {"no keyboard", kDisplay + kOthers + kPointer + kMonitor,
         std::string("Warning: keyboard information not in sysidcfg, use default.\n") + kAllConfigured},
        {"server and instance in quotes",
         kOthers + kKeyboard +
             "display=\"srv:QVTXnvidia\" {ddxHandler=ddxQVTXnvidia.so.1 ddxInitFunc=QVTXnvidiaInit}\n" + kMonitor +
             kPointer,
         kAllConfigured},
        {"CRLF line ends", crlf(kOthers + kKeyboard + kDisplay + kMonitor + kPointer), kAllConfigured},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A successful round removes the marker, so it is written anew each time. The stored
        // configuration is removed below for a similar reason: what is read back must come from
        // this round.
        box.write_file(kUnconfigured, "");
        box.write_file("/etc/sysidcfg", c.sysidcfg);
        box.remove(kVLconfig);
        RunResult r = box.run(kZelconfig, {"-c"});
        EXPECT_EQ(r.exit.code, 0) << r.err;
        // The whole of standard error is compared, so the missing-keyboard warning must come first
        // and no other case may print one.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(box.exists(kUnconfigured));
        std::string written = box.read_file(kVLconfig);
        // Every case must give the same parts, so the default used when the keyboard entry is
        // missing is also "IKBD". The names in XDISPLAY are those after "srv:" in the entries, for
        // example "ps2mouse".
        for (const char *part : {"[XSCREEN \"QVTXnvidia\"]\nddxHandler = \"ddxQVTXnvidia.so.1\"",
                                 "AdapterModel = \"GeForce2 MX (32MB)\"", "size = \"17-inch (43cm)\"",
                                 "MonitorModel = \"17-inch CRT (70 kHz)\"", "[XINPUT \"ps2mouse\"]",
                                 "[XDISPLAY \"0\"]\ncoreKeyboard = \"IKBD\"\ncorePointer = \"ps2mouse\"\n"
                                 "listOfScreens = \"geforce2mx\"",
                                 "TestedByUser = \"3\""})
            EXPECT_TRUE(has(written, part)) << part << "\n" << written;
        EXPECT_EQ(occurrences(written, "MouseManufacturer = "), 1u) << written;
        // A carriage return from the CRLF case must be dropped while reading, or it would end up
        // inside a stored value.
        EXPECT_FALSE(has(written, "\r")) << written;
        EXPECT_FALSE(has(written, "timezone")) << written;
    }
}

TEST_F(Silent, SysidcfgThatIsIncompleteOrCannotBeWrittenLeavesTheMarker)
{
    struct Case {
        const char *name;
        std::string sysidcfg;
        bool writable;
        // The default lets the rows without a stored file leave this member out; an empty string
        // means that none is written.
        std::string stored = ""; // a stored VLconfig that must stay as it is
    } cases[] = {
        {"no monitor", kDisplay + kPointer + kKeyboard, true},
        {"the second display does not stand in for the monitor", kDisplay + kPointer + kDisplay, true},
        {"configuration directory missing", kDisplay + kPointer + kMonitor, false},
        {"stored configuration malformed", kDisplay + kPointer + kMonitor, true, "[XSCREEN \"a\"]\nres = 1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box.write_file(kUnconfigured, "");
        box.write_file("/etc/sysidcfg", c.sysidcfg);
        box.remove(kVLconfig);
        if (!c.writable)
            box.remove("/etc/velora/server/etc");
        // This has to follow the removal above, which would otherwise delete the malformed file
        // before the run sees it.
        if (!c.stored.empty())
            box.write_file(kVLconfig, c.stored);
        RunResult r = box.run(kZelconfig, {"-c"});
        EXPECT_FALSE(r.exit.timed_out);
        EXPECT_FALSE(has(r.err, kAllConfigured)) << r.err;
        EXPECT_TRUE(box.exists(kUnconfigured));
        if (!c.stored.empty()) {
            EXPECT_EQ(r.exit.code, 1) << r.err;
            EXPECT_TRUE(has(r.err, box.path(kVLconfig) + ":2: ")) << r.err;
            EXPECT_EQ(box.read_file(kVLconfig), c.stored);
            // No backup may appear either, which shows that the run stopped before it began to
            // replace the file.
            EXPECT_FALSE(box.exists(std::string(kVLconfig) + ".BAK"));
        }
        // The case without the directory removed it, and the next round needs it again.
        box.make_dir("/etc/velora/server/etc");
    }
}

// The keyboard commands run while "/etc/sysidcfg" is being applied; they are
// started as root and must not inherit the open file.
TEST_F(Silent, SysidcfgIsNotHandedToTheKeyboardCommands)
{
    const char *const kLoadkeys = "/usr/bin/loadkeys";
    box.write_file(kLoadkeys, "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > \"$0.fds\"\n", 0755);
    box.write_file(kUnconfigured, "");
    box.write_file("/etc/sysidcfg", kKeyboard + kDisplay + kMonitor + kPointer);
    RunResult r = box.run(kZelconfig, {"-c"});
    EXPECT_EQ(r.exit.code, 0) << r.err;
    std::string open_files = box.read_file(std::string(kLoadkeys) + ".fds");
    // The loop's output file is itself an open descriptor and must be in the list. This proves
    // that the script ran and could read its descriptors; otherwise the next check would also pass
    // on an empty list.
    EXPECT_TRUE(has(open_files, "/usr/bin/loadkeys.fds")) << open_files;
    EXPECT_FALSE(has(open_files, "/etc/sysidcfg")) << open_files;
}

// The run goes on to the cycle (nothing is stored); every lookup answers, so
// nothing is shown and the configuration is written at once.
TEST_F(Silent, SilentFillAsksForEachCategoryByArgumentVector)
{
    box.install_command(kLookup);
    // The same answer serves all four categories. Its last word becomes the device name, as the
    // XSCREEN section checked at the end shows.
    box.set_command_output(kLookup, "srv keyword Unknown\n");
    RunResult r = box.run(kZelconfig, {"-c", "-v"});
    EXPECT_FALSE(r.exit.timed_out);
    EXPECT_EQ(r.out, "Looking for Display configuration data ...(Found).\n"
                     "Looking for Monitor configuration data ...(Found).\n"
                     "Looking for Pointer configuration data ...(Found).\n"
                     "Looking for Keyboard configuration data ...(Found).\n");
    std::vector<std::vector<std::string>> lookups;
    for (const CommandCall &call : box.commands())
        if (call.path == kLookup)
            lookups.push_back(call.args);
    EXPECT_EQ(lookups, (std::vector<std::vector<std::string>>{
                           {"-R", "0", "display"}, {"-R", "0", "monitor"}, {"-R", "0", "pointer"},
                           {"-R", "0", "keyboard"}}));
    EXPECT_TRUE(has(box.read_file(kVLconfig), "[XSCREEN \"Unknown\"]"));
}

// The backslash, newline and tab continue the entry on a second physical line, so a reader that
// stops at the first newline would lose the pointer and the keyboard. The quoted size holds a
// blank, which would otherwise end the monitor field.
const std::string kClientLine =
    "c1 root=srv:/export/root/c1 "
    "display=srv:QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1;__ddxInitFunc__=QVTXnvidiaInit "
    "monitor=srv:geforce2mx;__device__=QVTXnvidia;__res__=1024x768;__size__=\"17-inch (43cm)\";"
    "__board__=nvidia/geforce2mx.xqa;__monitor__=generic/crt17.vda \\\n"
    "\tpointer=srv:ps2mouse;__protocol__=PS/2;__buttons__=3;__ptrfile__=ps2-3.ptr "
    "keyboard=srv:IKBD;__kbdfile__=pc104-us.kbd\n";

// The client's configuration shown and left unchanged: its line is
// rewritten on one physical line, the local configuration is not touched.
TEST_F(Silent, NetworkClientLineIsReadAndWrittenBack)
{
    box.write_file("/etc/nsswitch.conf", "hosts: files dns\nbootparams: files nis\n");
    // The neighbours guard the name match: "c10" begins with "c1", so a comparison by prefix would
    // also hit the last line.
    box.write_file(kBootparams, "c0 root=srv:/export/root/c0\n" + kClientLine + "c10 root=srv:/r10\n");
    PtyOptions options;
    options.env = box.env();
    PtyScreen screen(box.path(kZelconfig), {"-s", "c1", "-c"}, options);
    ASSERT_TRUE(screen.wait_for_input());
    // The introduction may or may not come first; when it does, F2 leads on to the configuration
    // screen, where both paths meet.
    if (screen.row_text(0) == "  zelconfig - Introduction") {
        screen.send(kF2);
        ASSERT_TRUE(screen.wait_for_input());
    }
    ASSERT_EQ(screen.row_text(0), "  zelconfig - View and Edit Window System Configuration") << screen.text();
    EXPECT_TRUE(has(screen.text(), "GeForce2 MX")) << screen.text();
    screen.send(kF2); // "No changes needed"
    ExitStatus end = screen.wait_exit();
    EXPECT_EQ(end.code, 0) << screen.text();

    const std::string h = host();
    // The root entry stays in front and the devices follow in the program's own order, with this
    // machine's name in place of "srv". The size loses its quotes and its blank, "17-inch (43cm)"
    // becoming "17-inch(43cm)", so that it remains one field.
    EXPECT_EQ(box.read_file(kBootparams),
              "c0 root=srv:/export/root/c0\n"
              "c1 root=srv:/export/root/c1 keyboard=" + h + ":IKBD;__kbdfile__=pc104-us.kbd display=" + h +
                  ":QVTXnvidia;__ddxHandler__=ddxQVTXnvidia.so.1;__ddxInitFunc__=QVTXnvidiaInit monitor=" + h +
                  ":geforce2mx;__device__=QVTXnvidia;__res__=1024x768;__size__=17-inch(43cm);"
                  "__board__=nvidia/geforce2mx.xqa;__monitor__=generic/crt17.vda pointer=" + h +
                  ":ps2mouse;__protocol__=PS/2;__buttons__=3;__ptrfile__=ps2-3.ptr\n"
                  "c10 root=srv:/r10\n");
    EXPECT_FALSE(box.exists(kVLconfig));
}

TEST_F(Silent, NetworkClientNeedsTheDatabaseInLocalFiles)
{
    // Local files are listed, but only after nis, and that is refused. The test before this one
    // has "files nis" and is accepted, so the order decides.
    box.write_file("/etc/nsswitch.conf", "bootparams: nis files\n");
    box.write_file(kBootparams, kClientLine);
    RunResult r = box.run(kZelconfig, {"-s", "c1", "-c"});
    EXPECT_EQ(r.exit.code, 255);
    EXPECT_TRUE(has(r.out, "The /etc/nsswitch.conf file on this machine does not have the /etc/bootparams")) << r.out;
    EXPECT_EQ(box.read_file(kBootparams), kClientLine);
}

TEST_F(Silent, NetworkClientNameThatCannotStandInTheDatabaseEndsTheRun)
{
    box.write_file(kBootparams, kClientLine);
    // The name is passed as one argument. Written at the start of a database line, its blank would
    // end the client name and the rest would be read as a root entry.
    RunResult r = box.run(kZelconfig, {"-s", "c1 root=evil", "-c"});
    EXPECT_EQ(r.exit.code, 1);
    EXPECT_TRUE(has(r.err, "zelconfig: \"c1 root=evil\" cannot be a client name in /etc/bootparams")) << r.err;
    EXPECT_EQ(box.read_file(kBootparams), kClientLine);
    EXPECT_FALSE(box.exists(kVLconfig));
}

TEST_F(Silent, NetworkClientUnconfigureRemovesItsDeviceEntries)
{
    // The client's entry covers two physical lines and both must go except for the root field. The
    // entry of c2 also has a display and must stay, since only the named client is unconfigured.
    box.write_file(kBootparams, "c0 root=srv:/r0\n" + kClientLine + "c2 display=srv:x;__a__=1\n");
    RunResult r = box.run(kZelconfig, {"-s", "c1", "-u"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(box.read_file(kBootparams), "c0 root=srv:/r0\nc1 root=srv:/export/root/c1\nc2 display=srv:x;__a__=1\n");

    box.write_file(kBootparams, kClientLine);
    // A newline in the name would start a further line in the database, so unconfiguring has to
    // check the name just as configuring does, and leave the file as it was.
    r = box.run(kZelconfig, {"-s", "c1\n* display=evil:x;__a__=1", "-u"});
    EXPECT_TRUE(has(r.err, "cannot be a client name in /etc/bootparams")) << r.err;
    EXPECT_EQ(box.read_file(kBootparams), kClientLine);
}

// Two runs that rewrite the database at once, each removing its own
// client's entries: neither change is lost, however the two interleave.
TEST_F(Silent, SimultaneousCommitsOfTheDatabaseKeepBothChanges)
{
    const std::string before = "cA root=srv:/a display=srv:x;__a__=1\ncB root=srv:/b display=srv:y;__b__=2\n";
    // How the two runs overlap is up to the scheduler, so many rounds are needed to give a lost
    // change a chance to show. If both read the file before either wrote it, the later write would
    // bring back the entry that the other had removed.
    for (int round = 0; round < 100; ++round) {
        box.write_file(kBootparams, before);
        RunResult other;
        std::thread concurrent([&] { other = box.run(kZelconfig, {"-s", "cB", "-u"}); });
        RunResult mine = box.run(kZelconfig, {"-s", "cA", "-u"});
        // The join comes before the assertions: "other" is filled by the thread, and an ASSERT
        // that returned while the thread was still joinable would end the whole test program.
        concurrent.join();
        ASSERT_EQ(mine.exit.code, 0) << mine.err;
        ASSERT_EQ(other.exit.code, 0) << other.err;
        ASSERT_EQ(box.read_file(kBootparams), "cA root=srv:/a\ncB root=srv:/b\n") << "round " << round;
    }
}

} // namespace
