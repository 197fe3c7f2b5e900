#include "doconfig.h"

#include "bootparam.h"
#include "commit.h"
#include "curses_ondemand.h"
#include "except.h"
#include "file_lock.h"
#include "records.h"
#include "root_fs.h"
#include "run_options.h"
#include "silent.h"
#include "trial.h"
#include "tty_form.h"
#include "ui.h"
#include "vlconfig_store.h"
#include "win_ops.h"
#include "zel_file_replace.h"
#include "zel_root.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

int rcFromUnknowns;

namespace {

constexpr const char *kTrialCopy = "/tmp/VLconfig_test";

// The probed checksums go into the records that store them: "DisplayChksum"
// into "XSCREENCONFIG", "PtrChksum" into "XINPUT".
void store_checksums()
{
    for (int r = 0; r < attrMapCount; ++r) {
        int type = GetRecordType(&attrMapping[r]);
        for (int k = 0; k < NUM_CHECKSUMS; ++k)
            if (chkInds[k] == type && currentSums[k])
                SetAttributeValue(&attrMapping[r], 1, chkNames[k], currentSums[k]);
    }
}

// The whole file, or nullopt with errno set.
std::optional<std::string> read_file(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            content.append(buffer, static_cast<size_t>(n));
    }
    int error = errno;
    close(fd);
    if (n < 0) {
        errno = error;
        return std::nullopt;
    }
    return content;
}

// Keeps the previous file as "/tmp/VLconfig_test" while the trial runs: a
// new root-only file, never through a planted link. Its content comes back
// from memory, so the copy only matters should the machine hang.
void write_trial_copy(const std::string &content)
{
    std::string path = zel::root_path(kTrialCopy);
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t written = write(fd, content.data(), content.size());
    (void)written;
    close(fd);
}

// The previous file back in place after the trial, or the trial file removed
// when there was none; an empty text, or what went wrong.
std::string put_back(const std::optional<std::string> &previous)
{
    std::string file = zel::root_path(VLconfigFileName);
    char error[512] = "";
    if (previous) {
        if (zel_replace_file(file.c_str(), previous->data(), previous->size(), nullptr, error, sizeof error) < 0)
            return std::string("zelconfig: cannot put the previous configuration back: ") + error;
    } else if (unlink(file.c_str()) != 0 && errno != ENOENT) {
        return std::string("zelconfig: cannot remove the trial configuration ") + file + ": " + std::strerror(errno);
    }
    return {};
}

// The previous file while the trial configuration stands in its place. A
// run that ends with exit before the trial does (a terminal made smaller, a
// fatal error) puts it back on the way out. After a put-back that failed
// (`failed`), the file still holds a trial configuration: the next trial
// keeps the same previous file, and the run does not end as a success
// unless a final write replaced it.
struct PendingRestore {
    bool armed = false;
    bool failed = false;
    std::optional<std::string> previous;
} pending;

void restore_at_exit()
{
    if (!pending.armed)
        return;
    pending.armed = false;
    std::string error = put_back(pending.previous);
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
}

void arm_restore(const std::optional<std::string> &previous)
{
    static bool registered = false;
    if (!registered)
        registered = std::atexit(restore_at_exit) == 0;
    pending.previous = previous;
    pending.armed = true;
}

// `lock`, the file's lock held over the trial, is released once the
// previous file is back, before anything is shown.
void restore_after_trial(std::optional<FileLock> &lock)
{
    pending.armed = false;
    std::string error = put_back(pending.previous);
    lock.reset();
    pending.failed = !error.empty();
    if (pending.failed)
        ui_error(error.c_str(), 0);
}

// While the chosen configuration stands in the file for a trial, a hang-up,
// Ctrl-C, Ctrl-\ or a termination ends the trial at once: its children get
// SIGTERM, the previous file is put back, and only then does the signal do
// what it would have done (the screens' handler gives the terminal back and
// ends the program by it). Ending at once would leave the untested
// configuration in place of the stored one; holding the signal for the
// whole trial made a stop script's SIGTERM wait up to two minutes and then
// kill the program.
class TrialSignalsHeld {
public:
    TrialSignalsHeld()
    {
        caught = 0;
        zelcheck::allow_trial();
        struct sigaction note {};
        note.sa_handler = [](int sig) {
            caught = sig;
            zelcheck::stop_trial();
        };
        sigemptyset(&note.sa_mask);
        note.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kHeld); ++i)
            sigaction(kHeld[i], &note, &previous_[i]);
    }
    ~TrialSignalsHeld()
    {
        for (size_t i = 0; i < std::size(kHeld); ++i)
            sigaction(kHeld[i], &previous_[i], nullptr);
        if (caught)
            raise(caught);
    }
    TrialSignalsHeld(const TrialSignalsHeld &) = delete;
    TrialSignalsHeld &operator=(const TrialSignalsHeld &) = delete;

    bool any_caught() const { return caught != 0; }

private:
    static constexpr int kHeld[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
    static inline volatile sig_atomic_t caught = 0;
    struct sigaction previous_[std::size(kHeld)];
};

