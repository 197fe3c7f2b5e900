// The simulated board and bus: what the real hardware would accept, what it
// ignores, and that it never breaks on what a driver sends.
#include <gtest/gtest.h>

#include <random>

#include "kit_host.h"
#include "vga_text_mode.h"

namespace {

using simhw::Board;
using simhw::BoardConfig;
using simhw::RegWrite;
using simhw::Space;

class SimBoard : public testing::Test {
protected:
    // Reset on both sides, because the bus is one static object that outlives a test.
    void SetUp() override { kithost::reset(); }
    void TearDown() override { kithost::reset(); }
};

TEST_F(SimBoard, ConfigurationSpaceKeepsOnlyItsWritableBits)
{
    Board &board = kithost::plugBoard(3);
    // The slot number sits from bit 11 up, so slot 3 adds 0x1800.
    const uint32_t handle = PCI_HANDLE_START | 3u << 11;
    EXPECT_EQ(PCIReadConfig(handle, 0), 0x011010DEu);
    struct { uint32_t offset, written, readBack; } cases[] = {
        {0x00, 0x12345678, 0x011010DE},  // identification is read-only
        {0x04, 0xFFFFFFFF, 0x00000007},  // I/O, memory, bus master
        {0x10, 0xFFFFFFFF, 0xFF000000},  // BAR0: 16 MB
        {0x14, 0xFFFFFFFF, 0xF8000008},  // BAR1: 128 MB, prefetchable
        {0x14, 0xD8000000, 0xD8000008},
        {0x3C, 0xFFFFFFFF, 0x010001FF},  // interrupt line only
    };
    // The cases run in order on one board, each starting from what the one before left: BAR1 is
    // probed for its size and then given an address.
    for (const auto &c : cases) {
        PCIWriteConfig(handle, c.offset, c.written);
        EXPECT_EQ(PCIReadConfig(handle, c.offset), c.readBack) << std::hex << c.offset;
    }
    // Six writes, six entries: the one to the read-only identification is logged as well, and the
    // reads are not.
    EXPECT_EQ(board.writes().size(), std::size(cases));
    EXPECT_EQ(board.writes()[1], (RegWrite{Space::Config, 0x04, 0xFFFFFFFF}));
}

// The search starts after the given slot, so feeding a result back finds the next board. Slot 6 is
// passed over because its device is not in the list, which ends with -1.
TEST_F(SimBoard, FindsListedBoardsSlotBySlot)
{
    BoardConfig tnt;
    tnt.deviceId = 0x0028;
    BoardConfig unlisted;
    unlisted.deviceId = 0x0171;
    kithost::plugBoard(4, tnt);
    kithost::plugBoard(6, unlisted);
    kithost::plugBoard(9);
    const int32_t ids[] = {0x0028, 0x0110, -1};
    uint32_t first = PCIFindDevice(PCI_HANDLE_START, 0x10DE, ids);
    EXPECT_EQ(first, PCI_HANDLE_START | 4u << 11);
    uint32_t second = PCIFindDevice(first, 0x10DE, ids);
    EXPECT_EQ(second, PCI_HANDLE_START | 9u << 11);
    EXPECT_EQ(PCIFindDevice(second, 0x10DE, ids), PCI_HANDLE_NONE);
    EXPECT_EQ(PCIFindDevice(PCI_HANDLE_START, 0x1002, ids), PCI_HANDLE_NONE);
    EXPECT_EQ(PCIFindDevice(PCI_HANDLE_NONE, 0x10DE, ids), PCI_HANDLE_NONE);
}

TEST_F(SimBoard, ExtendedCrtcRegistersObeyTheLock)
{
    Board &board = kithost::plugBoard(2);
    const uint8_t before = board.crtc(0x1A);
    // A 16-bit write to the index port carries the index in its low byte and the value in its high
    // byte: 0x55 for register 0x1A.
    qorOutw(0x3D4, 0x551A); // locked: ignored
    EXPECT_EQ(board.crtc(0x1A), before);
    qorOutb(0x3D4, 0x1A);
    EXPECT_EQ(qorInb(0x3D5), 0) << "locked registers read as 0";
    // One note for the refused write and one for the refused read.
    ASSERT_EQ(board.misuse().size(), 2u);

    qorOutw(0x3D4, 0x571F);
    EXPECT_TRUE(board.extendedUnlocked());
    qorOutw(0x3D4, 0x551A);
    EXPECT_EQ(board.crtc(0x1A), 0x55);
    qorOutw(0x3D4, 0x991F);
    EXPECT_FALSE(board.extendedUnlocked());
    // Every write is in the log, also the ignored one.
    EXPECT_EQ(board.writes().front(), (RegWrite{Space::Crtc, 0x1A, 0x55}));
}

TEST_F(SimBoard, WriteProtectionGuardsTheHorizontalRegisters)
{
    Board &board = kithost::plugBoard(2);
    ASSERT_TRUE(board.crtc(0x11) & 0x80);
    qorOutw(0x3D4, 0x1200);
    // 0xFF offers all bits of register 7, but protection lets only 0x10 through.
    qorOutw(0x3D4, 0xFF07);
    EXPECT_EQ(board.crtc(0x00), vgatext::kCrtc[0]);
    EXPECT_EQ(board.crtc(0x07), vgatext::kCrtc[7] | 0x10) << "only the line compare bit of 0x07";
    // Register 0x11 is outside the protected range 0 to 7, so protection can always be lifted
    // through it. 0x0E has bit 7 clear.
    qorOutw(0x3D4, 0x0E11); // protection off
    qorOutw(0x3D4, 0x1200);
    EXPECT_EQ(board.crtc(0x00), 0x12);
    EXPECT_EQ(board.misuse().size(), 2u);
}

TEST_F(SimBoard, CrtcFollowsTheMiscellaneousOutputRegister)
{
    Board &board = kithost::plugBoard(2);
    // Bit 0 of 0x66 is clear, which moves the CRTC index port from 0x3D4 to 0x3B4.
    qorOutb(0x3C2, 0x66); // monochrome addressing
    qorOutw(0x3B4, 0x0E11);
    EXPECT_EQ(board.crtc(0x11), 0x0E);
    qorOutb(0x3D4, 0x11);
    EXPECT_FALSE(board.misuse().empty()) << "0x3D4 is not decoded in monochrome addressing";
}

TEST_F(SimBoard, AttributeControllerAlternatesIndexAndData)
{
    Board &board = kithost::plugBoard(2);
    qorInb(0x3DA);
    qorOutb(0x3C0, 0x10);   // index, video off
    EXPECT_FALSE(board.videoEnabled());
    qorOutb(0x3C0, 0xFF);   // data, masked to the register's bits
    EXPECT_EQ(board.attr(0x10), 0xEF);
    qorOutb(0x3C0, 0x33);   // index 0x13 with the video on
    EXPECT_TRUE(board.videoEnabled());
    qorOutb(0x3C0, 0x06);
    EXPECT_EQ(board.attr(0x13), 0x06);
    qorOutb(0x3C0, 0x12);   // index again without a status read in between
    qorInb(0x3DA);          // resets to the index phase
    // Without the status read this byte would have been data for register 0x12. As an index it
    // selects 0x11 and keeps the video on.
    qorOutb(0x3C0, 0x31);
    qorOutb(0x3C0, 0x2A);
    EXPECT_EQ(board.attr(0x11), 0x2A);
}

TEST_F(SimBoard, PaletteIndexAdvancesAfterEachColour)
{
    Board &board = kithost::plugBoard(2);
    qorOutb(0x3C8, 10);
    // The six bytes fill entry 10 with 1, 2, 3 and entry 11 with 4, 5, 6, with no second index
    // write.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) qorOutb(0x3C9, v);
    EXPECT_EQ(board.palette(10, 0), 1);
    EXPECT_EQ(board.palette(11, 2), 6);
    // The read index has its own port; reading starts again at the first component of entry 11.
    qorOutb(0x3C7, 11);
    EXPECT_EQ(qorInb(0x3C9), 4);
    EXPECT_EQ(qorInb(0x3C9), 5);
}

TEST_F(SimBoard, RegistersAreReachedOnlyInsideTheirWindows)
{
    Board &board = kithost::plugBoard(2);
    void *window = nullptr;
    ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &window, 0xE0000000, simhw::bar0::SIZE), 1);
    auto *bar0 = static_cast<uint8_t *>(window);
    EXPECT_EQ(bar0, board.aperture());

    qorMmioWrite32(bar0 + 0x400640, 0x1234);
    EXPECT_EQ(qorMmioRead32(bar0 + 0x400640), 0x1234u);
    // The upper half of 0x00001234.
    EXPECT_EQ(qorMmioRead16(bar0 + 0x400642), 0u);
    qorMmioWrite32(bar0 + 0x500000, 1);          // no register window there
    qorMmioWrite32(bar0 + 0x000000, 0xDEAD);     // identification is read-only
    EXPECT_EQ(qorMmioRead32(bar0), 0x01100000u);
    EXPECT_EQ(qorMmioRead16(bar0 + 0x804010), 0x7C * 4) << "FIFO free space";
    // Scripted values are used in order whichever subchannel is read. After 0 and 8 the configured
    // free space returns.
    board.scriptFifoFree({0, 8});
    EXPECT_EQ(qorMmioRead16(bar0 + 0x80A010), 0);
    EXPECT_EQ(qorMmioRead16(bar0 + 0x800010), 8);
    EXPECT_EQ(qorMmioRead16(bar0 + 0x800010), 0x7C * 4);
    // The three writes include the two refused ones, as the log takes them before any check.
    EXPECT_EQ(board.fifoFreeReads(), std::vector<size_t>(4, 3)) << "four reads, each after the three writes";
    EXPECT_EQ(board.misuse().size(), 2u);
    EXPECT_EQ(board.reg(0x500000), 0u);

    // A write nobody mapped is noted and goes nowhere.
    uint32_t stray = 0;
    // The address belongs to no board's aperture, so the variable itself must stay untouched. This
    // write and the read below make the two notes on the bus.
    qorMmioWrite32(&stray, 5);
    EXPECT_EQ(stray, 0u);
    EXPECT_EQ(qorMmioRead32(&stray), 0xFFFFFFFFu);
    EXPECT_EQ(kithost::bus().misuse().size(), 2u);
}

