// Start-up and unconfigure pieces: moving a file aside with its ".save",
// the first-reboot marker, and the SIGWINCH handler on a pseudo-terminal.
#include "zelconfig.h"

#include "run_options.h"

#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zelcheck::testing::TempRoot;

// A file that is missing or cannot be opened reads as an empty string, so compare against
// non-empty text to prove that it exists.
std::string read_file(const TempRoot &root, const std::string &fixed)
{
    std::ifstream in(root.path(fixed));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points ZELCONFIG_ROOT at a temporary root for the test's duration.
struct RootedTest : public ::testing::Test {
    void SetUp() override { setenv("ZELCONFIG_ROOT", root.root().c_str(), 1); }
    void TearDown() override { unsetenv("ZELCONFIG_ROOT"); }
    TempRoot root;
};

using PreserveRemove = RootedTest;

// Covers both cases: an older ".save" is overwritten, so "new" replaces "old", and a path without
// an earlier ".save" is simply renamed.
TEST_F(PreserveRemove, MovesThePathToItsSaveNameReplacingAnOlderOne)
{
    root.write_file("/etc/defaultkb", "new\n");
    root.write_file("/etc/defaultkb.save", "old\n");
    EXPECT_EQ(zel::_preserve_remove("/etc/defaultkb"), 0);
    EXPECT_FALSE(root.exists("/etc/defaultkb"));
    EXPECT_EQ(read_file(root, "/etc/defaultkb.save"), "new\n");

    root.write_file("/etc/other", "x\n");
    EXPECT_EQ(zel::_preserve_remove("/etc/other"), 0);
    EXPECT_EQ(read_file(root, "/etc/other.save"), "x\n");
}

// The non-zero result comes from the failed stat, before any rename, so the ".save" of an earlier
// run must survive.
TEST_F(PreserveRemove, AMissingPathMovesNothing)
{
    root.write_file("/etc/defaultkb.save", "old\n");
    EXPECT_NE(zel::_preserve_remove("/etc/defaultkb"), 0);
    EXPECT_EQ(read_file(root, "/etc/defaultkb.save"), "old\n");
}

using FirstRebootMarker = RootedTest;

TEST_F(FirstRebootMarker, IsTheUnconfiguredMarkerFile)
{
    // An unrelated file puts /etc in place first, so the 0 comes from the absent marker and not
    // from an absent directory.
    root.write_file("/etc/.keep", "");
    EXPECT_EQ(FirstReboot(), 0);
    root.write_file("/etc/.UNCONFIGURED", "");
    EXPECT_EQ(FirstReboot(), 1);
}

// A child on a pseudo-terminal of 100x30 that runs the start-up terminal
// check and the SIGWINCH handler, then reports each signal it survived.
class WinchChild {
public:
    WinchChild()
    {
        EXPECT_EQ(pipe(survived_), 0);
        winsize start{};
        start.ws_row = 30;
        start.ws_col = 100;
        // The child gets the pseudo-terminal as its controlling terminal, so "/dev/tty" opens
        // there and a resize through master_ raises SIGWINCH in it.
        pid_ = forkpty(&master_, nullptr, nullptr, &start);
        if (pid_ == 0) {
            close(survived_[0]);
            sigset_t winch, none;
            sigemptyset(&winch);
            sigaddset(&winch, SIGWINCH);
            sigemptyset(&none);
            sigprocmask(SIG_BLOCK, &winch, nullptr); // no signal slips in between report and wait
            check_terminal_size();
            install_winch_handler();
            for (;;) {
                // The first byte says that the start size is recorded and the handler installed;
                // each later one says that the handler returned instead of ending the program.
                if (write(survived_[1], "s", 1) != 1)
                    _exit(3);
                // Unblocks SIGWINCH and waits in one atomic step, and returns only after a handler
                // has run, with the signal blocked again.
                sigsuspend(&none);
            }
        }
        // With the parent's copy of the write end closed, the child's exit gives end of file, so
        // next_report returns false instead of blocking forever.
        close(survived_[1]);
        EXPECT_TRUE(next_report()) << "the child did not start";
    }
    ~WinchChild()
    {
        // A reaped pid may already belong to another process, so it must not be killed here.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(survived_[0]);
    }

    // The kernel signals only a real change of size: after a resize to the current size,
    // next_report would wait for a byte that never comes.
    void resize(int cols, int rows)
    {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // True when the child reported a survived signal.
    bool next_report()
    {
        char c;
        return read(survived_[0], &c, 1) == 1;
    }
    // What the child printed, up to `text` (or 10 s).
    std::string output_until(const std::string &text)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polling in slices of 100 ms lets the deadline be checked while the child is silent. On a
        // timeout or a closed terminal the text gathered so far is returned, so callers must check
        // it themselves.
        while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 100) > 0) {
                char buffer[512];
                ssize_t n = read(master_, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                output_.append(buffer, n);
            }
        }
        return output_;
    }
    void type(const char *keys) { EXPECT_GT(write(master_, keys, strlen(keys)), 0); }
    int exit_status()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        // -1 stands for a child ended by a signal, which keeps a crash apart from a regular exit
        // with status 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int master_ = -1;
    int survived_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string output_;
};

TEST(WinchSignal, GrowingIsAcceptedShrinkingEndsWithTheMessage)
{
    WinchChild child;
    child.resize(120, 40);
    EXPECT_TRUE(child.next_report()) << "a larger terminal ended the program";
    // Smaller than the previous 120x40 but equal to the start, so this shows that the comparison
    // is with the starting size, not the last one.
    child.resize(100, 30);
    EXPECT_TRUE(child.next_report()) << "the starting size ended the program";

    child.resize(100, 29);
    std::string shown = child.output_until("Press Return to continue");
    EXPECT_NE(shown.find("Sorry, unable to reduce window size smaller\r\n"
                         "than starting window size.  Exiting.\r\nPress Return to continue"),
              std::string::npos)
        << shown;
    child.type("\r");
    EXPECT_EQ(child.exit_status(), 1);
}

TEST(WinchSignal, FewerColumnsAloneEndTheProgram)
{
    WinchChild child;
    // 99 columns is one below the start while 60 rows is twice it, so growth in one direction must
    // not make up for loss in the other.
    child.resize(99, 60);
    child.output_until("Press Return to continue");
    child.type("\r");
    EXPECT_EQ(child.exit_status(), 1);
}

} // namespace
