// Text drawn by the engine's glyph methods, held against the kit's software
// glyph routines.
#include "nv_test_support.h"

namespace {

using namespace nvtest;

// validateText in nvGC.cc asks for both of these flags before it installs the engine's image text.
constexpr uint32_t kTerminal = FONT_NO_OVERLAP | FONT_TERMINAL;

// A 6 x 13 terminal font.
TestFont terminalFont(int width = 6)
{
    // The ink runs from 0 to the full advance, 10 rows above the baseline and 3 below, so
    // neighbouring glyphs touch without overlapping.
    const xCharInfo cell{0, static_cast<int16_t>(width), static_cast<int16_t>(width), 10, 3, 0};
    return TestFont({cell, cell, cell}, 10, 3, kTerminal);
}

// Glyphs of the three upload layouts, with bearings on both sides.
TestFont proportionalFont()
{
    // Right minus left bearing gives ink widths of 5, 12 and 20 pixels, which uploadGlyph sends as
    // four rows, two rows and one row to a data word. The bearings of -1 and 1 also tell a glyph's
    // ink position from its pen position.
    return TestFont({{-1, 4, 5, 8, 2, 0}, {1, 13, 14, 11, 0, 0}, {0, 20, 21, 5, 4, 0}}, 11, 4, FONT_NO_OVERLAP);
}

enum class Op { ImageNonTE, PolyNonTE, PolyTE, ImageTE };

using GlyphOp = void (*)(DrawablePtr, GCPtr, int, int, unsigned int, CharInfoPtr *, void *);

GlyphOp driverOp(Op op)
{
    switch (op) {
    case Op::ImageNonTE: return nvImageGlyphBltNonTE;
    case Op::PolyNonTE: return nvPolyGlyphBltNonTE;
    case Op::PolyTE: return nvPolyGlyphBltTE;
    default: return nvImageGlyphBltTE;
    }
}

// The software reference depends only on whether a background is painted, so the TE and NonTE
// forms of an operation are held against the same routine.
bool isImage(Op op) { return op == Op::ImageNonTE || op == Op::ImageTE; }

struct TextCase {
    const char *name;
    int bpp;
    Op op;
    int alu;
    bool terminal;       // the 6 x 13 terminal font, else the proportional one
    const char *text;
    int16_t originX, originY;
    // Boxes are in screen coordinates, as drawText intersects them with a text box that already
    // includes the drawable's origin. An empty list leaves the clip the GC came with.
    std::vector<BoxRec> clip;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class Text : public AcceleratedScreen, public testing::WithParamInterface<TextCase> {
protected:
    // Draws the text through the driver into the window and through the kit's
    // software into the pixmap, with the same GC state.
    void draw(const TextCase &c, TestFont &font, int fillStyle = FillSolid)
    {
        // Both drawables get the same origin, since it is added to the text position: with an
        // origin of (8, 4), text asked for at (30, 20) starts at (38, 24) in both pictures.
        window.x = pixmap.x = c.originX;
        window.y = pixmap.y = c.originY;
        // The region borrows the case's boxes and the GCs hold only its address, so it has to stay
        // alive until both draws are done.
        RegionRec clip{{0, 0, 1024, kRows}, static_cast<int32_t>(c.clip.size()),
                       const_cast<BoxRec *>(c.clip.data())};
        std::vector<CharInfoPtr> glyphs = font.text(c.text);
        kithost::GC onScreen(&window), inMemory(&pixmap);
        for (kithost::GC *gc : {&onScreen, &inMemory}) {
            (*gc)->alu = static_cast<uint8_t>(c.alu);
            (*gc)->fgPixel = 0x00A1B2C3;
            (*gc)->bgPixel = 0x00304050;
            (*gc)->fillStyle = static_cast<uint8_t>(fillStyle);
            (*gc)->font = &font.font;
            if (!c.clip.empty()) (*gc)->pCompositeClip = &clip;
        }
        const auto n = static_cast<unsigned>(glyphs.size());
        // The entry point is called directly, not through gc->ops, so the GC needs no validation
        // and operations that validateText doesn't install are covered too.
        driverOp(c.op)(&window, onScreen.get(), 30, 20, n, glyphs.data(), nullptr);
        (isImage(c.op) ? miImageGlyphBlt : miPolyGlyphBlt)(&pixmap, inMemory.get(), 30, 20, n, glyphs.data(), nullptr);
    }
};

TEST_P(Text, MatchesTheSoftwareGlyphs)
{
    const TextCase &c = GetParam();
    start(c.bpp);
    TestFont font = c.terminal ? terminalFont() : proportionalFont();
    draw(c, font);
    expectScreenIsReference();
    // Equal pictures alone would not show who drew the window, so the glyph data port must have
    // been written as well. Only TE image text uses the opaque methods, whose data starts at
    // 0x1400 instead of 0x1000.
    EXPECT_GT(countWrites(*board, kBitmapObj + (c.op == Op::ImageTE ? 0x1400 : 0x1000)), 0);
    expectNoMisuse();
}

// The clip boxes are placed to cut through glyphs. In image_over_two_clip_boxes the third glyph
// covers x 42 to 48 and the boxes meet at 45, while the second box starts at row 14, below the
// text's top row 10. The GXxor and GXinvert image cases must still look like plain copies.
INSTANTIATE_TEST_SUITE_P(Cases, Text, testing::Values(
    TextCase{"image_terminal_8", 8, Op::ImageNonTE, GXcopy, true, "01201", 0, 0, {}},
    TextCase{"image_terminal_16", 16, Op::ImageNonTE, GXcopy, true, "01201", 0, 0, {}},
    TextCase{"image_terminal_32", 32, Op::ImageNonTE, GXcopy, true, "01201", 0, 0, {}},
    TextCase{"image_ignores_the_function", 8, Op::ImageNonTE, GXxor, true, "210", 0, 0, {}},
    TextCase{"image_in_a_moved_window", 32, Op::ImageNonTE, GXcopy, true, "0011", 8, 4, {}},
    TextCase{"image_over_two_clip_boxes", 8, Op::ImageNonTE, GXcopy, true, "012012", 0, 0, {{0, 0, 45, 64}, {45, 14, 200, 30}}},
    TextCase{"poly_proportional_8", 8, Op::PolyNonTE, GXcopy, false, "0122100", 0, 0, {}},
    TextCase{"poly_proportional_xor_16", 16, Op::PolyNonTE, GXxor, false, "210", 3, 9, {}},
    TextCase{"poly_proportional_xor_32", 32, Op::PolyNonTE, GXxor, false, "210", 3, 9, {}},
    TextCase{"poly_proportional_clipped", 8, Op::PolyNonTE, GXor, false, "012012", 0, 0, {{20, 0, 50, 17}, {52, 15, 90, 64}}},
    TextCase{"poly_terminal_8", 8, Op::PolyTE, GXcopy, true, "0120", 0, 0, {}},
    TextCase{"poly_terminal_and_32", 32, Op::PolyTE, GXand, true, "0120", 0, 0, {{0, 0, 50, 22}}},
    TextCase{"opaque_terminal_8", 8, Op::ImageTE, GXcopy, true, "2102", 0, 0, {}},
    TextCase{"opaque_terminal_16", 16, Op::ImageTE, GXcopy, true, "2102", 0, 0, {}},
    TextCase{"opaque_terminal_32", 32, Op::ImageTE, GXinvert, true, "2102", 5, 2, {{0, 0, 48, 64}, {48, 0, 1024, 21}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Text, EachClipBoxTheTextTouchesDrawsItOnce)
{
    start(8);
    TestFont font = terminalFont();
    // Four glyphs cover x 30 to 54 and rows 10 to 23. The first two boxes meet at x 40, inside the
    // second glyph, and the third starts at row 50, so its intersection with the text is empty.
    const TextCase c{"straddle", 8, Op::ImageNonTE, GXcopy, true, "0120", 0, 0,
                     {{0, 0, 40, 64}, {40, 0, 1024, 64}, {0, 50, 1024, 64}}};
    draw(c, font);
    expectScreenIsReference();
    // Each box gets all four glyphs, even those wholly outside it, because drawGlyphs leaves the
    // cutting to the clip rectangle; that makes eight position writes.
    EXPECT_EQ(countWrites(*board, kBitmapObj + 0xFFC), 2 * 4) << "the third box lies below the text";
    EXPECT_EQ(countWrites(*board, kBitmapObj + 0x404), 2) << "one background rectangle per box";
}

TEST_F(Text, TheBackgroundWaitsForItsColourAndRectangleAtOnce)
{
    start(8);
    TestFont font = terminalFont();
    nvModule.currentRop = GXcopy; // no raster operation to load first
    // With no words counted as free, the first wait has to ask the board, which then answers from
    // the script below.
    hw->fifoFree = 0;
    board->scriptFifoFree({4, 12}); // one word free, then three
    draw({"background", 8, Op::ImageNonTE, GXcopy, true, "0", 0, 0, {}}, font);
    expectScreenIsReference();
    const long colour = positionOf(*board, mmio(kBitmapObj + 0x3FC, 0x00304050));
    ASSERT_GE(colour, 0);
    const std::vector<size_t> &reads = board->fifoFreeReads();
    ASSERT_GE(reads.size(), 2u);
    // Each read is logged with the number of writes made before it. A wait for one word at a time
    // would let the colour out after the first read, and the second would then stand at colour +
    // 1.
    EXPECT_EQ(reads[0], static_cast<size_t>(colour));
    EXPECT_EQ(reads[1], static_cast<size_t>(colour)) << "one free word does not let the colour go ahead of its rectangle";
}

TEST_F(Text, NonSolidFillsAreDrawnInSoftware)
{
    for (Op op : {Op::ImageNonTE, Op::PolyNonTE, Op::PolyTE, Op::ImageTE}) {
        start(8);
        TestFont font = terminalFont();
        draw({"stippled", 8, op, GXcopy, true, "012", 0, 0, {}}, font, FillStippled);
        expectScreenIsReference();
        EXPECT_EQ(fifoWrites(*board), 0);
    }
}

TEST_F(Text, ImageTextWithNegativeWidthFillsLeftOfTheOrigin)
{
    start(8);
    // The glyph advances by -24 and has no ink, so whatever appears on the screen is background.
    TestFont font({{0, 0, -24, 0, 0, 0}}, 10, 3, kTerminal);
    draw({"backwards", 8, Op::ImageNonTE, GXcopy, true, "00", 40, 0, {{0, 0, 1024, 64}}}, font);
    expectScreenIsReference();
    // Two glyphs advance by -48 from x 30 + 40 = 70, so textBox starts the background at 22. This
    // rectangle method takes x in the high half and y in the low one, the reverse of the glyph
    // methods.
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0x400), uint32_t(70 - 48) << 16 | (20 - 10));
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0x404), 48u << 16 | 13);
}

// The kit allows a GC without a composite clip: the drawable's own box limits the text.
TEST_F(Text, WithoutAClipTheDrawablesBoxLimitsTheText)
{
    for (Op op : {Op::ImageNonTE, Op::PolyNonTE, Op::PolyTE, Op::ImageTE}) {
        start(8);
        // The text would run from x 30 to 66; the narrowed window leaves the first glyph and four
        // columns of the second.
        window.width = 40;
        TestFont font = terminalFont();
        std::vector<CharInfoPtr> glyphs = font.text("012012");
        // A region without a box list stands for its extents, so the reference is clipped to the
        // same 40 columns that drawText must derive from the window itself.
        RegionRec windowBox{{0, 0, 40, kRows}, 0, nullptr};
        kithost::GC onScreen(&window), inMemory(&pixmap);
        for (kithost::GC *gc : {&onScreen, &inMemory}) {
            (*gc)->fgPixel = 0xC3;
            (*gc)->bgPixel = 0x50;
            (*gc)->font = &font.font;
        }
        onScreen->pCompositeClip = nullptr;
        inMemory->pCompositeClip = &windowBox;
        driverOp(op)(&window, onScreen.get(), 30, 20, 6, glyphs.data(), nullptr);
        (isImage(op) ? miImageGlyphBlt : miPolyGlyphBlt)(&pixmap, inMemory.get(), 30, 20, 6, glyphs.data(), nullptr);
        expectScreenIsReference();
    }
}

TEST_F(Text, WithoutAFontOrGlyphsNothingIsDrawn)
{
    for (Op op : {Op::ImageNonTE, Op::PolyNonTE, Op::PolyTE, Op::ImageTE}) {
        start(8);
        TestFont font = terminalFont();
        std::vector<CharInfoPtr> glyphs = font.text("01");
        kithost::GC gc(&window);
        gc->font = nullptr;
        driverOp(op)(&window, gc.get(), 30, 20, 2, glyphs.data(), nullptr);
        gc->font = &font.font;
        // Here the font is present but the count is zero and the glyph list null, so the other
        // half of drawText's first check has to stop the call.
        driverOp(op)(&window, gc.get(), 30, 20, 0, nullptr, nullptr);
        EXPECT_TRUE(board->writes().empty());
        expectScreenIsReference();
    }
}

TEST_F(Text, FixedMetricsWithoutACellDrawNothing)
{
    start(8);
    TestFont font({{0, 0, 0, 0, 0, 0}}, 0, 0, kTerminal);
    // Only the operations with fixed metrics are tried, as drawText's early return for a cell
    // without width and height applies to them alone.
    for (Op op : {Op::PolyTE, Op::ImageTE}) draw({"empty", 8, op, GXcopy, true, "000", 0, 0, {}}, font);
    EXPECT_TRUE(board->writes().empty());
}

struct UploadCase {
    const char *name;
    int width;
    long dataWords;
    // The padded height is in the high half and the padded row width in the low one. Thirteen rows
    // of 12 pixels go two to a word, so the height is rounded up to 14, the width to 16, and seven
    // data words are sent.
    uint32_t sourceSize;
};

void PrintTo(const UploadCase &c, std::ostream *os) { *os << c.name; }

class GlyphUpload : public AcceleratedScreen, public testing::WithParamInterface<UploadCase> {};

TEST_P(GlyphUpload, PacksNarrowGlyphsAndSendsWideOnesByRow)
{
    const UploadCase &c = GetParam();
    start(8);
    TestFont font = terminalFont(c.width);
    CharInfoPtr glyph = &font.glyphs[1];
    kithost::GC onScreen(&window), inMemory(&pixmap);
    onScreen->font = inMemory->font = &font.font;
    nvPolyGlyphBltNonTE(&window, onScreen.get(), 100, 30, 1, &glyph, nullptr);
    miPolyGlyphBlt(&pixmap, inMemory.get(), 100, 30, 1, &glyph, nullptr);
    expectScreenIsReference();
    EXPECT_EQ(countWrites(*board, kBitmapObj + 0x1000), c.dataWords);
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0xFF4), c.sourceSize);
    // The glyph size keeps the real 13 rows and width while the source size above is padded, so
    // the filler bits are not drawn.
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0xFF8), 13u << 16 | uint32_t(c.width));
    EXPECT_EQ(lastWrite(*board, Space::Mmio, kBitmapObj + 0xFFC), 20u << 16 | 100);
}

// Widths 8 and 16 are the last of their packed layouts. At 40 pixels a row needs two words, so 13
// rows take 26.
INSTANTIATE_TEST_SUITE_P(Widths, GlyphUpload, testing::Values(
    UploadCase{"w6", 6, 4, 16u << 16 | 8}, UploadCase{"w8", 8, 4, 16u << 16 | 8},
    UploadCase{"w12", 12, 7, 14u << 16 | 16}, UploadCase{"w16", 16, 7, 14u << 16 | 16},
    UploadCase{"w20", 20, 13, 13u << 16 | 32}, UploadCase{"w40", 40, 26, 13u << 16 | 64}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
