/*
 * Defines the curses functions under their usual names, each handing its call to the same function
 * in a library opened at run time. The first call, or the first use of a variable such as LINES,
 * opens the library and fills one table of addresses; later uses only read that table. The two
 * X-macro lists produce the table's members and the code that binds them, so the two cannot drift
 * apart. If the library or one of its listed symbols cannot be found, the program ends with a
 * message on standard error.
 */
#include "curses_ondemand.h"

// The definitions below are of the library's own names.
#undef stdscr
#undef curscr
#undef COLS
#undef LINES
#undef acs_map

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace {

// The wide-character curses library of the ABI <curses.h> describes; it
// brings its terminfo library along.
constexpr const char *kLibrary = "libncursesw.so.6";

// Every function the screens call, and vw_printw, which mvwprintw needs.
#define CURSES_FUNCTIONS(F)                                                                                      \
    F(cbreak) F(clearok) F(COLOR_PAIR) F(delscreen) F(delwin) F(doupdate) F(echo) F(endwin) F(erasechar)          \
    F(flushinp) F(getcurx) F(getcury) F(has_colors) F(init_pair) F(keypad) F(killchar) F(leaveok) F(mvwaddch)     \
    F(mvwaddstr) F(mvwhline) F(mvwvline) F(newterm) F(newwin) F(nocbreak) F(nodelay) F(noecho) F(resizeterm)      \
    F(scrollok) F(start_color) F(tigetstr) F(touchwin) F(typeahead) F(vw_printw) F(wattroff) F(wattron) F(wbkgd) \
    F(wbkgdset) F(wclear) F(wclrtoeol) F(werase) F(wgetch) F(wmove) F(wnoutrefresh) F(wredrawln) F(wrefresh)
// The type is that of the variable, or of one element for acs_map, which is an array; each slot
// holds a pointer to it.
#define CURSES_VARIABLES(F) F(WINDOW *, stdscr) F(WINDOW *, curscr) F(int, COLS) F(int, LINES) F(chtype, acs_map)

// Function slots take their pointer types from the declarations in <curses.h>, so F(wmove) becomes
// a member wmove of type decltype(&::wmove).
struct Library {
#define FUNCTION_SLOT(name) decltype(&::name) name;
#define VARIABLE_SLOT(type, name) type *name;
    CURSES_FUNCTIONS(FUNCTION_SLOT)
    CURSES_VARIABLES(VARIABLE_SLOT)
};

// Never returns, so the code after each check can rely on a non-null pointer.
[[noreturn]] void cannot_load(const char *what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::exit(EXIT_FAILURE);
}

// Loaded and bound as a whole on first use, so that no later call (the
// terminal given back from a signal handler among them) loads or looks up
// anything. A library that cannot be loaded ends the program: the screens
// cannot be drawn without it.
const Library &curses()
{
    // A function-local static is initialised once, on the first call, and the lambda fills the
    // whole table before any caller sees it.
    static const Library library = [] {
        // RTLD_NOW resolves the library's functions here, so an unresolved one fails at this point
        // and not in the middle of a screen. RTLD_LOCAL keeps its symbols out of the lookups of
        // libraries loaded later.
        void *handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            cannot_load(dlerror());
        Library bound;
        // Looking up through the handle finds the library's own wmove, not the function of the
        // same name defined below, which would call itself without end.
        auto bind = [handle](auto &slot, const char *name) {
            void *address = dlsym(handle, name);
            if (!address)
                cannot_load(dlerror());
            // The cast takes its target type from the slot, so one lambda serves both function and
            // variable pointers.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
        };
// For cbreak this expands to bind(bound.cbreak, "cbreak").
#define BIND_FUNCTION(name) bind(bound.name, #name);
#define BIND_VARIABLE(type, name) bind(bound.name, #name);
        CURSES_FUNCTIONS(BIND_FUNCTION)
        CURSES_VARIABLES(BIND_VARIABLE)
        return bound;
    }();
    // The handle is never closed, so the addresses in the table stay valid until the program ends.
    return library;
}

} // namespace

// These return where the library keeps each variable, not a copy, so the header's macros read the
// current value every time, such as LINES after resizeterm.
WINDOW **curses_ondemand::stdscr_address() { return curses().stdscr; }
WINDOW **curses_ondemand::curscr_address() { return curses().curscr; }
int *curses_ondemand::cols_address() { return curses().COLS; }
int *curses_ondemand::lines_address() { return curses().LINES; }
// No dereference in the macro here: the slot already points at the first element, and acs_map is
// indexed like the array.
chtype *curses_ondemand::acs_map_address() { return curses().acs_map; }

