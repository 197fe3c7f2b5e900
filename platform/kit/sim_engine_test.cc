// The simulated engine's drawing, held against the kit's software drawing.
#include <gtest/gtest.h>

#include <vector>

#include "kit_host.h"

namespace {

constexpr uint32_t kPitch = 64; // bytes per line of the test surface
// Subchannel 3 stays unbound; the tests of unbound subchannels and unknown handles use it.
constexpr uint32_t kRop = 0, kClip = 1, kPattern = 2, kBlit = 4, kGdi = 5; // subchannels

// A board with a 64-byte-pitch surface at offset 0 and the five drawing
// objects bound, as a driver's tables would leave it.
class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        kithost::reset();
        simhw::BoardConfig config;
        config.vramBytes = kPitch * 64;
        board = &kithost::plugBoard(2, config);
        void *window = nullptr;
        ASSERT_EQ(OSsvc(OSSVC_MAP_PHYSICAL, &window, config.bar0, simhw::bar0::SIZE), 1);
        bar0 = static_cast<uint8_t *>(window);
        write(simhw::bar0::PGRAPH + 0x640, 0);
        write(simhw::bar0::PGRAPH + 0x670, kPitch);
        const struct { uint32_t subchannel, handle, objectClass; } objects[] = {
            {kRop, 0x80000000, 0x43}, {kClip, 0x80000001, 0x19}, {kPattern, 0x80000002, 0x18},
            {kBlit, 0x80000011, 0x5F}, {kGdi, 0x80000012, 0x4B}};
        for (uint32_t i = 0; i < std::size(objects); ++i) {
            // Contexts start at 0x1420, past the 0x1000 bytes of hash entries, and are 16 bytes
            // apart because hash entries address them in 16-byte units.
            const uint32_t context = 0x1420 + 0x10 * i;
            write(simhw::bar0::PRAMIN + 8 * i, objects[i].handle);
            // The first context gives 0x11420 / 16 = 0x1142, in the low 16 bits from which the
            // engine finds it.
            write(simhw::bar0::PRAMIN + 8 * i + 4, 0x80010000 | (0x10000 + context) / 16);
            write(simhw::bar0::PRAMIN + context, 0x01008000 | objects[i].objectClass);
            write(simhw::bar0::PRAMIN + context + 4, 0x302); // 8 bits per pixel
            // Binding reads the hash entry and the context at once, so it has to follow the four
            // writes above.
            method(objects[i].subchannel, 0, objects[i].handle);
        }
        // Neighbouring pixels differ and the values repeat only after 256 bytes, or four lines, so
        // a copy that is off by a few pixels shows.
        for (size_t i = 0; i < board->vramSize(); ++i) board->vram()[i] = static_cast<uint8_t>(i * 7);
        // Copied after the filling so that both drawings start from the same bytes. The pixmap
        // below points into this vector, which therefore must not be resized during a test.
        reference.assign(board->vram(), board->vram() + board->vramSize());
        pixmap.type = DRAWABLE_PIXMAP;
        pixmap.depth = 8;
        pixmap.bitsPerPixel = 8;
        pixmap.width = kPitch;
        pixmap.height = 64;
        pixmap.bits = reference.data();
        pixmap.bytesPerLine = kPitch;
    }
    void TearDown() override { kithost::reset(); }

    void write(uint32_t offset, uint32_t value) { qorMmioWrite32(bar0 + offset, value); }
    void method(uint32_t subchannel, uint32_t offset, uint32_t value)
    {
        // Each subchannel covers 0x2000 bytes of the FIFO range, so method 0x404 of kGdi lands at
        // 5 * 0x2000 + 0x404 = 0xA404.
        write(simhw::bar0::FIFO + subchannel * 0x2000 + offset, value);
    }
    // A copy of the whole memory, so comparing it also catches writes outside the intended box.
    std::vector<uint8_t> vram() const { return {board->vram(), board->vram() + board->vramSize()}; }

    simhw::Board *board = nullptr;
    uint8_t *bar0 = nullptr;
    std::vector<uint8_t> reference; // drawn by the kit's software routines
    DrawableRec pixmap{};
};

