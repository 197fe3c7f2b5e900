// ttylib: the blocking message. Shows a printf-formatted message, word-
// wrapped to width from (row, col), with the translated "Press Return to
// continue" two rows below it, and waits for Return; every other key is
// ignored, and the end of input counts as Return. With curses off it works
// on a plain terminal: the lines go to standard output, each after a
// newline, and the keys come from standard input. Called by the program's
// error screen when curses is not active, and by any screen.
#pragma once

typedef struct _win_st WINDOW;

void werror(WINDOW *win, int row, int col, int width, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
