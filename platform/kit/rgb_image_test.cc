// Pictures from the kit's software side: pixels to colours, the cursor laid
// over them, comparison, and PNG files.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kit_host.h"
#include "png_write.h"

namespace {

using kitimage::Rgb;
using kitimage::RgbImage;

// Each case puts one pixel at (1, 1) of a 2 x 3 picture; at 32 bits the two pixels fill the 8-byte
// row exactly. 0x0841 splits 5-6-5 into 1, 2 and 1, which all widen to 0x08, while full components
// must reach 0xFF, so a plain shift giving 0xF8 would fail.
TEST(RgbImage, PixelsBecomeTheBoardsColours)
{
    kitimage::Palette palette{};
    palette[0x42] = {1, 2, 3};
    struct Case {
        int bitsPerPixel;
        uint32_t pixel;
        Rgb expected;
    } cases[] = {
        {8, 0x42, {1, 2, 3}},
        {16, 0xF800, {0xFF, 0, 0}},
        {16, 0x0841, {0x08, 0x08, 0x08}}, // lowest bit of each component
        {16, 0xFFFF, {0xFF, 0xFF, 0xFF}},
        {32, 0xFF804020, {0x80, 0x40, 0x20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        std::vector<uint8_t> memory(3 * 8, 0);
        const int bytes = c.bitsPerPixel / 8;
        // Copying the first bytes of the uint32_t takes its low bytes, which relies on a
        // little-endian host.
        std::memcpy(memory.data() + 8 + bytes, &c.pixel, bytes); // (1, 1) in rows of 8 bytes
        const RgbImage image = kitimage::fromPixels(memory.data(), 8, 2, 3, c.bitsPerPixel, palette);
        EXPECT_EQ(image.at(1, 1), c.expected);
        EXPECT_EQ(image.at(0, 1), c.bitsPerPixel == 8 ? palette[0] : Rgb{});
    }
}

// A 3 x 2 cursor: mask 1 1 0 / 1 0 1, source 1 0 1 / 0 0 1.
struct SmallCursor {
    // The lowest bit is the leftmost pixel: 0x05 reads 1 0 1 and 0x04 reads 0 0 1. Rows are padded
    // to 4 bytes.
    uint8_t source[2][4] = {{0x05}, {0x04}};
    uint8_t mask[2][4] = {{0x03}, {0x05}};
    CursorRec cursor{};
    SmallCursor()
    {
        kithost::reset();
        // The cursor points into this object's own arrays, so the object must outlive every use of
        // the cursor.
        cursor.bits = {&source[0][0], &mask[0][0], 3, 2, 0, 0};
        cursor.foreRed = 0xFFFF;                             // white
        // 0x8000 keeps 0x10 of its top 5 bits, which widens to 0x80 | 0x04 = 0x84; 0x07FF lies
        // wholly below those bits and gives 0.
        cursor.backRed = 0x8000, cursor.backBlue = 0x07FF;   // top 5 bits: red 0x10, blue 0
    }
};

TEST(RgbImage, CursorShowsItsMaskInFiveBitColours)
{
    SmallCursor small;
    small.cursor.foreGreen = small.cursor.foreBlue = 0xFFFF;
    RgbImage image(4, 3);
    kitimage::composeCursor(image, small.cursor, 1, 1);
    const Rgb white{0xFF, 0xFF, 0xFF}, background{0x84, 0, 0}, none{};
    // The mask decides whether a pixel is painted, the source which colour it gets. The third
    // pixel of the first cursor row has its source bit set but its mask bit clear, so the picture
    // shows through.
    const Rgb expected[3][4] = {{none, none, none, none}, {none, white, background, none}, {none, background, none, white}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.at(x, y), expected[y][x]) << x << ", " << y;
}

TEST(RgbImage, CursorIsCutAtThePictureEdges)
{
    SmallCursor small;
    RgbImage image(2, 2);
    kitimage::composeCursor(image, small.cursor, -1, 1); // only the second column of its first row is inside
    EXPECT_EQ(image.at(0, 1), (Rgb{0x84, 0, 0}));
    // The third cursor column lands here with a clear mask bit, so its source bit must not paint.
    EXPECT_EQ(image.at(1, 1), (Rgb{}));
}

TEST(RgbImage, ComparisonCountsDifferingPixels)
{
    RgbImage a(3, 2), b(3, 2);
    EXPECT_EQ(kitimage::differingPixels(a, b), 0);
    EXPECT_EQ(kitimage::describeDifference(a, b), "");
    b.set(2, 1, {0, 0, 1});
    // Set after (2, 1) but reported first, because the search goes by position in the row.
    b.set(1, 1, {0xAB, 0, 0});
    EXPECT_EQ(kitimage::differingPixels(a, b), 2);
    EXPECT_EQ(kitimage::describeDifference(a, b), "2 pixels differ, the first at (1, 1): #000000 against #AB0000");
    const RgbImage wide(4, 2);
    // Different sizes count all 8 pixels of the larger picture, although the shared 3 x 2 part is
    // equal.
    EXPECT_EQ(kitimage::differingPixels(a, wide), 8);
    EXPECT_EQ(kitimage::describeDifference(a, wide), "sizes differ: 3x2 and 4x2");
}

TEST(RgbImage, PixmapShowsWhatTheSoftwareDrew)
{
    kithost::reset();
    kithost::Pixmap pixmap(kithost::screen(0), 6, 4, 16);
    // The right and bottom edges are exclusive: the box covers (1, 1) and (2, 1) and leaves (3, 1)
    // alone.
    BoxRec box{1, 1, 3, 2};
    dfbDrawSolidBox(pixmap.drawable(), 1, &box, GXcopy, 0xFFFF, 0x001F);
    const RgbImage image = pixmap.image({});
    ASSERT_EQ(image.width(), 6);
    ASSERT_EQ(image.height(), 4);
    EXPECT_EQ(image.at(2, 1), (Rgb{0, 0, 0xFF}));
    EXPECT_EQ(image.at(3, 1), (Rgb{}));
}

class PngFile : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds
        // the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "rgb_image_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(PngFile, HoldsThePictureAsWritten)
{
    RgbImage image(5, 3);
    // The largest values are 200, so nothing wraps in a byte, and differing rows, columns and
    // channels expose a swap.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.set(x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7});
    const std::string path = (dir / "picture.png").string();
    std::string error;
    ASSERT_TRUE(kitimage::writePng(image, path, &error)) << error;

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 3u);
    // Set between the two read calls, since beginning the read fills in the file's own format. It
    // also fixes the buffer size: 5 * 3 * 3 = 45 bytes.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) << png.message;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.data()));
}

TEST_F(PngFile, FailureSaysWhere)
{
    std::string error;
    const std::string path = (dir / "missing" / "picture.png").string();
    EXPECT_FALSE(kitimage::writePng(RgbImage(2, 2), path, &error));
    // Finding the text at position 0 makes this a prefix test; what follows the path is left open.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_FALSE(kitimage::writePng(RgbImage(), (dir / "empty.png").string(), &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

} // namespace
