// The kit's software drawing, the reference for accelerated results.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

// One raster function on an 8-bit pixmap: filled with before, drawn on with pixel, and expected to
// hold after inside the box and before outside it.
struct AluCase {
    int alu;
    uint32_t planemask, pixel, before, after;
};

// GoogleTest finds this overload by argument type and uses it to describe a failing parameter in
// place of a raw byte dump.
void PrintTo(const AluCase &c, std::ostream *os) { *os << "function " << c.alu << std::hex << " planes 0x" << c.planemask; }

class SolidBox : public testing::TestWithParam<AluCase> {};

TEST_P(SolidBox, AppliesTheFunctionThroughThePlaneMask)
{
    const AluCase &c = GetParam();
    Pixmap pixmap(4, 3, 8, c.before);
    // Covers exactly (1, 1) and (2, 1), leaving untouched neighbours on every side.
    BoxRec box{1, 1, 3, 2};
    dfbDrawSolidBox(&pixmap.drawable, 1, &box, c.alu, c.planemask, c.pixel);
    EXPECT_EQ(pixmap.at(1, 1), c.after);
    EXPECT_EQ(pixmap.at(2, 1), c.after);
    EXPECT_EQ(pixmap.at(0, 1), c.before) << "outside the box";
    EXPECT_EQ(pixmap.at(1, 2), c.before) << "x2 and y2 are exclusive";
}

// Source 0x0F over 0xC3 meets all four pairings of source and destination bits, so a wrong
// function shows up in the result. The last two cases use partial masks: copying 0x5A through 0x0F
// keeps the high C and takes the low A, giving 0xCA.
INSTANTIATE_TEST_SUITE_P(Functions, SolidBox, testing::Values(
    AluCase{GXclear, 0xFF, 0x5A, 0xC3, 0x00}, AluCase{GXand, 0xFF, 0x0F, 0xC3, 0x03},
    AluCase{GXandReverse, 0xFF, 0x0F, 0xC3, 0x0C}, AluCase{GXcopy, 0xFF, 0x5A, 0xC3, 0x5A},
    AluCase{GXandInverted, 0xFF, 0x0F, 0xC3, 0xC0}, AluCase{GXnoop, 0xFF, 0x5A, 0xC3, 0xC3},
    AluCase{GXxor, 0xFF, 0xFF, 0xC3, 0x3C}, AluCase{GXor, 0xFF, 0x0F, 0xC3, 0xCF},
    AluCase{GXnor, 0xFF, 0x0F, 0xC3, 0x30}, AluCase{GXequiv, 0xFF, 0x0F, 0xC3, 0x33},
    AluCase{GXinvert, 0xFF, 0x00, 0xC3, 0x3C}, AluCase{GXorReverse, 0xFF, 0x0F, 0xC3, 0x3F},
    AluCase{GXcopyInverted, 0xFF, 0x0F, 0xC3, 0xF0}, AluCase{GXorInverted, 0xFF, 0x0F, 0xC3, 0xF3},
    AluCase{GXnand, 0xFF, 0x0F, 0xC3, 0xFC}, AluCase{GXset, 0xFF, 0x00, 0xC3, 0xFF},
    AluCase{GXcopy, 0x0F, 0x5A, 0xC3, 0xCA}, AluCase{GXxor, 0xF0, 0xFF, 0xC3, 0x33}));

TEST(SoftwareDrawing, BoxesStayInsideTheDrawable)
{
    Pixmap pixmap(4, 4, 32, 1);
    // Clamped to the pixmap these become x and y 0 to 1, and the single pixel (3, 3). Pixel (2, 2)
    // lies between them and must stay 1.
    BoxRec boxes[] = {{-5, -5, 2, 2}, {3, 3, 400, 400}};
    dfbDrawSolidBox(&pixmap.drawable, 2, boxes, GXcopy, 0xFFFFFFFF, 0xABCDEF01);
    EXPECT_EQ(pixmap.at(0, 0), 0xABCDEF01u);
    EXPECT_EQ(pixmap.at(1, 1), 0xABCDEF01u);
    EXPECT_EQ(pixmap.at(2, 2), 1u);
    EXPECT_EQ(pixmap.at(3, 3), 0xABCDEF01u);
}

