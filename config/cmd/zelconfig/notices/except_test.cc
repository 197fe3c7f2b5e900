// The error, notice and fatal-error routines without curses: what reaches
// standard output, standard error and the notice log, and that the log is
// never written through a planted link.
#include "except.h"

#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zelcheck::testing::TempRoot;

const std::string kNoticeHeading = "zelconfig: The following warning was noted:";
// The leading line break is the one that ends the message; nothing follows the prompt.
const std::string kPrompt = "\nPress Return to continue";

// Returns only at end of file or on a read error, so each write end of the pipe must be closed
// first.
std::string read_all(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    return text;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const TempRoot &root, const std::string &fixed)
{
    std::ifstream in(root.path(fixed));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Captured {
    std::string out, err;
};

// Runs `call` in a child below `root` with standard input at its end;
// returns what it printed.
Captured run_captured(const std::string &root, const std::function<void()> &call)
{
    int out[2], err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the test process keeps its own environment.
        setenv("ZELCONFIG_ROOT", root.c_str(), 1);
        // End of file on standard input lets the wait for Return finish at once.
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        call();
        // _exit does not flush stdio, so text still buffered for the pipes would be lost without
        // this. Using _exit also keeps the child from running the exit handlers it inherited from
        // the test process.
        std::fflush(nullptr);
        _exit(0);
    }
    // While the parent holds these write ends, read_all would never see end of file.
    close(out[1]);
    close(err[1]);
    // Braces evaluate left to right: standard output is drained to its end before standard error
    // is read, so what a child writes to standard error has to fit in the pipe's buffer.
    Captured captured{read_all(out[0]), read_all(err[0])};
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The call must return normally; a child that exits with 1 or dies from a signal fails the
    // test here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return captured;
}

TEST(UiNotice, UnattendedNoticesAreAppendedToTheLog)
{
    TempRoot root;
    // Existing content shows that notices are appended, not written over it. Each notice adds the
    // heading line and the message indented by one space.
    root.write_file("/tmp/install_log", "earlier\n");
    Captured shown = run_captured(root.root(), [] {
        set_except_mode(0);
        ui_notice("first");
        ui_notice("No 100% %s object!");
    });
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(read_file(root, "/tmp/install_log"),
              "earlier\n" + kNoticeHeading + "\n first\n" + kNoticeHeading + "\n No 100% %s object!\n");
}

