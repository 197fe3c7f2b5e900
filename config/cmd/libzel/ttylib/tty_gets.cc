// The one-line text field (mvwgets). The view is a function of the text:
// while it fits, the text from its start with the cursor after it; once it
// is longer than the field, "<" and its last width-1 characters with the
// cursor just past the field. In fresh mode the old value stays on view
// until the first key replaces or clears it.
#include "curses_ondemand.h"
#include "tty_utils.h"

#include "tty_color.h"
#include "tty_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr int kFieldMax = 1023;

struct TextField {
    WINDOW *win;
    int row, col, width;
    std::string text;
    int maxlen;
    bool fresh_pending; // old value shown, insertion point at its start

    bool scrolled() const { return !fresh_pending && static_cast<int>(text.size()) > width; }

    void draw(bool focus) const
    {
        if (focus)
            wcolor_on(win, CLR_FOCUS);
        if (scrolled()) {
            const char *tail = text.c_str() + text.size() - (width - 1);
            mvwprintw(win, row, col, "<%-*.*s", width - 1, width - 1, tail);
        } else {
            mvwprintw(win, row, col, "%-*.*s", width, width, text.c_str());
        }
        if (focus)
            wcolor_off(win, CLR_FOCUS);
        wclrtoeol(win);
        int cursor = fresh_pending ? col : scrolled() ? col + width : col + static_cast<int>(text.size());
        wmove(win, row, cursor);
    }

    // Erase with nothing before the insertion point: a fresh value on view
    // is cleared, otherwise the bell.
    void erase_at_start()
    {
        if (fresh_pending && !text.empty())
            text.clear();
        else
            tty_bell();
        fresh_pending = false;
    }

    void erase()
    {
        if (fresh_pending || text.empty())
            erase_at_start();
        else
            text.pop_back();
    }

    void kill()
    {
        if (text.empty()) {
            erase_at_start();
        } else {
            text.clear();
            fresh_pending = false;
        }
    }

    void insert(int key)
    {
        const int before = fresh_pending ? 0 : static_cast<int>(text.size());
        if (maxlen - before <= 0 || (before == 0 && std::isspace(key))) {
            tty_bell();
            return;
        }
        if (fresh_pending)
            text.clear();
        fresh_pending = false;
        text += static_cast<char>(key);
    }
};

bool is_motion(int key)
{
    return tty_is_next_key(key) || tty_is_prev_key(key) || key == TK_RETURN;
}

} // namespace

int mvwgets(WINDOW *win, int row, int col, int width, tty_callback help_fn, void *help_arg,
            char *buf, int maxlen, int fresh, uint32_t mask)
{
    // Without a limit (-1) the buffer is only known to hold its value, so
    // the text may change but not grow beyond it.
    if (maxlen < 0)
        maxlen = buf ? static_cast<int>(strnlen(buf, kFieldMax)) : 0;
    maxlen = std::min(maxlen, kFieldMax);
    if (width < 2)
        width = 2;
    TextField field{win, row, col, width, "", maxlen, false};
    if (buf)
        field.text.assign(buf, strnlen(buf, static_cast<size_t>(maxlen)));
    field.fresh_pending = fresh && !field.text.empty();

    int key;
    for (;;) {
        field.draw(true);
        wnoutrefresh(win);
        key = wzgetch(win, mask);
        if (key == -1)
            break;
        if (key == tty.erasech || key == TK_BACKSPACE || key == TK_KEY_BACKSPACE) {
            field.erase();
        } else if (key == tty.killch) {
            field.kill();
        } else if ((mask & FK_HELP) && (key == TK_F1 || key == TK_F6 || key == '?')) {
            if (help_fn)
                help_fn(help_arg, 0);
            else
                tty_bell();
        } else if (((mask & FK_CONTINUE) && key == TK_F2) || is_motion(key)) {
            if (buf) {
                std::memcpy(buf, field.text.c_str(), field.text.size() + 1);
            }
            break;
        } else if (((mask & FK_CANCEL) && key == TK_F5) || ((mask & FK_CHANGE) && key == TK_F4)) {
            break;
        } else if (key == TK_ESC) {
            // ignored
        } else if (!buf || key > 255 || key == ' ' || key == 'x' || key == '?') {
            // Function keys without their bit, keys above a byte, and the
            // menu marks are refused.
            tty_bell();
        } else {
            field.insert(key);
        }
    }
    field.draw(false);
    wnoutrefresh(win);
    return key;
}
