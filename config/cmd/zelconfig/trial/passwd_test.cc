// The root password prompt of the boot check, typed at on a pseudo-terminal
// against a fixture "/etc/shadow" whose hashes crypt made (yescrypt and
// SHA-512). The prompt runs in a tool process whose controlling terminal is
// the pseudo-terminal, as at boot on the console.
#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <crypt.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using zelcheck::PasswdTimings;
using zelcheck::testing::TempRoot;

const std::string kPrompt =
    "\nWARNING!\n\nThe window system device configuration may be incomplete or incorrect.\n"
    "Enter the root password to run zelconfig, which will allow you to update\n"
    "and test the window system configuration.  If you enter Ctrl-d or do not\n"
    "know the root passwd, the startup process will proceed but the window\n"
    "system may not function properly.\n\nEnter root password: ";
const std::string kPromptEnd = "Enter root password: ";

std::string hash_of(const char *password, const char *prefix)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting), nullptr);
    crypt_data data{};
    const char *hash = crypt_rn(password, setting, &data, sizeof data);
    EXPECT_TRUE(hash && hash[0] != '*');
    return hash ? hash : "";
}

// A root whose account files hold `stored` as root's password, with or
// without the start-up marker.
void make_accounts(const TempRoot &root, const std::string &stored, bool at_start_up = true)
{
    root.write_file("/etc/passwd", "daemon:x:1:1::/:/bin/false\nroot:x:0:0:root:/root:/bin/sh\n");
    root.write_file("/etc/shadow", "daemon:*:19000::::::\nroot:" + stored + ":19000:0:99999:7:::\n", 0600);
    root.make_dir("/tmp");
    if (at_start_up)
        root.write_file("/tmp/.zelboot", "");
}

// The end of the limit is told to the test through this pipe.
int limit_pipe = -1;
void tell_limit_passed()
{
    char byte = 'L';
    if (write(limit_pipe, &byte, 1) != 1)
        _exit(3);
}

struct Report {
    int result = -999;
    bool terminal_restored = false;
    long elapsed_ms = 0;
};

