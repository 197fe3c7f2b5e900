// ttylib text formatter: wraps a text to a width, keeping each input line's
// indentation on every line made from it (leading tabs of 8 columns, then
// spaces), breaking words that do not fit with a hyphen, and never joining
// input lines. Used by word-wrapped output and long form labels.
#pragma once

// The lines of text wrapped to width, followed by a null entry. All lines
// live in one block that entry 0 points to (null when there are no lines):
// the caller frees entry 0, then the array (free).
char **format_text(const char *text, int width);
// Frees what format_text returned: entry 0, then the array.
void format_text_free(char **lines);

// The wrapped text, every line ending with a newline; the caller frees it.
char *fmt(const char *text, int width);

// The columns text takes on the terminal: its characters in the character
// set of LC_CTYPE (a translation in UTF-8 has more bytes than columns), or
// its bytes when it is not text of that set.
int text_columns(const char *text);

// 1 when c occurs in set, else 0.
int any(int c, const char *set);
