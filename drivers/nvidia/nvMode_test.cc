// Mode programming against the simulated board's registers and write log.
#include <cstring>

#include "nvRegs.h"
#include "nv_test_support.h"
#include "vga_text_mode.h"

namespace {

using namespace nvtest;

// Runs the driver's mode, text, panning, palette and drawing calls on a simulated board and checks
// them in two ways: by the register values left behind, and by the order and completeness of the
// logged writes. The tests start with a probe, which fills info and hw, and most then call
// nvSetGraphics before the behaviour they look at. Tables of cases supply the modes, timing edges,
// chip families and start addresses. Where a single later call is of interest, the log is emptied
// just before it, so that positions and whole-log comparisons cover that call alone.
constexpr uint32_t kPmc = 0x000000, kPfifo = 0x002000, kPtimer = 0x009000, kFb = 0x100000;
// The bases equal the window offsets mapped by the probe, so kRamdac + 0x508 is the register the
// driver reaches as offset 0x508 of ramdacRegs. A window moved there must be moved here too.
constexpr uint32_t kPgraph = 0x400000, kRamdac = 0x680000, kPramin = 0x710000, kFifo = 0x800000;

// The expected values are literals and are not computed with the driver's formulas, so a wrong
// formula cannot agree with itself.
struct ModeCase {
    const char *name;
    ddxModeRec mode;
    int width, bitsPerPixel;
    // The two top bits select negative sync. Modes whose last three numbers are 0, 0, 0 expect
    // 0xEF, and those with 1, 1, 0 expect 0x2F.
    uint8_t misc;
    // Standard VGA values in register order, with the bits that do not fit cut off. For 640x480,
    // register 0x00 is 800 / 8 - 5 = 95 = 0x5F, register 0x06 is the low byte of 525 - 2 = 0x20B,
    // and register 0x13 is the pitch in 8-byte units, 640 / 8 = 0x50 at 8 bits.
    uint8_t crtc[0x19];
    // Some of these take the bits that overflow the standard registers. At 1024x768 and 32 bits
    // the pitch is 4096 / 8 = 0x200: register 0x13 gets 0x00, and the remaining 2 goes into CRTC
    // 0x19 from bit 5 up, as 0x40. CRTC 0x28 is 1 for 8-bit and 3 for 32-bit pixels.
    uint8_t ext[7]; // CRTC 0x19, 0x1A, 0x25, 0x28, 0x2D, 0x1B, 0x20
    // The low byte divides the crystal clock, the second byte multiplies it and the third is a
    // power-of-two divider. 0x0001760D gives 14318 * 0x76 / 0x0D / 2, about 64982 kHz where 65000
    // is wanted, so the clock is near the mode's and not exact.
    uint32_t vpll;
};

void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

// Expected values worked out from the register tables for VESA timings on a
// GeForce2 MX (14318 kHz crystal, 64-bit bus).
const ModeCase kModes[] = {
    {"640x480_8", {25175, 640, 656, 752, 800, 480, 490, 492, 525, 0, 0, 0}, 640, 8,
     0xEF, {0x5F, 0x4F, 0x4F, 0x83, 0x55, 0x9D, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE9, 0x2B, 0xDF, 0x50, 0x00, 0xDF, 0x0C, 0xC3, 0xFF},
     {0x00, 0x04, 0x10, 0x01, 0x00, 0x05, 0x41}, 0x00037008},
    {"640x480_32", {25175, 640, 656, 752, 800, 480, 490, 492, 525, 0, 0, 0}, 640, 32,
     0xEF, {0x5F, 0x4F, 0x4F, 0x83, 0x55, 0x9D, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE9, 0x2B, 0xDF, 0x40, 0x00, 0xDF, 0x0C, 0xC3, 0xFF},
     {0x20, 0x04, 0x10, 0x03, 0x00, 0x05, 0x41}, 0x00037008},
    {"800x600_8", {40000, 800, 840, 968, 1056, 600, 601, 605, 628, 1, 1, 0}, 800, 8,
     0x2F, {0x7F, 0x63, 0x63, 0x83, 0x68, 0x18, 0x72, 0xF0, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x2C, 0x57, 0x64, 0x00, 0x57, 0x73, 0xC3, 0xFF},
     {0x00, 0x04, 0x00, 0x01, 0x00, 0x05, 0x41}, 0x00029C0E},
    {"800x600_32", {40000, 800, 840, 968, 1056, 600, 601, 605, 628, 1, 1, 0}, 800, 32,
     0x2F, {0x7F, 0x63, 0x63, 0x83, 0x68, 0x18, 0x72, 0xF0, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0x2C, 0x57, 0x90, 0x00, 0x57, 0x73, 0xC3, 0xFF},
     {0x20, 0x04, 0x00, 0x03, 0x00, 0x05, 0x41}, 0x00029C0E},
    {"1024x768_8", {65000, 1024, 1048, 1184, 1344, 768, 771, 777, 806, 0, 0, 0}, 1024, 8,
     0xEF, {0xA3, 0x7F, 0x7F, 0x87, 0x82, 0x93, 0x24, 0xF5, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x28, 0xFF, 0x80, 0x00, 0xFF, 0x25, 0xC3, 0xFF},
     {0x00, 0x04, 0x00, 0x01, 0x00, 0x05, 0x41}, 0x0001760D},
    {"1024x768_32", {65000, 1024, 1048, 1184, 1344, 768, 771, 777, 806, 0, 0, 0}, 1024, 32,
     0xEF, {0xA3, 0x7F, 0x7F, 0x87, 0x82, 0x93, 0x24, 0xF5, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x28, 0xFF, 0x00, 0x00, 0xFF, 0x25, 0xC3, 0xFF},
     {0x40, 0x04, 0x00, 0x03, 0x00, 0x05, 0x41}, 0x0001760D},
    {"1280x1024_8", {108000, 1280, 1328, 1440, 1688, 1024, 1025, 1028, 1066, 1, 1, 0}, 1280, 8,
     0x2F, {0xCE, 0x9F, 0x9F, 0x92, 0xA5, 0x13, 0x28, 0x5A, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0xFF, 0xA0, 0x00, 0xFF, 0x29, 0xC3, 0xFF},
     {0x00, 0x00, 0x15, 0x01, 0x00, 0x05, 0x41}, 0x0001C40D},
    {"1280x1024_32", {108000, 1280, 1328, 1440, 1688, 1024, 1025, 1028, 1066, 1, 1, 0}, 1280, 32,
     0x2F, {0xCE, 0x9F, 0x9F, 0x92, 0xA5, 0x13, 0x28, 0x5A, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23, 0xFF, 0x80, 0x00, 0xFF, 0x29, 0xC3, 0xFF},
     {0x40, 0x00, 0x15, 0x03, 0x00, 0x05, 0x41}, 0x0001C40D},
};

// The height comes from the mode, while width and depth are passed separately so that one timing
// can be reused at several depths. Settings not assigned here keep the defaults of ScreenConfig.
kithost::ScreenConfig screenFor(const ddxModeRec &mode, int width, int bitsPerPixel)
{
    kithost::ScreenConfig config;
    config.width = width;
    config.height = mode.vDisplay;
    config.bitsPerPixel = bitsPerPixel;
    config.mode = mode;
    return config;
}

// Writes of one space between two positions of the log.
std::vector<RegWrite> writesBetween(const simhw::Board &board, Space space, long from, long to)
{
    std::vector<RegWrite> found;
    // The range includes from and excludes to, and the result keeps the order of the log.
    for (long i = from; i < to; ++i)
        if (board.writes()[i].space == space) found.push_back(board.writes()[i]);
    return found;
}

// The fixture also serves plain TEST_F tests, which have no case attached and must not call
// GetParam.
class SetGraphics : public ProbedBoard, public testing::WithParamInterface<ModeCase> {};

TEST_P(SetGraphics, ProgramsTheStandardRegisters)
{
    const ModeCase &c = GetParam();
    probe({}, screenFor(c.mode, c.width, c.bitsPerPixel));
    nvSetGraphics(screen, &info->mode);

    EXPECT_EQ(lastWrite(*board, Space::Misc, 0), c.misc);
    // The miscellaneous output write and the first graphics controller write bracket the standard
    // sequencer and CRTC values. Cutting the log there keeps the sequencer writes that blank and
    // unblank the screen out of the comparison.
    const long misc = positionOf(*board, {Space::Misc, 0, c.misc});
    const long gfx = positionOf(*board, {Space::Gfx, 0, 0}, misc);
    ASSERT_GT(gfx, misc);

    std::vector<RegWrite> seq = writesBetween(*board, Space::Seq, misc, gfx);
    std::vector<RegWrite> expectedSeq = {{Space::Seq, 0, 0x00}, {Space::Seq, 1, 0x01}, {Space::Seq, 2, 0x0F},
                                         {Space::Seq, 3, 0x00}, {Space::Seq, 4, 0x0E}};
    EXPECT_EQ(seq, expectedSeq);

    // Register 0x11 first (write protection off), then 0x00 to 0x18 in order.
    std::vector<RegWrite> expectedCrtc = {{Space::Crtc, 0x11, c.crtc[0x11]}};
    // Register 0x11 is expected twice, 26 writes in all, because the pass from 0x00 reaches it
    // again. Bit 7 is clear in its table values, so registers 0x00 to 0x07 stay writable during
    // the pass.
    for (uint32_t i = 0; i < 0x19; ++i) expectedCrtc.push_back({Space::Crtc, i, c.crtc[i]});
    EXPECT_EQ(writesBetween(*board, Space::Crtc, misc, gfx), expectedCrtc);

    std::vector<RegWrite> expectedGfx;
    const uint8_t gfxValues[9] = {0, 0, 0, 0, 0, 0x40, 0x05, 0x0F, 0xFF};
    for (uint32_t i = 0; i < 9; ++i) expectedGfx.push_back({Space::Gfx, i, gfxValues[i]});
    // This compares the writes of the whole log and not just the span, so a stray second write to
    // a graphics register fails too.
    EXPECT_EQ(writesIn(*board, Space::Gfx), expectedGfx);

    std::vector<RegWrite> expectedAttr;
    for (uint32_t i = 0; i < 0x10; ++i) expectedAttr.push_back({Space::Attr, i, i});
    // Index 0x11 is absent from the list, so a write to the border colour register would fail the
    // comparison.
    for (auto [index, value] : {std::pair{0x10u, 0x41u}, {0x12u, 0x0Fu}, {0x13u, 0u}, {0x14u, 0u}})
        expectedAttr.push_back({Space::Attr, index, value});
    EXPECT_EQ(writesIn(*board, Space::Attr), expectedAttr);
    EXPECT_EQ(lastWrite(*board, Space::DacMask, 0), 0xFFu);
    EXPECT_EQ(lastWrite(*board, Space::DacWriteIndex, 0), 0u);

    // Register 0x11 must read back with bit 7 set: for 640x480 the 0x2B written in the span ends
    // as 0xAB, which shows that write protection is on again.
    for (uint8_t i = 0; i < 0x19; ++i)
        EXPECT_EQ(board->crtc(i), i == 0x11 ? (c.crtc[i] | 0x80) : c.crtc[i]) << "CRTC " << int(i);
    const uint8_t extended[7] = {0x19, 0x1A, 0x25, 0x28, 0x2D, 0x1B, 0x20};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(board->crtc(extended[i]), c.ext[i]) << "CRTC " << std::hex << int(extended[i]);
    EXPECT_EQ(board->crtc(0x30), 0);
    EXPECT_EQ(board->crtc(0x31), 0xFC);
    EXPECT_EQ(board->reg(kRamdac + 0x508), c.vpll);
    EXPECT_EQ(board->reg(kRamdac + 0x50C), 0x10000700u);
    EXPECT_EQ(board->reg(kRamdac + 0x600), 0x00100100u);
    EXPECT_EQ(board->reg(kRamdac + 0x300), 0u);
    // The mask covers the bits above the colour: the upper 24 at 8 bits per pixel, and the top
    // byte at 32.
    EXPECT_EQ(rivaOpaqueMonochrome, c.bitsPerPixel == 8 ? 0xFFFFFF00u : 0xFF000000u);
    EXPECT_FALSE(board->extendedUnlocked());
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

// Finds the writes that blank and unblank the screen, then requires the MMIO, CRTC and
// miscellaneous output writes from the reset onwards to lie between them.
TEST_P(SetGraphics, KeepsTheScreenOffWhileProgramming)
{
    const ModeCase &c = GetParam();
    probe({}, screenFor(c.mode, c.width, c.bitsPerPixel));
    // Must be read before the mode set: the expected blanking writes are this value with bit 5 set
    // and then cleared.
    const uint8_t seq1 = board->seq(1);
    nvSetGraphics(screen, &info->mode);

    const long reset = positionOf(*board, {Space::Seq, 0, 0x01});
    const long off = positionOf(*board, {Space::Seq, 1, uint32_t(seq1 | 0x20)});
    const long videoOff = positionOf(*board, {Space::AttrIndex, 0, 0x00});
    // The search starts at off because only a write after the blanking counts as turning the
    // screen back on.
    const long on = positionOf(*board, {Space::Seq, 1, uint32_t(seq1 & ~0x20)}, off);
    const long videoOn = positionOf(*board, {Space::AttrIndex, 0, 0x20});
    // These stop the test if a marker is missing, since reset is used below as an offset into the
    // log.
    ASSERT_TRUE(reset >= 0 && off > reset && videoOff > off);
    ASSERT_TRUE(on > off && videoOn > on);
    // Before the blanking only the protection and the lock are opened.
    const std::vector<RegWrite> opening = {{Space::Crtc, 0x11, uint32_t(vgatext::kCrtc[0x11] & 0x7F)},
                                           {Space::Crtc, 0x1F, 0x57}};
    const auto &log = board->writes();
    // The comparison begins at the first log entry, so it relies on probe() leaving the log empty.
    EXPECT_EQ(std::vector<RegWrite>(log.begin(), log.begin() + reset), opening);
    for (long i = reset; i < static_cast<long>(log.size()); ++i) {
        // Sequencer and attribute writes are not held to the span because the blanking itself is
        // done with them.
        bool programming = log[i].space == Space::Mmio || log[i].space == Space::Crtc || log[i].space == Space::Misc;
        if (programming) {
            EXPECT_TRUE(i > videoOff && i < on) << "write " << i << " outside the blanked span";
        }
    }
    // The sequencer reset has to be released by the very next write after the screen comes on.
    EXPECT_EQ(positionOf(*board, {Space::Seq, 0, 0x03}, on), on + 1);
    EXPECT_TRUE(board->videoEnabled());
    EXPECT_FALSE(board->screenOff());
}

INSTANTIATE_TEST_SUITE_P(Modes, SetGraphics, testing::ValuesIn(kModes),
                         [](const auto &info) { return std::string(info.param.name); });

// The timings sit on either side of an overflow. 2088 / 8 - 5 = 256 needs a ninth bit, kept in
// CRTC 0x2D, while 2080 gives 255 and fits. 1026 - 2 = 1024 needs an eleventh bit, kept in bit 0
// of CRTC 0x25, while 1025 gives 1023. At 16 bits the pitch 2048 / 8 = 0x100 splits into 0x00 and
// 0x20.
struct TimingEdge {
    const char *name;
    int hTotal, vTotal, width, bitsPerPixel;
    uint8_t crtcIndex, expected;
};

void PrintTo(const TimingEdge &c, std::ostream *os) { *os << c.name; }

class TimingEdges : public ProbedBoard, public testing::WithParamInterface<TimingEdge> {};

TEST_P(TimingEdges, SetTheOverflowBits)
{
    const TimingEdge &c = GetParam();
    // Entry 4 is the 8-bit 1024x768 mode. A copy is edited, so the shared table keeps its totals
    // for the other tests.
    ddxModeRec mode = kModes[4].mode;
    mode.hTotal = c.hTotal;
    mode.vTotal = c.vTotal;
    probe({}, screenFor(mode, c.width, c.bitsPerPixel));
    nvSetGraphics(screen, &info->mode);
    EXPECT_EQ(board->crtc(c.crtcIndex), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimingEdges, testing::Values(
    TimingEdge{"total_260_sets_2D", 2088, 806, 1024, 8, 0x2D, 1},
    TimingEdge{"total_259_clears_2D", 2080, 806, 1024, 8, 0x2D, 0},
    TimingEdge{"vertical_total_1024_sets_25_bit_0", 1344, 1026, 1024, 8, 0x25, 0x01},
    TimingEdge{"vertical_total_1023_clears_25", 1344, 1025, 1024, 8, 0x25, 0x00},
    TimingEdge{"sixteen_bits_program_two_bytes", 1344, 806, 1024, 16, 0x28, 2},
    TimingEdge{"sixteen_bits_pitch_low_bits", 1344, 806, 1024, 16, 0x13, 0x00},
    TimingEdge{"sixteen_bits_pitch_high_bits", 1344, 806, 1024, 16, 0x19, 0x20}),
    [](const auto &info) { return std::string(info.param.name); });

// A 16-bit screen is a true 5:6:5 mode: 2-byte pixels for the CRTC, the
// engine's surfaces and colour formats, and the RAMDAC.
TEST_F(SetGraphics, SixteenBitScreenIsFiveSixFive)
{
    probe({}, screenFor(kModes[4].mode, 1024, 16));
    nvSetGraphics(screen, &info->mode);
    EXPECT_EQ(rivaOpaqueMonochrome, 0xFF000000u);
    EXPECT_EQ(board->reg(kPramin + 0x1424), 0xC02u);
    EXPECT_EQ(board->reg(kPramin + 0x1444), 0xB02u);
    // The 8-bit and 32-bit modes expect 0x00100100 here, so the extra 0x1000 is what sets 16-bit
    // pixels apart.
    EXPECT_EQ(board->reg(kRamdac + 0x600), 0x00101100u);
    EXPECT_EQ(board->reg(kPgraph + 0x670), 2048u);
    EXPECT_EQ(board->scanLayout().pitch, 2048u);
    EXPECT_EQ(board->scanLayout().bytesPerPixel, 2);
}

// ---- Register tables by family ----

struct FamilyCase {
    const char *name;
    uint16_t deviceId;
    // arch must match what the probe derives from deviceId: 0x0028 is chip 2 and gives 4, 0x0110
    // is chip 16 and gives 16, and 0x0200 is chip 20 and gives 32.
    int arch, bitsPerPixel;
};

void PrintTo(const FamilyCase &c, std::ostream *os) { *os << c.name; }

const FamilyCase kFamilies[] = {
    {"tnt2_8", 0x0028, 4, 8},        {"tnt2_16", 0x0028, 4, 16},        {"tnt2_32", 0x0028, 4, 32},
    {"geforce2mx_8", 0x0110, 16, 8}, {"geforce2mx_16", 0x0110, 16, 16}, {"geforce2mx_32", 0x0110, 16, 32},
    {"geforce3_8", 0x0200, 32, 8},   {"geforce3_16", 0x0200, 32, 16},   {"geforce3_32", 0x0200, 32, 32},
};

class FamilyTables : public ProbedBoard, public testing::WithParamInterface<FamilyCase> {
protected:
    // The board has to be configured before the probe, which reads both the device ID and the
    // memory configuration. ASSERT_EQ needs a function returning void, so this helper cannot
    // return a value.
    void setUpFamily(const FamilyCase &c, uint32_t fbConfig0 = 0x00001114)
    {
        simhw::BoardConfig config;
        config.deviceId = c.deviceId;
        config.fbConfig0 = fbConfig0;
        probe(config, screenFor(kModes[4].mode, 1024, c.bitsPerPixel));
        ASSERT_EQ(hw->arch, c.arch);
    }
};

TEST_P(FamilyTables, AreAppliedInOrderWithTheDepthsFormats)
{
    const FamilyCase &c = GetParam();
    setUpFamily(c);
    nvSetGraphics(screen, &info->mode);
    // Colour formats by depth: contexts, the pattern context and the engine's three format words.
    struct Formats {
        // context is expected at PRAMIN + 0x1424 and pattern at PRAMIN + 0x1444; the other three
        // belong to PGRAPH registers.
        uint32_t context, pattern, surface, patternFormat, colours;
    };
    const Formats formats = c.bitsPerPixel == 8    ? Formats{0x302, 0x202, 0x00111111, 0x00001010, 0x03020202}
                            : c.bitsPerPixel == 16 ? Formats{0xC02, 0xB02, 0x0055B555, 0x000050C5, 0x0C0B0B0B}
                                                   : Formats{0xE02, 0xD02, 0x0077D777, 0x000070E5, 0x0E0D0D0D};
    const RegWrite milestones[] = {
        mmio(kPmc + 0x200, 0xFFFFFFFF),           // engines enabled
        mmio(kPtimer + 0x100, 0xFFFFFFFF),        // timer interrupts cleared
        mmio(kPfifo + 0x200, 0x03000100),         // hash table
        mmio(kPramin + 0x0, 0x80000010),          // first hash entry
        mmio(kPramin + 0x4, 0x80011145),
        mmio(kPramin + 0x1420, 0x01008043),       // raster operation context
        mmio(kPgraph + 0x170, 0x10010100),        // engine context control
        mmio(kPramin + 0x1424, formats.context),
        mmio(kPramin + 0x1444, formats.pattern),
        mmio(kPgraph + 0x724, formats.surface),
        mmio(kPgraph + 0x618, formats.patternFormat),
        mmio(kPgraph + 0x830, formats.colours),
        mmio(kFifo + 0x0000, 0x80000000), mmio(kFifo + 0x2000, 0x80000001), mmio(kFifo + 0x4000, 0x80000002),
        mmio(kFifo + 0x6000, 0x80000010), mmio(kFifo + 0x8000, 0x80000011), mmio(kFifo + 0xA000, 0x80000012),
        mmio(kFifo + 0xC000, 0x80000016), mmio(kFifo + 0xE000, 0x80000013),
    };
    long at = 0;
    for (const RegWrite &milestone : milestones) {
        // Starting from the previous match turns the list into a check of order. Other writes may
        // stand between two milestones.
        long found = positionOf(*board, milestone, at);
        EXPECT_GE(found, at) << std::hex << "0x" << milestone.reg << " := 0x" << milestone.value;
        // A missing milestone leaves the position where it was, so it is reported once and does
        // not make the later ones fail.
        if (found >= 0) at = found;
    }
    // Subchannel 6 and the GeForce-only handle.
    const bool geforce = c.arch != 4;
    // The low 16 bits locate a context in 16-byte units. 0x1150 << 4 is 0x11500, which is offset
    // 0x1500 in the window at 0x710000 when counted from 0x700000; 0x114F gives 0x14F0 in the same
    // way. The next check reads the context at that offset.
    EXPECT_EQ(board->reg(kPramin + 0x1C), geforce ? 0x80011150u : 0x8001114Fu);
    EXPECT_EQ(board->reg(kPramin + (geforce ? 0x1500 : 0x14F0)), 0x0300A01Cu);
    // Comparing with geforce tests both directions: the handle must be written on the GeForce
    // chips and must be absent on the TNT2.
    EXPECT_EQ(positionOf(*board, mmio(kPramin + 0xB8, 0x80000007)) >= 0, geforce);
    // Bound contexts hold the object classes of their subchannels.
    const std::pair<uint32_t, uint32_t> contexts[] = {{0x1430, 0x01008019}, {0x1440, 0x01008018}, {0x1450, 0x01008021},
                                                      {0x1460, 0x0100805F}, {0x1470, 0x0100804B}, {0x1480, 0x0100A048}};
    for (auto [offset, word] : contexts) EXPECT_EQ(board->reg(kPramin + offset), word) << std::hex << offset;
    // The probe points triObj at FIFO + 0xE000, so null shows that the mode set cleared it.
    EXPECT_EQ(hw->triObj, nullptr);
    // With no free words on record, the next nvWaitFifo has to read the count from the board
    // again.
    EXPECT_EQ(hw->fifoFree, 0u);
    EXPECT_EQ(hw->curState, 0u);
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

TEST_P(FamilyTables, SetUpTheSurfacesAndMemory)
{
    const FamilyCase &c = GetParam();
    // This differs from the 0x1114 that ends up in the register on the TNT2, so the test can tell
    // the board's own value from the table's.
    setUpFamily(c, 0x00001235);
    nvSetGraphics(screen, &info->mode);
    const uint32_t pitch = static_cast<uint32_t>(c.bitsPerPixel / 8 * 1024);
    const uint32_t offsets = c.arch == 32 ? 0x820 : 0x640, pitches = c.arch == 32 ? 0x850 : 0x670;
    // The families differ in how many pitch registers follow the screen: four, five or six.
    const uint32_t pitchCount = c.arch == 32 ? 6 : c.arch == 16 ? 5 : 4;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lastWrite(*board, Space::Mmio, kPgraph + offsets + 4 * i), 0u);
    for (uint32_t i = 0; i < pitchCount; ++i)
        EXPECT_EQ(lastWrite(*board, Space::Mmio, kPgraph + pitches + 4 * i), pitch) << i;
    if (c.arch == 4) {
        // At 8 bits the screen's pitch is itself 0x400, so it takes the 16-bit and 32-bit cases to
        // show that this register was left alone.
        EXPECT_EQ(board->reg(kPgraph + 0x680), 0x400u) << "the fifth pitch keeps the table's value";
        EXPECT_EQ(board->reg(kFb + 0x200), 0x1114u);
    } else {
        EXPECT_EQ(board->reg(kFb + 0x200), 0x1235u);
    }
    if (c.arch == 32) {
        // On the GeForce3 the engine holds copies of two memory configuration words, and they have
        // to agree with the frame buffer window.
        EXPECT_EQ(lastWrite(*board, Space::Mmio, kPgraph + 0x9A4), 0x1235u);
        EXPECT_EQ(lastWrite(*board, Space::Mmio, kPgraph + 0x9A8), board->reg(kFb + 0x204));
    }
    const bool geforce = c.arch != 4;
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kPmc + 0x8704).has_value(), geforce);
    long dataWrites = 0;
    // Adds 1 for each write to the data port. The port is written repeatedly, so a read-back could
    // not give the count; only the log can.
    for (const RegWrite &w : writesIn(*board, Space::Mmio)) dataWrites += w.reg == kPgraph + 0xF54;
    EXPECT_EQ(dataWrites, geforce ? 966 : 0) << "engine table words cleared";
    if (geforce) {
        EXPECT_EQ(board->reg(kPmc + 0x8908), 0x1FFFFFFu);
        for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(board->reg(kPgraph + 0xB00 + 4 * i), board->reg(kFb + 0x240 + 4 * i));
    }
}

// nvSetText brings back everything the probe saved.
TEST_P(FamilyTables, SetTextRestoresTheSavedState)
{
    const FamilyCase &c = GetParam();
    setUpFamily(c, 0x00001235);
    // CRTC 0x31 is left out because it does not return to its old value; it is checked separately
    // for 0xFC.
    const uint8_t savedExt[] = {0x19, 0x1A, 0x25, 0x28, 0x2D, 0x1B, 0x20, 0x30};
    uint8_t before[sizeof savedExt];
    for (size_t i = 0; i < sizeof savedExt; ++i) before[i] = board->crtc(savedExt[i]);
    const uint32_t ramdacWords[] = {0x300, 0x508, 0x50C, 0x600};
    uint32_t ramdacBefore[4];
    for (int i = 0; i < 4; ++i) ramdacBefore[i] = board->reg(kRamdac + ramdacWords[i]);
    const uint32_t offsets = c.arch == 32 ? 0x820 : 0x640, pitches = c.arch == 32 ? 0x850 : 0x670;
    uint32_t offsetsBefore[4], pitchesBefore[4];
    for (uint32_t i = 0; i < 4; ++i) {
        offsetsBefore[i] = board->reg(kPgraph + offsets + 4 * i);
        pitchesBefore[i] = board->reg(kPgraph + pitches + 4 * i);
    }

    nvSetGraphics(screen, &info->mode);
    // Without this, writes made by nvSetGraphics could satisfy the searches meant for nvSetText.
    board->clearWrites();
    nvSetText(screen);

    for (size_t i = 0; i < sizeof savedExt; ++i) EXPECT_EQ(board->crtc(savedExt[i]), before[i]) << std::hex << int(savedExt[i]);
    EXPECT_EQ(board->crtc(0x31), 0xFC) << "the cursor stays hidden";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(board->reg(kRamdac + ramdacWords[i]), ramdacBefore[i]) << std::hex << ramdacWords[i];
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(board->reg(kPgraph + offsets + 4 * i), offsetsBefore[i]) << i;
        EXPECT_EQ(board->reg(kPgraph + pitches + 4 * i), pitchesBefore[i]) << i;
    }
    // The probe saves only four pitches, so the fifth register, and on the GeForce3 also the
    // sixth, take the fourth saved value.
    if (c.arch != 4) {
        EXPECT_EQ(board->reg(kPgraph + pitches + 16), pitchesBefore[3]);
    }
    if (c.arch == 32) {
        EXPECT_EQ(board->reg(kPgraph + pitches + 20), pitchesBefore[3]);
    }
    // On the TNT2 the mode set had left 0x1114 here, so the original value must come from the
    // saved copy.
    EXPECT_EQ(board->reg(kFb + 0x200), 0x1235u);
    EXPECT_EQ(board->reg(kPramin + 0x1424), 0x302u) << "text mode leaves the 8-bit formats";

