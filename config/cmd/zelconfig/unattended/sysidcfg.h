// The system identification file ("/etc/sysidcfg"): read at start-up by
// mode c on an unconfigured system or a read-only root, converted into the
// device descriptions of devdesc.h, applied to the configuration of
// records.h and committed without a user.
#pragma once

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

// Applies a converted system identification text: binds the modules, reads
// the stored configuration and applies the descriptions of SYSID_CLIENT to a
// fresh configuration. 0, or -1 when a module did not open or the stored
// file cannot be read (nothing applied).
int processAttrs(const std::string &text);
