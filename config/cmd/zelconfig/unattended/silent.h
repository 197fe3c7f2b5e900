// Configuration without a user: from the system identification file
// ("/etc/sysidcfg", read at start-up by mode c on an unconfigured system or a
// read-only root), from the boot server's boot parameters (the silent fill
// at the start of every configuration cycle), and the dump of the chosen
// configuration in the system identification syntax (-d). Works on the
// configuration of records.h through the device descriptions of devdesc.h.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

// Converts and applies the open system identification file, then writes the
// configuration. 0 when the display, pointer and monitor entries were all
// found and the configuration was committed; 1 otherwise (nothing applied).
int BuildZELconfig(FILE *file);
int ParseSysidFile(FILE *file);
// The description line of the client SYSID_CLIENT that a system
// identification text stands for: entries of other programs and repeated
// device entries dropped. `accepted` counts the display, pointer and monitor
// entries taken (ValidZELKeyword).
std::string ConvertSysidText(std::string_view content, int &accepted);
// Lets the probe module identify a plug-and-play monitor that the applied
// configuration names ("pnp/edidgen.vda").
void checkpnpmonitor(void);

// Appends the keyboard, display, pointer and monitor entries of the current
// configuration to the open file.
void BuildSysidcfg(FILE *file);
// One description rewritten as an entry: "keyword=server:instance {", a
// tab-indented "name=value" line per attribute (underscore pairs removed
// from the name) and "}"; a description without attributes stays one line.
std::string BuildSysidString(std::string_view description);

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
