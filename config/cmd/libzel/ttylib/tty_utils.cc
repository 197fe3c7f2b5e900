// Curses set-up, key input, word-wrapped output, header, footer, parked
// cursor and scroll marks.
#include "tty_utils.h"

#include "curses_ondemand.h"
#include "tty_color.h"
#include "tty_format.h"
#include "tty_state.h"
#include "ttylib_msgs.h"
#include "zel_text.h"

#include <libintl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

TtyState tty;

namespace {

// Key number (F2 ... F6) and untranslated action of each footer bit.
struct FooterBit {
    int key;
    const char *action;
};

constexpr FooterBit kFooterBits[32] = {
    {2, N_("OK")}, {2, N_("Spare-2")}, {2, N_("Spare-1")}, {2, N_("Continue")},
    {2, N_("Begin Installation")}, {2, N_("Exit Installation")}, {2, N_("Upgrade System")},
    {3, N_("Go Back")}, {3, N_("Test Mount")}, {3, N_("Delete")},
    {4, N_("Preserve")}, {4, N_("Bypass")}, {4, N_("Show Exports")}, {4, N_("Change")},
    {4, N_("Change Type")}, {4, N_("Remote Mounts")}, {4, N_("Customize")}, {4, N_("Edit")},
    {4, N_("Create")}, {4, N_("More")}, {4, N_("New Install")},
    {5, N_("New")}, {5, N_("Spare")}, {5, N_("Cancel")}, {5, N_("Exit")},
    {6, N_("Help")}, {2, N_("Goto")},
    {3, N_("Main Index")}, {3, N_("Topics")}, {3, N_("Reference")}, {3, N_("How To")},
    {5, N_("Exit Help")},
};

const char *const kCapNames[] = {"", "", "kf2", "kf3", "kf4", "kf5", "kf6"};
const char *const kKeyLabels[] = {"", "", "F2", "F3", "F4", "F5", "F6"};
const char *const kEscLabels[] = {"", "", "Esc-2", "Esc-3", "Esc-4", "Esc-5", "Esc-6"};

constexpr size_t kMessageMax = 1024; // formatted message of vmvwfmtw

// Does the terminal define the function-key capability? Before curses has
// read the terminal description every key counts as present.
bool terminal_has(const char *capname)
{
    if (!tty.screen_made)
        return true;
    const char *value = tigetstr(capname);
    return value != nullptr && value != reinterpret_cast<char *>(-1);
}

bool addresses_cursor()
{
    const char *cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<char *>(-1);
}

// A process that ends with exit while the screens are up (a malformed
// database file found by devcatalog while a screen asks for its options, a
// fatal error outside the screen layer) would leave the terminal as curses
// set it: no echo, no line editing, the keypad in application mode. The
// screen is not cleared, so that the last message stays readable on a
// terminal without an alternate screen. Children forked from the program
// share the terminal and leave it alone.
void end_curses_at_exit()
{
    if (tty.curses_on && getpid() == tty.owner)
        end_curses(0, 1);
}

} // namespace

void tty_bell(void)
{
    std::fputc(7, stdout);
    std::fflush(stdout);
}

int curses_active(void)
{
    return tty.curses_on;
}

int start_curses(void)
{
    if (tty.curses_on)
        return 0;
    if (!tty.screen_made) {
        // Before curses starts, so that curses leaves these signals to us.
        tty_hold_terminal_on_signals();
        SCREEN *screen = newterm(nullptr, stdout, stdin);
        if (!screen)
            return -1;
        if (!addresses_cursor()) {
            // A type without cursor addressing (dumb) cannot show a screen.
            endwin();
            delscreen(screen);
            return -1;
        }
        tty.screen_made = true;
        tty.owner = getpid();
        std::atexit(end_curses_at_exit);
        tty.colour = has_colors() && start_color() == OK;
        if (tty.colour)
            wcolor_init();
    } else {
        // Back from a spell outside curses (a trial run of the X server):
        // what the terminal shows is unknown, so the next update repaints all.
        // end_curses left the default colours as the background.
        clearok(curscr, TRUE);
        if (tty.colour)
            wcolor_init();
    }
    cbreak();
    noecho();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    keypad(stdscr, TRUE);
    typeahead(-1);
    tty.erasech = static_cast<unsigned char>(erasechar());
    tty.killch = static_cast<unsigned char>(killchar());
    tty.curses_on = 1;
    return 0;
}

void tty_start_screen(void)
{
    if (start_curses() == 0)
        return;
    const char *term = std::getenv("TERM");
    std::fprintf(stderr, ttylib_text(TTYLIB_NO_TERMINAL), term ? term : "");
    std::exit(1);
}

void end_curses(int clear, int to_bottom)
{
    if (!tty.curses_on)
        return;
    if (tty.colour)
        wcolor_set_bkgd(stdscr, CLR_DEFAULT);
    if (clear)
        wclear(stdscr);
    nocbreak();
    echo();
    wmove(stdscr, to_bottom ? LINES - 1 : 0, 0);
    wrefresh(stdscr);
    endwin();
    std::fflush(stdout);
    std::fflush(stderr);
    tty.curses_on = 0;
}

