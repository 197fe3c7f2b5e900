// The silent fill: at the start of every configuration cycle, the boot
// server's boot-parameter lookup is asked for the description of each
// category, and what it returns is applied to the configuration of
// records.h through the device descriptions of devdesc.h.
#pragma once

#include <chrono>

// Asks the boot-parameters service for the description of each category and
// applies what it returns (nothing is asked with forced prompting). 0 when
// all four were found, else 15: the categories the user must see.
int do_silent(void);
// Looks up and applies one category; 0 when found and applied. The lookup
// command gets `lookup_time` to answer.
int SilentFillNode(int category, std::chrono::milliseconds lookup_time = std::chrono::seconds(20));
// SilentFillNode of the display, pointer, keyboard and monitor.
int get_display_silent(void);
int get_pointer_silent(void);
int get_keyboard_silent(void);
int get_monitor_silent(void);
