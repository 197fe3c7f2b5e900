// The board's scan-out: the picture follows the registers a monitor depends
// on (size, start, pitch, pixel size, colour mode, cursor) and nothing else.
#include <gtest/gtest.h>

#include <cstring>

#include "kit_host.h"

namespace {

using kitimage::Rgb;
using simhw::Board;

constexpr uint32_t kGeneralControl = simhw::bar0::RAMDAC + 0x600;
constexpr uint32_t kDac8Bit = 0x00100000, kDac565 = 0x00001000;

// What a mode set leaves in the registers the scan-out reads.
struct Mode {
    // width must be a multiple of 8, because the controller counts it in 8-pixel characters.
    int width = 16, height = 4;
    int pixelSizeCode = 1; // CR28: 1, 2 or 3 (4 bytes)
    uint32_t pitch = 16;   // bytes, a multiple of 8
    uint32_t start = 0;    // bytes, a multiple of 4
    uint32_t control = kDac8Bit;
};

class ScanOut : public testing::Test {
protected:
    void SetUp() override
    {
        kithost::reset();
        simhw::BoardConfig config;
        config.vramBytes = 64u << 10;
        board = &kithost::plugBoard(2, config);
    }
    void TearDown() override { kithost::reset(); }

    // A 16-bit write to the index port carries the index in its low byte and the value in its high
    // byte.
    void crtc(uint8_t index, uint8_t value) { qorOutw(0x3D4, static_cast<uint16_t>(index | value << 8)); }

    // Spreads the mode over the registers that scanLayout() puts together again. The two unlocking
    // writes come first because the registers after them depend on them.
    void program(const Mode &mode)
    {
        crtc(0x11, 0x0E); // registers 0-7 writable
        crtc(0x1F, 0x57); // extended registers unlocked
        // Both registers hold the count minus one: 16 pixels are two characters, stored as 1, and
        // 4 lines are stored as 3.
        const int hd = mode.width / 8 - 1, vd = mode.height - 1;
        crtc(0x01, static_cast<uint8_t>(hd));
        crtc(0x12, static_cast<uint8_t>(vd));
        // Bits 8, 9 and 10 of the height sit in two other registers. For 1100 lines the value is
        // 1099 = 0x44B: register 0x12 gets 0x4B, this one 0, and 0x25 gets 0x02 for bit 10.
        crtc(0x07, static_cast<uint8_t>(((vd >> 8) & 1) << 1 | ((vd >> 9) & 1) << 6));
        crtc(0x25, static_cast<uint8_t>(((vd >> 10) & 1) << 1));
        const uint32_t pitchUnits = mode.pitch / 8, startWords = mode.start / 4;
        crtc(0x13, static_cast<uint8_t>(pitchUnits));
        // This register shares its bits between pitch and start address, so both go in with one
        // write. A pitch of 0x1000 is 0x200 units: register 0x13 gets 0 and the top bits here get
        // 2.
        crtc(0x19, static_cast<uint8_t>(((pitchUnits >> 8) & 7) << 5 | ((startWords >> 16) & 0x0F)));
        crtc(0x0C, static_cast<uint8_t>(startWords >> 8));
        crtc(0x0D, static_cast<uint8_t>(startWords));
        crtc(0x28, static_cast<uint8_t>(mode.pixelSizeCode));
        crtc(0x31, 0xFC); // cursor hidden
        board->mmioWrite(kGeneralControl, mode.control);
    }

    void pixel(const Mode &mode, int x, int y, uint32_t value)
    {
        // Size code 3 means 4 bytes; the other two codes equal their byte count. Copying from the
        // start of value takes its low bytes, as the memory is little-endian.
        const int bytes = mode.pixelSizeCode == 3 ? 4 : mode.pixelSizeCode;
        std::memcpy(board->vram() + mode.start + y * mode.pitch + x * bytes, &value, bytes);
    }

    void paletteEntry(uint8_t index, Rgb colour)
    {
        // Writing the index restarts the component count, so the three writes that follow are
        // taken as red, green and blue.
        qorOutb(0x3C8, index);
        for (uint8_t component : {colour.r, colour.g, colour.b}) qorOutb(0x3C9, component);
    }

