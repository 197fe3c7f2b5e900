// Menus: one loop over a list of items (redraw when needed, read a key, act).
#include "tty_menu.h"

#include "curses_ondemand.h"
#include "tty_color.h"
#include "tty_state.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Runs a scrolling list in a curses window and returns the key that ended it. wmenu works out the
// page size, the cursor and the first visible item, then draws, reads a key and passes it to a
// Menu method that moves, marks or searches. The caller's selection is changed in place while the
// menu runs, so a mark made before F5 stays there.
constexpr size_t kTypedMax = 255; // type-ahead text kept

// A list of several choices packs 32 items to a word: item 37 is bit 5 of word 1, so selection
// must hold at least (nitems + 31) / 32 words.
bool is_marked(const void *selection, bool single, int item)
{
    if (single)
        return *static_cast<const int *>(selection) == item;
    const uint32_t *words = static_cast<const uint32_t *>(selection);
    return (words[item / 32] >> (item % 32)) & 1u;
}

void set_mark(void *selection, int item, bool on)
{
    uint32_t *words = static_cast<uint32_t *>(selection);
    const uint32_t bit = uint32_t{1} << (item % 32);
    if (on)
        words[item / 32] |= bit;
    else
        words[item / 32] &= ~bit;
}

// A null callback permits everything; otherwise a return of 0 keeps the mark as it is.
bool refused(tty_callback veto, void *arg, int item)
{
    return veto && veto(arg, item) == 0;
}

// The state of one wmenu call.
struct Menu {
    WINDOW *win;
    int row, col, page, linewidth;
    const char *const *items;
    int nitems;
    void *selection;
    int flags;
    bool single;
    tty_callback select_fn, deselect_fn;
    void *select_arg, *deselect_arg;
    int cursor = 0;
    int top = 0;
    int marks = 0; // multiple choice: number of marked items
    std::string typed;

    // Only -1 counts as nothing chosen. A cursor hint such as -4 counts as a selection here, so F2
    // ends even an MF_REQUIRED menu and leaves -4 in place.
    bool anything_selected() const
    {
        return single ? *static_cast<int *>(selection) != -1 : marks > 0;
    }

    void draw() const
    {
        if (nitems > page)
            scroll_prompts(win, row, col, top, nitems, page);
        show_items(win, row, col, page, linewidth, items, nitems, top, cursor, selection,
                   typed.c_str(), single);
    }

    // Return (and "x" or space that matched nothing): mark or unmark the
    // cursor item. Returns true when the menu ends with F2.
    bool choose()
    {
        typed.clear();
        if (nitems == 0) {
            tty_bell();
            return false;
        }
        int *chosen = static_cast<int *>(selection);
        const bool marked = is_marked(selection, single, cursor);
        if (single && !marked) {
            // deselect_fn is asked first, and a refusal there means select_fn is not called at
            // all. Nothing is stored until both agree.
            if (refused(deselect_fn, deselect_arg, cursor) || refused(select_fn, select_arg, cursor)) {
                tty_bell();
                return false;
            }
            *chosen = cursor;
            return flags & MF_SELECT_RETURNS;
        }
        if (single) {
            if ((flags & MF_NO_DESELECT) || refused(deselect_fn, deselect_arg, cursor))
                tty_bell();
            else
                *chosen = -1;
            return false;
        }
        if (refused(marked ? deselect_fn : select_fn, marked ? deselect_arg : select_arg, cursor)) {
            tty_bell();
            return false;
        }
        set_mark(selection, cursor, !marked);
        // marks has to follow each bit change, because anything_selected reads it instead of
        // scanning the words.
        marks += marked ? -1 : 1;
        return false;
    }

    void next()
    {
        typed.clear();
        if (cursor + 1 >= nitems) {
            tty_bell();
            return;
        }
        // With top 4 and a page of 8, stepping from item 11 to 12 reaches top + page, so top
        // becomes 5 and the view moves one line.
        if (++cursor >= top + page)
            ++top;
    }

