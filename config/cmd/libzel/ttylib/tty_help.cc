// The help viewer: main index, subject lists and the text view, over the
// help directory's three category indexes.
#include "tty_help.h"

#include "curses_ondemand.h"
#include "tty_color.h"
#include "tty_menu.h"
#include "tty_state.h"
#include "xmalloc.h"
#include "zel_root.h"

#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Browses help texts through three screens: a chosen category leads to its subject list, a chosen
// subject to its text, and the screens' return values tell do_help_index whether to go on, step
// back or leave. One static state holds the directory, the three index lists, the window and the
// last choices. Entries come from load_index without their text, which read_help_text adds on the
// first view. The screen functions draw into help.hwin, so do_help_index has to create that window
// before it calls them.
constexpr size_t kPathMax = 1024;    // help paths
constexpr size_t kLineMax = 1023;    // index lines
constexpr size_t kSubjectMax = 1023; // chosen subject title

struct Category {
    int code;
    const char *subdir;
    const char *index_file;
    uint32_t view_mask;
};

// The position here is also the index into HelpState::lists and the item number in the main index
// menu, so the three must keep the same order.
constexpr Category kCategories[] = {
    {HELP_TOPICS, "topics", "Topics", FK_TOPICS | FK_EXIT_HELP},
    {HELP_HOWTO, "howto", "Howto", FK_HOWTO | FK_EXIT_HELP},
    {HELP_REFERENCE, "reference", "Reference", FK_REFERENCE | FK_EXIT_HELP},
};

struct HelpState {
    std::string helpdir;
    bool helpdir_set = false;
    bool loaded = false;
    HelpEntry *lists[3] = {nullptr, nullptr, nullptr}; // topic, howto, refer
    // 0 matches no category code, so the first main index starts with item 0 selected.
    int last_category = 0;
    WINDOW *hwin = nullptr;
    // get_help_subject returns a pointer to this buffer, so a returned title lasts only until the
    // next call. An index line is at most 1023 bytes, so a title fits whole and still matches in
    // find_entry.
    char subject[kSubjectMax + 1] = "";
};

HelpState help;

const Category *find_category(int code)
{
    for (const Category &c : kCategories)
        if (c.code == code)
            return &c;
    return nullptr;
}

// "%s/%s/%s" of the help directory, a subdirectory and a file; false when it
// would not fit the path buffer.
bool help_path(const char *subdir, const char *file, std::string &path)
{
    // The path is built even when it is too long, because load_index prints it in its error
    // message. A size below 1024 leaves room for the terminator.
    path = help.helpdir + "/" + subdir + "/" + file;
    return path.size() < kPathMax;
}

void syntax(const char *path, int line, const char *message)
{
    std::fprintf(stderr, "syntax error, file=%s\n\tline number=%d, \t=%s=\n", path, line, gettext(message));
}

// A failure after the text file opened, shown where the viewer's caller will see it.
int die(const char *message)
{
    mvwaddstr(stdscr, LINES - 4, 0, message);
    return -1;
}

// The text's lines, split at newlines only.
std::vector<std::string> fmt_text(const char *text)
{
    // "a\n\nb" gives "a", "" and "b". A newline at the very end adds no empty line, and an empty
    // text gives no lines.
    std::vector<std::string> lines;
    lines.reserve(32);
    const char *p = text;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        if (!end) {
            lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, end);
        p = end + 1;
    }
    return lines;
}

