// The curses library, loaded when the first screen is drawn instead of at
// every start: the boot check of an unchanged system, the common run, draws
// nothing, and the shared curses and terminfo libraries bind every one of
// their symbols as they load. Include this instead of <curses.h>. The curses
// functions the screens call are defined in curses_ondemand.cc, each calling
// the loaded library's own; the library's variables are reached through
// their addresses in it.
#pragma once

#include <curses.h>

namespace curses_ondemand {

WINDOW **stdscr_address();
WINDOW **curscr_address();
int *cols_address();
int *lines_address();
chtype *acs_map_address();

} // namespace curses_ondemand

#define stdscr (*curses_ondemand::stdscr_address())
#define curscr (*curses_ondemand::curscr_address())
#define COLS (*curses_ondemand::cols_address())
#define LINES (*curses_ondemand::lines_address())
#define acs_map (curses_ondemand::acs_map_address())