TEST_F(SimBoard, ShowsItsCursorAndScriptedEngineState)
{
    Board &board = kithost::plugBoard(2);
    void *window = nullptr;
    ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &window, 0xE0000000, simhw::bar0::SIZE), 1);
    auto *bar0 = static_cast<uint8_t *>(window);
    // Word 33 is byte 132, which is (2 * 32 + 2) * 2. Its low half is the left pixel of the pair.
    qorMmioWrite32(bar0 + 0x71F800 + 4 * 33, 0x8000FFFF); // pixels (2, 2) and (3, 2)
    // The upper half holds y as a signed 16-bit number, so 0xFFFB is -5; the lower half holds x.
    qorMmioWrite32(bar0 + 0x680300, 0xFFFB0007);
    qorOutw(0x3D4, 0x571F);
    // Sets bit 0 of extended register 0x31, which the cursor needs to show. The unlock just above
    // must come first.
    qorOutw(0x3D4, 0x0131);
    EXPECT_EQ(board.cursorPixel(2, 2), 0xFFFF);
    EXPECT_EQ(board.cursorPixel(3, 2), 0x8000);
    EXPECT_EQ(board.cursorPixel(0, 0), 0x0000);
    EXPECT_EQ(board.cursorX(), 7);
    EXPECT_EQ(board.cursorY(), -5);
    EXPECT_TRUE(board.cursorShown());

    // Two reads answer busy, and the third shows the stored idle status.
    board.scriptEngineBusy(2);
    EXPECT_EQ(qorMmioRead32(bar0 + 0x400700), 1u);
    EXPECT_EQ(board.busyReadsLeft(), 1);
    EXPECT_EQ(qorMmioRead32(bar0 + 0x400700), 1u);
    EXPECT_EQ(qorMmioRead32(bar0 + 0x400700), 0u);
    EXPECT_TRUE(board.misuse().empty()) << board.misuse().front();
}

