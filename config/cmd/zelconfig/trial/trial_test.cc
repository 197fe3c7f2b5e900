// The trial run against small scripts that play the server and the test
// client (the server part is a real Xvfb where the trial must see one come
// up).
#include "trial_fixture.h"
#include "x_display.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using zelcheck::TrialTimings;
using zelcheck::testing::in_tool_process;
using zelcheck::testing::RunningXvfb;
using zelcheck::testing::TempRoot;
using zelcheck::testing::ToolReport;
using zeltest::ReservedDisplay;

constexpr const char *kServer = "/usr/velora/bin/Xqor";
constexpr const char *kClient = "/usr/velora/lib/Xcheck";

// The trial's own timings scaled down: the same counts, milliseconds where the
// trial waits seconds.
TrialTimings short_timings()
{
    TrialTimings t;
    t.attempt_wait_ms = 100;
    t.client_ms = 3000;
    t.irregular_extra_ms = 1000;
    t.server_poll_ms = 20;
    t.grace_ms = 300;
    return t;
}

// A real X server on the trial display, started the way the trial expects
// it to start: it records its pid and whether the socket file was still
// there when it began.
const char *const kXvfbServer =
    "echo $$ > \"$ZELCONFIG_ROOT/server.pid\"\n"
    "[ -e \"/tmp/.X11-unix/X$ZELCONFIG_DISPLAY\" ] && : > \"$ZELCONFIG_ROOT/socket-was-there\"\n"
    "exec Xvfb \":$ZELCONFIG_DISPLAY\" -nolisten tcp -nolisten local -screen 0 320x240x8 2>/dev/null";

class Trial : public ::testing::Test {
protected:
    ToolReport trial(const TrialTimings &timings = short_timings())
    {
        return in_tool_process(root.root(), display.number(), [&](ToolReport &r) {
            r.outcome = zelcheck::run_trial(timings);
            r.value = r.outcome.result;
        });
    }
    void server(const std::string &body) { script(kServer, body); }
    void client(const std::string &body) { script(kClient, body); }
    void script(const char *fixed, const std::string &body) { root.write_file(fixed, "#!/bin/sh\n" + body + "\n", 0755); }

    TempRoot root;
    ReservedDisplay display;
};

TEST_F(Trial, ClientExitStatusDecidesTheResult)
{
    struct Case {
        const char *client;
        int result;
    } cases[] = {
        {"exit 1", 1},
        {"exit 127", 127},
        {"exit 0", 0},
        {"exit 128", 0},
        {"exit 130", -2},
        {"exit 255", -127},
        {"kill -KILL $$", -1},
    };
    server(kXvfbServer);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.client);
        client(c.client);
        ToolReport r = trial();
        EXPECT_EQ(r.value, c.result);
        EXPECT_FALSE(r.children_left);
        EXPECT_FALSE(root.exists("/.zeltest"));
        EXPECT_EQ(access(display.socket().c_str(), F_OK), -1) << "the server's socket outlived it";
    }
}

TEST_F(Trial, ChildrenGetTheirArgumentsAndTheDisplay)
{
    server("echo \"$*\" > \"$ZELCONFIG_ROOT/server-args\"\n" + std::string(kXvfbServer));
    client("[ $# = 0 ] && [ \"$DISPLAY\" = \":$ZELCONFIG_DISPLAY\" ] && exit 7; exit 0");
    // Device nodes that are plain files in a sandbox are left alone.
    root.write_file("/dev/fb", "not a console");
    ToolReport r = trial();
    EXPECT_EQ(r.value, 7);
    std::ifstream args(root.path("/server-args"));
    std::string line;
    std::getline(args, line);
    EXPECT_EQ(line, "-nobanner");
    std::ifstream fb(root.path("/dev/fb"));
    std::getline(fb, line);
    EXPECT_EQ(line, "not a console");
}

TEST_F(Trial, MissingTestClientIsNotAPass)
{
    server(kXvfbServer);
    EXPECT_EQ(trial().value, -127);
}

