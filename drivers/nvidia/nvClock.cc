// Pixel clock synthesis and memory arbitration (FIFO burst size and low-water mark).
#include <algorithm>
#include <cstdint>

#include "nvRegs.h"

namespace {

// Finds PLL settings for a pixel clock and works out when the display FIFO must ask memory for
// more. CalcVClock tries each P and M, derives N from them and keeps the closest clock. For
// arbitration, the update functions read the board's PLL words, timing and straps into
// NvArbInputs, run one family's calculation and pack a valid result into two small codes. The
// calculations touch no registers and share no state; when one finds nothing, the caller's codes
// stay as they were.
constexpr uint32_t kMinVcoKHz = 128000;
constexpr uint32_t kMaxN = 0xFF; // the synthesiser's N field is 8 bits wide

uint32_t absDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Clock of a PLL word: N in bits 8-15, M in bits 0-7, P in bits 16-19.
int32_t pllClockKHz(uint32_t word, uint32_t crystalKHz)
{
    uint32_t m = word & 0xFF, n = (word >> 8) & 0xFF, p = (word >> 16) & 0x0F;
    // M 0 would divide by zero, so it yields 0, which clocksUsable turns away. With a 14318 kHz
    // crystal, N 14, M 4 and P 1 give 200452 / 4 = 50113, halved to 25056.
    return m ? static_cast<int32_t>((n * crystalKHz / m) >> p) : 0;
}

NvArbInputs arbitrationInputs(const NvHwRec *hw, int pclkKHz, int bitsPerPixel)
{
    uint32_t timing = nvRd32(hw->fbRegs, 0x204);
    NvArbInputs in{};
    in.mclkKHz = pllClockKHz(nvRd32(hw->ramdacRegs, 0x504), hw->crystalKHz);
    in.nvclkKHz = pllClockKHz(nvRd32(hw->ramdacRegs, 0x500), hw->crystalKHz);
    in.pclkKHz = pclkKHz;
    in.bitsPerPixel = bitsPerPixel;
    in.memLatency = static_cast<int32_t>(timing & 0x0F);
    in.pageMiss = static_cast<int32_t>(((timing >> 4) & 0x0F) + (timing >> 31));
    in.busWidth = (nvRd32(hw->strapRegs, 0) & 0x10) ? 128 : 64;
    in.memAligned = static_cast<int32_t>(nvRd32(hw->fbRegs, 0x200) & 1);
    return in;
}

// A clock the board reads as 0 (an unprogrammed PLL) leaves nothing to arbitrate.
bool clocksUsable(const NvArbInputs &in)
{
    return in.mclkKHz > 0 && in.nvclkKHz > 0 && in.pclkKHz > 0;
}

using Calculation = void (*)(const NvArbInputs *, NvArbResult *);

void updateArbitration(Calculation calculate, ScreenPtr pScreen, int pclkKHz, int bitsPerPixel,
                       uint8_t *burst, uint8_t *lowWater)
{
    NvArbInputs in = arbitrationInputs(nvHwOf(pScreen), pclkKHz, bitsPerPixel);
    NvArbResult result{};
    calculate(&in, &result);
    if (!result.valid) return;
    uint8_t code = 0;
    // The code is log2 of burst / 16: 128 bytes give 8 and code 3, 512 bytes give 32 and code 5.
    for (int32_t units = result.burst / 16; units > 1; units >>= 1) ++code;
    *burst = code;
    *lowWater = static_cast<uint8_t>(result.lowWater / 8);
}

} // namespace

int CalcVClock(const NvHwRec *hw, uint32_t clockKHz, int doubled, uint32_t *achievedKHz, uint32_t *m,
               uint32_t *n, uint32_t *p)
{
    const uint32_t crystal = hw->crystalKHz;
    // A clock above the synthesiser's maximum has no setting; refused before
    // the search, whose products and shifts it would wrap into range.
    const uint64_t target = uint64_t{clockKHz} * (doubled ? 2 : 1);
    if (target > hw->maxVClockKHz) return 0;
    const auto wanted = static_cast<uint32_t>(target);
    const uint32_t lowestM = crystal == 14318 ? 8 : 7, highestM = lowestM + 6;
    uint32_t bestDiff = 0xFFFFFFFF;
    bool found = false;
    for (uint32_t tryP = 0; tryP <= 4; ++tryP) {
        const uint64_t vco = uint64_t{wanted} << tryP;
        if (vco < kMinVcoKHz || vco > hw->maxVClockKHz) continue;
        for (uint32_t tryM = lowestM; tryM <= highestM; ++tryM) {
            // The quotient is truncated before the shift, so N is a multiple of 2^P. For 25175 kHz
            // from 13500 with M 7 and P 3, 176225 / 13500 = 13, N is 104, and the clock is
            // (1404000 / 7) >> 3 = 25071.
            uint32_t tryN = ((wanted * tryM) / crystal) << tryP;
            if (tryN > kMaxN) continue;
            uint32_t clock = (tryN * crystal / tryM) >> tryP;
            uint32_t diff = absDiff(wanted, clock);
            // Strictly less keeps the first of equal settings, lowest P and then lowest M: 135000
            // kHz from 13500 stays at M 7, N 70 although later M values are exact too.
            if (diff < bestDiff) {
                bestDiff = diff;
                *achievedKHz = clock;
                *m = tryM;
                *n = tryN;
                *p = tryP;
                found = true;
            }
        }
    }
    return found;
}

