// tty_demo: runs one toolkit widget from its arguments, for the screen tests.
// After the widget returns, row 1 shows "result=<key>" and what the widget
// left in its values, and the program waits for a key, so a test can read
// the outcome from the screen. Never installed.
//
//   tty_demo [-h HELPDIR] keys MASK [FLEX...] keys as wzgetch returns them, with the
//                                            legend's own words ("g" clears the
//                                            terminal behind curses' back)
//   tty_demo [-h HELPDIR] menu HEIGHT FLAGS SEL TITLE|- ITEM...
//   tty_demo [-h HELPDIR] radio TEXT SEL ITEM...
//                                            the text, display-only lines, then a radio field
//   tty_demo [-h HELPDIR] confirm 0|1        a yes/no field
//   tty_demo [-h HELPDIR] text VALUE 0|1     a text field (fresh mode 0 or 1)
//   tty_demo [-h HELPDIR] intro | error | wintro
//   tty_demo [-h HELPDIR] alarm              the intro form while an alarm rings every 20 ms
//                                            (a handler that does not restart system calls)
//   tty_demo [-h HELPDIR] restart            curses started and ended, then the error form
//   tty_demo [-h HELPDIR] werror             then the first footer (F2 Continue)
//   tty_demo [-h HELPDIR] help SUBJECT|- ... opens the help viewer once per subject
//   tty_demo [-h HELPDIR] exit               the intro form, then a message on standard
//                                            error and exit(1) with the screens up
#include "curses_ondemand.h"
#include "tty_form.h"
#include "tty_help.h"
#include "tty_menu.h"
#include "tty_utils.h"

#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char navigation[] = "Navigation";
HelpRef help_ref = {0, navigation, nullptr};

int usage()
{
    std::fputs("usage: tty_demo [-h HELPDIR] keys|menu|radio|confirm|text|intro|alarm|error|restart|wintro|werror|help|exit ...\n",
               stderr);
    return 2;
}

// Shows the outcome on row 1 and waits for a key; Esc-9 (F9) ends the demo.
void show_outcome(const std::string &text)
{
    mvwprintw(stdscr, 1, 0, "%s", text.c_str());
    wclrtoeol(stdscr);
    while (wzgetch(stdscr, 0) != TK_F9) {
    }
}

std::vector<char *> item_list(int argc, char **argv, int from)
{
    std::vector<char *> items;
    for (int i = from; i < argc; ++i)
        items.push_back(argv[i]);
    return items;
}

int run_keys(uint32_t mask, const std::vector<char *> &flex)
{
    if (!flex.empty())
        wfooter_set_flex(flex.data());
    start_curses();
    werase(stdscr);
    wheader(stdscr, "Keys");
    wfooter(stdscr, mask);
    std::string seen;
    for (;;) {
        wmove(stdscr, 3, 2);
        const int key = wzgetch(stdscr, mask);
        seen += std::to_string(key) + " ";
        mvwprintw(stdscr, 1, 0, "keys=%s", seen.c_str());
        wclrtoeol(stdscr);
        if (key == TK_F9)
            return 0;
        if (key == 'g') {
            // Garbles the terminal behind curses' back, for the Ctrl-L test.
            std::fputs("\x1b[H\x1b[2J", stdout);
            std::fflush(stdout);
        }
    }
}

int run_menu(int height, int flags, int selection, const char *title, std::vector<char *> items)
{
    start_curses();
    werase(stdscr);
    wheader(stdscr, "Menu");
    const uint32_t mask = FK_CONTINUE | FK_GOBACK | FK_HELP;
    wfooter(stdscr, mask);
    const int key = wmenu(stdscr, 3, 0, height, COLS - 2, field_help, nullptr, nullptr, nullptr, nullptr,
                          nullptr, title, items.data(), static_cast<int>(items.size()), &selection, flags, mask);
    show_outcome("result=" + std::to_string(key) + " sel=" + std::to_string(selection));
    return 0;
}

int run_radio(const char *text, int selection, std::vector<char *> items)
{
    char device_label[] = "Video Device:";
    char device_value[] = "Acme 3D";
    char monitor_label[] = "Monitor Type:";
    char monitor_value[] = "MultiFrequency 48kHz";
    char list_label[] = "Configure Devices:";
    MenuValue menu = {items.data(), nullptr, static_cast<int>(items.size()), selection};
    FormField fields[3] = {
        {FT_TEXT, nullptr, &help_ref, device_label, {device_value}, -1, -1, nullptr, nullptr,
         FF_DISPLAY_ONLY | FF_LABEL_ALIGN, nullptr},
        {FT_TEXT, nullptr, &help_ref, monitor_label, {monitor_value}, -1, -1, nullptr, nullptr,
         FF_DISPLAY_ONLY | FF_LABEL_ALIGN | FF_BLANK_AFTER, nullptr},
        {FT_RADIO, nullptr, &help_ref, list_label, {nullptr}, -1, -1, nullptr, nullptr, FF_LABEL_ALIGN, nullptr},
    };
    fields[2].value.menu = &menu;
    const int key = form_common("Radio", text, fields, 3, nullptr);
    show_outcome("result=" + std::to_string(key) + " sel=" + std::to_string(menu.selection));
    return 0;
}