    void prev()
    {
        typed.clear();
        if (cursor == 0) {
            tty_bell();
            return;
        }
        if (--cursor < top)
            --top;
    }

    // Type-ahead; returns true when the key ended the menu (as Return).
    bool type(int key)
    {
        // Function key codes lie above 255. Keeping them and negative values out also keeps the
        // argument of tolower in its valid range.
        if (key > 255 || key < 0 || typed.size() >= kTypedMax) {
            tty_bell();
            return false;
        }
        const char lowered = static_cast<char>(std::tolower(key));
        typed += lowered;
        const int found = find_item(items, nitems, cursor, typed.c_str());
        if (found >= 0) {
            cursor = found;
            if (found < top || found >= top + page)
                top = find_first(nitems, page, found);
            return false;
        }
        // Taking the letter back keeps the text that last matched, so a later key can extend it. x
        // and space mark only here, after the search failed: with an item named xterm, x moves to
        // it instead.
        typed.pop_back();
        if (lowered == 'x' || lowered == ' ')
            return choose();
        tty_bell();
        return false;
    }
};

int longest(const char *const *items, int nitems)
{
    size_t n = 0;
    for (int i = 0; i < nitems; ++i)
        n = std::max(n, std::strlen(items[i]));
    return static_cast<int>(n);
}

} // namespace

int find_item(const char *const *items, int nitems, int start, const char *prefix)
{
    if (nitems <= 0)
        return -1;
    if (start < 0 || start >= nitems)
        start = 0;
    const size_t length = std::strlen(prefix);
    for (int k = 0; k < nitems; ++k) {
        const int i = (start + k) % nitems;
        if (strncasecmp(items[i], prefix, length) == 0)
            return i;
    }
    return -1;
}

int find_first(int nitems, int page, int item)
{
    if (item <= 0 || page <= 0)
        return 0;
    // For 20 items and a page of 8 the starts tried are 12, 4 and -4. Item 3 steps down to -4 and
    // gets 0, so the first page shows items 0 to 7 and overlaps the one from 4.
    int first = nitems - page;
    while (first > item)
        first -= page;
    return first < 0 ? 0 : first;
}

void show_items(WINDOW *win, int row, int col, int page, int linewidth,
                const char *const *items, int nitems, int top, int cursor,
                const void *selection, const char *typed, int single)
{
    int cursor_row = row, cursor_col = col + 4;
    const int end = std::min(top + page, nitems);
    const int text_width = std::max(linewidth - 8, 0);
    for (int i = top; i < end; ++i) {
        const int r = row + (i - top);
        const char *mark = is_marked(selection, single, i) ? "[X]" : "[ ]";
        if (i == cursor && !*typed) {
            wfocus_on(win, r, col + 4, mark);
            cursor_row = r;
            cursor_col = col + 4;
        } else if (i == cursor) {
            wcolor_on(win, CLR_FOCUS);
            mvwaddstr(win, r, col + 4, mark);
            wcolor_off(win, CLR_FOCUS);
            cursor_row = r;
            // One typed letter gives col + 8, the column of the item's first character, so the
            // cursor rests on the last letter matched.
            cursor_col = col + 7 + static_cast<int>(std::strlen(typed));
        } else {
            mvwaddstr(win, r, col + 4, mark);
        }
        // Padding to the full width wipes what a longer item left on the row before scrolling.
        mvwprintw(win, r, col + 8, "%-*.*s", text_width, text_width, items[i]);
    }
    wmove(win, cursor_row, cursor_col);
    wnoutrefresh(win);
}

