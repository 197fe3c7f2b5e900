/*
 * Routes a problem to the registered curses form, the terminal, standard error or the notice log.
 * ui_notice tries the log first while the mode is 0 and falls back to a non-fatal ui_error when
 * logging fails. The two exit routines report first and then end the process. The mode and the
 * form pointer are process-wide state, read afresh at each call.
 */
#include "except.h"

#include "curses_ondemand.h"
#include "tty_utils.h"
#include "tty_werror.h"
#include "zel_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

void (*ui_error_form)(const char *message);

namespace {

const char *const kInstallLog = "/tmp/install_log";

struct ExceptState {
    int mode = 0;
} except;

// Opens the notice log for appending without following a planted link, and
// only when it is a plain file of ours with one link; -1 otherwise.
int open_install_log()
{
    std::string path = zel::root_path(kInstallLog);
    // A symbolic link fails here with ELOOP, not ENOENT, so the creating open below is not tried
    // for it. O_NONBLOCK makes a FIFO without a reader fail instead of hanging.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    struct stat st;
    // The checks look at the open descriptor, so the file examined is the file written even if the
    // name changes meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

bool append_notice(const char *message)
{
    int fd = open_install_log();
    if (fd < 0)
        return false;
    std::string entry = std::string(gettext("zelconfig: The following warning was noted:")) + "\n " + message + "\n";
    // A short write counts as failure, so ui_notice then shows the message as well.
    bool written = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    close(fd);
    return written;
}

} // namespace

void set_except_mode(int mode)
{
    except.mode = mode;
}

int get_except_mode(void)
{
    return except.mode;
}

void ui_error(const char *message, int fatal)
{
    // Without a registered form, a non-fatal error falls through to werror even while curses is
    // on.
    if (!fatal && curses_active() && ui_error_form) {
        ui_error_form(message);
        return;
    }
    if (fatal)
        end_curses(1, 1);
    // Exactly one line break is added when the end lacks one: "a" becomes "a\n", "a\n" stays, and
    // an empty message becomes "\n".
    std::string text = message;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    if (fatal) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    } else {
        werror(stdscr, 0, 0, 80, "%s", text.c_str());
    }
}

void ui_notice(const char *message)
{
    if (except.mode == 0 && append_notice(message))
        return;
    ui_error(message, 0);
}

void ui_error_exit(const char *message)
{
    if (except.mode == 1)
        ui_error(message, 1);
    else
        std::fprintf(stderr, "%s %s\n", gettext("zelconfig: Cannot continue due to the following error:"), message);
    std::exit(1);
}

void ui_error_and_exit(const char *message, int status)
{
    ui_error(message, 0);
    end_curses(1, 1);
    std::exit(status);
}