TEST_F(SimBoard, DecodingOffSilencesTheBoard)
{
    BoardConfig off;
    off.command = 0;
    Board &board = kithost::plugBoard(2, off);
    void *window = nullptr;
    // Mapping goes by the base addresses and still works with decoding off; the accesses are what
    // fail.
    ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &window, 0xE0000000, 0x1000), 1);
    EXPECT_EQ(qorMmioRead32(window), 0xFFFFFFFFu);
    EXPECT_EQ(qorInb(0x3CC), 0xFF);
    // The register read reaches the board and is noted there. The port read finds no board that
    // decodes I/O, so its note is on the bus.
    EXPECT_EQ(board.misuse().size(), 1u);
    EXPECT_EQ(kithost::bus().misuse().size(), 1u);
}

TEST_F(SimBoard, MapsTheFrameBufferAndRefusesForeignRanges)
{
    Board &board = kithost::plugBoard(2);
    void *frameBuffer = nullptr;
    ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &frameBuffer, 0xD8001000, 0x1000), 1);
    EXPECT_EQ(frameBuffer, board.vram() + 0x1000);
    // Starts non-null, so that the test can see a refused mapping clear it.
    void *none = &board;
    // One byte more than the memory present, though still inside the 128 MB window.
    EXPECT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &none, 0xD8000000, board.vramSize() + 1), 0) << "beyond video memory";
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &none, 0x10000000, 0x1000), 0);
    EXPECT_EQ(OSsvc(1, &none, 0xD8000000, 0x1000), 0) << "only service 2 maps";
}