// alu and rop3 name the same function in two encodings: the software routine takes the first, the
// engine the second, such as GXxor and 0x66.
struct FillCase {
    const char *name;
    int alu;
    uint8_t rop3;
    BoxRec box;
};

// Lets a failing case print its name instead of its raw bytes.
void PrintTo(const FillCase &c, std::ostream *os) { *os << c.name; }

class EngineFill : public Engine, public testing::WithParamInterface<FillCase> {};

TEST_P(EngineFill, MatchesTheSoftwareFill)
{
    const FillCase &c = GetParam();
    method(kRop, 0x300, c.rop3);
    method(kGdi, 0x3FC, 0x5A);
    // x goes in the high half for rectangles. The cast to uint16_t keeps a negative y from
    // spreading its sign bits over x.
    method(kGdi, 0x400, uint32_t(c.box.x1) << 16 | uint16_t(c.box.y1));
    method(kGdi, 0x404, uint32_t(c.box.x2 - c.box.x1) << 16 | uint16_t(c.box.y2 - c.box.y1));
    dfbDrawSolidBox(&pixmap, 1, const_cast<BoxPtr>(&c.box), c.alu, 0xFF, 0x5A);
    EXPECT_EQ(vram(), reference);
    EXPECT_TRUE(board->misuse().empty());
}

// The boxes include the full surface, a single column, a single row and one that ends at the last
// byte of memory; x2 and y2 are exclusive.
INSTANTIATE_TEST_SUITE_P(Functions, EngineFill, testing::Values(
    FillCase{"copy", GXcopy, 0xCC, {3, 2, 20, 9}}, FillCase{"xor", GXxor, 0x66, {0, 0, 64, 64}},
    FillCase{"and", GXand, 0x88, {10, 10, 11, 30}}, FillCase{"invert", GXinvert, 0x55, {5, 5, 9, 6}},
    FillCase{"set", GXset, 0xFF, {60, 60, 64, 64}}),
    [](const auto &info) { return std::string(info.param.name); });

// srcX and srcY are the top-left of the source; its size is that of the destination box.
struct BlitCase {
    const char *name;
    int16_t srcX, srcY;
    BoxRec box;
};

void PrintTo(const BlitCase &c, std::ostream *os) { *os << c.name; }

class EngineBlit : public Engine, public testing::WithParamInterface<BlitCase> {};

TEST_P(EngineBlit, MatchesTheSoftwareCopy)
{
    const BlitCase &c = GetParam();
    method(kRop, 0x300, 0xCC);
    // Blit words hold y in the high half, the opposite of the rectangle words.
    method(kBlit, 0x300, uint32_t(c.srcY) << 16 | uint16_t(c.srcX));
    method(kBlit, 0x304, uint32_t(c.box.y1) << 16 | uint16_t(c.box.x1));
    method(kBlit, 0x308, uint32_t(c.box.y2 - c.box.y1) << 16 | uint16_t(c.box.x2 - c.box.x1));
    DDXPointRec source{c.srcX, c.srcY};
    // Source and destination are the same pixmap, so the software copy has to cope with the same
    // overlap.
    emulCopyArea(&pixmap, &pixmap, nullptr, 1, &source, const_cast<BoxPtr>(&c.box), GXcopy, 0xFF);
    EXPECT_EQ(vram(), reference);
}