TEST_F(Trial, ServerAlreadyRunningStartsNothing)
{
    RunningXvfb running;
    server(": > \"$ZELCONFIG_ROOT/server-started\"");
    client(": > \"$ZELCONFIG_ROOT/client-started\"; exit 1");
    ToolReport r = in_tool_process(root.root(), running.number(), [](ToolReport &report) {
        report.outcome = zelcheck::run_trial(short_timings());
        report.value = report.outcome.result;
    });
    EXPECT_EQ(r.value, -100);
    EXPECT_EQ(r.outcome.server, -1);
    EXPECT_FALSE(root.exists("/server-started"));
    EXPECT_FALSE(root.exists("/client-started"));
    // No signal reached the server that owns the display.
    ToolReport still = in_tool_process(root.root(), running.number(),
                                       [](ToolReport &report) { report.value = server_ready(); });
    EXPECT_EQ(still.value, 1);
}

TEST_F(Trial, StaleSocketIsNoServerAndIsRemovedFirst)
{
    // A socket file nobody listens on, as a crashed server leaves it.
    if (mkdir("/tmp/.X11-unix", 0) == 0)
        chmod("/tmp/.X11-unix", 01777); // as X servers make it, whatever the umask
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, display.socket().c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);

    server(kXvfbServer);
    client("exit 1");
    EXPECT_EQ(trial().value, 1);
    EXPECT_FALSE(root.exists("/socket-was-there"));
}

TEST_F(Trial, SlowServerIsFoundWithinTheAttempts)
{
    // Ready after about two thirds of the attempts, as a server needing 20
    // of the 30 x 3 seconds.
    server("sleep 2\n" + std::string(kXvfbServer));
    client("exit 1");
    ToolReport r = trial();
    EXPECT_EQ(r.value, 1);
    EXPECT_GT(r.outcome.attempts, 5);
    EXPECT_LT(r.outcome.attempts, 30);
}

TEST_F(Trial, ServerThatNeverComesUp)
{
    struct Case {
        const char *name, *server;
        int attempts;
    } cases[] = {
        {"dies at once", "exit 3", 1},
        {"missing program", nullptr, 1},
        {"alive but never accepting", "exec sleep 60", 30},
        // Connections are accepted into the backlog and never answered.
        {"accepting but never answering", "exec " ZEL_SILENT_SERVER " \"/tmp/.X11-unix/X$ZELCONFIG_DISPLAY\"", 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.server)
            server(c.server);
        else
            root.remove(kServer);
        client(": > \"$ZELCONFIG_ROOT/client-started\"; exit 1");
        // A server's end ends the attempts at once: long attempts cost the
        // dying servers nothing and keep a slow start within the first.
        TrialTimings timings = short_timings();
        if (c.attempts == 1)
            timings.attempt_wait_ms = 10000;
        ToolReport r = trial(timings);
        EXPECT_EQ(r.value, -1);
        EXPECT_EQ(r.outcome.attempts, c.attempts);
        EXPECT_EQ(r.outcome.client, -1);
        EXPECT_FALSE(r.children_left);
        EXPECT_FALSE(root.exists("/client-started"));
    }
}

TEST_F(Trial, ServerEndingBeforeTheClientFails)
{
    server(kXvfbServer);
    client("kill -TERM $(cat \"$ZELCONFIG_ROOT/server.pid\")\nexec sleep 60");
    ToolReport r = trial();
    EXPECT_EQ(r.value, -1);
    EXPECT_FALSE(r.children_left);
}

TEST_F(Trial, HangingClientRunsOutOfTime)
{
    server(kXvfbServer);
    client("exec sleep 60");
    TrialTimings timings = short_timings();
    timings.client_ms = 300;

    ToolReport regular = trial(timings);
    EXPECT_EQ(regular.value, -1);
    EXPECT_EQ(regular.outcome.client_allowance_ms, 300);
    EXPECT_GE(regular.elapsed_ms, 300);
    EXPECT_FALSE(regular.children_left);

    // A root where "/.zeltest" cannot be created counts as read-only.
    root.make_dir("/.zeltest");
    ToolReport read_only = trial(timings);
    EXPECT_EQ(read_only.value, -1);
    EXPECT_EQ(read_only.outcome.client_allowance_ms, 1300);
    EXPECT_GE(read_only.elapsed_ms, 1300);
    EXPECT_FALSE(read_only.children_left);
}