int run_confirm(int value)
{
    char label[] = "Test the configuration?";
    FormField field = {FT_CONFIRM, nullptr, &help_ref, label, {nullptr}, -1, -1, nullptr, nullptr, 0, nullptr};
    field.value.yes = value;
    const int key = form_common("Confirm", "Answer the question.", &field, 1, nullptr);
    show_outcome("result=" + std::to_string(key) + " value=" + std::to_string(field.value.yes));
    return 0;
}

int run_text(const char *value, int fresh)
{
    char label[] = "Name:";
    char buffer[41];
    std::snprintf(buffer, sizeof buffer, "%s", value);
    FormField field = {FT_TEXT, nullptr, &help_ref, label, {buffer}, 10, 40, nullptr, nullptr,
                       fresh ? FF_FRESH : 0, nullptr};
    const int key = form_common("Text", nullptr, &field, 1, nullptr);
    show_outcome("result=" + std::to_string(key) + " value=[" + buffer + "]");
    return 0;
}

// A repeating alarm as a trial run arms it: its handler does nothing, and
// an interrupted system call is not restarted.
void ring_alarm()
{
    struct sigaction ring {};
    ring.sa_handler = [](int) {};
    sigemptyset(&ring.sa_mask);
    sigaction(SIGALRM, &ring, nullptr);
    itimerval every{{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every, nullptr);
}

int run_help(std::vector<char *> subjects)
{
    start_curses();
    int opened = 0;
    for (char *subject : subjects) {
        werase(stdscr);
        wheader(stdscr, "Caller");
        mvwprintw(stdscr, 5, 2, "caller screen %d", opened);
        wfooter(stdscr, FK_CONTINUE);
        HelpRef ref = {0, std::strcmp(subject, "-") ? subject : nullptr, nullptr};
        field_help(&ref, 0);
        ++opened;
        mvwprintw(stdscr, 1, 0, "closed=%d", opened);
        wclrtoeol(stdscr);
        while (wzgetch(stdscr, 0) != TK_RETURN) {
        }
    }
    show_outcome("done");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "-h") == 0) {
        set_helpdir(argv[arg + 1]);
        arg += 2;
    }
    if (arg >= argc)
        return usage();
    const std::string widget = argv[arg++];
    const int left = argc - arg;
    int status;
    if (widget == "keys" && left >= 1) {
        status = run_keys(static_cast<uint32_t>(std::strtoul(argv[arg], nullptr, 0)), item_list(argc, argv, arg + 1));
    } else if (widget == "menu" && left >= 4) {
        const char *title = std::strcmp(argv[arg + 3], "-") ? argv[arg + 3] : nullptr;
        status = run_menu(std::atoi(argv[arg]), static_cast<int>(std::strtol(argv[arg + 1], nullptr, 0)),
                          std::atoi(argv[arg + 2]), title, item_list(argc, argv, arg + 4));
    } else if (widget == "radio" && left >= 2) {
        status = run_radio(argv[arg], std::atoi(argv[arg + 1]), item_list(argc, argv, arg + 2));
    } else if (widget == "confirm" && left == 1) {
        status = run_confirm(std::atoi(argv[arg]));
    } else if (widget == "text" && left == 2) {
        status = run_text(argv[arg], std::atoi(argv[arg + 1]));
    } else if (widget == "intro" && left == 0) {
        const int key = form_intro("zelconfig - Introduction", "Press F2 to go on, F4 to bypass.", &help_ref);
        show_outcome("result=" + std::to_string(key));
        status = 0;
    } else if (widget == "alarm" && left == 0) {
        ring_alarm();
        const int key = form_intro("zelconfig - Introduction", "Press F2 to go on, F4 to bypass.", &help_ref);
        show_outcome("result=" + std::to_string(key));
        status = 0;
    } else if (widget == "error" && left == 0) {
        const int key = form_error("Error Notification", "It failed.\n\nPress F2 to dismiss this message.", &help_ref);
        show_outcome("result=" + std::to_string(key));
        status = 0;
    } else if (widget == "restart" && left == 0) {
        start_curses();
        end_curses(1, 1);
        const int key = form_error("Error Notification", "Curses started again.", &help_ref);
        show_outcome("result=" + std::to_string(key));
        status = 0;
    } else if (widget == "wintro" && left == 0) {
        const int first = form_wintro(&help_ref);
        const int again = form_wintro(&help_ref);
        start_curses();
        show_outcome("result=" + std::to_string(first) + " again=" + std::to_string(again));
        status = 0;
    } else if (widget == "werror" && left == 0) {
        start_curses();
        werror(stdscr, 2, 2, 60, "Disk %s is 100%% full.", "/dev/dsk0");
        wfooter(stdscr, FK_CONTINUE);
        show_outcome("returned");
        status = 0;
    } else if (widget == "exit" && left == 0) {
        form_intro("zelconfig - Introduction", "Press F2 to end the program.", &help_ref);
        std::fputs("Ended with the screens up.\n", stderr);
        std::exit(1);
    } else if (widget == "help" && left >= 1) {
        status = run_help(item_list(argc, argv, arg));
    } else {
        return usage();
    }
    end_curses(1, 1);
    return status;
}
