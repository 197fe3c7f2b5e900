// Xqor: stands in for the workstation's X server. First it does what the
// real server does with the configured screen: qorhost loads the configured
// driver, sets the configured mode on a simulated board of the configured
// chip and draws the test image; its pictures and its line go beside the
// trial's log. Only when that succeeded does Xqor become a real X server,
// Xvfb, on the trial display, with the screen size and depth that VLconfig
// holds at this moment ("res" and "defdepth" of the first "XSCREENCONFIG"
// instance). Otherwise it ends non-zero, as a server that cannot start its
// screen does. Xvfb ends on SIGTERM and removes its socket, which is all the
// trial relies on.
//
// The display is the trial's: ZELCONFIG_DISPLAY, else the number in
// DISPLAY, else 0. Xvfb listens only on the socket path the trial watches
// ("/tmp/.X11-unix/X<n>"), not on TCP or the abstract socket namespace.
#include "xqor_screen.h"

#include "zel_root.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

constexpr const char *kQorhost = "/usr/velora/bin/qorhost";
constexpr const char *kTrialLogDir = "/var/log/zelconfig";
constexpr const char *kScanPicture = "/var/log/zelconfig/trial-scan.png";
constexpr const char *kReferencePicture = "/var/log/zelconfig/trial-reference.png";

extern "C" char **environ;

// Runs qorhost on the stored configuration, its output going where Xqor's
// goes; true when it exited 0.
bool screen_works()
{
    const std::string dir = zel::root_path(kTrialLogDir), host = zel::root_path(kQorhost);
    const std::string scan = zel::root_path(kScanPicture), reference = zel::root_path(kReferencePicture);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "Xqor: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    const char *argv[] = {"qorhost", "-o", scan.c_str(), "-r", reference.c_str(), nullptr};
    pid_t pid;
    if (int error = posix_spawn(&pid, host.c_str(), nullptr, nullptr, const_cast<char *const *>(argv), environ)) {
        std::fprintf(stderr, "Xqor: cannot run %s: %s\n", host.c_str(), std::strerror(error));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            std::fprintf(stderr, "Xqor: cannot wait for %s: %s\n", host.c_str(), std::strerror(errno));
            return false;
        }
    // A qorhost that exited has said what failed in its last line; that line
    // stays the last of the server's output.
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "Xqor: %s ended by signal %d; the server does not start\n", host.c_str(),
                     WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    if (!screen_works())
        return 1;
    std::string display = ":" + *number;
    std::string geometry = screen->geometry();
    const char *xvfb_argv[] = {"Xvfb",       display.c_str(), "-nolisten", "tcp", "-nolisten", "local",
                               "-screen",    "0",             geometry.c_str(),    nullptr};
    execv(XVFB_PROGRAM, const_cast<char *const *>(xvfb_argv));
    std::fprintf(stderr, "Xqor: cannot run %s: %s\n", XVFB_PROGRAM, std::strerror(errno));
    return 1;
}
