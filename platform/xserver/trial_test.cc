// The trial run with the installed stand-ins on a sandbox root: Xqor has
// qorhost run the stored screen's driver on a simulated board and starts
// Xvfb with that screen, Xcheck shows its image, and the test plays the user
// with xdotool.
#include "child_process.h"
#include "x_display.h"
#include "zel_test_support.h"
#include "trial_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using zelcheck::testing::ToolReport;
using zeltest::kVLconfig;
using zeltest::ReservedDisplay;
using zeltest::wait_for_window;
using zeltest::x_tool;


// A stored configuration: a GeForce2 MX screen at 800x600 with 16.7 million colours.
const char *const kStored = R"VL([XDISPLAY "0"]
coreKeyboard = "IKBD"
listOfScreens = "geforce2mx"

[XSCREEN "QVTXnvidia"]
ddxHandler = "ddxQVTXnvidia.so.1"
ddxInitFunc = "QVTXnvidiaInit"

[XSCREENCONFIG "geforce2mx"]
device = "QVTXnvidia"
res = "800x600"
defdepth = "24"
board = "nvidia/geforce2mx.xqa"
hz = "75"
)VL";

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    return text.replace(text.find(from), from.size(), to);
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
    // `inherited_display` is the DISPLAY the tool was started with, if any.
    ToolReport trial(const std::function<void()> &user, const std::string &inherited_display = "")
    {
        // The trial's own timings: readiness and a server's end are seen
        // within an attempt, so a 3-second attempt costs a passing trial
        // nothing, and a server that fails slowly (a loaded machine) still
        // fails within the first attempt.
        zelcheck::TrialTimings timings;
        zelcheck::testing::ToolProcess tool(sandbox.root(), display.number(), [&](ToolReport &r) {
            if (!inherited_display.empty())
                setenv("DISPLAY", inherited_display.c_str(), 1);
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
    sandbox.write_file(kVLconfig, kStored);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string screen;
        ToolReport r = trial([&] {
            auto yes = wait_for_window(display.number(), "Yes, the display works");
            auto no = wait_for_window(display.number(), "No");
            ASSERT_TRUE(yes && no) << "Xcheck showed no buttons";
            screen = server_screen(display.number());
            std::vector<std::string> args{"xdotool"};
            for (const auto &arg : c.action)
                args.push_back(arg == "{yes}" ? *yes : arg == "{no}" ? *no : arg);
            // Its own status does not count: the trial may end the server
            // before xdotool has closed its connection.
            x_tool(display.number(), args);
        });
        EXPECT_EQ(screen, "800x600 24");
        EXPECT_EQ(sandbox.png_size("/var/log/zelconfig/trial-scan.png"), std::pair(800, 600));
        EXPECT_EQ(sandbox.png_size("/var/log/zelconfig/trial-reference.png"), std::pair(800, 600));
        EXPECT_EQ(r.value, c.result);
        EXPECT_FALSE(r.children_left);
        EXPECT_EQ(access(display.socket().c_str(), F_OK), -1) << "the display socket outlived the trial";
    }
}

// zelconfig started from an X session: the server still comes up on the
// trial display, the one the tool watches.
TEST_F(XTrial, TheAdministratorsDisplayDoesNotMoveTheServer)
{
    sandbox.write_file(kVLconfig, kStored);
    ReservedDisplay session;
    ToolReport r = trial(
        [&] {
            ASSERT_TRUE(wait_for_window(display.number(), "No"));
            x_tool(display.number(), {"xdotool", "key", "n"});
        },
        ":" + session.number());
    EXPECT_EQ(r.value, 0);
    EXPECT_FALSE(r.children_left);
}

// A configured screen the server cannot run: its server ends, as a server
// does whose driver is missing or refuses the board, and no X server ever
// comes up.
TEST_F(XTrial, ScreenTheServerCannotRunFailsTheTrial)
{
    struct Case {
        const char *name;
        std::string file; // "" stores none
    } cases[] = {
        {"no configuration", ""},
        {"16 colours", replaced(kStored, "defdepth = \"24\"", "defdepth = \"4\"")},
        {"a handler that is not there", replaced(kStored, "ddxQVTXnvidia.so.1", "ddxQVTXmissing.so.1")},
        {"a board the driver declines", replaced(kStored, "geforce2mx.xqa", "riva128.xqa")},
    };
    sandbox.write_file("/usr/velora/etc/devdata/QVTXaccel/boards/nvidia/riva128.xqa",
                       "[ADAPTER_INFO]\nVendor = \"NVIDIA\"\nBoard = \"RIVA 128\"\nVideoMemory = 4096\n"
                       "Module = \"nvidia.ddx\"\n\n[PCI_INFO]\nVendorID = 0x10DE\nDeviceID = 0x0018\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.remove(kVLconfig);
        if (!c.file.empty())
            sandbox.write_file(kVLconfig, c.file);
        ToolReport r = trial([] {});
        EXPECT_EQ(r.value, -1);
        EXPECT_LT(r.outcome.attempts, 30) << "the server ended; the trial did not wait out its attempts";
        EXPECT_FALSE(r.children_left);
    }
}

// A server that goes away under the test client must not read as the user's
// confirmation (Xlib's own handler of a lost connection exits 1).
TEST(XcheckAlone, ALostServerConfirmsNothing)
{
    zeltest::Sandbox sandbox;
    auto server = std::make_unique<zelcheck::testing::RunningXvfb>();
    ASSERT_FALSE(server->number().empty());
    std::string display = ":" + server->number();
    std::string program = sandbox.path("/usr/velora/lib/Xcheck");
    pid_t client = fork();
    if (client == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl(program.c_str(), "zetest_Xcheck", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(client, 0);
    EXPECT_TRUE(wait_for_window(server->number(), "No"));
    server.reset();
    zeltest::ExitStatus status =
        zeltest::detail::wait_child(client, zeltest::detail::Clock::now() + std::chrono::seconds(20));
    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 255);
}

} // namespace