// Adds up the waits in nanoseconds (clocks * 1000000 / kHz) and multiplies by the drain rate to
// get the low-water mark in bytes. It starts with three extra memory clocks and gives them up one
// at a time; if no mark fits, out stays zeroed and so invalid.
void nv4CalcArbitration(const NvArbInputs *in, NvArbResult *out)
{
    *out = NvArbResult{};
    if (!clocksUsable(*in)) return;
    const int64_t mclk = in->mclkKHz, pclk = in->pclkKHz, bpp = in->bitsPerPixel;
    for (int64_t extra = 3;; --extra) {
        int64_t us_m = (in->memLatency + 13 + extra) * 1000000 / mclk;
        int64_t us_n = 10000000 / in->nvclkKHz;
        int64_t us_p = 10000000 / pclk;
        int64_t drain = pclk * bpp / 8;
        int64_t us_page = 3 * in->pageMiss * 1000000 / mclk;
        int64_t lwm = (us_page + us_m + us_n + us_p) * drain / 1000000 + 1;
        int64_t m1 = lwm - 384;
        int64_t p1 = (m1 * pclk / mclk) * bpp / 8;
        // A mark of 519 still passes. With latency 2, page miss 3, memory at 40000, engine at
        // 90000 and 32-bit pixels at 157500 kHz, the marks run 535, 520, then 504, which is
        // accepted with one extra clock.
        bool invalid = (m1 > p1 && m1 > 0) || lwm > 519;
        if (!invalid) {
            out->valid = 1;
            out->lowWater = static_cast<int32_t>(std::max<int64_t>(lwm, 384));
            out->burst = 128;
            return;
        }
        if (extra == 0) return;
    }
}

void nv10CalcArbitration(const NvArbInputs *in, NvArbResult *out)
{
    *out = NvArbResult{};
    if (!clocksUsable(*in)) return;
    const bool wide = in->busWidth == 128;
    const int64_t mclk = in->mclkKHz, nvclk = in->nvclkKHz, pclk = in->pclkKHz, bpp = in->bitsPerPixel;
    const int64_t mclks = in->memAligned ? (wide ? 19 : 20) : (wide ? 20 : 22);
    const int64_t extra = wide ? (bpp == 32 ? 31 : 42) : (bpp == 32 ? 8 : 4);
    int64_t minExtra = wide ? 17 : 18;
    int64_t cbs = 512;
    for (;;) {
        int64_t us_m = (mclks + extra) * 1000000 / mclk;
        int64_t us_m_min = mclks * 1000000 / mclk;
        int64_t us_min_extra = minExtra * 1000000 / mclk;
        int64_t us_n = 9000000 / nvclk;
        int64_t us_p = 4000000 / pclk;
        int64_t us_pipe_min = us_m_min + us_n + us_p;
        int64_t drain = pclk * bpp / 8;
        int64_t us_page = 2 * in->pageMiss * 1000000 / mclk;
        int64_t lwm = (us_page + us_m + us_n + us_p) * drain / 1000000 + 1;
        // Pixels drained faster than the engine feeds a 64-bit bus: every mark
        // left to try lies above 1023, so none is valid (and retrying with the
        // burst reset to 512 would never end).
        if (!wide && drain * 100 >= nvclk * 784) return;
        // The stored code is the mark divided by 8, so adding 8 to an uneven mark rounds that code
        // up: 610 becomes 618 and gives 77, not 76.
        if (lwm % 8) lwm += 8;
        int64_t m1 = cbs + lwm - 1024;
        int64_t p2 = ((us_pipe_min + us_min_extra) * pclk / 1000000) * bpp / 8;
        bool drainsTooSlowly = p2 < m1 && m1 > 0;
        if (!drainsTooSlowly && lwm <= 1023) {
            out->valid = 1;
            out->lowWater = static_cast<int32_t>(std::max<int64_t>(lwm, 1032 - cbs));
            out->burst = static_cast<int32_t>(cbs);
            return;
        }
        if (minExtra) {
            --minExtra;
        } else if (drainsTooSlowly && cbs > 32) {
            // The mark does not depend on the burst, but m1 does, so a smaller burst can make a
            // high mark fit. With a mark of 1008 and p2 down to 286, a burst of 512 leaves m1 at
            // 496 and fails; 256 leaves 240 and passes.
            cbs /= 2;
        } else {
            return;
        }
    }
}

void nv4UpdateArbitrationSettings(ScreenPtr pScreen, int pclkKHz, int bitsPerPixel, uint8_t *burst,
                                  uint8_t *lowWater)
{
    updateArbitration(nv4CalcArbitration, pScreen, pclkKHz, bitsPerPixel, burst, lowWater);
}

void nv10UpdateArbitrationSettings(ScreenPtr pScreen, int pclkKHz, int bitsPerPixel, uint8_t *burst,
                                   uint8_t *lowWater)
{
    updateArbitration(nv10CalcArbitration, pScreen, pclkKHz, bitsPerPixel, burst, lowWater);
}
