// Start-up, options, the choice of run mode and the exit status.
#include "zelconfig.h"

#include "except.h"
#include "parser.h"
#include "reconcile.h"
#include "records.h"
#include "silent.h"
#include "xmalloc.h"
#include "zel_root.h"
#include "zeltest.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int silent_output = 1;
int force_prompt;
int test_only_mode;
int no_arg_mode;
int server_mode;
int dump_mode;
int bypass_zel;
// Opened by check_terminal_size and kept open, because winch_signal asks the same descriptor for
// the new size.
int ttyfd = -1;
struct winsize ttyws;

namespace {

const char *const kMessageCatalogues = "/usr/velora/lib/locale";
const char *const kUnconfiguredMarker = "/etc/.ZELUNCONFIGURED";
const char *const kSysidcfg = "/etc/sysidcfg";
const char *const kFirstRebootMarker = "/etc/.UNCONFIGURED";
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;

// The strings of the options: the network client's name and the dump file.
struct RunStrings {
    std::string client;
    std::string dump_file;
} run;

enum class Mode { configure, unconfigure, boot_check };

// Any failure of stat counts as absent, including a dangling symbolic link or a directory that
// cannot be searched.
bool path_exists(const char *fixed)
{
    struct stat st;
    return stat(zel::root_path(fixed).c_str(), &st) == 0;
}

void start_messages()
{
    std::setlocale(LC_ALL, "C");
    std::string catalogues = zel::root_path(kMessageCatalogues);
    bindtextdomain("QVTX_INSTALL_TTYLIB", catalogues.c_str());
    bindtextdomain("QVTX_INSTALL_DVC", catalogues.c_str());
    // Plain gettext calls look only in this domain; texts of the other bound domain have to name
    // it.
    textdomain("QVTX_INSTALL_TTYLIB");
}

Mode read_options(int argc, char **argv)
{
    int mode_options = 0;
    Mode mode = Mode::configure;
    opterr = 0; // an unknown option gets the usage text only
    int option;
    // Only -s and -d take an argument. Both may be given beside a mode option, and when -d is
    // repeated the last file name wins.
    while ((option = getopt(argc, argv, "fvcuts:d:")) != -1) {
        switch (option) {
        case 'c':
            mode = Mode::configure;
            ++mode_options;
            break;
        case 'u':
            mode = Mode::unconfigure;
            ++mode_options;
            break;
        case 't':
            mode = Mode::boot_check;
            ++mode_options;
            ++force_prompt;
            test_only_mode = 1;
            break;
        case 's':
            set_server_mode(optarg);
            break;
        case 'd':
            set_dump_mode();
            run.dump_file = optarg;
            break;
        case 'f':
            ++force_prompt;
            break;
        case 'v':
            silent_output = 0;
            break;
        default:
            do_usage();
        }
    }
    // Mode options are counted rather than compared, so "-c -c" reaches 2 and is refused just like
    // "-c -u". A leftover operand is refused too.
    if (optind < argc || mode_options > 1)
        do_usage();
    // Neither -d nor -s counts as a mode: "-d out" alone leaves the count at 0, so the run
    // configures with prompting forced on.
    if (mode_options == 0) {
        force_prompt = 1;
        no_arg_mode = 1;
    }
    if (test_only_mode)
        ui_set_mismatch_intro();
    return mode;
}

// Appends the chosen configuration to the dump file; false when it did not
// open or could not be written (a full disk shows only at the flush).
bool write_dump()
{
    // Append mode keeps the entries of earlier dumps and creates the file when it is missing.
    FILE *dump = std::fopen(run.dump_file.c_str(), "ab");
    if (!dump) {
        std::perror("fopen failed");
        return false;
    }
    BuildSysidcfg(dump);
    bool failed = std::fflush(dump) != 0 || std::ferror(dump);
    int error = errno;
    // The file is closed in either case, but an error from closing is taken only when nothing
    // failed before, so the message names the first failure.
    if (std::fclose(dump) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed)
        std::fprintf(stderr, "zelconfig: cannot write the dump file %s: %s\n", run.dump_file.c_str(),
                     std::strerror(error));
    return !failed;
}

// Mode c: silent configuration from "/etc/sysidcfg" on an unconfigured
// system or a read-only root, else the configuration run and the dump.
// Sets *finished when main must return at once, skipping the final check.
int configure(bool *finished)
{
    bool unconfigured = path_exists(kUnconfiguredMarker);
    // The root file system is not asked about for a network client, while the marker file leads to
    // the silent attempt in both cases. Without a readable sysidcfg file, control falls through to
    // the ordinary run below.
    if ((!get_server_mode() && not_regular()) || unconfigured) {
        if (FILE *sysidcfg = std::fopen(zel::root_path(kSysidcfg).c_str(), "re")) {
            wasTestedOK = 3;
            int built = BuildZELconfig(sysidcfg);
            // The marker goes only after a successful build; after a failed one it stays, so the
            // next run tries the silent way again.
            if (built == 0 && unconfigured)
                unlink(zel::root_path(kUnconfiguredMarker).c_str());
            std::fclose(sysidcfg);
            if (built == 0) {
                std::fputs("All devices are configured...\n", stderr);
                return 0;
            }
            // A failed silent build falls back to the ordinary run, and this path returns without
            // writing a dump even when -d was given.
            return do_xconfig();
        }
    }
    int result = do_xconfig();
    // bypass_zel is tested after do_xconfig because the run itself may set it. The result of the
    // run does not hold back the dump, but a failed dump replaces that result with 1.
    if (get_dump_mode() && !bypass_zel && !write_dump()) {
        *finished = true;
        return 1;
    }
    return result;
}

} // namespace

