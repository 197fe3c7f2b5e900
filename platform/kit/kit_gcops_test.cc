// The kit's drawing beyond solid boxes and glyphs: bitmaps, images, tiles,
// lines and the GC operations.
#include <gtest/gtest.h>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

using Picture = std::vector<std::string>;

// A GC drawing copies of pixel 9 with all planes and no clip.
GCRec solidGC()
{
    GCRec gc{};
    gc.alu = GXcopy;
    gc.planemask = 0xFF;
    gc.fgPixel = 9;
    gc.bgPixel = 4;
    return gc;
}

TEST(BoxDrawing, StipplesAreAnchoredAtTheirOrigin)
{
    const uint8_t checker[] = {0x1, 0x2}; // 2 x 2: set at (0, 0) and (1, 1)
    ddxBitmapRec stipple{checker, 2, 2, 1};
    Pixmap transparent(5, 3, 8), opaque(5, 3, 8);
    BoxRec box{0, 0, 5, 3};
    emulDrawStippledBox(&transparent.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 0, &stipple, 1, 0);
    emulDrawStippledBox(&opaque.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 1, &stipple, 1, 0);
    EXPECT_EQ(transparent.picture(0), (Picture{".#.#.", "#.#.#", ".#.#."}));
    EXPECT_EQ(opaque.at(0, 0), 4u);
    EXPECT_EQ(opaque.at(1, 0), 9u);
}

TEST(BoxDrawing, TilesRepeatFromTheirOrigin)
{
    Pixmap tile(2, 1, 32);
    tile.set(0, 0, 0x111);
    tile.set(1, 0, 0x222);
    Pixmap target(4, 2, 32);
    BoxRec box{1, 0, 4, 2};
    emulDrawTiledBox(&target.drawable, 1, &box, GXcopy, 0xFFFFFFFF, &tile.drawable, 0, 0);
    EXPECT_EQ(target.at(0, 0), 0u);
    EXPECT_EQ(target.at(1, 0), 0x222u);
    EXPECT_EQ(target.at(2, 1), 0x111u);
    EXPECT_EQ(target.at(3, 1), 0x222u);
}

TEST(BoxDrawing, ImagesGoInAndComeBackOut)
{
    const uint32_t image[2][3] = {{1, 2, 3}, {4, 5, 6}};
    Pixmap target(4, 4, 32);
    BoxRec box{2, 1, 4, 3};
    DDXPointRec from{1, 0}; // the image's columns 1 and 2
    dfbWriteImage(&target.drawable, 1, &box, GXcopy, 0xFFFFFFFF, reinterpret_cast<const uint8_t *>(image), 12, &from);
    uint32_t back[2][2];
    dfbReadImage(&target.drawable, 2, 1, 2, 2, reinterpret_cast<uint8_t *>(back), 8);
    EXPECT_EQ(back[0][0], 2u);
    EXPECT_EQ(back[0][1], 3u);
    EXPECT_EQ(back[1][0], 5u);
    EXPECT_EQ(back[1][1], 6u);
    EXPECT_EQ(target.at(1, 1), 0u);
}

TEST(BoxDrawing, BitmapsExpandToForegroundAndBackground)
{
    const uint8_t bits[] = {0x05}; // pixels 0 and 2 set
    ddxBitmapRec bitmap{bits, 3, 1, 1};
    Pixmap transparent(3, 1, 8, 7), opaque(3, 1, 8, 7);
    BoxRec box{0, 0, 3, 1};
    DDXPointRec origin{0, 0};
    emulWriteBitmap(&transparent.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 0, &bitmap, &origin);
    emulWriteBitmap(&opaque.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 1, &bitmap, &origin);
    EXPECT_EQ(transparent.at(1, 0), 7u);
    EXPECT_EQ(opaque.at(1, 0), 4u);
    EXPECT_EQ(opaque.at(2, 0), 9u);

    uint8_t plane[1] = {0xF0};
    emulReadBitmap(&opaque.drawable, 0, 0, 3, 1, 0x1, plane, 1); // 9 and 9 have bit 0, 4 has not
    EXPECT_EQ(plane[0], 0xF5);
}

TEST(BoxDrawing, CopyPlaneTurnsOneBitIntoGCColours)
{
    Pixmap source(2, 1, 8), target(2, 1, 8);
    source.set(0, 0, 0x4);
    source.set(1, 0, 0x3);
    GCRec gc = solidGC();
    BoxRec box{0, 0, 2, 1};
    DDXPointRec from{0, 0};
    emulCopyPlane(&source.drawable, &target.drawable, &gc, 1, &from, &box, GXcopy, 0xFF, 0x4);
    EXPECT_EQ(target.at(0, 0), 9u);
    EXPECT_EQ(target.at(1, 0), 4u);
}

