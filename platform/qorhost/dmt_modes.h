// Standard (VESA DMT) timings of the display modes the device database
// offers, as the kit's mode record takes them. Used by qorhost to set the
// configured mode.
#pragma once

#include <optional>
#include <string>

#include "ddxkit.h"

namespace qorhost {

// A configured refresh: a rate in Hz, or the interlaced mode of the
// resolution (the database's "Interlaced", a monitor that names no rate).
struct Refresh {
    int hz = 0;
    bool interlaced = false;
};

// The configured "hz" text: decimal Hz or "Interlaced"; nullopt otherwise.
std::optional<Refresh> parse_refresh(const char *text);

// "85 Hz" or "interlaced", for messages.
std::string describe(const Refresh &refresh);

// The standard timings of width x height at that refresh; nullopt when the
// standard has none.
std::optional<ddxModeRec> dmt_mode(int width, int height, const Refresh &refresh);

// Every mode of the table, for tests: its nominal size and refresh.
struct DmtEntry {
    Refresh refresh;
    ddxModeRec mode;
};
const DmtEntry *dmt_table(int *count);

} // namespace qorhost