// Every way a trial ends is named for the administrator, with the server's
// last line where the server ended it, and where its output is kept.
TEST_F(Trial, EveryEndIsNamed)
{
    using zelcheck::TrialEnd;
    struct Case {
        const char *name, *server, *client;
        TrialEnd end;
        std::vector<std::string> parts; // of the failure text; none: no text
    } cases[] = {
        {"confirmed", kXvfbServer, "exit 1", TrialEnd::confirmed, {}},
        {"No", kXvfbServer, "exit 0", TrialEnd::not_confirmed, {"The test image was not confirmed"}},
        {"broken client", kXvfbServer, "exit 255", TrialEnd::not_confirmed,
         {"could not use the X server (exit status 255)"}},
        {"client killed", kXvfbServer, "kill -KILL $$", TrialEnd::client_killed, {"ended by signal 9"}},
        {"no answer", kXvfbServer, "exec sleep 60", TrialEnd::timed_out, {"got no answer within"}},
        {"driver refused the board", "echo 'Xqor: the driver declined the board'; exit 1", "exit 1",
         TrialEnd::server_ended,
         {"ended before it accepted clients (exit status 1).",
          "It wrote last:\n  Xqor: the driver declined the board"}},
        {"never ready", "echo starting; exec sleep 60", "exit 1", TrialEnd::server_not_ready,
         {"accepted no client within", "It wrote last:\n  starting\n"}},
        {"server lost", kXvfbServer, "kill -TERM $(cat \"$ZELCONFIG_ROOT/server.pid\")\nexec sleep 60",
         TrialEnd::server_lost, {"ended while the test image was up"}},
    };
    // Readiness is seen within an attempt: long attempts cost the servers
    // that come up nothing, and give a loaded machine's Xvfb time to start.
    TrialTimings timings = short_timings();
    timings.readiness_attempts = 3;
    timings.attempt_wait_ms = 1000;
    timings.client_ms = 2000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server(c.server);
        client(c.client);
        ToolReport r = in_tool_process(root.root(), display.number(), [&](ToolReport &report) {
            report.outcome = zelcheck::run_trial(timings);
            root.write_file("/failure", zelcheck::trial_failure_text(report.outcome, timings));
        });
        EXPECT_EQ(static_cast<int>(r.outcome.end), static_cast<int>(c.end));
        std::string text = root.read_file("/failure");
        EXPECT_EQ(text.empty(), c.parts.empty()) << text;
        for (const std::string &part : c.parts)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        if (!c.parts.empty()) {
            EXPECT_NE(text.find("The X server's output is kept in " + root.path("/var/log/zelconfig/trial.log")),
                      std::string::npos)
                << text;
        }
        EXPECT_FALSE(r.children_left);
    }
}

// The server's and the test client's output go to the trial's log below the
// root; the previous trial's log is kept once.
TEST_F(Trial, OutputIsKeptInTheLogAndThePreviousOnce)
{
    server("n=$(cat \"$ZELCONFIG_ROOT/runs\" 2>/dev/null || echo 0); n=$((n + 1)); echo $n > \"$ZELCONFIG_ROOT/runs\"\n"
           "echo \"server run $n\"\n" + std::string(kXvfbServer));
    client("echo client speaking >&2; exit 1");
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(trial().value, 1);
        std::string log = root.read_file("/var/log/zelconfig/trial.log");
        EXPECT_NE(log.find("server run " + std::to_string(run) + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("client speaking\n"), std::string::npos) << log;
        if (run > 1) {
            EXPECT_EQ(root.read_file("/var/log/zelconfig/trial.log.old").find("server run " + std::to_string(run - 1)),
                      0u);
        }
    }
}

