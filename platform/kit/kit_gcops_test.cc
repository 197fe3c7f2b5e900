// The kit's drawing of boxes through a GC (stipples, tiles, rectangles,
// polygons, points), and every operation kept to its clip and drawable.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

// Small in-memory pixmaps are drawn on and compared with expected pictures or pixel values. Fixed
// shapes come first; then a set of drawings is compared with its own unclipped or unmoved result,
// which needs no hand-made picture; last, shapes larger than a window are drawn into a frame
// buffer where any spill would show. Each parameterised case is a name and a function that sets up
// the GC it is given and makes one request.
TEST(BoxDrawing, StipplesAreAnchoredAtTheirOrigin)
{
    const uint8_t checker[] = {0x1, 0x2}; // 2 x 2: set at (0, 0) and (1, 1)
    ddxBitmapRec stipple{checker, 2, 2, 1};
    Pixmap transparent(5, 3, 8), opaque(5, 3, 8);
    BoxRec box{0, 0, 5, 3};
    // The stipple's origin is (1, 0), so pixel (1, 0) reads bit (0, 0), which is set, and pixel
    // (0, 0) wraps round to bit (1, 0), which is clear. The transparent call leaves clear bits
    // undrawn; the opaque one paints them 4.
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
    // The box starts one pixel right of the tile's origin, so its first column must show the
    // tile's second pixel, 0x222. A tile anchored to the box would give 0x111 there.
    BoxRec box{1, 0, 4, 2};
    emulDrawTiledBox(&target.drawable, 1, &box, GXcopy, 0xFFFFFFFF, &tile.drawable, 0, 0);
    EXPECT_EQ(target.at(0, 0), 0u);
    EXPECT_EQ(target.at(1, 0), 0x222u);
    EXPECT_EQ(target.at(2, 1), 0x111u);
    EXPECT_EQ(target.at(3, 1), 0x222u);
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
    // With the origin at x = 1 this covers columns 1 to 5 of rows 0 and 1. The first clip box
    // keeps columns 1 and 2, the second columns 4 and 5 of row 0 alone.
    xRectangle rect{0, 0, 5, 2};
    pgcPolyFillRect(&target.drawable, &gc, 1, &rect);
    EXPECT_EQ(target.picture(0), (Picture{".##.##", ".##...", "......"}));
}

TEST(GCOperations, RectangleOutlinesAndPolygons)
{
    Pixmap outline(5, 4, 8), polygon(5, 4, 8);
    GCRec gc = solidGC();
    // An outline runs through both end coordinates, so width 3 and height 2 touch 4 by 3 pixels.
    xRectangle rect{0, 0, 3, 2};
    miPolyRectangle(&outline.drawable, &gc, 1, &rect);
    EXPECT_EQ(outline.picture(0), (Picture{"####.", "#..#.", "####.", "....."}));
    // A filled polygon leaves out its right and bottom edges: columns 1 to 3 and rows 1 to 2.
    DDXPointRec square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    miFillPolygon(&polygon.drawable, &gc, 0, 0, 4, square);
    EXPECT_EQ(polygon.picture(0), (Picture{".....", ".###.", ".###.", "....."}));
}

TEST(GCOperations, PointsAndLinesInPreviousMode)
{
    Pixmap points(4, 2, 8), lines(4, 3, 8);
    GCRec gc = solidGC();
    // Each point is added to the one before, giving (1, 0), (2, 1) and (3, 0).
    DDXPointRec relative[] = {{1, 0}, {1, 1}, {1, -1}};
    pgcPolyPoint(&points.drawable, &gc, 1, 3, relative);
    EXPECT_EQ(points.picture(0), (Picture{".#.#", "..#."}));
    DDXPointRec path[] = {{0, 0}, {3, 0}, {0, 2}};
    miZeroLine(&lines.drawable, &gc, 1, 3, path);
    EXPECT_EQ(lines.picture(0), (Picture{"####", "...#", "...#"}));
}

// ---- Clip and origin, for each of them ----

struct DrawingCase {
    const char *name;
    void (*draw)(DrawablePtr, GCPtr);
};

// Lets a failure report show the case by its name.
void PrintTo(const DrawingCase &c, std::ostream *os) { *os << c.name; }

