// ttylib help viewer: a full-screen browser over a help directory with three
// categories (topics, how-to, reference), each a subdirectory with an index
// file and the text files it names. Forms open it through field_help; the
// program sets the directory from its locale (set_helpdir) before the first
// use. Indexes are read on first use and texts on first view; both are kept
// for the rest of the run.
#pragma once

#include "tty_utils.h"

// Category codes.
inline constexpr int HELP_TOPICS = 'C';    // 67
inline constexpr int HELP_HOWTO = 'P';     // 80
inline constexpr int HELP_REFERENCE = 'R'; // 82

// One subject of an index.
struct HelpEntry {
    char *title;
    char *file;
    char *text;       // the file's content once loaded, else null
    HelpEntry *next;
};

// The help directory; 0, or -1 (directory unchanged) when the path does not
// fit the 1024-byte path buffers. Until it is set, the viewer uses
// "/usr/velora/lib/locale/$LANG/help/adminhelp" literally.
int set_helpdir(const char *dir);
const char *get_helpdir(void);

// Runs the viewer on top of win until the user leaves it. category is a code
// or -1 for the main index; subject a topics title or null for the list.
void do_help_index(WINDOW *win, int category, const char *subject);

// The screens: main index (a code, -1 when left), subject list (the title,
// "" when left, null to go back to the main index), text view (27 back to
// the list, 10 leave).
int get_help_category(void);
const char *get_help_subject(HelpEntry *list);
int view_help(int category, HelpEntry *entry);

int read_help_text(const char *subdir, HelpEntry *entry);
HelpEntry *load_index(const char *subdir, const char *index_file);
int count_items(const HelpEntry *list);
