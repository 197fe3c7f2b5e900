/*
 * Keeps a constant table of display timings and finds the row for a size and a refresh. Configured
 * text becomes a Refresh in parse_refresh, and dmt_mode compares that value with each row in turn.
 * An interlaced request carries no rate, so the flag alone selects the row and hz is ignored. The
 * table is constant and nothing else is shared, so calls may come in any order.
 */
#include "dmt_modes.h"

#include <charconv>
#include <cstring>
#include <iterator>

namespace qorhost {

namespace {

constexpr int kPositive = 1, kNegative = 0;

// {clock kHz, h display, sync start, sync end, total, v display, sync start,
// sync end, total, h sync positive, v sync positive, scan mode}; interlaced
// modes give the whole frame's lines.
constexpr DmtEntry kModes[] = {
    {{60, false}, {25175, 640, 656, 752, 800, 480, 490, 492, 525, kNegative, kNegative, 0}},
    {{72, false}, {31500, 640, 664, 704, 832, 480, 489, 492, 520, kNegative, kNegative, 0}},
    {{75, false}, {31500, 640, 656, 720, 840, 480, 481, 484, 500, kNegative, kNegative, 0}},
    {{85, false}, {36000, 640, 696, 752, 832, 480, 481, 484, 509, kNegative, kNegative, 0}},
    {{56, false}, {36000, 800, 824, 896, 1024, 600, 601, 603, 625, kPositive, kPositive, 0}},
    {{60, false}, {40000, 800, 840, 968, 1056, 600, 601, 605, 628, kPositive, kPositive, 0}},
    {{72, false}, {50000, 800, 856, 976, 1040, 600, 637, 643, 666, kPositive, kPositive, 0}},
    {{75, false}, {49500, 800, 816, 896, 1056, 600, 601, 604, 625, kPositive, kPositive, 0}},
    {{85, false}, {56250, 800, 832, 896, 1048, 600, 601, 604, 631, kPositive, kPositive, 0}},
    {{43, true}, {44900, 1024, 1032, 1208, 1264, 768, 768, 776, 817, kPositive, kPositive, DDX_MODE_INTERLACED}},
    {{60, false}, {65000, 1024, 1048, 1184, 1344, 768, 771, 777, 806, kNegative, kNegative, 0}},
    {{70, false}, {75000, 1024, 1048, 1184, 1328, 768, 771, 777, 806, kNegative, kNegative, 0}},
    {{75, false}, {78750, 1024, 1040, 1136, 1312, 768, 769, 772, 800, kPositive, kPositive, 0}},
    {{85, false}, {94500, 1024, 1072, 1168, 1376, 768, 769, 772, 808, kPositive, kPositive, 0}},
    {{75, false}, {108000, 1152, 1216, 1344, 1600, 864, 865, 868, 900, kPositive, kPositive, 0}},
    {{60, false}, {108000, 1280, 1328, 1440, 1688, 1024, 1025, 1028, 1066, kPositive, kPositive, 0}},
    {{75, false}, {135000, 1280, 1296, 1440, 1688, 1024, 1025, 1028, 1066, kPositive, kPositive, 0}},
    {{85, false}, {157500, 1280, 1344, 1504, 1728, 1024, 1025, 1028, 1072, kPositive, kPositive, 0}},
    {{60, false}, {121750, 1400, 1488, 1632, 1864, 1050, 1053, 1057, 1089, kNegative, kPositive, 0}},
    {{75, false}, {156000, 1400, 1504, 1648, 1896, 1050, 1053, 1057, 1099, kNegative, kPositive, 0}},
    {{60, false}, {162000, 1600, 1664, 1856, 2160, 1200, 1201, 1204, 1250, kPositive, kPositive, 0}},
    {{65, false}, {175500, 1600, 1664, 1856, 2160, 1200, 1201, 1204, 1250, kPositive, kPositive, 0}},
    {{70, false}, {189000, 1600, 1664, 1856, 2160, 1200, 1201, 1204, 1250, kPositive, kPositive, 0}},
    {{75, false}, {202500, 1600, 1664, 1856, 2160, 1200, 1201, 1204, 1250, kPositive, kPositive, 0}},
    {{85, false}, {229500, 1600, 1664, 1856, 2160, 1200, 1201, 1204, 1250, kPositive, kPositive, 0}},
};

} // namespace

std::optional<Refresh> parse_refresh(const char *text)
{
    if (!text)
        return std::nullopt;
    // The match is exact and case-sensitive: "interlaced" falls through to the number parser and
    // is refused there.
    if (std::strcmp(text, "Interlaced") == 0)
        return Refresh{0, true};
    int hz = 0;
    const char *end = text + std::strlen(text);
    // from_chars skips no blanks and takes no plus sign, so " 85" and "+85" fail, as do empty text
    // and a number too large for int. "60Hz" parses as 60 but leaves `stop` at the H, before
    // `end`, and is refused. "-60" parses completely and is caught by the sign test.
    auto [stop, error] = std::from_chars(text, end, hz);
    if (error != std::errc() || stop != end || hz <= 0)
        return std::nullopt;
    return Refresh{hz, false};
}

std::string describe(const Refresh &refresh)
{
    // An interlaced refresh prints no rate, because parse_refresh leaves its hz at 0.
    return refresh.interlaced ? "interlaced" : std::to_string(refresh.hz) + " Hz";
}

std::optional<ddxModeRec> dmt_mode(int width, int height, const Refresh &refresh)
{
    for (const DmtEntry &entry : kModes) {
        // A progressive request must match the rate and also avoid interlaced rows. So {0, true}
        // at 1024x768 finds the 44900 kHz row listed under 43, while {43, false} at the same size
        // finds nothing.
        const bool rate = refresh.interlaced ? entry.refresh.interlaced
                                             : !entry.refresh.interlaced && entry.refresh.hz == refresh.hz;
        // The first matching row wins, so a second row with the same size and rate would be
        // unreachable.
        if (rate && entry.mode.hDisplay == width && entry.mode.vDisplay == height)
            return entry.mode;
    }
    return std::nullopt;
}

const DmtEntry *dmt_table(int *count)
{
    *count = static_cast<int>(std::size(kModes));
    // The rows have static storage: the pointer stays valid for the whole run and the caller frees
    // nothing. `count` is written unconditionally and must not be null.
    return kModes;
}

} // namespace qorhost