// Every call draws on a new pixmap with a new GC, so line widths or dashes set by a case cannot
// carry over into the picture it is compared with.
class Drawings : public testing::TestWithParam<DrawingCase> {
protected:
    // The drawing in a 12 x 12 pixmap whose drawable origin is at (dx, dy).
    Pixmap draw(RegionPtr clip, int16_t dx = 0, int16_t dy = 0) const
    {
        Pixmap target(12, 12, 8);
        target.drawable.x = dx;
        target.drawable.y = dy;
        GCRec gc = solidGC();
        gc.pCompositeClip = clip;
        GetParam().draw(&target.drawable, &gc);
        return target;
    }
};

TEST_P(Drawings, StayInsideTheClip)
{
    // The extents cover the whole pixmap but the boxes leave gaps at the upper right and lower
    // left, so an operation that looked at the extents alone would fail.
    BoxRec boxes[] = {{0, 0, 6, 5}, {3, 5, 12, 12}};
    RegionRec clip{{0, 0, 12, 12}, 2, boxes};
    const Pixmap whole = draw(nullptr), clipped = draw(&clip);
    int inside = 0, outside = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool kept = std::any_of(std::begin(boxes), std::end(boxes), [&](const BoxRec &b) {
                return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2;
            });
            EXPECT_EQ(clipped.at(x, y), kept ? whole.at(x, y) : 0u) << x << "," << y;
            (kept ? inside : outside) += whole.at(x, y) != 0;
        }
    // Without pixels on both sides of the clip, the comparison above could pass while proving
    // little.
    EXPECT_TRUE(inside > 0 && outside > 0) << "the drawing crosses the clip";
}

