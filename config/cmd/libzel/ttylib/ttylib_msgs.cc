/*
 * Holds the toolkit's texts in English and translates one at each request, so the result follows
 * the locale in force at that moment.
 */
#include "ttylib_msgs.h"

#include <libintl.h>

// The enumerator is the index, so the order here must match TtylibMsg. Each text is also its
// gettext key: a reworded one stays untranslated until the catalogs follow.
const char *const ttylib_msgs[TTYLIB_MSG_COUNT] = {
    "Yes",
    "No",
    "> Press F2 to go to the next screen.",
    "The Halvex Installation Program",
    "You are now interacting with the Halvex installation program.  The program is divided into a "
    "series of short sections.  At the end of each section, you will see a summary of the choices "
    "you've made, and be given the opportunity to make changes.\n\n"
    "As you work with the program, you will complete one or more of the following tasks:\n\n"
    "  1 - Identify peripheral devices\n"
    "  2 - Identify your system\n"
    "  3 - Install Halvex software\n\n"
    "About navigation...\n\n"
    "  - The mouse cannot be used\n\n"
    "  - If your keyboard does not have function keys, or they do not respond,\n"
    "    press ESC; the legend at the bottom of the screen will change to show the ESC keys to "
    "use for navigation.",
    "The screens cannot start: the terminal type \"%s\" is not known.\n"
    "Set TERM to the type of this terminal.\n",
};

const char *ttylib_text(TtylibMsg msg)
{
    // The index is not checked. Without a translation dgettext returns the table's own string.
    return dgettext(TTYLIB_DOMAIN, ttylib_msgs[msg]);
}
