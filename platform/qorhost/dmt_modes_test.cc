// The standard timings qorhost sets: each mode's totals and clock give its
// nominal refresh, its sync lies in its blanking on character boundaries, and
// the lookup finds exactly the configured rate or the interlaced mode.
#include "dmt_modes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qorhost::dmt_mode;
using qorhost::Refresh;

TEST(DmtTable, EveryModeRunsAtItsNominalRate)
{
    int count = 0;
    const qorhost::DmtEntry *table = qorhost::dmt_table(&count);
    // Without a minimum count, an empty table would skip the loop and pass.
    ASSERT_GT(count, 20);
    for (int i = 0; i < count; ++i) {
        const ddxModeRec &m = table[i].mode;
        SCOPED_TRACE(std::to_string(m.hDisplay) + "x" + std::to_string(m.vDisplay) + " at " +
                     qorhost::describe(table[i].refresh));
        // Pixels per second divided by pixels per frame, blanking included. For 1024x768 at 85 Hz
        // that is 94500000 / (1376 * 808), about 85.0. The cast to double keeps the product out of
        // integer arithmetic.
        const double frames = m.clockKHz * 1000.0 / (double(m.hTotal) * m.vTotal);
        // Nominal rates are rounded, hence the tolerance of 1 Hz: 640x480 at 72 Hz really runs at
        // 31500000 / (832 * 520), about 72.8. For an interlaced row only the scan mode is checked,
        // not the rate.
        if (table[i].refresh.interlaced)
            EXPECT_EQ(m.scanMode, DDX_MODE_INTERLACED);
        else
            EXPECT_NEAR(frames, table[i].refresh.hz, 1.0);
        EXPECT_LT(m.hDisplay, m.hSyncStart);
        EXPECT_LT(m.hSyncStart, m.hSyncEnd);
        EXPECT_LT(m.hSyncEnd, m.hTotal);
        EXPECT_LE(m.vDisplay, m.vSyncStart);
        EXPECT_LT(m.vSyncStart, m.vSyncEnd);
        EXPECT_LT(m.vSyncEnd, m.vTotal);
        for (int value : {m.hDisplay, m.hSyncStart, m.hSyncEnd, m.hTotal})
            EXPECT_EQ(value % 8, 0) << "the CRTC counts horizontal timing in characters of 8 pixels";
        // Looks each row up by its own key. Since dmt_mode returns the first match, a different
        // clock here would mean that an earlier row has the same size and rate.
        auto found = dmt_mode(m.hDisplay, m.vDisplay, table[i].refresh);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->clockKHz, m.clockKHz) << "one mode per size and rate";
    }
}

// Covers hits as well as near misses: a size without an interlaced row, a size listed only at
// another rate, a height off by one, and 43 Hz asked for as progressive when the only 43 row is
// interlaced.
TEST(DmtTable, LooksUpTheConfiguredRefresh)
{
    struct Case {
        const char *name;
        int width, height;
        Refresh refresh;
        int clockKHz; // 0: the standard has no such mode
    } cases[] = {
        {"1024x768 at 85 Hz", 1024, 768, {85, false}, 94500},
        {"1024x768 at 60 Hz", 1024, 768, {60, false}, 65000},
        {"1024x768 interlaced", 1024, 768, {0, true}, 44900},
        {"1280x1024 interlaced", 1280, 1024, {0, true}, 0},
        {"1152x864 at 60 Hz", 1152, 864, {60, false}, 0},
        {"1600x1200 at 85 Hz", 1600, 1200, {85, false}, 229500},
        {"1024x768 at 43 Hz progressive", 1024, 768, {43, false}, 0},
        {"1024x769 at 60 Hz", 1024, 769, {60, false}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto mode = dmt_mode(c.width, c.height, c.refresh);
        // A failed ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_EQ(mode.has_value(), c.clockKHz != 0);
        if (mode) {
            EXPECT_EQ(mode->clockKHz, c.clockKHz);
        }
    }
}

// The refused texts each reach a different check: zero and negative numbers, trailing letters,
// empty text, wrong case and a null pointer.
TEST(DmtTable, ReadsTheConfiguredRate)
{
    struct Case {
        const char *text;
        bool valid;
        Refresh refresh;
    } cases[] = {
        {"85", true, {85, false}},        {"Interlaced", true, {0, true}}, {"0", false, {}},
        {"-60", false, {}},               {"60Hz", false, {}},             {"", false, {}},
        {"interlaced", false, {}},        {nullptr, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        auto refresh = qorhost::parse_refresh(c.text);
        ASSERT_EQ(refresh.has_value(), c.valid);
        // Refused texts have no Refresh to compare, so their third column is only a filler.
        if (refresh) {
            EXPECT_EQ(refresh->hz, c.refresh.hz);
            EXPECT_EQ(refresh->interlaced, c.refresh.interlaced);
        }
    }
}

} // namespace