// In "down_right" the block moves by (2, 3), so copying top to bottom in place would read lines
// already overwritten; "up_left" is the opposite direction. "same_row_right" overlaps within each
// line, where the order of pixels matters instead.
INSTANTIATE_TEST_SUITE_P(Overlaps, EngineBlit, testing::Values(
    BlitCase{"apart", 0, 0, {30, 30, 40, 38}}, BlitCase{"down_right", 4, 4, {6, 7, 30, 25}},
    BlitCase{"up_left", 6, 7, {4, 4, 28, 22}}, BlitCase{"same_row_right", 2, 3, {5, 3, 40, 9}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, ClipRectangleLimitsTheDrawing)
{
    method(kRop, 0x300, 0xCC);
    method(kClip, 0x300, 4u << 16 | 8);   // origin (8, 4)
    method(kClip, 0x304, 2u << 16 | 3);   // 3 x 2
    method(kGdi, 0x3FC, 0x77);
    method(kGdi, 0x400, 0u << 16 | 0);
    // Asks for the whole surface, so only the clip can limit the result.
    method(kGdi, 0x404, 64u << 16 | 64);
    // The clip as an exclusive box: 8 + 3 = 11 and 4 + 2 = 6.
    BoxRec clipped{8, 4, 11, 6};
    dfbDrawSolidBox(&pixmap, 1, &clipped, GXcopy, 0xFF, 0x77);
    EXPECT_EQ(vram(), reference);
}

TEST_F(Engine, PatternRopsUseTheMonochromePattern)
{
    method(kPattern, 0x310, 0x00);
    method(kPattern, 0x314, 0xFF);
    // Bits 0-7 are row 0. They select the second colour, 0xFF, and the clear bits of the other
    // rows the first, 0x00.
    method(kPattern, 0x318, 0x000000FF); // first pattern row set
    method(kPattern, 0x31C, 0);
    // 0xF0 holds just the terms with P = 1, so the source colour 0x12 set below must not appear.
    method(kRop, 0x300, 0xF0);            // pattern copy
    method(kGdi, 0x3FC, 0x12);
    method(kGdi, 0x400, 0u << 16 | 0);
    // One row more than the pattern has, so that row 8 is drawn too and must look like row 0.
    method(kGdi, 0x404, 8u << 16 | 9);    // 8 wide, 9 high
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(board->vram()[0 * kPitch + x], 0xFF) << "pattern row 0";
        EXPECT_EQ(board->vram()[1 * kPitch + x], 0x00) << "pattern row 1";
        EXPECT_EQ(board->vram()[8 * kPitch + x], 0xFF) << "the pattern repeats every 8 rows";
    }
}

// A 6 x 3 glyph in the 8-pixel layout: one data word holds four rows.
TEST_F(Engine, GlyphDataIsExpandedAsItArrives)
{
    method(kRop, 0x300, 0xCC);
    method(kGdi, 0xFE8, 0u << 16 | 0);       // clip top-left
    method(kGdi, 0xFEC, 64u << 16 | 12);     // clip bottom-right: x < 12
    method(kGdi, 0xFF0, 0xAB);
    method(kGdi, 0xFF4, 4u << 16 | 8);       // source layout 8 x 4
    method(kGdi, 0xFF8, 3u << 16 | 6);       // glyph 6 x 3
    method(kGdi, 0xFFC, 5u << 16 | 9);       // at (9, 5)
    // 0x21 sets bits 0 and 5, that is pixels 9 and 14, and the clip at 12 removes the second. 0x3F
    // would cover pixels 9 to 14, of which 9 to 11 remain.
    method(kGdi, 0x1000, 0xFF3F0121);        // rows 0x21, 0x01, 0x3F; row 3 is outside the glyph
    // The software routines draw nothing in this test, so reference still holds the initial
    // contents.
    const std::vector<uint8_t> before = reference;
    auto pixel = [this](int x, int y) { return board->vram()[y * kPitch + x]; };
    EXPECT_EQ(pixel(9, 5), 0xAB);
    EXPECT_EQ(pixel(10, 5), before[5 * kPitch + 10]) << "clear bits are transparent";
    EXPECT_EQ(pixel(14, 5), before[5 * kPitch + 14]) << "bit 5 lies beyond the clip";
    EXPECT_EQ(pixel(9, 6), 0xAB);
    for (int x = 9; x < 12; ++x) EXPECT_EQ(pixel(x, 7), 0xAB);
    EXPECT_EQ(pixel(9, 8), before[8 * kPitch + 9]) << "row 3 is beyond the glyph's height";
}

TEST_F(Engine, OpaqueGlyphsPaintTheBackground)
{
    method(kRop, 0x300, 0xCC);
    method(kGdi, 0x13E4, 0);
    method(kGdi, 0x13E8, 64u << 16 | 64);
    method(kGdi, 0x13EC, 0x11);              // background
    method(kGdi, 0x13F0, 0xEE);              // foreground
    method(kGdi, 0x13F4, 2u << 16 | 16);     // 16-pixel layout, two rows a word
    // The glyph is 10 pixels wide in a 16-pixel layout, so the last six bits of each row are
    // padding that is not painted even in opaque mode.
    method(kGdi, 0x13F8, 2u << 16 | 10);
    method(kGdi, 0x13FC, 0u << 16 | 0);
    // Row 1 starts at bit 16, so its pixel 9 is bit 25, which is 0x02000000.
    method(kGdi, 0x1400, 0x0200'0001);       // row 0: pixel 0; row 1: pixel 9
    EXPECT_EQ(board->vram()[0], 0xEE);
    EXPECT_EQ(board->vram()[1], 0x11);
    EXPECT_EQ(board->vram()[kPitch + 9], 0xEE);
    EXPECT_EQ(board->vram()[kPitch + 8], 0x11);
}

TEST_F(Engine, DrawingOutsideVideoMemoryIsRefused)
{
    method(kRop, 0x300, 0xCC);
    method(kGdi, 0x3FC, 0x99);
    // Rows 60 to 63 can still be drawn. The rectangle is reported once as a whole, not once per
    // missing row.
    method(kGdi, 0x400, 0u << 16 | 60);
    method(kGdi, 0x404, 64u << 16 | 100);    // rows 64 and on lie beyond the memory
    EXPECT_EQ(board->misuse().size(), 1u);
    EXPECT_EQ(board->vram()[63 * kPitch], 0x99);
}

TEST_F(Engine, HugeOperationsStayInsideVideoMemory)
{
    method(kRop, 0x300, 0xCC);
    method(kBlit, 0x300, 0);
    method(kBlit, 0x304, 0);
    // The destination is cut to 64 x 64 with one report. The source is then read only for that
    // area, which lies in memory, so it adds none.
    method(kBlit, 0x308, 0x7FFF7FFF);        // far larger than the surface
    method(kGdi, 0xFE8, 0);
    method(kGdi, 0xFEC, 0x7FFF7FFF);
    method(kGdi, 0xFF0, 0x42);
    method(kGdi, 0xFF4, 1u << 16 | 32);
    method(kGdi, 0xFF8, 1u << 16 | 32);
    // Pixels 40 to 63 fit and the remaining eight lie past the end of memory, yet they make a
    // single report: the second of the two expected.
    method(kGdi, 0xFFC, 63u << 16 | 40);     // the last line, running past its end
    method(kGdi, 0x1000, 0xFFFFFFFF);
    EXPECT_EQ(board->misuse().size(), 2u);
    EXPECT_EQ(board->vram()[63 * kPitch + 63], 0x42);
}

// Each read of a free-space register allows that many bytes of methods.
TEST_F(Engine, FifoWritesBeyondTheFreeSpaceReadAreMisuse)
{
    // Eight bytes are room for two 4-byte methods, so the third one below is the first to exceed
    // it.
    board->scriptFifoFree({8});
    EXPECT_EQ(qorMmioRead16(bar0 + simhw::bar0::FIFO + kGdi * 0x2000 + 0x10), 8);
    method(kGdi, 0x3FC, 0x11);
    method(kGdi, 0x400, 0);
    EXPECT_TRUE(board->misuse().empty());
    method(kGdi, 0x404, 1u << 16 | 1);
    // Latches a colour without drawing, so the pixel drawn by the method before keeps 0x11.
    method(kGdi, 0x3FC, 0x22);
    ASSERT_EQ(board->misuse().size(), 1u) << "noted once until the next read";
    EXPECT_NE(board->misuse()[0].find("beyond the free space"), std::string::npos) << board->misuse()[0];
    EXPECT_EQ(board->vram()[0], 0x11) << "the engine still draws what arrives";
    qorMmioRead16(bar0 + simhw::bar0::FIFO + 0x10);
    method(kGdi, 0x404, 1u << 16 | 1);
    EXPECT_EQ(board->misuse().size(), 1u);
}

TEST_F(Engine, MethodsToUnboundSubchannelsAreMisuse)
{
    method(3, 0x300, 0x12345678);
    ASSERT_EQ(board->misuse().size(), 1u);
    EXPECT_EQ(board->misuse()[0], "method 0x300 to unbound subchannel 3");
}

// The master control's reset of the FIFO unbinds the subchannels; that of the
// engine forgets its raster operation, clip and pattern.
TEST_F(Engine, ResetForgetsTheBindingsAndTheDrawingState)
{
    // Leaves an xor and a 1 x 1 clip behind, so state surviving the reset would change the
    // rectangle drawn at the end.
    method(kRop, 0x300, 0x66);
    method(kClip, 0x300, 0);
    method(kClip, 0x304, 1u << 16 | 1);
    // Clears bits 8-15 and then sets them again, taking the units through reset and back into
    // operation before the next method.
    write(simhw::bar0::PMC + 0x200, 0xFFFF00FF);
    write(simhw::bar0::PMC + 0x200, 0xFFFFFFFF);
    method(kGdi, 0x3FC, 0x5A);
    ASSERT_EQ(board->misuse().size(), 1u);
    EXPECT_EQ(board->misuse()[0], "method 0x3FC to unbound subchannel 5");

    // Binding works again without rewriting the tables, so the reset has left the instance memory
    // in place.
    method(kGdi, 0, 0x80000012);
    // The colour is sent again because the earlier attempt met an unbound subchannel and was
    // dropped.
    method(kGdi, 0x3FC, 0x5A);
    method(kGdi, 0x400, 0);
    method(kGdi, 0x404, 4u << 16 | 2);
    BoxRec box{0, 0, 4, 2};
    dfbDrawSolidBox(&pixmap, 1, &box, GXcopy, 0xFF, 0x5A);
    EXPECT_EQ(vram(), reference) << "copied, not xored, and not clipped";
}

TEST_F(Engine, RasterOperationAndPatternLoadThroughTheEnginesRegisters)
{
    write(simhw::bar0::PGRAPH + 0x814, 0xF0); // pattern copy
    write(simhw::bar0::PGRAPH + 0x800, 0x21);
    write(simhw::bar0::PGRAPH + 0x804, 0x43);
    // Pixel (0, 0) takes the second colour, 0x43, and its right neighbour, with a clear bit, the
    // first, 0x21. The rectangle's own 0x99 shows in neither.
    write(simhw::bar0::PGRAPH + 0x808, 0x00000001); // pattern bit (0, 0)
    write(simhw::bar0::PGRAPH + 0x80C, 0);
    method(kGdi, 0x3FC, 0x99);
    method(kGdi, 0x400, 0);
    method(kGdi, 0x404, 2u << 16 | 1);
    EXPECT_EQ(board->vram()[0], 0x43);
    EXPECT_EQ(board->vram()[1], 0x21);
}

TEST_F(Engine, UnknownHandlesAreNoted)
{
    // The bind itself is reported; no further method is needed.
    method(3, 0, 0x8000FFFF);
    ASSERT_EQ(board->misuse().size(), 1u);
    EXPECT_NE(board->misuse()[0].find("0x8000FFFF"), std::string::npos);
}

} // namespace