// The functions of <curses.h> the screens call, each passing its arguments
// on to the loaded library's.
#define FORWARD(result, name, parameters, arguments) \
    result name parameters { return curses().name arguments; }

// Expands to int cbreak (void) { return curses().cbreak (); }. A function added here must also be
// in CURSES_FUNCTIONS, or Library has no such member and the line does not compile.
FORWARD(int, cbreak, (void), ())
FORWARD(int, clearok, (WINDOW *window, bool on), (window, on))
FORWARD(int, COLOR_PAIR, (int pair), (pair))
FORWARD(void, delscreen, (SCREEN *screen), (screen))
FORWARD(int, delwin, (WINDOW *window), (window))
FORWARD(int, doupdate, (void), ())
FORWARD(int, echo, (void), ())
FORWARD(int, endwin, (void), ())
FORWARD(char, erasechar, (void), ())
FORWARD(int, flushinp, (void), ())
FORWARD(int, getcurx, (const WINDOW *window), (window))
FORWARD(int, getcury, (const WINDOW *window), (window))
FORWARD(bool, has_colors, (void), ())
FORWARD(int, init_pair, (NCURSES_PAIRS_T pair, NCURSES_COLOR_T fg, NCURSES_COLOR_T bg), (pair, fg, bg))
FORWARD(int, keypad, (WINDOW *window, bool on), (window, on))
FORWARD(char, killchar, (void), ())
FORWARD(int, leaveok, (WINDOW *window, bool on), (window, on))
FORWARD(int, mvwaddch, (WINDOW *window, int y, int x, const chtype ch), (window, y, x, ch))
FORWARD(int, mvwaddstr, (WINDOW *window, int y, int x, const char *text), (window, y, x, text))
FORWARD(int, mvwhline, (WINDOW *window, int y, int x, chtype ch, int n), (window, y, x, ch, n))
FORWARD(int, mvwvline, (WINDOW *window, int y, int x, chtype ch, int n), (window, y, x, ch, n))
FORWARD(SCREEN *, newterm, (const char *type, FILE *out, FILE *in), (type, out, in))
FORWARD(WINDOW *, newwin, (int lines, int columns, int y, int x), (lines, columns, y, x))
FORWARD(int, nocbreak, (void), ())
FORWARD(int, nodelay, (WINDOW *window, bool on), (window, on))
FORWARD(int, noecho, (void), ())
FORWARD(int, resizeterm, (int lines, int columns), (lines, columns))
FORWARD(int, scrollok, (WINDOW *window, bool on), (window, on))
FORWARD(int, start_color, (void), ())
FORWARD(char *, tigetstr, (const char *name), (name))
FORWARD(int, touchwin, (WINDOW *window), (window))
FORWARD(int, typeahead, (int fd), (fd))
FORWARD(int, vw_printw, (WINDOW *window, const char *format, va_list arguments), (window, format, arguments))
FORWARD(int, wattroff, (WINDOW *window, int attributes), (window, attributes))
FORWARD(int, wattron, (WINDOW *window, int attributes), (window, attributes))
FORWARD(int, wbkgd, (WINDOW *window, chtype ch), (window, ch))
FORWARD(void, wbkgdset, (WINDOW *window, chtype ch), (window, ch))
FORWARD(int, wclear, (WINDOW *window), (window))
FORWARD(int, wclrtoeol, (WINDOW *window), (window))
FORWARD(int, werase, (WINDOW *window), (window))
FORWARD(int, wgetch, (WINDOW *window), (window))
FORWARD(int, wmove, (WINDOW *window, int y, int x), (window, y, x))
FORWARD(int, wnoutrefresh, (WINDOW *window), (window))
FORWARD(int, wredrawln, (WINDOW *window, int first, int count), (window, first, count))
FORWARD(int, wrefresh, (WINDOW *window), (window))

// As the library defines it: a move, then the formatted text.
int mvwprintw(WINDOW *window, int y, int x, const char *format, ...)
{
    // A failed move returns before printing; otherwise the text would land wherever the cursor
    // was.
    if (wmove(window, y, x) == ERR)
        return ERR;
    va_list arguments;
    va_start(arguments, format);
    // A variable argument list cannot be passed on as "...", so the va_list form does the
    // formatting.
    int result = vw_printw(window, format, arguments);
    va_end(arguments);
    return result;
}