// A line as shown: tabs expanded, cut to `width` columns.
std::string shown_line(const std::string &line, int width)
{
    std::string out;
    for (char c : line) {
        if (static_cast<int>(out.size()) >= width)
            break;
        // A tab fills up to the next multiple of 8: after "ab" it adds 6 spaces, at column 8 it
        // adds 8. Text is drawn from window column 8, so these stops agree with the window's own.
        if (c == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out += c;
    }
    // A tab may overshoot the width: with width 10 and 8 characters so far it makes 16, cut back
    // to 10 here.
    if (static_cast<int>(out.size()) > width)
        out.resize(static_cast<size_t>(width));
    return out;
}

void show_help_text(WINDOW *win, const std::vector<std::string> &lines, int first, int row, int rows)
{
    // Rows past the last line are cleared too, so nothing of an earlier position stays on view.
    for (int r = 0; r < rows; ++r) {
        wmove(win, row + r, 0);
        wclrtoeol(win);
        const size_t index = static_cast<size_t>(first + r);
        if (index < lines.size())
            mvwaddstr(win, row + r, 8, shown_line(lines[index], COLS - 8).c_str());
    }
}

HelpEntry *new_entry(const std::string &title, const std::string &file)
{
    // The entry and its strings are separate heap blocks, owned by the list the entry is linked
    // into.
    HelpEntry *entry = static_cast<HelpEntry *>(xmalloc(sizeof(HelpEntry)));
    *entry = HelpEntry{xstrdup(title.c_str()), xstrdup(file.c_str()), nullptr, nullptr};
    return entry;
}

// With duplicate titles the first in file order wins, so a later one cannot be opened.
HelpEntry *find_entry(HelpEntry *list, const char *title)
{
    for (; list; list = list->next)
        if (std::strcmp(list->title, title) == 0)
            return list;
    return nullptr;
}

// The words of a file line.
std::vector<std::string> words_of(const std::string &line)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while ((pos = line.find_first_not_of(" \t\r\n\f\v", pos)) != std::string::npos) {
        size_t end = line.find_first_of(" \t\r\n\f\v", pos);
        // For the last word end may be npos; substr then takes the rest, and the next search from
        // npos ends the loop.
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

} // namespace

int set_helpdir(const char *dir)
{
    // Refusal comes before any assignment, so the earlier directory stays in force. help_path
    // checks again, as the subdirectory and file name add to the length.
    if (!dir || std::strlen(dir) >= kPathMax)
        return -1;
    help.helpdir = dir;
    help.helpdir_set = true;
    return 0;
}

const char *get_helpdir(void)
{
    return help.helpdir_set ? help.helpdir.c_str() : nullptr;
}

int count_items(const HelpEntry *list)
{
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}

HelpEntry *load_index(const char *subdir, const char *index_file)
{
    std::string path;
    FILE *file = help_path(subdir, index_file, path) ? std::fopen(path.c_str(), "re") : nullptr;
    if (!file) {
        std::fprintf(stderr, gettext("Can't open %s\n"), path.c_str());
        return nullptr;
    }
    // tail points at the link to fill next, first head and then each entry's next, which appends
    // in file order without a special case for the first entry.
    HelpEntry *head = nullptr;
    HelpEntry **tail = &head;
    std::string title;
    bool have_title = false;
    int number = 0;
    char *raw = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&raw, &capacity, file)) >= 0) {
        // Comments and skipped lines count too, so reported numbers match the file.
        ++number;
        std::string line(raw, static_cast<size_t>(length));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line.size() > kLineMax)
            line.resize(kLineMax);
        // For an empty line line[0] is the terminating null, which std::string allows, so no
        // length check is needed before these tests.
        if (line[0] == '!')
            continue;
        // Reading alternates between two states: looking for a title, then for its tab-led file
        // line. A bad line in the first state is reported and skipped, and the search for a title
        // goes on.
        if (!have_title) {
            if (line[0] == '\t') {
                syntax(path.c_str(), number, "unexpected leading tab");
            } else if (line.empty()) {
                syntax(path.c_str(), number, "blank line");
            } else {
                title = line;
                have_title = true;
            }
            continue;
        }
        if (line[0] != '\t')
            continue; // between a title and its file line
        std::vector<std::string> words = words_of(line);
        if (words.empty())
            continue; // a tab line without a file name is not the file line
        // The entry is still made from the first word: "\tfirst.txt extra" reports an error and
        // names first.txt.
        if (words.size() != 1)
            syntax(path.c_str(), number, "too many tokens");
        *tail = new_entry(title, words[0]);
        tail = &(*tail)->next;
        have_title = false;
    }
    std::free(raw);
    std::fclose(file);
    if (have_title)
        syntax(path.c_str(), number + 1, "unexpected end-of-file");
    return head;
}