// The length of expected also sets the pixmap's width and the line's length, so one character
// stands for one pixel.
struct DashCase {
    const char *name;
    std::vector<uint8_t> dashes;
    int offset;
    bool doubleDash;
    std::string expected; // '#' the foreground, '-' the background, '.' untouched
};

void PrintTo(const DashCase &c, std::ostream *os) { *os << c.name; }

class DashedLines : public testing::TestWithParam<DashCase> {};

// A zero-width line along one row from its first pixel to its last.
TEST_P(DashedLines, FollowTheListFromTheOffset)
{
    const DashCase &c = GetParam();
    const int width = static_cast<int>(c.expected.size());
    Pixmap row(width, 1, 8);
    // The null clip leaves the line unclipped, and 9 and 4 are the foreground and background that
    // the loop below turns back into characters.
    emulDrawDashedLine(&row.drawable, nullptr, GXcopy, 0xFF, 9, 4, c.doubleDash, c.dashes.data(),
                       static_cast<int>(c.dashes.size()), c.offset, 0, 0, width - 1, 0);
    std::string drawn;
    for (int x = 0; x < width; ++x) drawn += row.at(x, 0) == 9 ? '#' : row.at(x, 0) == 4 ? '-' : '.';
    EXPECT_EQ(drawn, c.expected);
}

// Tracing {3} from offset 4: positions 4 and 5 finish the gap, three pixels are on, three off,
// then two on. {1, 2, 3} taken twice runs 1 on, 2 off, 3 on, 1 off, 2 on, 3 off, and the
// thirteenth pixel starts over. A list with no length draws a solid line.
INSTANTIATE_TEST_SUITE_P(Lists, DashedLines, testing::Values(
    DashCase{"offset", {2, 1}, 1, false, "#.##.##"},
    DashCase{"double_dashes_draw_the_gaps_in_the_background", {2, 1}, 0, true, "##-##-#"},
    // An odd list is taken twice over: {3} is on 3, off 3.
    DashCase{"one_dash", {3}, 0, false, "###...###."},
    DashCase{"one_dash_from_its_off_half", {3}, 4, false, "..###...##"},
    DashCase{"three_dashes", {1, 2, 3}, 0, true, "#--###-##---#"},
    DashCase{"no_length", {0}, 0, false, "#####"}),
    [](const auto &info) { return std::string(info.param.name); });

