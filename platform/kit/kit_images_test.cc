// The kit's images: put and read back, bitmaps, planes, copies in every
// direction, spans and pushed pixels.
#include <gtest/gtest.h>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

// Draws images through the kit's box-level and GC-level calls into small in-memory pixmaps, then
// compares chosen pixels with values worked out by hand. Each test builds its own pixmaps, so no
// test depends on another's result. Calls that take a GC get one from solidGC, whose foreground 9
// and background 4 explain those two numbers in the expectations. Boxes are half open: the right
// and bottom coordinates are the first ones outside.
TEST(BoxDrawing, ImagesGoInAndComeBackOut)
{
    const uint32_t image[2][3] = {{1, 2, 3}, {4, 5, 6}};
    Pixmap target(4, 4, 32);
    BoxRec box{2, 1, 4, 3};
    DDXPointRec from{1, 0}; // the image's columns 1 and 2
    // Rows of the source are 12 bytes apart, three 32-bit pixels, though two are taken from each.
    // With the offset of one column, image[0][1] = 2 lands at (2, 1).
    dfbWriteImage(&target.drawable, 1, &box, GXcopy, 0xFFFFFFFF, reinterpret_cast<const uint8_t *>(image), 12, &from);
    uint32_t back[2][2];
    dfbReadImage(&target.drawable, 2, 1, 2, 2, reinterpret_cast<uint8_t *>(back), 8);
    EXPECT_EQ(back[0][0], 2u);
    EXPECT_EQ(back[0][1], 3u);
    EXPECT_EQ(back[1][0], 5u);
    EXPECT_EQ(back[1][1], 6u);
    // Just left of the box: a write that ignored the box's left edge would show here.
    EXPECT_EQ(target.at(1, 1), 0u);
}

TEST(BoxDrawing, BitmapsExpandToForegroundAndBackground)
{
    const uint8_t bits[] = {0x05}; // pixels 0 and 2 set
    ddxBitmapRec bitmap{bits, 3, 1, 1};
    Pixmap transparent(3, 1, 8, 7), opaque(3, 1, 8, 7);
    BoxRec box{0, 0, 3, 1};
    DDXPointRec origin{0, 0};
    // The argument after the two colours decides what clear bits do: 0 leaves the 7 in place, 1
    // paints the background 4.
    emulWriteBitmap(&transparent.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 0, &bitmap, &origin);
    emulWriteBitmap(&opaque.drawable, 1, &box, GXcopy, 0xFF, 9, 4, 1, &bitmap, &origin);
    EXPECT_EQ(transparent.at(1, 0), 7u);
    EXPECT_EQ(opaque.at(1, 0), 4u);
    EXPECT_EQ(opaque.at(2, 0), 9u);

    // The high bits are set beforehand to show that reading three pixels replaces three bits and
    // keeps the rest of the byte: 0xF0 with 101 in its low bits is 0xF5.
    uint8_t plane[1] = {0xF0};
    emulReadBitmap(&opaque.drawable, 0, 0, 3, 1, 0x1, plane, 1); // 9 and 9 have bit 0, 4 has not
    EXPECT_EQ(plane[0], 0xF5);
}

TEST(BoxDrawing, CopyPlaneTurnsOneBitIntoGCColours)
{
    Pixmap source(2, 1, 8), target(2, 1, 8);
    source.set(0, 0, 0x4);
    // Non-zero but without bit 2, so plane 0x4 gives the background; a test for any set bit would
    // wrongly give 9.
    source.set(1, 0, 0x3);
    GCRec gc = solidGC();
    BoxRec box{0, 0, 2, 1};
    DDXPointRec from{0, 0};
    emulCopyPlane(&source.drawable, &target.drawable, &gc, 1, &from, &box, GXcopy, 0xFF, 0x4);
    EXPECT_EQ(target.at(0, 0), 9u);
    EXPECT_EQ(target.at(1, 0), 4u);
}

