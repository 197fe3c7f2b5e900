// Forms: a screen of fields laid out from row 2 (or below the instruction
// text), run field by field until a function key ends the form.
#include "tty_form.h"

#include "curses_ondemand.h"
#include "tty_color.h"
#include "tty_format.h"
#include "tty_help.h"
#include "tty_menu.h"
#include "tty_state.h"
#include "ttylib_msgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kTitleMax = 255; // menu_title's buffer holds 255 characters
constexpr int kBodyTop = 2;       // the first row below the header
constexpr int kFewItemRows = 3;   // item rows a list keeps in view at least; the rest scroll

// Lists and messages end above this row; the footer's rows follow it.
int body_end()
{
    return LINES - 3;
}

bool display_only(const FieldLayout *layout)
{
    return layout->def->flags & FF_DISPLAY_ONLY;
}

uint32_t field_mask(int flags)
{
    uint32_t mask = FK_HELP | ((flags & FF_OK) ? FK_OK : FK_CONTINUE);
    if (flags & FF_CANCEL)
        mask |= FK_CANCEL;
    if (flags & FF_CHANGE)
        mask |= FK_CHANGE;
    if (flags & FF_EXIT)
        mask |= FK_EXIT;
    if (flags & FF_GOBACK)
        mask |= FK_GOBACK;
    if (flags & FF_BYPASS)
        mask |= FK_BYPASS;
    return mask;
}

// Where a text field's value goes and how wide it may be.
struct ValuePlace {
    int row, col, width;
};

ValuePlace text_value_place(const FieldLayout *layout)
{
    const FormField *def = layout->def;
    int row, col;
    field_label(layout->row, layout->col, def->label, layout->label_width, static_cast<int>(def->flags), &row, &col);
    ++col;
    int width = COLS - col - 2;
    if (def->width != -1 && def->width < width)
        width = static_cast<int>(def->width);
    return {row, col, std::max(width, 1)};
}

// A text field shown without input: the value, cut with ">" when too long.
void show_text(const FieldLayout *layout)
{
    const ValuePlace place = text_value_place(layout);
    const char *value = layout->def->value.text ? layout->def->value.text : "";
    if (static_cast<int>(std::strlen(value)) <= place.width)
        mvwaddstr(stdscr, place.row, place.col, value);
    else
        mvwprintw(stdscr, place.row, place.col, "%-*.*s>", place.width - 1, place.width - 1, value);
    wclrtoeol(stdscr);
}

const char *const *yes_no_items()
{
    static const char *items[2] = {ttylib_text(TTYLIB_YES), ttylib_text(TTYLIB_NO)};
    return items;
}

// The menu of a list field at its place, titled by its label, with its help.
int run_list(const FieldLayout *layout, int height, const char *const *items, int nitems, int *selection,
             int flags)
{
    const FormField *def = layout->def;
    return wmenu(stdscr, layout->row, layout->col, height, COLS - layout->col - 2, field_help, def->help,
                 nullptr, nullptr, nullptr, nullptr, menu_title(def->label), items, nitems, selection, flags,
                 layout->mask);
}

int run_confirm(FieldLayout *layout, int height, bool only_show)
{
    FormField *def = layout->def;
    int selection = def->value.yes == 1 ? 0 : 1;
    const int flags = MF_SINGLE | MF_NO_DESELECT | (only_show ? MF_DISPLAY_ONLY : 0);
    const int key = run_list(layout, height, yes_no_items(), 2, &selection, flags);
    def->value.yes = selection == 0 ? 1 : 0;
    return key;
}

const char *field_value_text(const FormField *def)
{
    return def->type == FT_TEXT ? def->value.text : nullptr;
}

// The first field from `start` in ring order that fails validation, or null.
FieldLayout *first_invalid(FieldLayout *start, const Form *form, int maxrow, int quiet, form_errmsg_fn errmsg)
{
    FieldLayout *layout = start;
    do {
        if (!display_only(layout) && field_validate(layout->def, form->msg_row, maxrow, quiet, errmsg) != 0)
            return layout;
        layout = layout->next;
    } while (layout != start);
    return nullptr;
}

// The function keys other than F2 that end a form when the field's mask has their bit.
bool ends_form(int key, uint32_t mask)
{
    return (key == TK_F5 && (mask & (FK_CANCEL | FK_EXIT))) || (key == TK_F4 && (mask & (FK_CHANGE | FK_BYPASS))) ||
           (key == TK_F3 && (mask & FK_GOBACK));
}

