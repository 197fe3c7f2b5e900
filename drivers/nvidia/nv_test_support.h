// Test support: a simulated GeForce or TNT board probed by the driver's own
// objects, and queries over the board's write log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "kit_host.h"
#include "nvHW.h"
#include "nvState.h"

namespace nvtest {

using simhw::RegWrite;
using simhw::Space;

inline std::vector<RegWrite> writesIn(const simhw::Board &board, Space space)
{
    std::vector<RegWrite> found;
    for (const RegWrite &w : board.writes())
        if (w.space == space) found.push_back(w);
    return found;
}

// Position of the first write equal to `wanted` at or after `from`; -1 if none.
inline long positionOf(const simhw::Board &board, RegWrite wanted, long from = 0)
{
    const auto &log = board.writes();
    auto found = std::find(log.begin() + std::min<long>(from, log.size()), log.end(), wanted);
    return found == log.end() ? -1 : found - log.begin();
}

inline std::optional<uint32_t> lastWrite(const simhw::Board &board, Space space, uint32_t reg)
{
    const auto &log = board.writes();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->space == space && it->reg == reg) return it->value;
    return std::nullopt;
}

inline RegWrite mmio(uint32_t offset, uint32_t value) { return {Space::Mmio, offset, value}; }

// One board in slot 2 probed for screen 0, its write log cleared.
class ProbedBoard : public testing::Test {
protected:
    void probe(const simhw::BoardConfig &boardConfig = {}, const kithost::ScreenConfig &screenConfig = {})
    {
        kithost::reset();
        nvResetModuleState();
        board = &kithost::plugBoard(2, boardConfig);
        kithost::configureScreen(0, screenConfig);
        ASSERT_EQ(nvidiaProbe(ddxInfo[0], DDX_KIT_INTERFACE(1210)), 1);
        info = ddxInfo[0];
        hw = static_cast<NvHwRec *>(info->hwRec);
        screen = kithost::screen(0);
        info->bytesPerLine = screenConfig.width * screenConfig.bitsPerPixel / 8;
        board->clearWrites();
    }

    void TearDown() override { kithost::reset(); }

    simhw::Board *board = nullptr;
    ddxScreenInfoPtr info = nullptr;
    NvHwRec *hw = nullptr;
    ScreenPtr screen = nullptr;
};

} // namespace nvtest
