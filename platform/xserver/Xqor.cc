// Xqor: stands in for the workstation's X server. It becomes a real X
// server, Xvfb, on the trial display, with the screen size and depth that
// VLconfig holds at this moment ("res" and "defdepth" of the first
// "XSCREENCONFIG" instance; 1024x768 at 24 bits without one). Xvfb ends on
// SIGTERM and removes its socket, which is all the trial relies on.
//
// The display is the trial's: ZELCONFIG_DISPLAY, else the number in
// DISPLAY, else 0. Xvfb listens only on the socket path the trial watches
// ("/tmp/.X11-unix/X<n>"), not on TCP or the abstract socket namespace.
#include "xqor_screen.h"

#include "zel_root.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#ifndef XVFB_PROGRAM
#define XVFB_PROGRAM "/usr/bin/Xvfb"
#endif

namespace {

// Digits only: the number becomes part of a socket path.
bool is_display_number(const std::string &s)
{
    return !s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
}

// nullopt when ZELCONFIG_DISPLAY is set to something that is not a number.
std::optional<std::string> trial_display()
{
    if (std::getenv("ZELCONFIG_DISPLAY"))
        return zel::display_number();
    if (const char *display = std::getenv("DISPLAY"); display && display[0] == ':') {
        std::string number(display + 1);
        number = number.substr(0, number.find('.'));
        if (is_display_number(number))
            return number;
    }
    return "0";
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-nobanner") != 0) {
            std::fprintf(stderr, "Xqor: unknown option \"%s\"\n", argv[i]);
            return 1;
        }
    }
    std::string error;
    auto screen = xqor::configured_screen(zel::root_path(xqor::kVLconfigFile), error);
    if (!screen) {
        std::fprintf(stderr, "Xqor: %s\n", error.c_str());
        return 1;
    }
    auto number = trial_display();
    if (!number) {
        std::fprintf(stderr, "Xqor: ZELCONFIG_DISPLAY is not a display number\n");
        return 1;
    }
    std::string display = ":" + *number;
    std::string geometry = screen->geometry();
    const char *xvfb_argv[] = {"Xvfb",       display.c_str(), "-nolisten", "tcp", "-nolisten", "local",
                               "-screen",    "0",             geometry.c_str(),    nullptr};
    execv(XVFB_PROGRAM, const_cast<char *const *>(xvfb_argv));
    std::fprintf(stderr, "Xqor: cannot run %s: %s\n", XVFB_PROGRAM, std::strerror(errno));
    return 1;
}