// Is any field after `layout` in field order one that takes input?
bool is_last_input(const FieldLayout *layout, const Form *form)
{
    for (const FieldLayout *l = layout->next; l != form->layouts; l = l->next)
        if (!display_only(l))
            return false;
    return true;
}

bool is_list(const FormField *def)
{
    return def->type == FT_RADIO || def->type == FT_CONFIRM;
}

// Rows the form's body gives up, in this order, when a list would keep fewer
// than a few item rows above the footer: the blank rows after fields above
// a list, the empty lines of the text, then the list's own rows down to one
// (it scrolls), and only then lines of the text: first those after its first
// paragraph, then the first paragraph's from its end. The title line and the
// opening of the text (what the screen is about) stay in view longest.
class BodyFit {
public:
    BodyFit(const FormField *fields, int n, char **lines) : fields_(fields), n_(n)
    {
        for (int i = 0; lines && lines[i]; ++i)
            text_.push_back(lines[i]);
        shown_.assign(text_.size(), true);
        blank_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            blank_[static_cast<size_t>(i)] = fields[i].flags & FF_BLANK_AFTER;
        last_list_ = -1;
        for (int i = 0; i < n; ++i)
            if (is_list(&fields[i]))
                last_list_ = i;
        fit();
    }

    // The text lines in view, in order.
    std::vector<const char *> shown_text() const
    {
        std::vector<const char *> out;
        for (size_t i = 0; i < text_.size(); ++i)
            if (shown_[i])
                out.push_back(text_[i]);
        return out;
    }
    bool blank_after(int field) const { return blank_[static_cast<size_t>(field)]; }
    // The row of the first field.
    int first_row() const
    {
        if (text_.empty())
            return kBodyTop;
        return 3 + static_cast<int>(std::count(shown_.begin(), shown_.end(), true));
    }
    // The rows the field takes: its own, a refreshed line's extra one and a
    // blank row after it.
    int rows_of(int field) const
    {
        const FormField &def = fields_[field];
        const bool refreshed = (def.flags & FF_DISPLAY_ONLY) && (def.flags & FF_REFRESH) && def.callback;
        return 1 + (refreshed ? 1 : 0) + (blank_after(field) ? 1 : 0);
    }

private:
    // How many rows the lowest-reaching list lacks to keep `items` item rows.
    int lacking(int items) const
    {
        int worst = 0;
        int row = first_row();
        for (int i = 0; i < n_; ++i) {
            const FormField &def = fields_[i];
            if (is_list(&def)) {
                const int title = def.label ? 2 : 0;
                const int count = def.type == FT_RADIO ? def.value.menu->nitems : 2;
                worst = std::max(worst, row + title + std::min(count, items) - body_end());
            }
            row += rows_of(i);
        }
        return worst;
    }

    bool drop_blank_row()
    {
        for (int i = last_list_ - 1; i >= 0; --i) {
            if (blank_[static_cast<size_t>(i)]) {
                blank_[static_cast<size_t>(i)] = false;
                return true;
            }
        }
        return false;
    }

    bool hide_text_line(bool empty_only)
    {
        size_t paragraph_end = 0; // the first line after the first paragraph
        while (paragraph_end < text_.size() && *text_[paragraph_end])
            ++paragraph_end;
        if (empty_only) {
            for (size_t i = text_.size(); i-- > 0;)
                if (shown_[i] && !*text_[i])
                    return hide(i);
            return false;
        }
        for (size_t i = paragraph_end; i < text_.size(); ++i)
            if (shown_[i])
                return hide(i);
        for (size_t i = paragraph_end; i-- > 0;)
            if (shown_[i])
                return hide(i);
        return false;
    }

    bool hide(size_t line)
    {
        shown_[line] = false;
        return true;
    }

    void fit()
    {
        if (last_list_ < 0)
            return;
        while (lacking(kFewItemRows) > 0 && drop_blank_row()) {
        }
        while (lacking(kFewItemRows) > 0 && hide_text_line(true)) {
        }
        while (lacking(1) > 0 && hide_text_line(false)) {
        }
    }

    const FormField *fields_;
    int n_;
    int last_list_;
    std::vector<const char *> text_;
    std::vector<bool> shown_;
    std::vector<bool> blank_;
};

FormField intro_field = {FT_KEY_ONLY, nullptr, nullptr, nullptr, {nullptr}, -1, -1, nullptr, nullptr, FF_BYPASS, nullptr};
FormField error_field = {FT_KEY_ONLY, nullptr, nullptr, nullptr, {nullptr}, -1, -1, nullptr, nullptr, FF_OK, nullptr};

} // namespace

