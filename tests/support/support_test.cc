// The test support itself: sandbox runs, the command stand-in, the
// pseudo-terminal screen and the display reservation, on small shell scripts
// placed in a sandbox.
#include "x_display.h"
#include "zel_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace zeltest;

// Drives real child processes and compares what comes back with exact text, exit codes and screen
// cells. Sandbox tests write a script, run it and check its streams, or read the recorded calls
// back from the log. Terminal tests alternate wait_for_input() and send(), because the screen is
// complete only once the program has blocked. The display tests need no sandbox: they probe socket
// names and run host programs. No state is shared between tests, so their order does not matter.
TEST(Sandbox, RunsAProgramOfTheRootWithItsSettingsInputAndStatus)
{
    Sandbox box(false);
    box.write_file("/bin/probe.sh",
                   "#!/bin/sh\necho \"root=$ZELCONFIG_ROOT asan=$ASAN_OPTIONS display=$ZELCONFIG_DISPLAY extra=$EXTRA\"\n"
                   "read line; echo \"got $line\" >&2; id -u; exit 7\n",
                   0755);
    RunOptions options;
    // Overrides the none that Sandbox::env() sets, since later settings win.
    options.env = {"EXTRA=x", "ZELCONFIG_DISPLAY=42"};
    options.stdin_text = "hello\n";
    RunResult r = box.run("/bin/probe.sh", {}, options);
    EXPECT_TRUE(r.exit.exited);
    EXPECT_EQ(r.exit.code, 7);
    // The last line is from id -u: 0 both for real root and for a user mapped to root in a
    // namespace.
    EXPECT_EQ(r.out, "root=" + box.root() + " asan=detect_leaks=0 display=42 extra=x\n0\n");
    EXPECT_EQ(r.err, "got hello\n");

    // No input this time: the script's read meets end of file and the script still goes on to exit
    // 7.
    RunOptions as_other_user;
    as_other_user.uid = 65534;
    RunResult as_nobody = box.run("/bin/probe.sh", {}, as_other_user);
    EXPECT_EQ(as_nobody.exit.code, 7);
    // Tests that are not root cannot switch users, so run() leaves the program their own uid.
    std::string other = std::to_string(geteuid() == 0 ? 65534 : geteuid());
    EXPECT_NE(as_nobody.out.find("\n" + other + "\n"), std::string::npos) << as_nobody.out;
}

TEST(Sandbox, KillsAProgramThatOutlivesItsDeadline)
{
    Sandbox box(false);
    box.write_file("/bin/hang.sh", "#!/bin/sh\necho started\nexec sleep 60\n", 0755);
    RunOptions short_deadline;
    short_deadline.deadline = milliseconds(300);
    RunResult r = box.run("/bin/hang.sh", {}, short_deadline);
    EXPECT_TRUE(r.exit.timed_out);
    EXPECT_FALSE(r.exit.exited);
    EXPECT_EQ(r.out, "started\n");
}

TEST(Sandbox, StandInRecordsEachCallAndAnswersAsAsked)
{
    Sandbox box(false);
    box.install_command("/usr/sbin/eeprom");
    box.install_command("/sbin/bpgetfile");
    box.set_command_status("/usr/sbin/eeprom", 3);
    box.set_command_output("/sbin/bpgetfile", "server 1.2.3.4 /export\n");
    box.write_file("/bin/calls.sh",
                   "#!/bin/sh\n\"$ZELCONFIG_ROOT/usr/sbin/eeprom\" 'keyboard-layout=US English' 'a\tb' ''\n"
                   "echo \"eeprom:$?\"\nenv -i \"$ZELCONFIG_ROOT/sbin/bpgetfile\" 'line\nbreak' 'back\\slash'\n",
                   0755);
    RunResult r = box.run("/bin/calls.sh", {});
    EXPECT_EQ(r.out, "eeprom:3\nserver 1.2.3.4 /export\n");
    std::vector<CommandCall> calls = box.commands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].path, "/usr/sbin/eeprom");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"keyboard-layout=US English", "a\tb", ""}));
    EXPECT_EQ(calls[1].path, "/sbin/bpgetfile");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"line\nbreak", "back\\slash"}));
}

TEST(Sandbox, StagedTreeHoldsTheInstalledProgram)
{
    Sandbox box;
    EXPECT_TRUE(box.exists(kZelconfig));
    box.write_file(kZelconfig, "changed");
    // Filled from the same stage after the write, so it would show a change made through a shared
    // hard link.
    Sandbox other;
    EXPECT_NE(other.read_file(kZelconfig), "changed") << "a sandbox wrote into the staged tree";
}

