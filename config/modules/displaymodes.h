// The display modes a board and a monitor share, the default among them and
// the dots-per-inch estimate. Internal to devcatalog; the mapping and the
// option lists use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devcatalog {

struct Mode {
    int32_t width;
    int32_t height;
    int32_t colors;
    int32_t hz; // 0: no timing; -1: timing without a rate
};

// The modes of the board file `adapter` that the monitor file `monitor`
// shows, in list order.
std::vector<Mode> display_modes(const std::string &adapter, const std::string &monitor);

// The mode a new configuration starts with.
Mode default_mode(const std::vector<Mode> &modes);

// Bits per pixel of a visual of `colors` colours.
int32_t depth_of(int32_t colors);

// A refresh rate as a configuration shows it: the rate, or "Interlaced"
// when the monitor gives none.
std::string rate_text(int32_t hz);

struct Dpi {
    int32_t x;
    int32_t y;
};
Dpi dpi_of(int32_t diagonal, int32_t width, int32_t height);

} // namespace devcatalog