int vmvwfmtw(WINDOW *win, int row, int col, int width, const char *format, va_list args)
{
    if (tty.curses_on)
        wmove(win, row, col);
    if (!format)
        return 0;
    char message[kMessageMax];
    std::vsnprintf(message, sizeof message, format, args);
    char **lines = format_text(message, width);
    int count = 0;
    for (; lines[count]; ++count) {
        if (tty.curses_on) {
            mvwaddstr(win, row + count, col, lines[count]);
            wclrtoeol(win);
        } else {
            std::printf("\n%s", lines[count]);
        }
    }
    format_text_free(lines);
    return count;
}

int mvwfmtw(WINDOW *win, int row, int col, int width, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = vmvwfmtw(win, row, col, width, format, args);
    va_end(args);
    return count;
}

void wheader(WINDOW *win, const char *title)
{
    if (!title)
        title = "";
    Decoration &drawn = tty_decoration(win);
    drawn.header = true;
    drawn.title = title;
    const int room = COLS - 3;
    if (tty.colour) {
        wcolor_on(win, CLR_HEADER);
        mvwprintw(win, 0, 0, "  %-*.*s ", room, room, title);
        wcolor_off(win, CLR_HEADER);
        return;
    }
    int shown = static_cast<int>(std::min<size_t>(std::strlen(title), room > 0 ? room : 0));
    mvwaddch(win, 0, 0, ACS_HLINE);
    mvwprintw(win, 0, 1, " %-.*s ", shown, title);
    if (COLS - shown - 3 > 0)
        mvwhline(win, 0, shown + 3, ACS_HLINE, COLS - shown - 3);
}

void wfooter_init(int use_esc)
{
    tty.first_footer = 0; // built now, perhaps in the Esc form: the first footer keeps them
    tty.esc_labels = use_esc;
    for (int i = 0; i < 32; ++i) {
        FooterKey &entry = tty.f_keys[i];
        const int key = kFooterBits[i].key;
        entry.capname = kCapNames[key];
        entry.key_label = kKeyLabels[key];
        entry.esc_label = kEscLabels[key];
        entry.action = gettext(kFooterBits[i].action);
        const bool esc_form = use_esc || !terminal_has(entry.capname);
        entry.prompt = std::string(esc_form ? entry.esc_label : entry.key_label) + "_" + entry.action;
    }
}

void wfooter_set_flex(const char *const *list)
{
    tty.flex_prompts = list;
}

const char *const *wfooter_get_flex(void)
{
    return tty.flex_prompts;
}

void wfooter(WINDOW *win, uint32_t mask)
{
    if (tty.first_footer)
        wfooter_init(0);
    Decoration &drawn = tty_decoration(win);
    drawn.footer = true;
    drawn.mask = mask;
    std::string line;
    int shown = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (uint32_t{1} << bit)))
            continue;
        const std::string &prompt = tty.f_keys[bit].prompt;
        std::string item = prompt;
        if (tty.flex_prompts) {
            // A screen's own words are translated as the action labels are.
            const char *flex = tty.flex_prompts[shown];
            item = prompt.substr(0, prompt.find('_') + 1) + (flex ? gettext(flex) : "");
        }
        ++shown;
        if (static_cast<int>(line.size() + item.size() + 4) > COLS)
            break;
        line += "    " + item;
    }
    if (tty.colour) {
        wmove(win, LINES - 2, 0);
        wclrtoeol(win);
    } else {
        mvwhline(win, LINES - 2, 0, ACS_HLINE, COLS);
    }
    wcolor_on(win, CLR_FOOTER);
    mvwprintw(win, LINES - 1, 0, "%-*s", COLS, line.c_str());
    wcolor_off(win, CLR_FOOTER);
    wredrawln(win, LINES - 1, 1);
    wnoutrefresh(win);
}

Decoration &tty_decoration(WINDOW *win)
{
    for (Decoration &d : tty.decorations)
        if (d.win == win)
            return d;
    Decoration fresh;
    fresh.win = win;
    tty.decorations.push_back(fresh);
    return tty.decorations.back();
}

void tty_forget_decoration(WINDOW *win)
{
    std::erase_if(tty.decorations, [win](const Decoration &d) { return d.win == win; });
}

void tty_redraw_decorations(WINDOW *win)
{
    Decoration drawn = tty_decoration(win); // a copy: drawing updates the record
    if (drawn.header)
        wheader(win, drawn.title.c_str());
    if (drawn.footer)
        wfooter(win, drawn.mask);
}

void wcursor_hide(WINDOW *win)
{
    if (!tty.colour) {
        wattron(win, A_STANDOUT);
        mvwaddch(win, LINES - 1, 0, ' ');
        wattroff(win, A_STANDOUT);
    }
    wmove(win, LINES - 1, 0);
    wnoutrefresh(win);
}

void scroll_prompts(WINDOW *win, int top, int col, int first, int total, int visible)
{
    if (total > visible) {
        const int bottom = top + visible - 1;
        if (visible > 2)
            mvwvline(win, top + 1, col, ACS_VLINE, visible - 2);
        mvwaddch(win, top, col, first > 0 ? ACS_UARROW : '-');
        mvwaddch(win, bottom, col, first + visible < total ? ACS_DARROW : '-');
    }
    wnoutrefresh(win);
}

int index_(uint32_t bit)
{
    if (bit == 0)
        return 0;
    if (bit & (bit - 1))
        return 32;
    int n = 0;
    while (!(bit & 1)) {
        bit >>= 1;
        ++n;
    }
    return n;
}