TEST(GCOperations, CopyAreaIsClipped)
{
    Pixmap target(6, 2, 8);
    for (int x = 0; x < 3; ++x) target.set(x, 0, static_cast<uint32_t>(x + 1));
    GCRec gc = solidGC();
    // With no box list the extents are the whole clip. Column 5 is its exclusive right edge, so
    // the third copied pixel is dropped.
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
    // The same offsets set up the expected picture and drive the copy below, so the two can't
    // drift apart.
    NumberedMove move(c.srcx, c.srcy, c.dstx, c.dsty);
    GCRec gc = solidGC();
    RegionRec clip{{0, 0, 8, 8}, static_cast<int32_t>(c.clip.size()), const_cast<BoxRec *>(c.clip.data())};
    gc.pCompositeClip = &clip;
    // Source and target are one pixmap, so the order of the clip pieces matters. In "down", the
    // top piece writes row 2 while the bottom piece still has to read rows 1 to 3, so the bottom
    // one must go first; "up" needs the reverse.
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
    // Format 2 is ZPixmap. The 4 at (1, 1) is found only if the second row is read from byte 4,
    // after the padding.
    pgcPutImage(&target.drawable, &gc, 8, 0, 0, 2, 2, 0, 2, const_cast<char *>(reinterpret_cast<const char *>(zpixmap)));
    EXPECT_EQ(target.at(1, 1), 4u);
    const uint8_t bitmap[] = {0x0A, 0, 0, 0}; // left pad 1: pixels 0 and 2 of the image are set
    // Format 0 is XYBitmap: the set bits take the GC's foreground and the clear one its
    // background.
    pgcPutImage(&target.drawable, &gc, 1, 3, 0, 3, 1, 1, 0, const_cast<char *>(reinterpret_cast<const char *>(bitmap)));
    EXPECT_EQ(target.at(3, 0), 9u);
    EXPECT_EQ(target.at(4, 0), 4u);
    EXPECT_EQ(target.at(5, 0), 9u);

    // Rows 2 and 3 are still untouched by the images above, so the whole rows can be compared.
    DDXPointRec spans[] = {{0, 2}, {4, 3}};
    int widths[] = {3, 2};
    pgcFillSpans(&target.drawable, &gc, 2, spans, widths, 1);
    EXPECT_EQ(target.picture(0)[2], "###.....");
    EXPECT_EQ(target.picture(0)[3], "....##..");

    const uint8_t pushed[] = {0x03};
    ddxBitmapRec pixels{pushed, 2, 1, 1};
    // A new foreground tells the pushed pixels from the 9s already drawn.
    gc.fgPixel = 5;
    pgcPushPixels(&gc, &pixels, &target.drawable, 2, 1, 6, 1);
    EXPECT_EQ(target.at(6, 1), 5u);
    EXPECT_EQ(target.at(7, 1), 5u);
}

TEST(XYImages, AssembleEachPixelFromItsPlanes)
{
    const std::vector<std::vector<uint8_t>> values{{0x01, 0x48, 0xFF}, {0x00, 0x53, 0xE0}}; // none reads the same backwards
    // The left pad of 2 has to match the one passed to pgcPutImage, or the planes would be read
    // shifted.
    std::vector<char> image = xyImage(values, 2, 8);
    Pixmap all(5, 2, 8), masked(5, 2, 8, 0xF0);
    GCRec gc = solidGC();
    pgcPutImage(&all.drawable, &gc, 8, 1, 0, 3, 2, 2, kXYPixmap, image.data());
    gc.planemask = 0x0F;
    pgcPutImage(&masked.drawable, &gc, 8, 1, 0, 3, 2, 2, kXYPixmap, image.data());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(all.at(c + 1, r), values[r][c]) << c << "," << r;
            // Planes outside the mask keep the 0xF0 that was there: 0x48 gives 0xF8 and 0x53 gives
            // 0xF3.
            EXPECT_EQ(masked.at(c + 1, r), 0xF0u | (values[r][c] & 0x0Fu)) << c << "," << r;
        }
    EXPECT_EQ(all.at(0, 0), 0u);
    EXPECT_EQ(all.at(4, 1), 0u);

    // Drawn at x = 0, the image's first value 0x01 would pass the mask 0x0F and leave a 1 at (0,
    // 0), so the zero shows that nothing was written.
    pgcPutImage(&all.drawable, &gc, 8, 0, 0, 3, 2, 2, 7, image.data()); // no such format
    EXPECT_EQ(all.at(0, 0), 0u);
}

} // namespace
