// Display modes: what a board offers per visual, filtered by the timings of
// a monitor, and the dots per inch of a screen.
#include "displaymodes.h"

#include "dbsection.h"
#include "devinfodb.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace devcatalog {

namespace {

// Every mode of width x height takes the rate when it has none or a lower
// one, so the highest rate wins and -1 only fills a mode without a rate.
void apply_timing(std::deque<Mode> &modes, int width, int height, int rate)
{
    for (Mode &mode : modes)
        if (mode.width == width && mode.height == height && (mode.hz == 0 || mode.hz < rate))
            mode.hz = rate;
}

void apply_preadjusted_timings(std::deque<Mode> &modes, FILE *monitor, const char *path)
{
    while (Section timing{devinfodb_rdkeyvalsec(monitor, "PREADJUSTED_TIMING", nullptr, nullptr)}) {
        std::optional<std::string> name = entry_value(timing.get(), "PreadjustedTimingName");
        size_t at = name ? name->find('@') : std::string::npos;
        if (at == std::string::npos)
            continue;
        int width, height, rate;
        if (std::sscanf(name->c_str(), "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "Device info file %s bad timing\n", path);
            continue;
        }
        if (std::sscanf(name->c_str() + at, "@ %dHz", &rate) != 1) {
            std::fprintf(stderr, "Device info file %s no Hz\n", path);
            return;
        }
        apply_timing(modes, width, height, rate);
    }
}

void apply_established_timings(std::deque<Mode> &modes, FILE *monitor, const char *path)
{
    ArraySection timings{devinfodb_rdarraysec(monitor, "ESTABLISHED_TIMINGS")};
    for (const std::string &timing : array_values(timings.get())) {
        int width, height, rate = -1;
        if (std::sscanf(timing.c_str(), " %dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "Device info file %s bad timing\n", path);
            return;
        }
        size_t at = timing.find('@');
        if (at != std::string::npos && std::sscanf(timing.c_str() + at, "@ %dHz", &rate) != 1) {
            std::fprintf(stderr, "Device info file %s no Hz\n", path);
            return;
        }
        apply_timing(modes, width, height, rate);
    }
}

// The board's modes of the visuals it can show, all without a rate; false
// (after a report) when the file is badly formed.
bool read_board_modes(std::deque<Mode> &modes, bool &deep, const std::string &adapter)
{
    Stream board = open_stream(adapter);
    if (!board)
        return false;
    Section info{devinfodb_rdkeyvalsec(board.get(), "ADAPTER_INFO", nullptr, nullptr)};
    bool depth16 = has_string_entry(info.get(), "Depth16Visual", "Enabled");
    const char *path = adapter.c_str();
    while (Section visual{devinfodb_rdkeyvalsec(board.get(), "VISUAL", nullptr, nullptr)}) {
        long colors = integer_value(visual.get(), "NumberOfColors");
        if (colors == 0) {
            std::fprintf(stderr, "Device info file %s missing NumberOfColors\n", path);
            return false;
        }
        if (!(colors <= 256 || colors >= 0xFFFFFF || (colors == 65536 && depth16)))
            continue;
        if (colors >= 256)
            deep = true;
        ArraySection resolutions{devinfodb_rdarraysec(board.get(), "RESOLUTIONS")};
        if (!resolutions) {
            std::fprintf(stderr, "Badly formed device info file %s\n", path);
            return false;
        }
        // Items come last line first; putting each at the head keeps the
        // file's order within a visual and puts later visuals first.
        for (const std::string &resolution : array_values(resolutions.get())) {
            int width, height;
            if (std::sscanf(resolution.c_str(), "%dx%d", &width, &height) != 2) {
                std::fprintf(stderr, "Device info file %s bad resolution %s\n", path, resolution.c_str());
                return false;
            }
            modes.push_front({width, height, static_cast<int32_t>(colors), 0});
        }
    }
    return true;
}

} // namespace

std::vector<Mode> display_modes(const std::string &adapter, const std::string &monitor)
{
    std::deque<Mode> modes;
    bool deep = false; // a visual of 256 or more colours makes the 16-colour ones go
    if (!read_board_modes(modes, deep, adapter))
        return {};
    if (Stream timings = open_stream(monitor)) {
        apply_preadjusted_timings(modes, timings.get(), monitor.c_str());
        // The established timings may stand anywhere: read the file afresh.
        timings = open_stream(monitor);
        if (timings)
            apply_established_timings(modes, timings.get(), monitor.c_str());
    }
    std::vector<Mode> shown;
    for (const Mode &mode : modes)
        if (mode.hz != 0 && !(deep && mode.colors < 256))
            shown.push_back(mode);
    return shown;
}

Mode default_mode(const std::vector<Mode> &modes)
{
    if (modes.empty())
        return {640, 480, 16, 60};
    // The most colours up to 256; a board that only offers more starts with
    // the fewest it has.
    int32_t colors = 0;
    int32_t fewest = modes.front().colors;
    for (const Mode &mode : modes) {
        if (mode.colors <= 256 && mode.colors > colors)
            colors = mode.colors;
        fewest = std::min(fewest, mode.colors);
    }
    if (colors == 0)
        colors = fewest;
    const Mode *best = nullptr;
    for (const Mode &mode : modes)
        if (mode.colors == colors && mode.width <= 1024 && (!best || mode.width >= best->width))
            best = &mode;
    if (best)
        return *best;
    return {modes.front().width, modes.front().height, colors, modes.front().hz};
}

int32_t depth_of(int32_t colors)
{
    if (colors == 0xFFFFFF) // true colour written as its largest value
        return 24;
    return colors > 0 ? __builtin_ctz(static_cast<uint32_t>(colors)) : 0;
}

std::string rate_text(int32_t hz) { return hz > 0 ? std::to_string(hz) : "Interlaced"; }

// Held to 0..90: a screen of no size gives the most; a size or resolution
// that is not positive gives none (its quotient may not fit an integer).
static int32_t limited_dpi(float dots)
{
    if (std::isnan(dots) || dots >= 90.0f)
        return 90;
    if (dots <= 0.0f)
        return 0;
    return static_cast<int32_t>(dots);
}

Dpi dpi_of(int32_t diagonal, int32_t width, int32_t height)
{
    // A 4:3 picture: its height is 3/5 of the diagonal.
    float picture_height = static_cast<float>(diagonal) * 3.0f / 5.0f;
    float picture_width = picture_height * 4.0f / 3.0f;
    return {limited_dpi(static_cast<float>(width) / picture_width),
            limited_dpi(static_cast<float>(height) / picture_height)};
}

} // namespace devcatalog

using namespace devcatalog;

DEVCATALOG_API DisplayMode *devinfodb_resdepthhzlist(const char *adapter, const char *monitor)
{
    if (!adapter || !monitor)
        return nullptr;
    std::vector<Mode> modes = display_modes(adapter, monitor);
    DisplayMode *head = nullptr;
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) {
        DisplayMode *node = heap_array<DisplayMode>(1);
        *node = {head, mode->width, mode->height, mode->colors, mode->hz};
        head = node;
    }
    return head;
}

DEVCATALOG_API void GetDpiXY(int32_t diagonal, int32_t width, int32_t height, int32_t *dpix, int32_t *dpiy)
{
    Dpi dpi = dpi_of(diagonal, width, height);
    *dpix = dpi.x;
    *dpiy = dpi.y;
}
