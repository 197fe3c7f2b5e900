// Boot check: decides whether the console may be used at start-up and
// sets up the environment the screens then run in.
#include "bootcheck.h"

#include "root_fs.h"
#include "trial.h"
#include "zel_root.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char *kConsole = "/dev/console";
constexpr const char *kBootMarker = "/tmp/.zelboot";
constexpr const char *kConsoleTerm = "qor-color";
constexpr const char *kTerminfoDir = "/usr/share/terminfo";

} // namespace

// The start-up marker counts as there whatever stands at its name: it is
// never opened or followed, and a planted link or FIFO must not waive the
// password (absent would mean "not at start-up": screens without one).
bool zelcheck::boot_marker_present()
{
    struct stat st;
    return lstat(zel::root_path(kBootMarker).c_str(), &st) == 0;
}

// On Linux the workstation console is a virtual console: it answers the
// keyboard-type request, a serial line does not.
int console_is_wscons(void)
{
    int fd = open(zel::root_path(kConsole).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char type = 0;
    int answered = ioctl(fd, KDGKBTYPE, &type) == 0;
    close(fd);
    return answered;
}

void check_popup_on_boot(void)
{
    if (not_regular())
        std::exit(255);
    if (!zelcheck::boot_marker_present())
        return;
    auto display = zelcheck::trial_display();
    if (!display || !console_is_wscons())
        std::exit(255);
    setenv("DISPLAY", zel::display_name()->c_str(), 1);
    // The console's type is installed with the system, below the root; the
    // empty entry at the end keeps the system's own descriptions.
    std::string terminfo_dirs = zel::root_path(kTerminfoDir) + ":";
    if (const char *dirs = std::getenv("TERMINFO_DIRS"))
        terminfo_dirs += dirs;
    setenv("TERMINFO_DIRS", terminfo_dirs.c_str(), 1);
    setenv("TERM", kConsoleTerm, 1);
}