// One trial run of the chosen configuration; the trial's result, or 0 when
// the previous file could not be kept (it would be lost) or the chosen
// configuration was not written (the server would test another one).
int trial_run()
{
    // Another run's commit would be undone by the put-back: the file's lock
    // is held from the read of the previous file until it is back.
    std::optional<FileLock> lock(std::in_place, zel::root_path(VLconfigFileName));
    std::optional<std::string> previous;
    if (pending.failed) {
        previous = pending.previous;
    } else if (VLconfig_exists()) {
        previous = read_file(zel::root_path(VLconfigFileName));
        if (!previous) {
            ui_error((std::string("zelconfig: cannot keep a copy of ") + zel::root_path(VLconfigFileName) +
                      " for the test: " + std::strerror(errno)).c_str(),
                     0);
            return 0;
        }
        write_trial_copy(*previous);
    }
    TrialSignalsHeld held;
    arm_restore(previous);
    if (UpdateConf() != 0) {
        pending.armed = false;
        return 0; // reported by the write; the previous file is still in place
    }
    if (checkforfbdevice() > 0 && !not_regular())
        if (auto finish = module_entry<CDModuleFinishFn>(ConfigModule, CM_FINISH))
            finish();
    zelcheck::TrialTimings timings;
    timings.on_tick = ui_trial_progress;
    const zelcheck::TrialOutcome outcome = zelcheck::run_trial(timings);
    // The console comes back from graphics: the next screen is repainted
    // whole. Keys typed during the trial were meant for it (a blank screen
    // asks for any key); they must not steer the next screen (F3 there
    // quits without saving).
    if (curses_active()) {
        clearok(curscr, TRUE);
        flushinp();
    }
    restore_after_trial(lock);
    // A failed trial says why, with the previous file back in place.
    std::string failure = zelcheck::trial_failure_text(outcome, timings);
    if (!failure.empty() && !held.any_caught())
        ui_error(failure.c_str(), 0);
    return outcome.result;
}

// The cycle's variables.
struct Cycle {
    int state = 0;
    int navigation = 0;
    bool skip = false;
    int loop = 1;
    int result = 0;
    bool cancelled = false;
    int exitMask = 0;
};

// The states 1 to 3: a category's pass, shown when its flag is set.
struct CategoryPass {
    int flag;
    int (*run)(int navigation);
};
const CategoryPass kPasses[] = {
    {CFG_DISPLAY, get_display_interactive},
    {CFG_KEYBOARD, get_keyboard_interactive},
    {CFG_POINTER, get_pointer_interactive},
};

// The screens until the user leaves the confirmation screen.
void run_screens(Cycle &cycle, int flags)
{
    while (cycle.loop == 1) {
        cycle.exitMask = 0;
        switch (cycle.state) {
        case 0:
            if (flags & (CFG_DISPLAY | CFG_POINTER)) {
                if (ui_intro() == 1) {
                    cycle.skip = true;
                    bypass_zel = 1;
                }
                cycle.navigation = 0;
            }
            cycle.state = CHOICE_NO_CHANGE;
            break;
        case CHOICE_DISPLAY:
        case CHOICE_KEYBOARD:
        case CHOICE_POINTER: {
            const CategoryPass &pass = kPasses[cycle.state - CHOICE_DISPLAY];
            if (flags & pass.flag)
                cycle.navigation = pass.run(cycle.navigation);
            cycle.state = CHOICE_NO_CHANGE;
            break;
        }
        default:
            cycle.loop = cycle.skip ? 0 : get_category(flags, cycle.navigation, &cycle.state);
            if (cycle.loop != 1) {
                cycle.result = 0;
                cycle.cancelled = true;
            } else if (cycle.state == CHOICE_NO_CHANGE) {
                cycle.loop = CheckUnknownsOnExit(1, 1, &cycle.exitMask);
                if (cycle.exitMask)
                    rcFromUnknowns = -1;
                if (cycle.loop != 1) {
                    cycle.result = 1;
                    break;
                }
            }
            cycle.skip = false;
            if (cycle.navigation != 1)
                cycle.navigation = 0;
            break;
        }
    }
}

} // namespace

int config_state_machine(int flags)
{
    if (flags == 0)
        return 1;
    set_except_mode(1);
    ui_error_form = ui_show_error_form;
    if (!get_server_mode())
        ui_wintro();

    Cycle cycle;
    for (;;) {
        run_screens(cycle, flags);
        if (cycle.cancelled)
            break;
        if (get_server_mode()) {
            wasTestedOK = 1;
            break;
        }
        if (wasTestedOK || cycle.exitMask || bypass_zel)
            break;
        const ScreenObject *xtest = ui_get_object("__xtest__");
        if (form_intro(get_object_title(xtest), get_object_text(xtest), get_object_help(xtest)) == TK_F4) {
            std::signal(SIGWINCH, SIG_DFL);
            break;
        }
        cycle.result = 1;
        if (trial_run() > 0) {
            cycle.result = 2;
            wasTestedOK = 1;
            break;
        }
        cycle.state = CHOICE_NO_CHANGE; // a failed trial: back to the confirmation screen
        cycle.loop = 1;
    }

    if (wasTestedOK && cycle.result == 0)
        cycle.result = 2;
    if (suppress)
        cycle.result = 2;
    end_curses(1, 1);
    return cycle.result;
}

int do_config(void)
{
    rcFromUnknowns = 0;
    int flags = get_server_mode() ? network_client_flags() : do_silent();
    int written = 0;
    bool committed = false;
    if (config_state_machine(flags) != 0) {
        store_checksums();
        if (get_server_mode()) {
            written = CommitBootparam(get_client());
        } else if (!get_dump_mode()) {
            written = DvcCommit();
            committed = written == 0;
        }
    }
    if (pending.failed && !committed) {
        std::fprintf(stderr, "zelconfig: the previous configuration was not put back after the trial: %s holds "
                             "an untested one.\n", zel::root_path(VLconfigFileName).c_str());
        written = 1;
    }
    // A configuration that could not be written (the error was shown) ends
    // the run with 1, as a dump file that does not open does, not with 0.
    if (written != 0 && rcFromUnknowns == 0)
        return 1;
    return rcFromUnknowns;
}