TEST(PtyScreen, ShowsOutputWithColoursWaitsForInputAndFollowsResizes)
{
    Sandbox box(false);
    box.write_file("/bin/screen.sh",
                   "#!/bin/sh\nprintf 'plain \\033[31;44mred on blue\\033[0m\\n'\nstty size\n"
                   "read a\necho \"typed $a\"\nread b\nstty size\nexit 4\n",
                   0755);
    PtyOptions terminal;
    terminal.env = box.env();
    PtyScreen screen(box.path("/bin/screen.sh"), {}, terminal);
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(0), "plain red on blue");
    EXPECT_EQ(screen.row_text(1), "24 80");
    // The word plain and its space fill columns 0 to 5, so column 6 is the first coloured cell;
    // the codes 31 and 44 are palette indexes 1 and 4.
    Cell red = screen.cell(0, 6);
    EXPECT_EQ(red.text, "r");
    EXPECT_EQ(red.fg, 1);
    EXPECT_EQ(red.bg, 4);
    EXPECT_EQ(screen.cell(0, 0).fg, -1);
    EXPECT_EQ(screen.cursor(), std::make_pair(2, 0));

    screen.send("abc\r");
    ASSERT_TRUE(screen.wait_for_input());
    // Row 2 holds the terminal's echo of abc, so the answer lands on row 3.
    EXPECT_EQ(screen.row_text(3), "typed abc");
    // Resized while the script is blocked in its second read, so the later stty sees the new size.
    // The empty line echoes on row 4, which puts stty's output on row 5.
    screen.resize(30, 100);
    screen.send("\r");
    ExitStatus end = screen.wait_exit();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 4);
    EXPECT_EQ(screen.row_text(5), "30 100");
}

TEST(PtyScreen, AChildReadingTheTerminalCountsAsWaitingForInput)
{
    Sandbox box;
    box.write_file("/bin/parent.sh", "#!/bin/sh\n/bin/sh -c 'read x; echo \"child got $x\"'\necho parent done\nread y\n",
                   0755);
    PtyOptions terminal;
    terminal.env = box.env();
    PtyScreen screen(box.path("/bin/parent.sh"), {}, terminal);
    // The parent shell sleeps until its child ends and only the child reads, so the wait has to
    // look at the whole session.
    ASSERT_TRUE(screen.wait_for_input());
    screen.send("key\r");
    ASSERT_TRUE(screen.wait_for_input());
    EXPECT_EQ(screen.row_text(1), "child got key");
    EXPECT_EQ(screen.row_text(2), "parent done");
}

// Binds the abstract name an X server would take for the display; true
// when nobody holds it.
bool abstract_name_free(const std::string &number)
{
    const std::string name = "/tmp/.X11-unix/X" + number;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays 0, which marks a Linux abstract name; no file is created.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length stops at the name's last character: trailing zero bytes would count as part of an
    // abstract name and make it a different one.
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address),
                            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    close(fd);
    return bound;
}

TEST(ReservedDisplay, HoldsItsNumberUntilItEnds)
{
    std::string first_number;
    {
        ReservedDisplay first, second;
        first_number = first.number();
        ASSERT_FALSE(first_number.empty());
        EXPECT_NE(first_number, second.number());
        EXPECT_EQ(first.socket(), "/tmp/.X11-unix/X" + first_number);
        EXPECT_FALSE(abstract_name_free(first_number)) << "a server started with -displayfd skips it";
        EXPECT_FALSE(abstract_name_free(second.number()));
    }
    EXPECT_TRUE(abstract_name_free(first_number)) << "released at the end";
}

TEST(XTool, RunsAHostProgramOnTheDisplay)
{
    // Output is expected only from a program that ran and exited with 0: exit 3 discards what was
    // printed, and the warning on stderr stays out of the first result.
    struct Case {
        std::vector<std::string> argv;
        std::optional<std::string> out;
    } cases[] = {
        {{"sh", "-c", "echo \"$DISPLAY\"; echo warning >&2"}, ":42\n"},
        {{"sh", "-c", "echo partial; exit 3"}, std::nullopt},
        {{"no-such-x-tool-here"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "no program" : c.argv.back());
        EXPECT_EQ(x_tool("42", c.argv), c.out);
    }
}

} // namespace