// An overlapping copy within one pixmap must read every source pixel before overwriting it.
struct CopyCase {
    const char *name;
    int16_t srcX, srcY, dstX, dstY;
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class OverlappingCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(OverlappingCopy, MovesTheAreaIntact)
{
    const CopyCase &c = GetParam();
    NumberedMove move(c.srcX, c.srcY, c.dstX, c.dstY);
    // The area is 5 by 4, larger than any shift in the cases below, so source and destination
    // overlap each time.
    BoxRec box{c.dstX, c.dstY, static_cast<int16_t>(c.dstX + 5), static_cast<int16_t>(c.dstY + 4)};
    DDXPointRec source{c.srcX, c.srcY};
    emulCopyArea(&move.pixmap.drawable, &move.pixmap.drawable, nullptr, 1, &source, &box, GXcopy, 0xFF);
    // Comparing the whole memory also catches stray writes outside the box.
    EXPECT_EQ(move.pixmap.memory, move.expected.memory);
}

// The four cases reach each walking order in copyBoxes: down_right has dy = -2 and goes bottom up,
// right has dy = 0 and dx = -2 and goes right to left, while up_left and left use the plain
// forward order.
INSTANTIATE_TEST_SUITE_P(Directions, OverlappingCopy, testing::Values(
    CopyCase{"down_right", 1, 1, 2, 3}, CopyCase{"up_left", 2, 3, 1, 1},
    CopyCase{"right", 1, 2, 3, 2}, CopyCase{"left", 3, 2, 1, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SoftwareDrawing, FillHooksUseTheReducedFunctionOfTheGC)
{
    Pixmap pixmap(6, 3, 8, 0x0F);
    // The xor and its pixel live in the private record alone; the GC's own function and foreground
    // stay zero. 0x0F ^ 0xFF = 0xF0 thus shows which pair was used.
    pgcPrivGC reduced{GXxor, 0xFF, nullptr, nullptr};
    GCRec gc{};
    gc.planemask = 0xFF;
    gc.devPrivates[pgcGCIndex] = &reduced;
    // With the widths below, the spans cover x 0 to 1 on row 0 and x 2 to 4 on row 2; the checks
    // sit on either side of each right end.
    DDXPointRec spans[] = {{0, 0}, {2, 2}};
    int widths[] = {2, 3};
    emulFillSpan(&pixmap.drawable, &gc, 2, spans, widths);
    EXPECT_EQ(pixmap.at(1, 0), 0xF0u);
    EXPECT_EQ(pixmap.at(2, 0), 0x0Fu);
    EXPECT_EQ(pixmap.at(4, 2), 0xF0u);
    EXPECT_EQ(pixmap.at(5, 2), 0x0Fu);
}

// Two 3-pixel-wide glyphs: an "L" (left bearing 1) and a dot.
const uint32_t kL[] = {0x1, 0x1, 0x7};
// The lowest bit is the leftmost pixel, so 0x2 sets the middle of three.
const uint32_t kDot[] = {0x2};
// The metrics run left bearing, right bearing, advance, ascent, descent. Ascent 2 plus descent 1
// gives the three rows of bits, the last of them on the baseline row.
CharInfoRec glyphL{{1, 4, 5, 2, 1, 0}, kL};
CharInfoRec glyphDot{{0, 3, 4, 0, 1, 0}, kDot};

// Foreground 0xAA, background 0x55 and the initial 0x11 all differ, so a check can tell glyph,
// filled box and untouched pixel apart. The GC points at the fixture's own font, so a copied
// fixture would still refer to the original's font.
struct TextFixture {
    TextFixture() : pixmap(16, 6, 8, 0x11)
    {
        font.info.fontAscent = 3;
        font.info.fontDescent = 2;
        gc.font = &font;
        gc.planemask = 0xFF;
        gc.alu = GXcopy;
        gc.fgPixel = 0xAA;
        gc.bgPixel = 0x55;
    }
    Pixmap pixmap;
    FontRec font{};
    GCRec gc{};
    CharInfoPtr glyphs[2] = {&glyphL, &glyphDot};
};

TEST(SoftwareDrawing, PolyGlyphsDrawOnlyTheirSetBits)
{
    TextFixture t;
    t.pixmap.drawable.x = 1; // drawable origin is added
    miPolyGlyphBlt(&t.pixmap.drawable, &t.gc, 1, 3, 2, t.glyphs, nullptr);
    // The L's rows start at y = 3 - 2 = 1, x = 1 + 1 + 1 = 3.
    EXPECT_EQ(t.pixmap.at(3, 1), 0xAAu);
    EXPECT_EQ(t.pixmap.at(4, 1), 0x11u);
    EXPECT_EQ(t.pixmap.at(3, 3), 0xAAu);
    EXPECT_EQ(t.pixmap.at(5, 3), 0xAAu);
    EXPECT_EQ(t.pixmap.at(6, 3), 0x11u);
    // The dot follows at x = 2 + 5, its middle pixel on the baseline row.
    EXPECT_EQ(t.pixmap.at(8, 3), 0xAAu);
    EXPECT_EQ(t.pixmap.at(7, 3), 0x11u);
}

TEST(SoftwareDrawing, GlyphsAreClippedByTheGC)
{
    TextFixture t;
    // A region of extents alone, ending before x = 4. The L's bottom row covers x 2 to 4, so its
    // last pixel is cut, and the dot's pixel at 1 + 5 + 1 = 7 falls outside as well.
    RegionRec clip{{0, 0, 4, 6}, 0, nullptr};
    t.gc.pCompositeClip = &clip;
    miPolyGlyphBlt(&t.pixmap.drawable, &t.gc, 1, 3, 2, t.glyphs, nullptr);
    EXPECT_EQ(t.pixmap.at(2, 3), 0xAAu);
    EXPECT_EQ(t.pixmap.at(3, 3), 0xAAu);
    EXPECT_EQ(t.pixmap.at(4, 3), 0x11u) << "outside the clip";
    EXPECT_EQ(t.pixmap.at(7, 3), 0x11u);
}

TEST(SoftwareDrawing, ImageGlyphsFillTheFontBoxFirst)
{
    TextFixture t;
    // If xor were honoured, the background would come out as 0x11 ^ 0x55 = 0x44 and not 0x55.
    t.gc.alu = GXxor; // image text copies whatever the function
    miImageGlyphBlt(&t.pixmap.drawable, &t.gc, 2, 3, 2, t.glyphs, nullptr);
    // The box runs from the origin over both advances, 2 to 2 + 5 + 4 = 11 exclusive, and from row
    // 3 - 3 = 0 through row 3 + 2 - 1 = 4.
    for (int x = 2; x < 11; ++x) {
        EXPECT_EQ(t.pixmap.at(x, 0), 0x55u) << x;
        EXPECT_EQ(t.pixmap.at(x, 4), 0x55u) << x;
    }
    EXPECT_EQ(t.pixmap.at(1, 2), 0x11u);
    EXPECT_EQ(t.pixmap.at(11, 2), 0x11u);
    EXPECT_EQ(t.pixmap.at(2, 5), 0x11u) << "below the descent";
    EXPECT_EQ(t.pixmap.at(3, 1), 0xAAu);
}

TEST(SoftwareDrawing, ImageTextWithNegativeWidthFillsLeftOfTheOrigin)
{
    TextFixture t;
    // An advance of -4 with no bitmap rows or columns: from origin 8 the background must cover x 4
    // to 7.
    CharInfoRec back{{0, 0, -4, 0, 0, 0}, nullptr};
    CharInfoPtr glyphs[] = {&back};
    miImageGlyphBlt(&t.pixmap.drawable, &t.gc, 8, 3, 1, glyphs, nullptr);
    EXPECT_EQ(t.pixmap.at(4, 2), 0x55u);
    EXPECT_EQ(t.pixmap.at(7, 2), 0x55u);
    EXPECT_EQ(t.pixmap.at(8, 2), 0x11u);
    EXPECT_EQ(t.pixmap.at(3, 2), 0x11u);
}

TEST(SoftwareDrawing, GlyphExtentsSpanTheWholeString)
{
    FontRec font{};
    font.info.fontAscent = 3;
    font.info.fontDescent = 2;
    CharInfoPtr glyphs[] = {&glyphL, &glyphDot};
    // Left uninitialised on purpose of the call below, which clears the record before filling it.
    ExtentInfoRec extents;
    QueryGlyphExtents(&font, glyphs, 2, &extents);
    EXPECT_EQ(extents.overallWidth, 9);
    EXPECT_EQ(extents.overallLeft, 1);
    // The dot starts at the L's advance of 5 and its right bearing adds 3.
    EXPECT_EQ(extents.overallRight, 8);
    EXPECT_EQ(extents.overallAscent, 2);
    EXPECT_EQ(extents.overallDescent, 1);
    EXPECT_EQ(extents.fontAscent, 3);
    EXPECT_EQ(extents.fontDescent, 2);
    // Reusing the filled record shows that an empty string resets the earlier width of 9.
    QueryGlyphExtents(&font, glyphs, 0, &extents);
    EXPECT_EQ(extents.overallWidth, 0);
}

} // namespace
