/*
 * Runs a fixed command below the root and waits for its status; the keyboard operations build on
 * that, and a failed layout command goes to a replaceable notice handler.
 */
#include "win_ops.h"

#include "dvc_msgs.h"
#include "zel_root.h"

#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

void notice_on_stderr(const char *message)
{
    std::fputs(message, stderr);
}

dvc_notice_handler notice = notice_on_stderr;

constexpr const char *kLoadkeysFailed = N_("Error while executing loadkeys command.\n");

} // namespace

// Null restores the stderr default, so the handler is callable at any time.
dvc_notice_handler dvc_set_notice_handler(dvc_notice_handler handler)
{
    dvc_notice_handler previous = notice;
    notice = handler ? handler : notice_on_stderr;
    return previous;
}

int win_run_command(const char *fixed_path, const char *const *args)
{
    std::string program = zel::root_path(fixed_path);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const char *const *arg = args; arg && *arg; ++arg)
        argv.push_back(const_cast<char *>(*arg));
    argv.push_back(nullptr);
    // Empties the parent's stdio buffers first, so its earlier output precedes the child's.
    std::fflush(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status;
    // A signal can interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // Exit status 3 gives 3; death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SetFirmwareKbdType(const char *model)
{
    std::string setting = std::string("kbd-type=") + model;
    const char *args[] = {setting.c_str(), nullptr};
    return win_run_command("/usr/sbin/eeprom", args);
}

void SetKeyboardMapping(void)
{
    for (const char *command : {"/usr/lib/set_keyboard_layout", "/usr/bin/loadkeys"})
        if (win_run_command(command, nullptr) != 0)
            notice(dvc_msg(kLoadkeysFailed));
}
