// Test support for tests that reach an X server: a display number reserved
// for one test, and the host's X tools (xdotool, xdpyinfo) run against a
// display. Needs no staged tree, so unit tests link it (zel_x_display) as
// well as the end-to-end tests (through zel_test_support).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeltest {

// A display number nobody else takes while this lives. X servers started
// with -displayfd skip a number whose abstract socket "@/tmp/.X11-unix/X<n>"
// is taken, so holding that name reserves the number; the server a test
// starts on it (Xqor's Xvfb, or a script) listens only on the socket file.
// A test fails when no number is free.
class ReservedDisplay {
public:
    ReservedDisplay();
    ~ReservedDisplay(); // also removes a stale socket file a test planted
    ReservedDisplay(const ReservedDisplay &) = delete;
    ReservedDisplay &operator=(const ReservedDisplay &) = delete;

    const std::string &number() const { return number_; }
    std::string socket() const { return "/tmp/.X11-unix/X" + number_; }

private:
    int fd_ = -1;
    std::string number_;
};

// Runs the host program argv[0] (looked up on PATH) with DISPLAY=:display:
// its standard output, or nullopt when it could not run or did not exit 0.
std::optional<std::string> x_tool(const std::string &display, const std::vector<std::string> &argv);

// The id of a visible window whose whole name matches `name` (a regular
// expression, as xdotool search takes it), once one shows on the display (the
// server may still be starting); nullopt after 30 seconds. It asks xdotool
// again every 50 ms: the window is another program's, no event of ours.
std::optional<std::string> wait_for_window(const std::string &display, const std::string &name);

} // namespace zeltest