    Board *board = nullptr;
};

TEST_F(ScanOut, PixelsTakeTheColourModeOfTheRamdac)
{
    // The 6-bit case keeps the low six bits: 0x12 widens to 0x49, 0x80 becomes 0 and 0xFE becomes
    // 0x3E, widened to 0xFB. In 5:5:5 the top bit of 0xF81F is ignored, which leaves red at 30 of
    // 31, or 0xF7.
    struct Case {
        const char *name;
        int pixelSizeCode;
        uint32_t control, pixel;
        Rgb expected;
    } cases[] = {
        {"8 bits through an 8-bit palette", 1, kDac8Bit, 0x05, {0x12, 0x80, 0xFE}},
        {"8 bits through a 6-bit palette", 1, 0, 0x05, {0x49, 0x00, 0xFB}}, // entry 0x12 0x80 0xFE, low 6 bits widened
        {"16 bits as 5:6:5", 2, kDac8Bit | kDac565, 0xF81F, {0xFF, 0x00, 0xFF}},
        {"16 bits as 5:6:5, green alone", 2, kDac8Bit | kDac565, 0x07E0, {0x00, 0xFF, 0x00}},
        {"16 bits as 5:5:5 without the 5:6:5 bit", 2, kDac8Bit, 0xF81F, {0xF7, 0x00, 0xFF}},
        {"32 bits as 8:8:8", 3, kDac8Bit, 0xAB123456, {0x12, 0x34, 0x56}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the pixel of the previous case, which could lie elsewhere with another pixel
        // size.
        std::memset(board->vram(), 0, board->vramSize());
        Mode mode;
        mode.pixelSizeCode = c.pixelSizeCode;
        mode.control = c.control;
        // Room for 16 pixels of 4 bytes, the widest of the cases.
        mode.pitch = 64;
        program(mode);
        paletteEntry(5, {0x12, 0x80, 0xFE});
        pixel(mode, 3, 2, c.pixel);
        const kitimage::RgbImage image = board->scanOut();
        ASSERT_EQ(image.width(), 16);
        ASSERT_EQ(image.height(), 4);
        EXPECT_EQ(image.at(3, 2), c.expected);
        EXPECT_EQ(image.at(2, 2), (Rgb{0, 0, 0})) << "an untouched pixel shows palette entry 0 or black";
    }
}

TEST_F(ScanOut, DacMaskSelectsThePaletteEntry)
{
    Mode mode;
    program(mode);
    paletteEntry(0x05, {1, 2, 3});
    // 0x85 & 0x7F is 0x05. This entry gets a colour of its own so that a lookup without the mask
    // would fail.
    paletteEntry(0x85, {9, 9, 9});
    pixel(mode, 0, 0, 0x85);
    qorOutb(0x3C6, 0x7F);
    EXPECT_EQ(board->scanOut().at(0, 0), (Rgb{1, 2, 3}));
}

// Each pixel comes from start + y x pitch + x x pixel size; a wrong pitch,
// start or size shows other memory.
TEST_F(ScanOut, LayoutFollowsStartPitchAndPixelSize)
{
    struct Case {
        const char *name;
        Mode mode;
    } cases[] = {
        {"8 bits, pitch equal to the width", {16, 4, 1, 16, 0, kDac8Bit}},
        {"8 bits, pitch wider than the width", {16, 4, 1, 40, 0, kDac8Bit}},
        {"16 bits, panned start", {16, 3, 2, 32, 0x104, kDac8Bit | kDac565}},
        {"32 bits, pitch over 2048 bytes", {24, 2, 3, 0x1000, 0x800, kDac8Bit}},
        {"height over 1024 lines", {8, 1100, 1, 8, 0, kDac8Bit}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(board->vram(), 0, board->vramSize());
        program(c.mode);
        const Board::ScanLayout layout = board->scanLayout();
        const int bytes = c.mode.pixelSizeCode == 3 ? 4 : c.mode.pixelSizeCode;
        EXPECT_EQ(layout.width, c.mode.width);
        EXPECT_EQ(layout.height, c.mode.height);
        EXPECT_EQ(layout.pitch, c.mode.pitch);
        EXPECT_EQ(layout.start, c.mode.start);
        EXPECT_EQ(layout.bytesPerPixel, bytes);
        // A white pixel at each corner, nothing else.
        const uint32_t white = bytes == 1 ? 0xFF : bytes == 2 ? 0xFFFF : 0xFFFFFF;
        paletteEntry(0xFF, {0xFF, 0xFF, 0xFF});
        // 8-bit pixels of value 0 go through the palette too, so entry 0 has to be black for the
        // count of lit pixels to hold.
        paletteEntry(0, {0, 0, 0});
        const int right = c.mode.width - 1, bottom = c.mode.height - 1;
        for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}}) pixel(c.mode, x, y, white);
        const kitimage::RgbImage image = board->scanOut();
        long lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) lit += image.at(x, y).r == 0xFF;
        // A wrong pitch or size could show a corner's bytes a second time elsewhere, which the
        // comparison of the corners alone would miss.
        EXPECT_EQ(lit, 4);
        for (auto [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}})
            EXPECT_EQ(image.at(x, y), (Rgb{0xFF, 0xFF, 0xFF})) << x << ", " << y;
    }
}

