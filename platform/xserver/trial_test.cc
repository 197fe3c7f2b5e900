// The trial run with the installed stand-ins on a sandbox root: Xqor starts
// Xvfb with the stored screen, Xcheck shows its image, and the test plays
// the user with xdotool.
#include "zel_test_support.h"
#include "zeltest_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zelcheck::testing::ReservedDisplay;
using zelcheck::testing::ToolReport;

constexpr const char *kVLconfig = "/etc/velora/server/etc/VLconfig";

// Runs a host X tool against `display`: its standard output, or nullopt
// when it failed.
std::optional<std::string> x_tool(const std::string &display, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const auto &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::string display_setting = "DISPLAY=:" + display;
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        putenv(display_setting.data());
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// The window of the button labelled `label`, once Xcheck shows it.
std::optional<std::string> button(const std::string &display, const std::string &label)
{
    auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        auto found = x_tool(display, {"xdotool", "search", "--onlyvisible", "--name", "^" + label + "$"});
        if (found && !found->empty())
            return found->substr(0, found->find('\n'));
        std::this_thread::sleep_for(50ms); // polling for the window, not waiting for time
    }
    return std::nullopt;
}

// "WxH depth" of the running server, from xdpyinfo.
std::string server_screen(const std::string &display)
{
    auto info = x_tool(display, {"xdpyinfo"});
    if (!info)
        return "no server";
    std::smatch size, depth;
    std::regex_search(*info, size, std::regex("dimensions:\\s+(\\d+x\\d+) pixels"));
    std::regex_search(*info, depth, std::regex("depth of root window:\\s+(\\d+) planes"));
    return size[1].str() + " " + depth[1].str();
}

class XTrial : public ::testing::Test {
protected:
    // Starts the trial in a tool process; `user` plays the user meanwhile.
    ToolReport trial(const std::function<void()> &user)
    {
        zelcheck::TrialTimings timings;
        timings.attempt_wait_ms = 100;
        zelcheck::testing::ToolProcess tool(sandbox.root(), display.number(), [&](ToolReport &r) {
            r.outcome = zelcheck::run_trial(timings);
            r.value = r.outcome.result;
        });
        user();
        return tool.finish();
    }

    zeltest::Sandbox sandbox;
    ReservedDisplay display;
};

TEST_F(XTrial, TheUsersAnswerDecides)
{
    struct Case {
        const char *name;
        std::vector<std::string> action; // xdotool arguments; "{yes}"/"{no}" stand for the buttons
        int result;
    } cases[] = {
        {"click on Yes", {"mousemove", "--window", "{yes}", "10", "10", "click", "1"}, 1},
        {"click on No", {"mousemove", "--window", "{no}", "5", "5", "click", "1"}, 0},
        {"a key", {"key", "space"}, 0},
        {"a click beside the buttons, then a key", {"mousemove", "3", "3", "click", "1", "key", "Return"}, 0},
    };
    sandbox.write_file(kVLconfig, "[XSCREENCONFIG \"screen0\"]\nres = \"800x600\"\ndefdepth = \"16\"\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string screen;
        ToolReport r = trial([&] {
            auto yes = button(display.number(), "Yes, the display works");
            auto no = button(display.number(), "No");
            ASSERT_TRUE(yes && no) << "Xcheck showed no buttons";
            screen = server_screen(display.number());
            std::vector<std::string> args{"xdotool"};
            for (const auto &arg : c.action)
                args.push_back(arg == "{yes}" ? *yes : arg == "{no}" ? *no : arg);
            // Its own status does not count: the trial may end the server
            // before xdotool has closed its connection.
            x_tool(display.number(), args);
        });
        EXPECT_EQ(screen, "800x600 16");
        EXPECT_EQ(r.value, c.result);
        EXPECT_FALSE(r.children_left);
        EXPECT_EQ(access(display.socket().c_str(), F_OK), -1) << "the display socket outlived the trial";
    }
}

TEST_F(XTrial, WithoutAStoredScreenTheServerRunsTheDefault)
{
    std::string screen;
    ToolReport r = trial([&] {
        ASSERT_TRUE(button(display.number(), "No"));
        screen = server_screen(display.number());
        x_tool(display.number(), {"xdotool", "key", "n"});
    });
    EXPECT_EQ(screen, "1024x768 24");
    EXPECT_EQ(r.value, 0);
}

TEST_F(XTrial, ScreenTheServerCannotRunFailsTheTrial)
{
    sandbox.write_file(kVLconfig, "[XSCREENCONFIG \"screen0\"]\nres = \"800x600\"\ndefdepth = \"4\"\n");
    ToolReport r = trial([] {});
    EXPECT_EQ(r.value, -1);
    EXPECT_EQ(r.outcome.attempts, 1);
    EXPECT_FALSE(r.children_left);
}

} // namespace