struct LineCase {
    const char *name;
    int x1, y1, x2, y2;
    Picture expected;
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class SolidLines : public testing::TestWithParam<LineCase> {};

TEST_P(SolidLines, IncludeBothEnds)
{
    const LineCase &c = GetParam();
    Pixmap target(5, 3, 8);
    emulDrawSolidLine(&target.drawable, nullptr, GXcopy, 0xFF, 9, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(target.picture(0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, SolidLines, testing::Values(
    LineCase{"horizontal", 1, 1, 3, 1, {".....", ".###.", "....."}},
    LineCase{"backwards", 3, 1, 1, 1, {".....", ".###.", "....."}},
    LineCase{"steep", 0, 0, 1, 2, {"#....", "#....", ".#..."}},
    LineCase{"diagonal_off_the_edge", 2, 0, 6, 4, {"..#..", "...#.", "....#"}},
    LineCase{"point", 4, 2, 4, 2, {".....", ".....", "....#"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Lines, DashesFollowTheListFromTheOffset)
{
    const uint8_t dashes[] = {2, 1};
    Pixmap single(7, 1, 8), twice(7, 1, 8);
    emulDrawDashedLine(&single.drawable, nullptr, GXcopy, 0xFF, 9, 4, 0, dashes, 2, 1, 0, 0, 6, 0);
    emulDrawDashedLine(&twice.drawable, nullptr, GXcopy, 0xFF, 9, 4, 1, dashes, 2, 0, 0, 0, 6, 0);
    EXPECT_EQ(single.picture(0), Picture{"#.##.##"});
    EXPECT_EQ(twice.at(2, 0), 4u) << "double dashes draw the gaps in the background";
    EXPECT_EQ(twice.at(3, 0), 9u);
}

TEST(Lines, ClipAndPlaneMaskApply)
{
    Pixmap target(4, 1, 8, 0xF0);
    BoxRec inside{1, 0, 3, 1};
    RegionRec clip{inside, 0, nullptr};
    emulDrawSolidLine(&target.drawable, &clip, GXcopy, 0x0F, 0x09, 0, 0, 3, 0);
    EXPECT_EQ(target.at(0, 0), 0xF0u);
    EXPECT_EQ(target.at(1, 0), 0xF9u);
    EXPECT_EQ(target.at(3, 0), 0xF0u);
}

// ---- GC operations ----

TEST(GCOperations, FilledRectanglesFollowTheClipBoxes)
{
    Pixmap target(6, 3, 8);
    target.drawable.x = 1; // drawable-relative coordinates
    GCRec gc = solidGC();
    BoxRec boxes[] = {{0, 0, 3, 3}, {4, 0, 6, 1}};
    RegionRec clip{{0, 0, 6, 3}, 2, boxes};
    gc.pCompositeClip = &clip;
    xRectangle rect{0, 0, 5, 2};
    pgcPolyFillRect(&target.drawable, &gc, 1, &rect);
    EXPECT_EQ(target.picture(0), (Picture{".##.##", ".##...", "......"}));
}

TEST(GCOperations, RectangleOutlinesAndPolygons)
{
    Pixmap outline(5, 4, 8), polygon(5, 4, 8);
    GCRec gc = solidGC();
    xRectangle rect{0, 0, 3, 2};
    miPolyRectangle(&outline.drawable, &gc, 1, &rect);
    EXPECT_EQ(outline.picture(0), (Picture{"####.", "#..#.", "####.", "....."}));
    DDXPointRec square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    miFillPolygon(&polygon.drawable, &gc, 0, 0, 4, square);
    EXPECT_EQ(polygon.picture(0), (Picture{".....", ".###.", ".###.", "....."}));
}

TEST(GCOperations, PointsAndLinesInPreviousMode)
{
    Pixmap points(4, 2, 8), lines(4, 3, 8);
    GCRec gc = solidGC();
    DDXPointRec relative[] = {{1, 0}, {1, 1}, {1, -1}};
    pgcPolyPoint(&points.drawable, &gc, 1, 3, relative);
    EXPECT_EQ(points.picture(0), (Picture{".#.#", "..#."}));
    DDXPointRec path[] = {{0, 0}, {3, 0}, {0, 2}};
    miZeroLine(&lines.drawable, &gc, 1, 3, path);
    EXPECT_EQ(lines.picture(0), (Picture{"####", "...#", "...#"}));
}

TEST(GCOperations, CopyAreaIsClipped)
{
    Pixmap target(6, 2, 8);
    for (int x = 0; x < 3; ++x) target.set(x, 0, static_cast<uint32_t>(x + 1));
    GCRec gc = solidGC();
    RegionRec clip{{0, 0, 5, 2}, 0, nullptr};
    gc.pCompositeClip = &clip;
    pgcCopyArea(&target.drawable, &target.drawable, &gc, 0, 0, 3, 1, 3, 1);
    EXPECT_EQ(target.at(3, 1), 1u);
    EXPECT_EQ(target.at(4, 1), 2u);
    EXPECT_EQ(target.at(5, 1), 0u) << "outside the clip";
}

struct PieceOrderCase {
    const char *name;
    int srcx, srcy, dstx, dsty;
    std::vector<BoxRec> clip; // listed in the order a region keeps them
};

void PrintTo(const PieceOrderCase &c, std::ostream *os) { *os << c.name; }

class ClippedCopies : public testing::TestWithParam<PieceOrderCase> {};

// A copy cut into several clip boxes moves the area intact in any direction.
TEST_P(ClippedCopies, NeverReadWhatAnEarlierPieceWrote)
{
    const PieceOrderCase &c = GetParam();
    NumberedMove move(c.srcx, c.srcy, c.dstx, c.dsty);
    GCRec gc = solidGC();
    RegionRec clip{{0, 0, 8, 8}, static_cast<int32_t>(c.clip.size()), const_cast<BoxRec *>(c.clip.data())};
    gc.pCompositeClip = &clip;
    pgcCopyArea(&move.pixmap.drawable, &move.pixmap.drawable, &gc, c.srcx, c.srcy, 5, 4, c.dstx, c.dsty);
    EXPECT_EQ(move.pixmap.memory, move.expected.memory);
}

INSTANTIATE_TEST_SUITE_P(Directions, ClippedCopies, testing::Values(
    PieceOrderCase{"down", 1, 0, 1, 2, {{0, 0, 8, 3}, {0, 3, 8, 8}}},
    PieceOrderCase{"up", 1, 3, 1, 1, {{0, 0, 8, 3}, {0, 3, 8, 8}}},
    PieceOrderCase{"right", 0, 2, 3, 2, {{0, 0, 4, 8}, {4, 0, 8, 8}}},
    PieceOrderCase{"left", 3, 2, 1, 2, {{0, 0, 4, 8}, {4, 0, 8, 8}}},
    PieceOrderCase{"down_right_in_bands", 0, 0, 2, 3, {{0, 0, 3, 4}, {3, 0, 8, 4}, {0, 4, 8, 8}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GCOperations, ImagesSpansAndPushedPixels)
{
    Pixmap target(8, 4, 8);
    GCRec gc = solidGC();
    const uint8_t zpixmap[] = {1, 2, 0, 0, 3, 4, 0, 0}; // two rows of two pixels, padded to 32 bits
    pgcPutImage(&target.drawable, &gc, 8, 0, 0, 2, 2, 0, 2, const_cast<char *>(reinterpret_cast<const char *>(zpixmap)));
    EXPECT_EQ(target.at(1, 1), 4u);
    const uint8_t bitmap[] = {0x0A, 0, 0, 0}; // left pad 1: pixels 0 and 2 of the image are set
    pgcPutImage(&target.drawable, &gc, 1, 3, 0, 3, 1, 1, 0, const_cast<char *>(reinterpret_cast<const char *>(bitmap)));
    EXPECT_EQ(target.at(3, 0), 9u);
    EXPECT_EQ(target.at(4, 0), 4u);
    EXPECT_EQ(target.at(5, 0), 9u);

    DDXPointRec spans[] = {{0, 2}, {4, 3}};
    int widths[] = {3, 2};
    pgcFillSpans(&target.drawable, &gc, 2, spans, widths, 1);
    EXPECT_EQ(target.picture(0)[2], "###.....");
    EXPECT_EQ(target.picture(0)[3], "....##..");

    const uint8_t pushed[] = {0x03};
    ddxBitmapRec pixels{pushed, 2, 1, 1};
    gc.fgPixel = 5;
    pgcPushPixels(&gc, &pixels, &target.drawable, 2, 1, 6, 1);
    EXPECT_EQ(target.at(6, 1), 5u);
    EXPECT_EQ(target.at(7, 1), 5u);
}

TEST(GCOperations, TextLooksUpTheFontsGlyphs)
{
    static const uint32_t bar[] = {1, 1};
    CharInfoRec glyph{{0, 1, 2, 2, 0, 0}, bar};
    CharInfoPtr table[] = {&glyph, &glyph};
    FontRec font{};
    font.info.fontAscent = 2;
    font.glyphs = table;
    font.firstCode = 'a';
    font.numCodes = 2;
    Pixmap target(6, 2, 8);
    GCRec gc = solidGC();
    gc.font = &font;
    char text[] = "abz"; // 'z' has no glyph
    EXPECT_EQ(miPolyText8(&target.drawable, &gc, 0, 2, 3, text), 4);
    EXPECT_EQ(target.picture(0), (Picture{"#.#...", "#.#..."}));
}

TEST(GCOperations, ArcsAreReportedAsNotDrawn)
{
    kithost::reset();
    Pixmap target(4, 4, 8);
    GCRec gc = solidGC();
    xArc arc{0, 0, 3, 3, 0, 360 * 64};
    miPolyArc(&target.drawable, &gc, 1, &arc);
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{"miPolyArc: not drawn by this kit\n"});
    EXPECT_EQ(target.picture(0), Picture(4, "...."));
    kithost::reset();
}

} // namespace