    // The kit's VGA text registers, then the engine's state for the console.
    EXPECT_EQ(board->misc(), vgatext::kMisc);
    for (uint8_t i = 0; i < 0x19; ++i) EXPECT_EQ(board->crtc(i), vgatext::kCrtc[i] | (i == 0x11 ? 0x80 : 0)) << int(i);
    // The loop starts at 1 because sequencer 0 is the reset register, which must end at 0x03, the
    // running state, whatever the text table holds.
    for (uint8_t i = 1; i < 5; ++i) EXPECT_EQ(board->seq(i), vgatext::kSeq[i]) << int(i);
    EXPECT_EQ(board->seq(0), 0x03);
    const RegWrite engine[] = {mmio(kFifo + 0x300, 0xCC),           mmio(kFifo + 0x2300, 0),
                               mmio(kFifo + 0x2304, 0x40004000),    mmio(kFifo + 0x4308, 0),
                               mmio(kFifo + 0x4310, 0xFFFFFFFF),    mmio(kFifo + 0x4314, 0xFFFFFFFF),
                               mmio(kFifo + 0x4318, 0),             mmio(kFifo + 0x431C, 0)};
    long at = positionOf(*board, {Space::Misc, 0, vgatext::kMisc});
    for (const RegWrite &w : engine) {
        long found = positionOf(*board, w, at);
        EXPECT_GT(found, at) << std::hex << w.reg;
        // A failed search gives a negative position, and max then keeps the last good one for the
        // remaining writes.
        at = std::max(at, found);
    }
    EXPECT_FALSE(board->extendedUnlocked());
    EXPECT_TRUE(board->videoEnabled());
    EXPECT_FALSE(board->screenOff());
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

// The engine finds the objects through the driver's tables and draws into the screen.
TEST_P(FamilyTables, BindTheEnginesObjects)
{
    const FamilyCase &c = GetParam();
    setUpFamily(c);
    nvSetGraphics(screen, &info->mode);
    // GXcopy stores the colour unchanged and the wide clip lets the whole rectangle through, so
    // the pixels below depend only on the object bindings and formats.
    RivaSetRopSolid(screen, GXcopy);
    RivaSetClippingRectangle(screen, 0, 0, 0x3FFF, 0x3FFF);
    // The three words reserved here are the colour, position and size written next.
    nvWaitFifo(hw, hw->bitmapObj, 3);
    nvWr32(hw->bitmapObj, 0x3FC, 0x00ABCDEF);
    nvWr32(hw->bitmapObj, 0x400, 100u << 16 | 20); // x 100, y 20
    nvWr32(hw->bitmapObj, 0x404, 2u << 16 | 3);    // 2 wide, 3 high
    const uint32_t bytes = c.bitsPerPixel / 8;
    auto pixel = [&](int x, int y) {
        uint32_t value = 0;
        // Only the pixel's own bytes are copied into a zeroed word, which gives its value on a
        // little-endian host. Rows are 1024 pixels apart.
        std::memcpy(&value, board->vram() + y * 1024 * bytes + x * bytes, bytes);
        return value;
    };
    // Narrower pixels keep the low bits of the colour word: 0xEF at 8 bits and 0xCDEF at 16.
    const uint32_t colour = c.bitsPerPixel == 8 ? 0xEF : c.bitsPerPixel == 16 ? 0xCDEF : 0x00ABCDEF;
    // The fill covers x 100 to 101 and y 20 to 22. The last two pixels tested are the first ones
    // outside it, to the right and below.
    EXPECT_EQ(pixel(100, 20), colour);
    EXPECT_EQ(pixel(101, 22), colour);
    EXPECT_EQ(pixel(102, 20), 0u);
    EXPECT_EQ(pixel(100, 23), 0u);
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTables, testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Panning and palette ----

struct OriginCase {
    const char *name;
    int bitsPerPixel, bytesPerLine, fbOffset, x, y;
    // The start address counts 4-byte units, and the leftover bytes are doubled for the pan. For
    // byte_pan, 2 * 1024 + 3 = 2051 gives unit 512 = 0x200 and 3 bytes over, hence 0x02, 0x00 and
    // pan 6. For upper_start_bits, 300 * 4096 / 4 = 0x4B000, whose bits from 16 up become the 0x4
    // in CRTC 0x19.
    uint8_t cr0c, cr0d, cr19Low, pan;
};

void PrintTo(const OriginCase &c, std::ostream *os) { *os << c.name; }

class SetOrigin : public ProbedBoard, public testing::WithParamInterface<OriginCase> {};

TEST_P(SetOrigin, WritesTheStartAddressAndPan)
{
    const OriginCase &c = GetParam();
    probe({}, screenFor(kModes[5].mode, 1024, 32));
    nvSetGraphics(screen, &info->mode); // CRTC 0x19 now holds the pitch's upper bits
    const uint8_t pitchBits = board->crtc(0x19) & 0xF0;
    // The pitch bits must be nonzero, or a pan that wiped them would go unnoticed.
    ASSERT_EQ(pitchBits, 0x40);
    // These fields are changed after the mode set, so one programmed mode serves cases with other
    // depths, pitches and offsets.
    info->bitsPerPixel = c.bitsPerPixel;
    info->bytesPerLine = c.bytesPerLine;
    info->fbOffset = c.fbOffset;
    board->clearWrites();

    nvSetOrigin(screen, c.x, c.y);
    EXPECT_EQ(board->crtc(0x0C), c.cr0c);
    EXPECT_EQ(board->crtc(0x0D), c.cr0d);
    EXPECT_EQ(board->crtc(0x19), pitchBits | c.cr19Low);
    EXPECT_EQ(lastWrite(*board, Space::Attr, 0x13), c.pan);
    EXPECT_TRUE(board->videoEnabled()) << "panning must not blank the screen";
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

INSTANTIATE_TEST_SUITE_P(Cases, SetOrigin, testing::Values(
    OriginCase{"byte_pan", 8, 1024, 0, 3, 2, 0x02, 0x00, 0x0, 6},
    OriginCase{"upper_start_bits", 32, 4096, 0, 0, 300, 0xB0, 0x00, 0x4, 0},
    OriginCase{"pixels_of_four_bytes", 32, 4096, 0, 5, 0, 0x00, 0x05, 0x0, 0},
    OriginCase{"frame_buffer_offset", 8, 640, 0x10001, 0, 0, 0x40, 0x00, 0x0, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SetGraphics, SetColorLoadsOnePaletteEntry)
{
    probe();
    // The high and low bytes of the components differ, which shows that the low one is loaded:
    // 0x12AB becomes 0xAB. Entry 5 starts at DAC position 5 * 3 = 15.
    nvSetColor(screen, 5, 0x12AB, 0x34CD, 0x56EF);
    std::vector<RegWrite> expected = {{Space::DacWriteIndex, 0, 5},
                                      {Space::DacData, 15, 0xAB},
                                      {Space::DacData, 16, 0xCD},
                                      {Space::DacData, 17, 0xEF}};
    EXPECT_EQ(board->writes(), expected);
    EXPECT_EQ(board->palette(5, 0), 0xAB);
    EXPECT_EQ(board->palette(5, 2), 0xEF);
}

// ---- Engine state through the command FIFO ----

TEST_F(SetGraphics, FifoWaitRereadsTheFreeSpaceUntilTheWordsFit)
{
    probe();
    nvSetGraphics(screen, &info->mode);
    board->clearWrites();
    hw->fifoFree = 0;
    board->scriptFifoFree({0, 4, 0x7C * 4}); // no room, one word, then 124 words
    RivaSetPattern(screen, 1, 2, 3, 4);
    // The pattern needs five words. The first two counts read, 0 and 1 words, are too small; the
    // third is 496 bytes or 124 words, which leaves 119.
    EXPECT_EQ(hw->fifoFree, 124u - 5);
    const std::vector<RegWrite> expected = {mmio(kFifo + 0x4308, 0), mmio(kFifo + 0x4310, 1), mmio(kFifo + 0x4314, 2),
                                            mmio(kFifo + 0x4318, 3), mmio(kFifo + 0x431C, 4)};
    EXPECT_EQ(board->writes(), expected);
}

TEST_F(SetGraphics, RopIsLoadedOnceAndAPatternRopIsUndoneForSolids)
{
    probe();
    nvSetGraphics(screen, &info->mode);
    board->clearWrites();
    RivaSetRopSolid(screen, GXxor);
    RivaSetRopSolid(screen, GXxor);
    // The list has a single entry, so the repeated call must write nothing.
    EXPECT_EQ(board->writes(), std::vector<RegWrite>{mmio(kFifo + 0x300, 0x66)});
    board->clearWrites();
    // The pattern form of xor is 0x5A and the solid form 0x66, so the same GX code leads to
    // different engine values.
    RivaSetRopPattern(screen, GXxor);
    RivaSetRopSolid(screen, GXcopy);
    // Returning to a solid operation first resets the pattern to all ones and only then loads
    // 0xCC.
    const std::vector<RegWrite> expected = {mmio(kFifo + 0x300, 0x5A),        mmio(kFifo + 0x4308, 0),
                                            mmio(kFifo + 0x4310, 0xFFFFFFFF), mmio(kFifo + 0x4314, 0xFFFFFFFF),
                                            mmio(kFifo + 0x4318, 0xFFFFFFFF), mmio(kFifo + 0x431C, 0xFFFFFFFF),
                                            mmio(kFifo + 0x300, 0xCC)};
    EXPECT_EQ(board->writes(), expected);
}

} // namespace