int read_help_text(const char *subdir, HelpEntry *entry)
{
    if (entry->text)
        return 0;
    std::string path;
    if (!help_path(subdir, entry->file, path))
        return -1;
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the file type is
    // checked only afterwards.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return die("view_help:fstat()");
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd); // a device or pipe is no help text
        return -1;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    char *text = static_cast<char *>(xmalloc(size + 1));
    size_t done = 0;
    // read may return less than asked or be interrupted by a signal, so it repeats until size
    // bytes are in. A return of 0 before that means the file became shorter after fstat, and
    // counts as a failure.
    while (done < size) {
        const ssize_t n = read(fd, text + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            xfree(text);
            close(fd);
            return die("view_help:mmap()");
        }
        done += static_cast<size_t>(n);
    }
    text[size] = '\0';
    if (close(fd) != 0) {
        xfree(text);
        return die("view_help:close()");
    }
    // Set only after everything succeeded, so a failed attempt leaves text null and a later call
    // reads the file again.
    entry->text = text;
    return 0;
}

int get_help_category(void)
{
    static const char *instruction = nullptr;
    static const char *items[3];
    if (!instruction) {
        instruction = gettext("To make a selection, use the arrow keys to highlight the option and press "
                              "Enter to mark it [X].\n\nTo go to your selection, choose F2.");
        items[0] = gettext("Topics");
        items[1] = gettext("How To");
        items[2] = gettext("Reference");
    }
    // The window comes from do_help_index and must exist by now.
    WINDOW *win = help.hwin;
    werase(win);
    wheader(win, gettext("Help Main Index"));
    // The menu starts at row n + 3 and its height shrinks to match: n = 4 on a 24-line screen
    // gives row 7 and 24 - 7 - 5 = 12.
    const int n = mvwfmtw(win, 2, 2, 75, "%s", instruction);
    const uint32_t mask = FK_GOTO | FK_EXIT_HELP;
    wfooter(win, mask);
    int selection = 0;
    for (int i = 0; i < 3; ++i)
        if (kCategories[i].code == help.last_category)
            selection = i;
    const int key = wmenu(win, n + 3, 8, LINES - (n + 3) - 5, COLS - 16, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, items, 3, &selection, MF_SINGLE | MF_NO_DESELECT, mask);
    // Only F2 accepts the choice. The range check protects the kCategories lookup, since a radio
    // selection can be negative.
    if (key != TK_F2 || selection < 0 || selection > 2)
        return -1;
    help.last_category = kCategories[selection].code;
    return help.last_category;
}

const char *get_help_subject(HelpEntry *list)
{
    // The pointers borrow the entries' titles, which outlive this call.
    std::vector<const char *> titles;
    for (HelpEntry *e = list; e; e = e->next)
        titles.push_back(e->title);
    WINDOW *win = help.hwin;
    werase(win);
    wnoutrefresh(win);
    wheader(win, gettext("Help Subjects"));
    const uint32_t mask = FK_GOTO | FK_MAIN_INDEX | FK_EXIT_HELP;
    wfooter(win, mask);
    const int count = static_cast<int>(titles.size());
    int selection = 0;
    for (;;) {
        const int key = wmenu(win, 3, 8, LINES - 8, COLS - 16, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, titles.data(), count, &selection, MF_SINGLE | MF_NO_DESELECT, mask);
        // Emptied before the key is examined, so any key other than F2 and F3 returns "", which
        // tells do_help_index to leave. No title is empty, as load_index refuses blank lines.
        help.subject[0] = '\0';
        if (key == TK_F3)
            return nullptr;
        if (key != TK_F2)
            return help.subject;
        if (selection >= 0 && selection < count) {
            std::snprintf(help.subject, sizeof help.subject, "%s", titles[static_cast<size_t>(selection)]);
            return help.subject;
        }
        tty_bell(); // an empty list has nothing to go to
    }
}