// A stop request (a termination of the program) ends the trial at once: the
// children are ended and collected, whatever time the trial had left.
TEST_F(Trial, StopRequestEndsTheTrialAtOnce)
{
    server(kXvfbServer);
    client("kill -TERM $PPID\nexec sleep 60");
    TrialTimings timings = short_timings();
    timings.client_ms = 60000;
    ToolReport r = in_tool_process(root.root(), display.number(), [&](ToolReport &report) {
        struct sigaction stop {};
        stop.sa_handler = [](int) { zelcheck::stop_trial(); };
        sigaction(SIGTERM, &stop, nullptr);
        report.outcome = zelcheck::run_trial(timings);
        report.value = report.outcome.result;
    });
    EXPECT_EQ(static_cast<int>(r.outcome.end), static_cast<int>(zelcheck::TrialEnd::stopped));
    EXPECT_EQ(r.value, -1);
    EXPECT_FALSE(r.children_left);
}

// The readiness loop looks within its attempts: a server ready a little after
// the start is found in the first of the 3-second attempts, and the countdown
// runs once per second from the whole trial's longest time.
TEST_F(Trial, ReadinessIsSeenWithinTheAttemptAndTheCountdownRuns)
{
    server("sleep 0.3\n" + std::string(kXvfbServer));
    client("exit 1");
    TrialTimings timings = short_timings();
    timings.attempt_wait_ms = 3000;
    timings.readiness_attempts = 2;
    timings.on_tick = [](int seconds) {
        std::ofstream(std::string(std::getenv("ZELCONFIG_ROOT")) + "/ticks", std::ios::app) << seconds << "\n";
    };
    ToolReport r = in_tool_process(root.root(), display.number(), [&](ToolReport &report) {
        report.outcome = zelcheck::run_trial(timings);
        report.value = report.outcome.result;
    });
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(r.outcome.attempts, 1);
    std::istringstream ticks(root.read_file("/ticks"));
    int first = 0, seconds, count = 0, previous = 1000;
    while (ticks >> seconds) {
        if (count++ == 0)
            first = seconds;
        EXPECT_LT(seconds, previous) << "each whole second once, counting down";
        previous = seconds;
    }
    EXPECT_EQ(first, 9) << "2 x 3 s of readiness and 3 s for the test client";
}

TEST_F(Trial, ChildrenIgnoringSigtermAreKilledAfterTheGracePeriod)
{
    struct Case {
        const char *name, *server, *client;
    } cases[] = {
        {"server", "trap '' TERM\nexec sleep 60", "exit 1"},
        {"client", kXvfbServer, "trap '' TERM\nexec sleep 60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server(c.server);
        client(c.client);
        TrialTimings timings = short_timings();
        timings.readiness_attempts = 3;
        timings.client_ms = 200;
        ToolReport r = trial(timings);
        EXPECT_EQ(r.value, -1);
        EXPECT_GE(r.elapsed_ms, timings.grace_ms);
        EXPECT_FALSE(r.children_left);
    }
}

// Whether the process `pid`, a child of the test, ends within 20 seconds; it
// is collected either way (killed first when it does not end).
bool ends_soon(pid_t pid)
{
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    pollfd ended{fd, POLLIN, 0};
    bool ended_soon = poll(&ended, 1, 20000) == 1;
    close(fd);
    if (!ended_soon)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ended_soon;
}

// A tool that is itself ended in the middle of a trial (a hang-up, a time
// limit of the start-up scripts) must not leave its X server holding the
// display, nor the test client on it.
TEST_F(Trial, ToolEndedMidTrialTakesItsChildrenAlong)
{
    // Orphans come to the test instead of init, so that it can wait for them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    server(kXvfbServer);
    client("echo $$ > \"$ZELCONFIG_ROOT/client.pid\"\nkill -KILL $PPID\nexec sleep 60");
    ToolReport r = trial();
    EXPECT_TRUE(r.exited);
    for (const char *name : {"/server.pid", "/client.pid"}) {
        SCOPED_TRACE(name);
        pid_t pid = std::atoi(root.read_file(name).c_str());
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(ends_soon(pid)) << "left running after the tool ended";
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(Trial, BadDisplaySettingStartsNothing)
{
    server(": > \"$ZELCONFIG_ROOT/server-started\"");
    ToolReport r = in_tool_process(root.root(), "0;rm", [](ToolReport &report) {
        report.value = zelcheck::run_trial(short_timings()).result;
    });
    EXPECT_EQ(r.value, -1);
    EXPECT_FALSE(root.exists("/server-started"));
}

} // namespace