const char *menu_title(const char *label)
{
    static char title[kTitleMax + 1];
    if (!label)
        return nullptr;
    std::snprintf(title, sizeof title, "%s", label);
    if (char *colon = std::strrchr(title, ':'))
        *colon = '\0';
    return title;
}

void field_label(int row, int col, const char *label, int width, int flags, int *outrow, int *outcol)
{
    const bool align = flags & FF_LABEL_ALIGN;
    *outrow = row;
    if (!label) {
        *outcol = (align && col != -1) ? col + 2 : col;
        return;
    }
    const int start = align ? col + 2 : col;
    const int length = text_columns(label);
    if (!align)
        width = length;
    const int room = COLS - start - 2;
    if (length > room) {
        char **lines = format_text(label, std::max(room, 1));
        int count = 0;
        for (; lines[count]; ++count) {
            mvwaddstr(stdscr, row + count, start, lines[count]);
            wclrtoeol(stdscr);
        }
        *outrow = row + std::max(count - 1, 0);
        *outcol = start + (count ? static_cast<int>(std::strlen(lines[count - 1])) : 0);
        format_text_free(lines);
        return;
    }
    // Padded by columns, not bytes; a label wider than its field is cut.
    const int pad = std::max(width - length, 0);
    const int left = flags & FF_LABEL_RIGHT ? pad : flags & FF_LABEL_CENTER ? pad / 2 : 0;
    if (length > width)
        mvwprintw(stdscr, row, start, "%.*s", width, label);
    else
        mvwprintw(stdscr, row, start, "%*s%s%*s", left, "", label, pad - left, "");
    wclrtoeol(stdscr);
    *outcol = start + width;
}

int field_text(FieldLayout *layout)
{
    FormField *def = layout->def;
    if (display_only(layout)) {
        show_text(layout);
        return TK_RETURN;
    }
    const ValuePlace place = text_value_place(layout);
    return mvwgets(stdscr, place.row, place.col, place.width, field_help, def->help, def->value.text,
                   static_cast<int>(def->maxlen), (def->flags & FF_FRESH) != 0, layout->mask);
}

int field_radio(FieldLayout *layout, int height)
{
    MenuValue *menu = layout->def->value.menu;
    const int flags = MF_SINGLE | MF_NO_DESELECT | MF_REQUIRED | (display_only(layout) ? MF_DISPLAY_ONLY : 0);
    return run_list(layout, height, menu->items, menu->nitems, &menu->selection, flags);
}

int field_confirm(FieldLayout *layout, int height)
{
    return run_confirm(layout, height, display_only(layout));
}

int field_help(void *help, int)
{
    const HelpRef *ref = static_cast<const HelpRef *>(help);
    if (ref && ref->subject)
        do_help_index(stdscr, HELP_TOPICS, ref->subject);
    else
        do_help_index(stdscr, -1, nullptr);
    return 1;
}

int field_instructions(FieldLayout *layout)
{
    wfooter(stdscr, layout->mask);
    return body_end();
}

int field_validate(FormField *def, int row, int maxrow, int quiet, form_errmsg_fn errmsg)
{
    const int code = def->callback ? def->callback(def) : 0;
    int clear_from = row;
    if (code != 0 && !quiet) {
        const char *message = errmsg ? errmsg(code, 1, field_value_text(def)) : nullptr;
        clear_from += mvwfmtw(stdscr, row, 2, COLS - 4, "%s", message ? message : "");
        tty_bell();
    }
    for (int r = clear_from; r < maxrow; ++r) {
        wmove(stdscr, r, 2);
        wclrtoeol(stdscr);
    }
    wrefresh(stdscr);
    return code;
}

FieldLayout *next_field(FieldLayout *layout)
{
    for (FieldLayout *l = layout->next; l != layout; l = l->next)
        if (!display_only(l))
            return l;
    return layout;
}

FieldLayout *prev_field(FieldLayout *layout)
{
    for (FieldLayout *l = layout->prev; l != layout; l = l->prev)
        if (!display_only(l))
            return l;
    return layout;
}