int view_help(int category, HelpEntry *entry)
{
    const std::vector<std::string> lines = fmt_text(entry->text ? entry->text : "");
    const int count = static_cast<int>(lines.size());
    const int top = 3;
    // On 24 lines the text takes 17 rows, 3 to 19. The minimum of 1 keeps a row on a very small
    // screen.
    const int area = std::max(LINES - 7, 1);
    // cursor is a window row, while first is the index of the text line shown at row top. Moving
    // down shifts the cursor to the last row first and only then scrolls.
    int cursor = top;
    int first = 0;
    WINDOW *win = help.hwin;
    const Category *c = find_category(category);
    const uint32_t mask = c ? c->view_mask : FK_EXIT_HELP;
    wheader(win, entry->title);
    wfooter(win, mask);
    for (;;) {
        show_help_text(win, lines, first, top, area);
        scroll_prompts(win, top, 1, first, count, area);
        wmove(win, cursor, 8);
        wnoutrefresh(win);
        const int key = wzgetch(win, mask);
        if (key == TK_F3) {
            werase(win);
            return TK_ESC;
        }
        if (key == TK_F5)
            return TK_RETURN;
        if (tty_is_next_key(key)) {
            if (cursor == top + area - 1) {
                // With 20 lines and 17 rows, first stops at 3, where the last line is on view.
                if (first + area < count)
                    ++first;
                else
                    tty_bell();
            } else if (cursor + 1 < count + top) {
                // This limit matters for texts shorter than the area: with 5 lines the cursor
                // stops at row 7.
                ++cursor;
            } else {
                tty_bell();
            }
        } else if (tty_is_prev_key(key)) {
            if (cursor != top)
                --cursor;
            else if (first != 0)
                --first;
            else
                tty_bell();
        } else if (key != TK_ESC) {
            // TK_ESC is passed over silently: wzgetch returns it after Esc F has redrawn the
            // footer, when nothing is left to do.
            tty_bell();
        }
    }
}

void do_help_index(WINDOW *win, int category, const char *subject)
{
    if (!help.loaded) {
        if (!help.helpdir_set)
            set_helpdir(zel::root_path("/usr/velora/lib/locale/$LANG/help/adminhelp").c_str());
        for (int i = 0; i < 3; ++i)
            help.lists[i] = load_index(kCategories[i].subdir, kCategories[i].index_file);
        // Set even when an index could not be opened. Its list then stays null and shows as empty,
        // and no later call tries again.
        help.loaded = true;
    }
    // The caller's own legend words do not belong in the viewer's footers.
    const char *const *flex = wfooter_get_flex();
    wfooter_set_flex(nullptr);
    const bool esc_labels = tty.esc_labels;
    int row, col;
    getyx(win, row, col);
    if (!help.hwin) {
        // Created anew for each run, so it has the screen's current size. keypad makes function
        // keys arrive as single codes.
        help.hwin = newwin(LINES, COLS, 0, 0);
        wcolor_set_bkgd(help.hwin, CLR_BACKGROUND);
        keypad(help.hwin, TRUE);
    }
    werase(help.hwin);

    bool leave = false;
    while (!leave) {
        if (category == -1)
            category = get_help_category();
        const Category *c = category == -1 ? nullptr : find_category(category);
        if (!c)
            break;
        // The distance from the table's start gives the matching list.
        HelpEntry *list = help.lists[c - kCategories];
        for (;;) {
            if (!subject) {
                subject = get_help_subject(list);
                if (!subject) {
                    // F3 in the subject list: category -1 makes the outer loop show the main index
                    // again.
                    category = -1;
                    break;
                }
                if (!*subject) {
                    leave = true;
                    break;
                }
            }
            HelpEntry *entry = find_entry(list, subject);
            if (!entry) {
                // An unknown title, such as one passed in by a caller, falls back to the subject
                // list.
                subject = nullptr;
                continue;
            }
            werase(help.hwin);
            // view_help runs only once the text is loaded. A failed read leaves the viewer
            // altogether, as does any result but TK_ESC.
            if (read_help_text(c->subdir, entry) != 0 || view_help(c->code, entry) != TK_ESC) {
                leave = true;
                break;
            }
            subject = nullptr;
        }
    }

    // Must come before delwin, while the window still exists.
    tty_forget_decoration(help.hwin);
    delwin(help.hwin);
    help.hwin = nullptr;
    // Put back before the redraw below, so that the caller's legend gets its own words again.
    wfooter_set_flex(flex);
    // Esc (or Esc F) in the viewer changed the legend form: the caller's
    // legend is drawn again in the form now in force.
    if (tty.esc_labels != esc_labels)
        tty_redraw_decorations(win);
    // The viewer covered the whole screen. Curses copies only changed lines, so without touchwin
    // the caller's unchanged ones would stay hidden.
    touchwin(win);
    wmove(win, row, col);
    wnoutrefresh(win);
    doupdate();
}