int wmenu(WINDOW *win, int row, int col, int height, int width,
          tty_callback help_fn, void *help_arg,
          tty_callback select_fn, void *select_arg,
          tty_callback deselect_fn, void *deselect_arg,
          const char *title, const char *const *items, int nitems,
          void *selection, int flags, uint32_t mask)
{
    // A negative count would give the clamp below an upper bound under its lower one, which is
    // undefined.
    if (nitems < 0)
        nitems = 0;
    const int widest = longest(items, nitems);
    Menu menu{win, title ? row + 2 : row, col, 0, std::min(widest + 8, width), items, nitems,
              selection, flags, (flags & MF_SINGLE) != 0, select_fn, deselect_fn, select_arg, deselect_arg,
              0, 0, 0, {}};
    // A title takes two rows. With items the page is at least 1, which find_first needs to step
    // back; height 8 with a title and 20 items gives 6.
    menu.page = std::clamp(title ? height - 2 : height, nitems ? 1 : 0, nitems);

    if (menu.single) {
        const int value = *static_cast<int *>(selection);
        // A value of -4 gives cursor 2 and -1 gives 0. An index past the end moves only the cursor
        // to 0; selection keeps it.
        menu.cursor = value >= 0 ? value : value <= -2 ? -2 - value : 0;
        if (menu.cursor >= nitems)
            menu.cursor = 0;
    } else {
        for (int i = 0; i < nitems; ++i) {
            if (is_marked(selection, false, i)) {
                if (menu.marks++ == 0)
                    menu.cursor = i;
            }
        }
    }
    menu.top = find_first(nitems, menu.page, menu.cursor);

    if (title) {
        const int title_width = std::min(std::max(static_cast<int>(std::strlen(title)), widest + 4), width);
        mvwprintw(win, row, col + 4, "%-*.*s", title_width, title_width, title);
        mvwhline(win, row + 1, col + 4, ACS_HLINE, title_width);
    }
    if (flags & MF_DISPLAY_ONLY) {
        menu.draw();
        return TK_RETURN;
    }

    bool redraw = true;
    int cursor_row = 0, cursor_col = 0;
    for (;;) {
        if (redraw) {
            menu.draw();
            getyx(win, cursor_row, cursor_col);
            redraw = false;
        }
        wmove(win, cursor_row, cursor_col);
        const int key = wzgetch(win, mask);
        // Drawing again is the default; the branches for help and Esc turn it off. A function key
        // the mask does not allow falls through to type, which rings the bell.
        redraw = true;
        if (tty_is_next_key(key)) {
            menu.next();
        } else if (tty_is_prev_key(key)) {
            menu.prev();
        } else if (key == TK_RETURN) {
            if (menu.choose())
                return TK_F2;
        } else if (key == TK_F2 && (mask & (FK_CONTINUE | FK_GOTO))) {
            if (menu.anything_selected() || !(flags & MF_REQUIRED))
                return TK_F2;
            tty_bell();
        } else if (key == TK_F5 && (mask & FK_CANCEL)) {
            return TK_F5;
        } else if (key == TK_F3 && (mask & (FK_GOBACK | FK_MAIN_INDEX | FK_TOPICS | FK_REFERENCE | FK_HOWTO))) {
            return TK_F3;
        } else if (key == TK_F5 && (mask & (FK_EXIT | FK_EXIT_INSTALL | FK_EXIT_HELP))) {
            return TK_F5;
        } else if ((key == TK_F1 || key == TK_F6 || key == '?') && (mask & FK_HELP)) {
            redraw = false;
            if (help_fn) {
                // The flex labels name this menu's footer keys, so they are put aside while
                // help_fn may draw a footer of its own, then set again.
                const char *const *flex = wfooter_get_flex();
                wfooter_set_flex(nullptr);
                help_fn(help_arg, 0);
                wfooter_set_flex(flex);
            } else {
                tty_bell();
            }
        } else if (key == tty.killch) {
            menu.typed.clear();
        } else if (key == tty.erasech || key == TK_KEY_BACKSPACE) {
            if (menu.typed.empty())
                tty_bell();
            else
                menu.typed.pop_back();
        } else if (key == TK_ESC) {
            redraw = false;
        } else if (menu.type(key)) {
            return TK_F2;
        }
    }
}