TEST_F(ScanOut, BlankedTextAndOutOfMemoryScreensAreBlack)
{
    Mode mode;
    program(mode);
    paletteEntry(7, {0x40, 0x40, 0x40});
    // With the same value everywhere, a black pixel below can come only from the registers or from
    // the end of memory.
    std::memset(board->vram(), 7, board->vramSize());
    ASSERT_EQ(board->scanOut().at(0, 0), (Rgb{0x40, 0x40, 0x40}));

    // Index 1 is in the low byte and the value 0x20 in the high byte.
    qorOutw(0x3C4, 0x2001); // sequencer 1: screen off
    EXPECT_EQ(board->scanOut().at(0, 0), (Rgb{})) << "screen off";
    // Each blanking is undone before the next, so that every check has a single cause.
    qorOutw(0x3C4, 0x0001);
    // Reading this port makes the next write to 0x3C0 count as an index; otherwise it could be
    // taken as data.
    qorInb(0x3DA);
    qorOutb(0x3C0, 0x00); // attribute index without the video bit
    EXPECT_EQ(board->scanOut().at(0, 0), (Rgb{})) << "video off";
    qorInb(0x3DA);
    qorOutb(0x3C0, 0x20);
    // The low two bits are the pixel size code, and 0 gives no bytes per pixel, which leaves the
    // image black.
    crtc(0x28, 0x80);
    EXPECT_EQ(board->scanOut().at(0, 0), (Rgb{})) << "text mode";
    crtc(0x28, 0x01);

    mode.start = static_cast<uint32_t>(board->vramSize()) - 8; // the second line lies beyond video memory
    program(mode);
    const kitimage::RgbImage image = board->scanOut();
    EXPECT_EQ(image.at(7, 0), (Rgb{0x40, 0x40, 0x40}));
    EXPECT_EQ(image.at(8, 0), (Rgb{}));
    EXPECT_EQ(image.at(0, 1), (Rgb{}));
}

TEST_F(ScanOut, ShownCursorLiesOverThePicture)
{
    Mode mode;
    mode.width = 64;
    mode.height = 40;
    mode.pitch = 64;
    program(mode);
    paletteEntry(0, {0x10, 0x20, 0x30});
    // Opaque red at the image's (0, 0) and (31, 31), transparent elsewhere.
    auto cursorWord = [&](int x, int y, uint16_t value) {
        // The image has 32 pixels of 2 bytes per row, while registers are accessed as 32-bit
        // words. So the word is read, one half replaced and written back; an odd x selects the
        // upper half, a shift of 16.
        const uint32_t at = simhw::bar0::PRAMIN + 0xF800 + (y * 32 + x) * 2;
        const uint32_t word = board->reg(at & ~3u);
        const int shift = (at & 2) * 8;
        board->mmioWrite(at & ~3u, (word & ~(0xFFFFu << shift)) | uint32_t{value} << shift);
    };
    cursorWord(0, 0, 0xFC00);
    cursorWord(31, 31, 0xFC00);
    cursorWord(5, 5, 0x7FFF); // opaque bit clear: transparent
    // The cast keeps -3 within its 16 bits, as 0xFFFD, before it moves to the high half.
    board->mmioWrite(simhw::bar0::RAMDAC + 0x300, uint32_t(uint16_t(-3)) << 16 | 10); // x 10, y -3
    const Rgb background{0x10, 0x20, 0x30}, red{0xFF, 0x00, 0x00};

    // The image's last pixel, (31, 31), lands at (10 + 31, -3 + 31) = (41, 28).
    EXPECT_EQ(board->scanOut().at(41, 28), background) << "hidden cursor";
    // Differs from the 0xFC in program() only in bit 0, which shows the cursor.
    crtc(0x31, 0xFD);
    const kitimage::RgbImage image = board->scanOut();
    EXPECT_EQ(image.at(41, 28), red);
    // This is image pixel (5, 5), whose colour bits are set but whose opaque bit is clear.
    EXPECT_EQ(image.at(15, 2), background);
    long reds = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) reds += image.at(x, y) == red;
    EXPECT_EQ(reds, 1) << "the pixel at the image's top-left lies above the screen";
}

} // namespace