// ask_for_passwd in a tool process on the slave side of a pseudo-terminal.
class Prompt {
public:
    // `session_leader`: the tool process leads the terminal's session, as
    // zelconfig on the console does; else the terminal is only its standard
    // input and output (another process owns it), so that the tool can end
    // without hanging the terminal up.
    Prompt(const TempRoot &root, PasswdTimings timings, bool session_leader = true)
    {
        int report_fds[2], limit_fds[2];
        if (pipe2(report_fds, O_CLOEXEC) != 0 || pipe2(limit_fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "pipe";
        if (session_leader) {
            int slave = -1;
            if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
                ADD_FAILURE() << "openpty";
            tcgetattr(slave, &at_start_);
            pid_ = fork();
            if (pid_ == 0) {
                close(master_);
                if (login_tty(slave) != 0)
                    _exit(127);
            } else {
                close(slave);
            }
        } else {
            int slave = -1;
            if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
                ADD_FAILURE() << "openpty";
            pid_ = fork();
            if (pid_ == 0) {
                setsid(); // no controlling terminal at all
                for (int fd = 0; fd < 3; ++fd)
                    dup2(slave, fd);
                close(slave);
                close(master_);
            } else {
                close(slave);
            }
        }
        if (pid_ == 0) {
            close(report_fds[0]);
            close(limit_fds[0]);
            setenv("ZELCONFIG_ROOT", root.root().c_str(), 1);
            limit_pipe = limit_fds[1];
            termios before{};
            tcgetattr(0, &before);
            auto start = std::chrono::steady_clock::now();
            Report report;
            report.result = zelcheck::ask_for_passwd(timings);
            report.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count();
            termios after{};
            tcgetattr(0, &after);
            report.terminal_restored = before.c_lflag == after.c_lflag &&
                                       before.c_cc[VMIN] == after.c_cc[VMIN] &&
                                       before.c_cc[VTIME] == after.c_cc[VTIME];
            if (write(report_fds[1], &report, sizeof report) != sizeof report)
                _exit(2);
            _exit(0);
        }
        close(report_fds[1]);
        close(limit_fds[1]);
        report_fd_ = report_fds[0];
        limit_fd_ = limit_fds[0];
    }
    ~Prompt()
    {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(report_fd_);
        close(limit_fd_);
    }

    // Waits until the terminal has shown the prompt `count` times in all:
    // the reader switches echo off before it writes the prompt, so keys
    // typed from then on are read without echo.
    bool wait_for_prompt(int count = 1, std::chrono::milliseconds deadline = 20s)
    {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (prompts() < count) {
            if (!read_some(end))
                return false;
        }
        return true;
    }
    // Waits until zelconfig reports that the time limit ended the attempt.
    bool wait_for_limit()
    {
        pollfd p{limit_fd_, POLLIN, 0};
        char byte;
        return poll(&p, 1, 20000) == 1 && read(limit_fd_, &byte, 1) == 1;
    }
    // Ends the tool process as an outside time limit would.
    void kill_tool()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        finished_ = true;
    }
    // Whether every process that had the terminal open ended (the master
    // side hangs up) within 20 seconds.
    bool terminal_left_alone()
    {
        auto end = std::chrono::steady_clock::now() + 20s;
        while (read_some(end)) {
        }
        pollfd p{master_, POLLIN, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }
    // How the tool process ended, once it has; its exit status or minus the
    // signal that ended it.
    int ended()
    {
        int status = 0;
        auto end = std::chrono::steady_clock::now() + 20s;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (!read_some(std::chrono::steady_clock::now() + 10ms) && std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the tool process did not end";
                kill(pid_, SIGKILL);
            }
        }
        finished_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    pid_t pid() const { return pid_; }
    // The terminal's settings before the tool process started.
    const termios &at_start() const { return at_start_; }
    // The terminal's settings now (the master side reports the slave's).
    termios settings() const
    {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }
    void type(const std::string &keys)
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // The tool process's report once ask_for_passwd returned.
    Report finish()
    {
        Report report;
        auto end = std::chrono::steady_clock::now() + 60s;
        pollfd p{report_fd_, POLLIN, 0};
        while (poll(&p, 1, 10) == 0 && std::chrono::steady_clock::now() < end)
            read_some(std::chrono::steady_clock::now() + 10ms);
        if (read(report_fd_, &report, sizeof report) != sizeof report)
            ADD_FAILURE() << "the tool process gave no report; terminal: " << screen_;
        read_some(std::chrono::steady_clock::now() + 100ms);
        waitpid(pid_, nullptr, 0);
        finished_ = true;
        return report;
    }
    // Everything the terminal showed, line ends as the program wrote them.
    std::string output() const
    {
        std::string text = screen_;
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        return text;
    }
    int prompts() const
    {
        int count = 0;
        for (size_t at = 0; (at = screen_.find(kPromptEnd, at)) != std::string::npos; at += kPromptEnd.size())
            ++count;
        return count;
    }

private:
    bool read_some(std::chrono::steady_clock::time_point end)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{master_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            return false;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        screen_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    termios at_start_{};
    int master_ = -1, report_fd_ = -1, limit_fd_ = -1;
    bool finished_ = false;
    std::string screen_;
};

PasswdTimings short_timings()
{
    PasswdTimings t;
    t.entry_ms = 10000;
    t.pause_ms = 300;
    return t;
}

TEST(AskForPasswd, AnswersWithoutPromptingWhenThereIsNothingToAsk)
{
    struct Case {
        const char *name;
        std::function<void(const TempRoot &)> prepare;
        int result;
    } cases[] = {
        // Without the marker not even the (missing) account files are read.
        {"not at start-up", [](const TempRoot &) {}, 0},
        {"not at start-up, accounts present", [](const TempRoot &r) { make_accounts(r, "x", false); }, 0},
        {"no local password", [](const TempRoot &r) { make_accounts(r, "*NP*"); }, -2},
        {"no shadow file",
         [](const TempRoot &r) {
             make_accounts(r, "x");
             r.remove("/etc/shadow");
         },
         -3},
        {"no passwd file",
         [](const TempRoot &r) {
             make_accounts(r, "x");
             r.remove("/etc/passwd");
         },
         -3},
        {"no root in shadow",
         [](const TempRoot &r) {
             make_accounts(r, "x");
             r.write_file("/etc/shadow", "daemon:*:19000::::::\n");
         },
         -3},
        {"no root in passwd",
         [](const TempRoot &r) {
             make_accounts(r, "x");
             r.write_file("/etc/passwd", "rootless:x:0:0::/:/bin/sh\n");
         },
         -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        c.prepare(root);
        Prompt prompt(root, short_timings());
        Report report = prompt.finish();
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(prompt.prompts(), 0) << prompt.output();
    }
}

// The prompt on the terminal for a root whose password is `password`,
// once the reader waits for keys.
std::unique_ptr<Prompt> prompt_for(const TempRoot &root, const char *password, const PasswdTimings &timings,
                                   const char *hash_prefix = "$y$")
{
    make_accounts(root, hash_of(password, hash_prefix));
    auto prompt = std::make_unique<Prompt>(root, timings);
    EXPECT_TRUE(prompt->wait_for_prompt());
    return prompt;
}

TEST(AskForPasswd, OnePromptAnswered)
{
    struct Case {
        const char *name, *password, *hash_prefix, *keys;
        int result;
    } cases[] = {
        {"right password, yescrypt", "s3cret!", "$y$", "s3cret!\r", 0},
        {"right password, SHA-512", "s3cret!", "$6$", "s3cret!\n", 0},
        {"Ctrl-d first", "s3cret!", "$6$", "\x04", -1},
        {"Ctrl-d after the first character is part of it", "a\x04z", "$y$", "a\x04z\r", 0},
        {"Ctrl-C and Ctrl-\\ do not end it", "s3cret!", "$y$", "\x03\x1cs3cret!\r", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        auto prompt = prompt_for(root, c.password, short_timings(), c.hash_prefix);
        prompt->type(c.keys);
        Report report = prompt->finish();
        EXPECT_EQ(report.result, c.result);
        EXPECT_TRUE(report.terminal_restored);
        EXPECT_EQ(prompt->output(), kPrompt + "\n") << "the keys were echoed, or the prompt differs";
    }
}

TEST(AskForPasswd, MarkerOfAnyKindAsksForThePassword)
{
    // Never opened or followed; what stands there cannot waive the password.
    for (const char *kind : {"symbolic link", "FIFO"}) {
        SCOPED_TRACE(kind);
        TempRoot root;
        make_accounts(root, hash_of("s3cret!", "$y$"), false);
        if (std::string(kind) == "FIFO")
            mkfifo(root.path("/tmp/.zelboot").c_str(), 0600);
        else
            symlink("/nonexistent", root.path("/tmp/.zelboot").c_str());
        Prompt prompt(root, short_timings());
        ASSERT_TRUE(prompt.wait_for_prompt());
        prompt.type("\x04");
        EXPECT_EQ(prompt.finish().result, -1);
    }
}

TEST(AskForPasswd, WrongAnswersPromptAgainAfterThePause)
{
    struct Case {
        const char *name, *first;
    } cases[] = {
        {"wrong password", "guess\r"},
        {"empty line", "\n"},
        {"only the first 8 of 12 characters", "abcdefgh\r"},
        {"12 characters and more", "abcdefgh12345\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        auto prompt = prompt_for(root, "abcdefgh1234", short_timings());
        auto first_answer = std::chrono::steady_clock::now();
        prompt->type(c.first);
        ASSERT_TRUE(prompt->wait_for_prompt(2));
        EXPECT_GE(std::chrono::steady_clock::now() - first_answer, 300ms);
        prompt->type("abcdefgh1234\r");
        Report report = prompt->finish();
        EXPECT_EQ(report.result, 0);
        EXPECT_EQ(prompt->prompts(), 2);
        EXPECT_TRUE(report.terminal_restored);
    }
}

TEST(AskForPasswd, NoKeyWithinTheLimitGivesUp)
{
    TempRoot root;
    PasswdTimings timings = short_timings();
    timings.entry_ms = 300;
    auto prompt = prompt_for(root, "s3cret!", timings);
    Report report = prompt->finish();
    EXPECT_EQ(report.result, -1);
    EXPECT_GE(report.elapsed_ms, 300);
    EXPECT_EQ(prompt->output(), kPrompt + "\n");
    EXPECT_TRUE(report.terminal_restored);
}

TEST(AskForPasswd, TypingBegunBeforeTheLimitIsStillCompared)
{
    TempRoot root;
    PasswdTimings timings = short_timings();
    timings.entry_ms = 300;
    timings.after_limit = tell_limit_passed;
    auto prompt = prompt_for(root, "s3cret!", timings);
    prompt->type("s3c");
    ASSERT_TRUE(prompt->wait_for_limit());
    prompt->type("ret!\r");
    Report report = prompt->finish();
    EXPECT_EQ(report.result, 0);
    EXPECT_TRUE(report.terminal_restored);
}

// Modes compared as `stty -g` shows them.
bool same_modes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// A hang-up, Ctrl-C, Ctrl-\ or a termination of zelconfig at the prompt,
// before and after typing began. Ctrl-C and Ctrl-\ leave the prompt asking
// (the line is then finished, or Ctrl-d gives up); a hang-up or a
// termination ends zelconfig by the signal. Either way the terminal has
// its modes from before.
TEST(AskForPasswd, SignalsAtThePromptGiveTheTerminalBack)
{
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        for (const char *typed : {"", "s3c"}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (*typed ? " while typing" : ""));
            TempRoot root;
            auto prompt = prompt_for(root, "s3cret!", short_timings());
            EXPECT_FALSE(same_modes(prompt->settings(), prompt->at_start())) << "no echo while asking";
            prompt->type(typed);
            kill(prompt->pid(), sig);
            if (sig == SIGINT || sig == SIGQUIT) {
                // Still asking: the rest of the password, or Ctrl-d.
                prompt->type(*typed ? "ret!\r" : "\x04");
                Report report = prompt->finish();
                EXPECT_EQ(report.result, *typed ? 0 : -1);
                EXPECT_TRUE(report.terminal_restored);
            } else {
                EXPECT_EQ(prompt->ended(), -sig);
            }
            EXPECT_TRUE(same_modes(prompt->settings(), prompt->at_start()));
        }
    }
}

// zelconfig ended from outside while it asks (a time limit of the start-up
// scripts): its reader must not stay behind on the console without echo,
// waiting for a line.
TEST(AskForPasswd, ToolEndedWhileAskingTakesTheReaderAlong)
{
    TempRoot root;
    make_accounts(root, hash_of("s3cret!", "$y$"));
    Prompt prompt(root, short_timings(), false);
    termios before = prompt.settings();
    ASSERT_TRUE(prompt.wait_for_prompt());
    prompt.kill_tool();
    EXPECT_TRUE(prompt.terminal_left_alone()) << "the reader outlived zelconfig";
    termios after = prompt.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(prompt.output(), kPrompt + "\n");
}

// The one test of the real limit: 30 seconds without a key. Left out of the
// discovered tests and registered once, labelled "realtime", so that a run
// can leave it to another (the sanitizer run does).
TEST(AskForPasswd, DISABLED_RealLimitIsThirtySeconds)
{
    TempRoot root;
    auto prompt = prompt_for(root, "s3cret!", PasswdTimings{}, "$6$");
    Report report = prompt->finish();
    EXPECT_EQ(report.result, -1);
    EXPECT_GE(report.elapsed_ms, 30000);
    EXPECT_LT(report.elapsed_ms, 45000);
    EXPECT_TRUE(report.terminal_restored);
}

} // namespace