TEST(UiNotice, LogIsCreatedWhenMissing)
{
    TempRoot root;
    // The log's directory must exist, since the code under test creates only the file.
    root.write_file("/tmp/.keep", "");
    // No mode is set: the child inherits the parent's, which starts at 0 and is put back to 0 by
    // the test that changes it in the parent.
    run_captured(root.root(), [] { ui_notice("made"); });
    EXPECT_EQ(read_file(root, "/tmp/install_log"), kNoticeHeading + "\n made\n");
    struct stat st;
    ASSERT_EQ(stat(root.path("/tmp/install_log").c_str(), &st), 0);
    // Holds when the umask leaves these bits alone: 022 keeps 0644, while 077 would give 0600.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A log that is not a plain file of ours with one link is left alone and the
// notice is shown instead.
TEST(UiNotice, PlantedLogsAreNotWrittenAndTheNoticeIsShown)
{
    // Each case must make open_install_log fail in a different way, so that the notice falls back
    // to the terminal.
    struct Planted {
        const char *name;
        std::function<void(const TempRoot &)> plant;
        bool needs_root = false; // to give a file another owner
    } cases[] = {
        {"symbolic link", [](const TempRoot &r) {
             r.write_file("/etc/shadow", "secret\n");
             ASSERT_EQ(symlink(r.path("/etc/shadow").c_str(), r.path("/tmp/install_log").c_str()), 0);
         }},
        {"hard link", [](const TempRoot &r) {
             r.write_file("/etc/shadow", "secret\n");
             // The second name raises the link count to 2, which the check for one link refuses.
             ASSERT_EQ(link(r.path("/etc/shadow").c_str(), r.path("/tmp/install_log").c_str()), 0);
         }},
        {"other owner", [](const TempRoot &r) {
             r.write_file("/tmp/install_log", "");
             // Root can still open this file for writing, so the owner comparison is what refuses
             // it.
             ASSERT_EQ(chown(r.path("/tmp/install_log").c_str(), 65534, 65534), 0);
         }, true},
        {"fifo", [](const TempRoot &r) { ASSERT_EQ(mkfifo(r.path("/tmp/install_log").c_str(), 0644), 0); }},
        {"no /tmp", [](const TempRoot &) {}},
    };
    for (const Planted &c : cases) {
        if (c.needs_root && geteuid() != 0) {
            std::printf("case \"%s\" skipped: giving a file another owner needs root\n", c.name);
            std::fflush(stdout); // before the cases' children capture it
            continue;
        }
        TempRoot root;
        // Without the directory, both the first open and the creating one fail with ENOENT. The
        // name is wrapped in a string to compare text, not pointers.
        if (std::string(c.name) != "no /tmp")
            root.make_dir("/tmp");
        c.plant(root);
        Captured shown = run_captured(root.root(), [] {
            set_except_mode(0);
            ui_notice("disk almost full");
        });
        EXPECT_EQ(shown.out, "\ndisk almost full" + kPrompt) << c.name;
        // Only the two link cases create this target; its unchanged content shows that nothing was
        // written through either link.
        if (root.exists("/etc/shadow")) {
            EXPECT_EQ(read_file(root, "/etc/shadow"), "secret\n") << c.name;
        }
    }
}

TEST(UiNotice, InteractiveNoticesAreShownNotLogged)
{
    TempRoot root;
    // The log exists and could be written, so its staying empty shows that mode 1 bypasses it.
    root.write_file("/tmp/install_log", "");
    Captured shown = run_captured(root.root(), [] {
        set_except_mode(1);
        ui_notice("shown");
    });
    EXPECT_EQ(shown.out, "\nshown" + kPrompt);
    EXPECT_EQ(read_file(root, "/tmp/install_log"), "");
}

TEST(UiError, ShowsTheMessageAsTextAndWaitsForReturn)
{
    TempRoot root;
    Captured plain = run_captured(root.root(), [] { ui_error("100% %s %d done", 0); });
    EXPECT_EQ(plain.out, "\n100% %s %d done" + kPrompt);
    // A fatal ui_error returns to its caller, so one child can make both calls. The first message
    // gains a line break and the second is not given another.
    Captured fatal = run_captured(root.root(), [] {
        ui_error("no line break", 1);
        ui_error("one line break\n", 1);
    });
    EXPECT_EQ(fatal.out, "");
    EXPECT_EQ(fatal.err, "no line break\none line break\n");
}

TEST(UiErrorExit, EndsWithStatusOne)
{
    // EXPECT_EXIT runs the statement in a child process, which takes over the mode set here in the
    // parent.
    set_except_mode(0);
    EXPECT_EXIT(ui_error_exit("50% gone"), testing::ExitedWithCode(1),
                "^zelconfig: Cannot continue due to the following error: 50% gone\n$");
    set_except_mode(1);
    // In mode 1 the message goes through the fatal ui_error, so the "Cannot continue" heading is
    // absent.
    EXPECT_EXIT(ui_error_exit("screen %s lost"), testing::ExitedWithCode(1), "^screen %s lost\n$");
    // The mode outlives this test, and children started by later tests would inherit 1.
    set_except_mode(0);
}

TEST(UiErrorAndExit, ShowsTheErrorScreenThenExitsWithTheStatus)
{
    // The death test matches standard error only. The exit status keeps just the low eight bits,
    // so -1 arrives as 255.
    EXPECT_EXIT(
        {
            int nothing = open("/dev/null", O_RDONLY);
            dup2(nothing, 0);
            dup2(2, 1); // what werror prints becomes visible to the death test
            ui_error_and_exit("refused", -1);
        },
        testing::ExitedWithCode(255), "^\nrefused\nPress Return to continue$");
}

} // namespace
