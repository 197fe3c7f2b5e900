// Pixel clock search and memory arbitration.
#include "nv_test_support.h"

namespace {

struct ClockCase {
    uint32_t crystalKHz, clockKHz;
    int doubled;
    uint32_t achieved, m, n, p;
};

void PrintTo(const ClockCase &c, std::ostream *os)
{
    *os << c.clockKHz << " kHz" << (c.doubled ? " doubled" : "") << " from " << c.crystalKHz << " kHz";
}

class CalcVClockTest : public testing::TestWithParam<ClockCase> {};

TEST_P(CalcVClockTest, FindsTheFirstClosestSetting)
{
    const ClockCase &c = GetParam();
    NvHwRec hw{};
    hw.crystalKHz = c.crystalKHz;
    hw.maxVClockKHz = 350000;
    uint32_t achieved = 0, m = 0, n = 0, p = 0;
    ASSERT_EQ(CalcVClock(&hw, c.clockKHz, c.doubled, &achieved, &m, &n, &p), 1);
    EXPECT_EQ(achieved, c.achieved);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(p, c.p);
    // The synthesiser's output for the setting is the clock reported.
    EXPECT_EQ((n * c.crystalKHz / m) >> p, achieved);
}

INSTANTIATE_TEST_SUITE_P(Clocks, CalcVClockTest, testing::Values(
    ClockCase{13500, 25175, 0, 25071, 7, 104, 3},
    ClockCase{13500, 65000, 0, 64800, 10, 96, 1},
    ClockCase{13500, 135000, 0, 135000, 7, 70, 0},   // exact at the first M tried
    ClockCase{13500, 157500, 0, 157500, 9, 105, 0},
    ClockCase{14318, 25175, 0, 25056, 8, 112, 3},
    ClockCase{14318, 40000, 0, 39885, 14, 156, 2},   // M 14 exists only with this crystal
    ClockCase{14318, 135000, 0, 134998, 14, 132, 0},
    ClockCase{14318, 32500, 1, 64981, 13, 118, 1},   // doubled: searched as 65000
    // High clocks: settings whose N would not fit the 8-bit field are passed over.
    ClockCase{13500, 340000, 0, 339428, 7, 176, 0},
    ClockCase{14318, 300000, 0, 299484, 12, 251, 0}));

TEST(CalcVClock, OutOfRangeClockLeavesTheOutputsAlone)
{
    NvHwRec hw{};
    hw.crystalKHz = 13500;
    hw.maxVClockKHz = 350000;
    // Above the maximum; below the VCO minimum at every P; so large that
    // shifting it wraps to a clock in range; doubled beyond 32 bits.
    const struct {
        uint32_t clock;
        int doubled;
    } clocks[] = {{400000u, 0}, {7000u, 0}, {(1u << 31) + 100000, 0}, {(1u << 30) + 50000, 0}, {(1u << 31) + 50000, 1},
                  {200000, 1}};
    for (const auto [clock, doubled] : clocks) {
        uint32_t achieved = 1, m = 2, n = 3, p = 4;
        EXPECT_EQ(CalcVClock(&hw, clock, doubled, &achieved, &m, &n, &p), 0) << clock << (doubled ? " doubled" : "");
        EXPECT_EQ(achieved, 1u);
        EXPECT_EQ(m, 2u);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(p, 4u);
    }
}

TEST(CalcVClock, MStaysWithinTheCrystalsRange)
{
    NvHwRec hw{};
    hw.maxVClockKHz = 350000;
    for (uint32_t crystal : {13500u, 14318u}) {
        hw.crystalKHz = crystal;
        for (uint32_t clock = 20000; clock <= 340000; clock += 1234) {
            uint32_t achieved, m = 0, n, p;
            ASSERT_EQ(CalcVClock(&hw, clock, 0, &achieved, &m, &n, &p), 1) << clock;
            EXPECT_GE(m, crystal == 14318 ? 8u : 7u);
            EXPECT_LE(m, crystal == 14318 ? 14u : 13u);
            EXPECT_LE(n, 255u);
            EXPECT_LE(p, 4u);
        }
    }
}

struct ArbCase {
    const char *name;
    NvArbInputs in;
    int32_t valid, burst, lowWater;
};

void PrintTo(const ArbCase &c, std::ostream *os) { *os << c.name; }

// The family's calculation is the test's parameter beside the case.
using Calculation = void (*)(const NvArbInputs *, NvArbResult *);
template <Calculation calculate>
class Arbitration : public testing::TestWithParam<ArbCase> {
protected:
    void check()
    {
        NvArbResult out{};
        calculate(&GetParam().in, &out);
        EXPECT_EQ(out.valid, GetParam().valid);
        if (out.valid) {
            EXPECT_EQ(out.burst, GetParam().burst);
            EXPECT_EQ(out.lowWater, GetParam().lowWater);
        }
    }
};
using Nv4Arbitration = Arbitration<nv4CalcArbitration>;
using Nv10Arbitration = Arbitration<nv10CalcArbitration>;

TEST_P(Nv4Arbitration, GivesBurstAndLowWater) { check(); }
TEST_P(Nv10Arbitration, GivesBurstAndLowWater) { check(); }

// Inputs: memory, engine and pixel clock, bits per pixel, latency, page miss, bus width, aligned.
INSTANTIATE_TEST_SUITE_P(Cases, Nv4Arbitration, testing::Values(
    ArbCase{"slow_pixels_clamp_to_384", {100000, 90000, 65000, 8, 2, 3, 64, 0}, 1, 128, 384},
    ArbCase{"fast_pixels_raise_the_mark", {50000, 90000, 157500, 32, 2, 3, 64, 0}, 1, 128, 450},
    ArbCase{"needs_fewer_extra_clocks", {40000, 90000, 157500, 32, 2, 3, 64, 0}, 1, 128, 504},
    ArbCase{"valid_only_without_extra", {50000, 90000, 202500, 32, 2, 3, 64, 0}, 1, 128, 519},
    ArbCase{"too_slow_memory", {50000, 60000, 108000, 32, 15, 15, 64, 0}, 0, 0, 0},
    ArbCase{"unprogrammed_memory_clock", {0, 90000, 65000, 8, 2, 3, 64, 0}, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cases, Nv10Arbitration, testing::Values(
    ArbCase{"clamps_to_1032_minus_burst", {165851, 174997, 65000, 8, 2, 3, 128, 0}, 1, 512, 520},
    ArbCase{"wide_bus_deep_pixels", {60000, 60000, 135000, 32, 2, 15, 128, 0}, 1, 512, 834},
    ArbCase{"aligned_memory_is_faster", {60000, 60000, 135000, 32, 2, 15, 128, 1}, 1, 512, 825},
    ArbCase{"halves_the_burst", {60000, 60000, 300000, 16, 2, 15, 128, 1}, 1, 256, 1008},
    ArbCase{"cannot_halve_enough", {60000, 60000, 300000, 16, 2, 15, 128, 0}, 0, 0, 0},
    ArbCase{"narrow_bus", {60000, 90000, 135000, 32, 2, 15, 64, 0}, 1, 512, 618},
    ArbCase{"narrow_bus_too_slow", {60000, 60000, 135000, 32, 2, 15, 64, 0}, 0, 0, 0},
    ArbCase{"unprogrammed_engine_clock", {60000, 0, 135000, 32, 2, 15, 64, 0}, 0, 0, 0},
    // Beyond what the engine drains on a 64-bit bus: no mark fits, and the search ends.
    ArbCase{"narrow_bus_drain_above_784", {100000, 120000, 240000, 32, 2, 15, 64, 0}, 0, 0, 0},
    ArbCase{"narrow_bus_drain_above_816", {100000, 120000, 250000, 32, 2, 15, 64, 0}, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The update operations read the clocks and memory timing from the board.
class ArbitrationUpdate : public nvtest::ProbedBoard {};

TEST_F(ArbitrationUpdate, StoresCodesFromTheBoardsClocks)
{
    simhw::BoardConfig tnt;
    tnt.deviceId = 0x002D; // TNT2 M64
    tnt.mpll = (1u << 16) | (14u << 8) | 4;  // (14 x 14318 / 4) >> 1 = 25056 kHz
    tnt.nvpll = (0u << 16) | (44u << 8) | 7; // 44 x 14318 / 7 = 89998 kHz
    tnt.fbConfig1 = 0x00000032;
    probe(tnt);
    uint8_t burst = 0xEE, lowWater = 0xEE;
    nv4UpdateArbitrationSettings(screen, 80000, 32, &burst, &lowWater);
    EXPECT_EQ(burst, 3);         // 128 bytes
    EXPECT_EQ(lowWater, 421 / 8);
    EXPECT_TRUE(board->writes().empty()) << "arbitration only reads the board";
}

TEST_F(ArbitrationUpdate, InvalidArbitrationWritesNothing)
{
    simhw::BoardConfig board;
    board.mpll = 0; // an unprogrammed memory PLL gives no clock to arbitrate with
    probe(board);
    uint8_t burst = 0xEE, lowWater = 0xDD;
    nv10UpdateArbitrationSettings(screen, 65000, 32, &burst, &lowWater);
    nv4UpdateArbitrationSettings(screen, 65000, 32, &burst, &lowWater);
    EXPECT_EQ(burst, 0xEE);
    EXPECT_EQ(lowWater, 0xDD);
}

} // namespace