TEST_P(Drawings, AreRelativeToTheDrawable)
{
    const Pixmap atOrigin = draw(nullptr), moved = draw(nullptr, 2, 1);
    // The loops start at (2, 1), since pixels left of or above that have no counterpart in the
    // unmoved drawing.
    for (int y = 1; y < 12; ++y)
        for (int x = 2; x < 12; ++x) EXPECT_EQ(moved.at(x, y), atOrigin.at(x - 2, y - 1)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Operations, Drawings, testing::Values(
    DrawingCase{"filled_arc", [](DrawablePtr d, GCPtr gc) {
        // Arc angles are in 64ths of a degree; 300 degrees leaves an opening for the chord to
        // close.
        xArc arc{1, 1, 8, 8, 0, 300 * 64};
        gc->arcMode = ArcChord;
        miPolyFillArc(d, gc, 1, &arc);
    }},
    DrawingCase{"wide_arc", [](DrawablePtr d, GCPtr gc) {
        xArc arc{1, 1, 8, 8, 0, 360 * 64};
        gc->lineWidth = 3;
        miPolyArc(d, gc, 1, &arc);
    }},
    DrawingCase{"zero_arc", [](DrawablePtr d, GCPtr gc) {
        xArc arc{1, 1, 8, 8, 0, 360 * 64};
        miZeroPolyArc(d, gc, 1, &arc);
    }},
    DrawingCase{"double_dashed_wide_line", [](DrawablePtr d, GCPtr gc) {
        // The GC keeps a pointer to the dashes and outlives this function, hence the static array.
        static const uint8_t dashes[] = {3, 2};
        DDXPointRec path[] = {{1, 1}, {8, 8}, {1, 8}};
        gc->lineWidth = 3;
        gc->lineStyle = LineDoubleDash;
        gc->capStyle = CapRound;
        gc->dashes = dashes;
        gc->numDashes = 2;
        miWideDash(d, gc, 0, 3, path);
    }},
    DrawingCase{"xy_image", [](DrawablePtr d, GCPtr gc) {
        // At depth 8 the put reads eight planes of nine rows, each row padded to 4 bytes, 288
        // bytes in all.
        std::vector<char> image = xyImage(std::vector<std::vector<uint8_t>>(9, std::vector<uint8_t>(9, 0x35)), 0, 8);
        pgcPutImage(d, gc, 8, 1, 1, 9, 9, 0, kXYPixmap, image.data());
    }},
    DrawingCase{"wide_segments", [](DrawablePtr d, GCPtr gc) {
        xSegment segments[] = {{1, 2, 10, 2}, {8, 1, 2, 9}};
        gc->lineWidth = 2;
        gc->capStyle = CapRound;
        miPolySegment(d, gc, 2, segments);
    }},
    DrawingCase{"double_dashed_wide_rectangle", [](DrawablePtr d, GCPtr gc) {
        static const uint8_t dashes[] = {5};
        xRectangle rectangle{2, 2, 7, 7};
        gc->lineWidth = 3;
        gc->lineStyle = LineDoubleDash;
        gc->dashes = dashes;
        gc->numDashes = 1;
        miPolyRectangle(d, gc, 1, &rectangle);
    }}),
    [](const auto &info) { return std::string(info.param.name); });

// A 6 x 5 window at (5, 4) on a 16 x 13 frame buffer that the kit's software
// draws into.
class UnclippedWindow : public testing::TestWithParam<DrawingCase> {
protected:
    void SetUp() override
    {
        kithost::reset();
        ddxScreenInfoPtr info = ddxInfoOfScreen(kithost::screen(0));
        // The screen borrows the fixture's pixels, so frameBuffer has to live as long as anything
        // draws on this screen.
        info->fbMemory = frameBuffer.memory.data();
        info->fbOffset = 0;
        info->bitsPerPixel = 8;
        // At 8 bits a pixel is one byte, so the row length is 16 in both units.
        info->bytesPerLine = info->pixelsPerLine = 16;
        info->scanLines = 13;
        window = {DRAWABLE_WINDOW, 8, 8, 5, 4, 6, 5, kithost::screen(0), 1, nullptr, 0};
    }
    void TearDown() override { kithost::reset(); }

    Pixmap frameBuffer{16, 13, 8};
    DrawableRec window{};
};

// A GC without a clip draws in the window only, however far its shapes reach
// over the window's edges into the rest of the frame buffer.
TEST_P(UnclippedWindow, DrawsNothingOutsideTheWindow)
{
    GCRec gc = solidGC();
    GetParam().draw(&window, &gc);
    Picture expected(13, std::string(16, '.'));
    // The window's rows 4 to 8 and columns 5 to 10 must be filled completely, and the rest stay
    // blank.
    for (int y = 4; y < 9; ++y) expected[y].replace(5, 6, 6, '#');
    EXPECT_EQ(drawn(frameBuffer), expected);
}

// Shapes covering the window, which holds (0, 0) to (5, 4), and reaching past all its edges.
INSTANTIATE_TEST_SUITE_P(Shapes, UnclippedWindow, testing::Values(
    DrawingCase{"filled_rectangle", [](DrawablePtr d, GCPtr gc) {
        // In the frame buffer this spans columns 2 to 13 and rows 1 to 11, past every window edge
        // yet inside the memory, where a spill would be seen.
        xRectangle rectangle{-3, -3, 12, 11};
        pgcPolyFillRect(d, gc, 1, &rectangle);
    }},
    DrawingCase{"polygon", [](DrawablePtr d, GCPtr gc) {
        DDXPointRec corners[] = {{-4, -4}, {10, -4}, {10, 9}, {-4, 9}};
        miFillPolygon(d, gc, 0, 0, 4, corners);
    }},
    DrawingCase{"filled_arc", [](DrawablePtr d, GCPtr gc) {
        // The centre is (3, 2) and the radius 9, while the window's farthest corner is under 5
        // away, so the circle covers it whole.
        xArc circle{-6, -7, 18, 18, 0, 360 * 64};
        miPolyFillArc(d, gc, 1, &circle);
    }},
    DrawingCase{"wide_line", [](DrawablePtr d, GCPtr gc) {
        DDXPointRec ends[] = {{-5, 2}, {11, 2}};
        // Half the width, 10, lies on either side of y = 2, enough to cover all five rows.
        gc->lineWidth = 20;
        miWideLine(d, gc, 0, 2, ends);
    }},
    DrawingCase{"wide_segment", [](DrawablePtr d, GCPtr gc) {
        xSegment segment{3, -5, 3, 10};
        gc->lineWidth = 20;
        miPolySegment(d, gc, 1, &segment);
    }},
    DrawingCase{"wide_rectangle", [](DrawablePtr d, GCPtr gc) {
        xRectangle rectangle{-4, -4, 14, 13};
        // The outline reaches 8 inwards from each side, so the left edge extends to x = 4 and the
        // right one back to x = 2; they overlap and leave no hole.
        gc->lineWidth = 16;
        miPolyRectangle(d, gc, 1, &rectangle);
    }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