// Whatever a driver sends, the board answers without breaking: random port,
// register and engine traffic with a fixed seed, under the sanitizers in CI.
TEST_F(SimBoard, SurvivesArbitraryTraffic)
{
    BoardConfig config;
    // With only 64 KB of video memory, many random offsets and coordinates point outside it.
    config.vramBytes = 1u << 16;
    Board &board = kithost::plugBoard(2, config);
    void *window = nullptr;
    ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &window, config.bar0, simhw::bar0::SIZE), 1);
    auto *bar0 = static_cast<uint8_t *>(window);
    std::mt19937 random(12345);
    auto any = [&random](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    const uint32_t fifoObjects[] = {0x80000000, 0x80000001, 0x80000002, 0x80000011, 0x80000012};
    // Every object gets an 8-byte entry of handle and context word, and a body 16 bytes after the
    // last one, starting at 0x1420.
    for (uint32_t i = 0; i < 5; ++i) { // give the engine objects to work with
        qorMmioWrite32(bar0 + simhw::bar0::PRAMIN + 8 * i, fifoObjects[i]);
        qorMmioWrite32(bar0 + simhw::bar0::PRAMIN + 8 * i + 4, 0x80011142 + i);
        // The low byte runs 0x43, 0x42, 0x41 for the first three objects, then 0x5F and 0x4B.
        qorMmioWrite32(bar0 + simhw::bar0::PRAMIN + 0x1420 + 16 * i, 0x01008000 | (i == 3 ? 0x5F : i == 4 ? 0x4B : 0x43 - i));
    }
    for (int step = 0; step < 40000; ++step) {
        switch (any(4)) {
        // Covers ports 0x3B0 to 0x3DF, decoded or not, so both CRTC address ranges are hit.
        case 0: qorOutb(static_cast<uint16_t>(0x3B0 + any(0x30)), static_cast<uint8_t>(random())); break;
        case 1: qorInb(static_cast<uint16_t>(0x3B0 + any(0x30))); break;
        case 2: qorMmioWrite32(bar0 + (any(simhw::bar0::SIZE) & ~3u), static_cast<uint32_t>(random())); break;
        default: {
            static constexpr uint32_t drawing[] = {0x300, 0x304, 0x308, 0x310, 0x318, 0x3FC, 0x400, 0x404,
                                                   0xFE8, 0xFEC, 0xFF0, 0xFF4, 0xFF8, 0xFFC, 0x1000,
                                                   0x13E4, 0x13F4, 0x13F8, 0x13FC, 0x1400};
            uint32_t subchannel = any(8);
            // About half the steps use a listed method, as a uniform choice among the 0x800 words
            // of a subchannel would seldom hit one.
            uint32_t method = any(2) ? drawing[any(std::size(drawing))] : any(0x2000) & ~3u;
            // Method 0 gets one of the prepared handles instead of a random word, so that
            // subchannels do get objects bound to them.
            qorMmioWrite32(bar0 + simhw::bar0::FIFO + subchannel * 0x2000 + method,
                           method == 0 ? fifoObjects[any(5)] : static_cast<uint32_t>(random()));
        }
        }
    }
    // Getting this far is the real result; the comparison only confirms that the size is
    // unchanged.
    EXPECT_EQ(board.vramSize(), 1u << 16);
}

TEST_F(SimBoard, LegacyPortsGoToTheFirstDecodingBoard)
{
    BoardConfig quiet;
    quiet.command = 0;
    // Has the lower slot but decodes nothing, so the legacy ports must pass it by and reach slot
    // 4.
    Board &first = kithost::plugBoard(2, quiet);
    Board &second = kithost::plugBoard(4);
    qorOutb(0x3C8, 7);
    EXPECT_TRUE(first.writes().empty());
    EXPECT_EQ(second.writes().size(), 1u);
}

} // namespace
