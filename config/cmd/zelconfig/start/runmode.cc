// Start-up, options, the choice of run mode and the exit status.
#include "zelconfig.h"

#include "bootcheck.h"
#include "dump.h"
#include "except.h"
#include "reconcile.h"
#include "records.h"
#include "root_fs.h"
#include "run_options.h"
#include "sysidcfg.h"
#include "ui.h"
#include "vlconfig_store.h"
#include "xmalloc.h"
#include "zel_root.h"
#include "zel_text.h"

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
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

int ttyfd = -1;
struct winsize ttyws;

namespace {

const char *const kMessageCatalogues = "/usr/velora/lib/locale";
const char *const kUnconfiguredMarker = "/etc/.ZELUNCONFIGURED";
const char *const kSysidcfg = "/etc/sysidcfg";
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;

// The dump file of -d.
struct RunStrings {
    std::string dump_file;
} run;

enum class Mode { configure, unconfigure, boot_check };

bool path_exists(const char *fixed)
{
    struct stat st;
    return stat(zel::root_path(fixed).c_str(), &st) == 0;
}

// Messages follow the user's locale: LC_MESSAGES picks the catalogue (and
// the help texts' directory), LC_CTYPE the character set they are shown in
// (the terminal's). Every other category stays "C", so numbers, sorting and
// the files the program reads and writes do not depend on the user.
void start_messages()
{
    std::setlocale(LC_ALL, "C");
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    std::string catalogues = zel::root_path(kMessageCatalogues);
    bindtextdomain("QVTX_INSTALL_TTYLIB", catalogues.c_str());
    bindtextdomain("QVTX_INSTALL_DVC", catalogues.c_str());
    textdomain("QVTX_INSTALL_TTYLIB");
}

const char kUsage[] = N_("Usage: zelconfig [-v] [-s <hostname> ] -c|-u|-d<filename> [-f]");

void print_help()
{
    std::printf("%s\n\n%s\n\n", gettext(kUsage),
                gettext("Configures the window system: the graphics card and monitor, the keyboard\n"
                        "and the pointing device."));
    const char *const options[][2] = {
        {"-c", gettext("configure when the hardware or the configuration needs it")},
        {"-u", gettext("unconfigure: remove the devices from the configuration")},
        {"-t", gettext("boot-time check: warn about changed or never tested hardware")},
        {"-s <hostname>", gettext("configure the network client <hostname> in /etc/bootparams")},
        {"-d <filename>", gettext("add the configuration to <filename> as device descriptions")},
        {"-f", gettext("show the configuration screens even when nothing changed")},
        {"-v", gettext("print what the silent configuration finds")},
        {"--help", gettext("print this help and exit")},
        {"--version", gettext("print the version and exit")},
    };
    for (const auto &option : options)
        std::printf("  %-15s %s\n", option[0], option[1]);
    std::printf("\n%s\n", gettext("Without -c, -u or -t, zelconfig configures interactively."));
}

// --help and --version only print, so they answer before the super-user
// check and whatever else is on the command line. The words are walked as
// getopt reads them: "--" ends the options, and the word after a separate
// -s or -d is that option's argument (a client could be named "--help").
void answer_information_options(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--")
            return;
        if (word == "--help" || word == "--version") {
            if (word == "--help")
                print_help();
            else
                std::printf("zelconfig %s\n", ZEL_VERSION);
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        }
        if (word.size() > 1 && word[0] == '-' && word[1] != '-' && word.find_first_of("sd", 1) == word.size() - 1)
            ++i;
    }
}

Mode read_options(int argc, char **argv)
{
    int mode_options = 0;
    Mode mode = Mode::configure;
    opterr = 0; // an unknown option gets the usage text only
    int option;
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
    if (optind < argc || mode_options > 1)
        do_usage();
    if (mode_options == 0) {
        force_prompt = 1;
        no_arg_mode = 1;
    }
    if (test_only_mode)
        ui_set_mismatch_intro();
    return mode;
}

// Mode c: silent configuration from "/etc/sysidcfg" on an unconfigured
// system or a read-only root, else the configuration run and the dump.
// Sets *finished when main must return at once, skipping the final check.
int configure(bool *finished)
{
    bool unconfigured = path_exists(kUnconfiguredMarker);
    if ((!get_server_mode() && not_regular()) || unconfigured) {
        if (FILE *sysidcfg = std::fopen(zel::root_path(kSysidcfg).c_str(), "re")) {
            wasTestedOK = 3;
            int built = BuildZELconfig(sysidcfg);
            if (built == 0 && unconfigured)
                unlink(zel::root_path(kUnconfiguredMarker).c_str());
            std::fclose(sysidcfg);
            if (built == 0) {
                std::fputs("All devices are configured...\n", stderr);
                return 0;
            }
            if (VLconfig_unusable())
                return 1; // reported; the run would only read it again
            return do_xconfig();
        }
    }
    int result = do_xconfig();
    if (get_dump_mode() && !bypass_zel && !write_dump(run.dump_file)) {
        *finished = true;
        return 1;
    }
    return result;
}

} // namespace

void do_usage(void)
{
    std::fprintf(stderr, "%s\n", gettext(kUsage));
    std::exit(1);
}

void zel::_check_superuser(void)
{
    if (getuid() != 0)
        ui_error_and_exit(gettext("Sorry, zelconfig can only be executed by the super-user."), -1);
}

void check_terminal_size(void)
{
    ttyfd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (ttyfd < 0 || ioctl(ttyfd, TIOCGWINSZ, &ttyws) != 0 || ttyws.ws_col == 0 || ttyws.ws_row == 0)
        return;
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
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

int zelconfig_main(int argc, char **argv)
{
    dvc_set_fatal_handler(ui_error_exit);
    start_messages();
    answer_information_options(argc, argv);
    zel::_check_superuser();
    umask(022);
    check_terminal_size();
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
        if (ReadVLconfigFile() == -2 && !get_server_mode())
            return 1; // reported; never written over
        result = do_unconfig();
        break;
    }
    if (CheckVLconfigforUnknowns() > 0)
        result = 1;
    return result;
}