void verb_msg(const char *format, ...)
{
    if (silent_output != 0)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void do_usage(void)
{
    // Does not return, which read_options relies on: it has no error path of its own after a bad
    // option.
    std::fprintf(stderr, "%s\n", gettext("Usage: zelconfig [-v] [-s <hostname> ] -c|-u|-d<filename> [-f]"));
    std::exit(1);
}

void set_server_mode(const char *host)
{
    ++server_mode;
    run.client = host;
}

int get_server_mode(void)
{
    return server_mode;
}

const char *get_client(void)
{
    return run.client.c_str();
}

void set_dump_mode(void)
{
    dump_mode = 1;
}

int get_dump_mode(void)
{
    return dump_mode;
}

int FirstReboot(void)
{
    return path_exists(kFirstRebootMarker);
}

void zel::_check_superuser(void)
{
    // Tests the real user id, so a set-user-id bit on the program would not let an ordinary user
    // through.
    if (getuid() != 0)
        ui_error_and_exit(gettext("Sorry, zelconfig can only be executed by the super-user."), -1);
}

void check_terminal_size(void)
{
    ttyfd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    // Without a terminal, or with one that reports a zero size, as some serial consoles do, the
    // size is unknown and the run goes on instead of being refused.
    if (ttyfd < 0 || ioctl(ttyfd, TIOCGWINSZ, &ttyws) != 0 || ttyws.ws_col == 0 || ttyws.ws_row == 0)
        return;
    // Both limits must hold: 80x24 passes, while 79x50 is refused for its width alone.
    if (ttyws.ws_col >= kMinCols && ttyws.ws_row >= kMinRows)
        return;
    std::string message = std::string(gettext("Sorry, current window size ")) + "(" + std::to_string(ttyws.ws_col) +
                          "x" + std::to_string(ttyws.ws_row) + ")" +
                          gettext(" is too small.\nMinimum window size is ") + std::to_string(kMinCols) + "x" +
                          std::to_string(kMinRows) + gettext(".  Exiting.");
    ui_error_and_exit(message.c_str(), 1);
}

void winch_signal(int)
{
    struct winsize now;
    if (ioctl(ttyfd, TIOCGWINSZ, &now) != 0)
        return; // the size is gone: the handler is not installed again
    // The comparison is with the size at start, not the minimum: a run started at 120x40 ends at
    // 100x40, though that is above 80x24. ttyws is not updated here, so growing to 150 columns and
    // returning to 120 is accepted.
    if (now.ws_col < ttyws.ws_col || now.ws_row < ttyws.ws_row)
        ui_error_and_exit(gettext("Sorry, unable to reduce window size smaller\nthan starting window size.  Exiting."),
                          1);
    install_winch_handler();
}

// One-shot, as the handler installs itself again after each size it read.
void install_winch_handler(void)
{
    struct sigaction action = {};
    action.sa_handler = winch_signal;
    // SA_RESETHAND puts back the default action, which ignores SIGWINCH, so without a new
    // installation later size changes pass unnoticed. SA_RESTART lets an interrupted read resume
    // instead of failing with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

int zelconfig_main(int argc, char **argv)
{
    dvc_set_fatal_handler(ui_error_exit);
    // Comes before the checks below, since their error texts already go through gettext.
    start_messages();
    zel::_check_superuser();
    // Files created from here on are not writable by group or others, whatever mask the caller
    // had.
    umask(022);
    check_terminal_size();
    // Needs check_terminal_size first: the handler uses the descriptor and the starting size
    // stored there.
    install_winch_handler();
    Mode mode = read_options(argc, argv);

    int result = 0;
    switch (mode) {
    case Mode::boot_check:
        check_popup_on_boot();
        result = do_xconfig();
        break;
    case Mode::configure: {
        bool finished = false;
        result = configure(&finished);
        if (finished)
            return result;
        break;
    }
    case Mode::unconfigure:
        // The stored configuration is read in before do_unconfig works on it.
        ReadVLconfigFile();
        result = do_unconfig();
        break;
    }
    // Unknown entries turn even a successful run into exit status 1; a result that is already
    // nonzero also becomes 1.
    if (CheckVLconfigforUnknowns() > 0)
        result = 1;
    return result;
}