Form *form_create(const char *title, const char *text, FormField *fields, int n)
{
    tty_start_screen();
    werase(stdscr);
    wheader(stdscr, title);
    char **lines = text ? format_text(text, COLS - 4) : nullptr;
    const BodyFit fit(fields, n, lines);
    const std::vector<const char *> shown = fit.shown_text();
    for (size_t i = 0; i < shown.size(); ++i) {
        mvwaddstr(stdscr, kBodyTop + static_cast<int>(i), 2, shown[i]);
        wclrtoeol(stdscr);
    }
    if (lines)
        format_text_free(lines);

    Form *form = new Form{0, n > 0 ? new FieldLayout[n] : nullptr, nullptr};
    int label_width = 0;
    int row = fit.first_row();
    for (int i = 0; i < n; ++i) {
        FormField *def = &fields[i];
        const int flags = static_cast<int>(def->flags);
        form->layouts[i] = FieldLayout{row, 2, 0, field_mask(flags), def, nullptr, nullptr};
        if ((flags & FF_LABEL_ALIGN) && def->label)
            label_width = std::max(label_width, text_columns(def->label));
        if ((flags & FF_DISPLAY_ONLY) && (flags & FF_REFRESH) && def->callback)
            form->refresh = &form->layouts[i];
        row += fit.rows_of(i);
    }
    form->msg_row = row + 2;
    for (int i = 0; i < n; ++i) {
        FieldLayout &layout = form->layouts[i];
        layout.label_width = label_width;
        layout.next = &form->layouts[(i + 1) % n];
        layout.prev = &form->layouts[(i + n - 1) % n];
    }
    if (n > 1) {
        for (int i = 0; i < n; ++i) {
            FieldLayout *layout = &form->layouts[i];
            if (layout->def->type == FT_TEXT)
                show_text(layout);
            else if (layout->def->type == FT_CONFIRM)
                run_confirm(layout, body_end() - layout->row, true);
        }
    }
    return form;
}

int form_exec(Form *form, form_errmsg_fn errmsg)
{
    if (!form->layouts) {
        // A form without fields has nothing to wait for.
        delete form;
        return -1;
    }
    FieldLayout *current = &form->layouts[0];
    int maxrow = LINES - 1;
    int result;
    for (;;) {
        if (!display_only(current))
            maxrow = field_instructions(current);
        int key;
        switch (current->def->type) {
        case FT_TEXT:
            key = field_text(current);
            break;
        case FT_RADIO:
            key = field_radio(current, maxrow - current->row);
            break;
        case FT_CONFIRM:
            key = field_confirm(current, maxrow - current->row);
            break;
        default:
            wcursor_hide(stdscr);
            key = wzgetch(stdscr, current->mask);
            break;
        }
        if (display_only(current) && next_field(current) == current) {
            // Nothing in the form takes input: wait for a key that ends it.
            wcursor_hide(stdscr);
            key = wzgetch(stdscr, current->mask);
        }
        if (!display_only(current) && form->refresh && form->refresh != current) {
            form->refresh->def->callback(form->refresh->def);
            show_text(form->refresh);
        }

        if (key == TK_RETURN) {
            if (!display_only(current) && field_validate(current->def, form->msg_row, maxrow, 0, errmsg) != 0)
                continue;
            if (current->def->type == FT_TEXT && !display_only(current) && is_last_input(current, form) &&
                !first_invalid(current->next, form, maxrow, 1, errmsg)) {
                mvwfmtw(stdscr, form->msg_row, 2, COLS - 4, "%s", ttylib_text(TTYLIB_NEXT_SCREEN));
            }
            FieldLayout *next = next_field(current);
            if (next == current && !display_only(current))
                tty_bell();
            current = next;
        } else if (tty_is_next_key(key) || tty_is_prev_key(key)) {
            FieldLayout *other = tty_is_next_key(key) ? next_field(current) : prev_field(current);
            if (other == current)
                tty_bell();
            current = other;
        } else if (key == TK_F2) {
            if (FieldLayout *invalid = first_invalid(current, form, maxrow, 0, errmsg)) {
                current = invalid;
                continue;
            }
            result = TK_F2;
            break;
        } else if (ends_form(key, current->mask)) {
            result = key;
            break;
        } else if (key == TK_F1 || key == TK_F6 || key == '?') {
            field_help(current->def->help, 0);
        } else if (key != TK_ESC) {
            tty_bell();
        }
    }
    delete[] form->layouts;
    delete form;
    return result;
}

int form_common(const char *title, const char *text, FormField *fields, int n, form_errmsg_fn errmsg)
{
    return form_exec(form_create(title, text, fields, n), errmsg);
}

int form_intro(const char *title, const char *text, HelpRef *help)
{
    intro_field.help = help;
    return form_common(title, text, &intro_field, 1, nullptr);
}

int form_error(const char *title, const char *text, HelpRef *help)
{
    error_field.help = help;
    return form_common(title, text, &error_field, 1, nullptr);
}

int form_wintro(HelpRef *help)
{
    return wintro(field_help, help);
}
