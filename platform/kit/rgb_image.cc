/*
 * Turns pixel memory into RGB images, lays a cursor over them and compares two images. A drawable
 * is first resolved to its surface and then takes the same conversion as raw memory. The textual
 * comparison relies on the pixel count to decide whether there is anything to describe.
 */
#include "rgb_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kit_surface.h"

namespace kitimage {

RgbImage fromPixels(const uint8_t *bits, int pitch, int width, int height, int bitsPerPixel, const Palette &palette)
{
    RgbImage image(width, height);
    const int bytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            // Fills the lowest-addressed bytes of a zeroed value, which yields the pixel on a
            // little-endian host. The ptrdiff_t cast keeps the row offset from overflowing int
            // where pointers are wider.
            std::memcpy(&pixel, bits + static_cast<ptrdiff_t>(y) * pitch + x * bytes, bytes);
            image.set(x, y, bitsPerPixel == 8 ? palette[pixel] : bitsPerPixel == 16 ? rgbOf565(pixel) : rgbOf888(pixel));
        }
    return image;
}

RgbImage fromDrawable(DrawablePtr drawable, const Palette &palette)
{
    const kitdraw::Surface s = kitdraw::surfaceOf(drawable);
    if (!s.base) return {};
    // The smaller of both sizes keeps the reads within the surface.
    const int width = std::min<int>(drawable->width, s.width), height = std::min<int>(drawable->height, s.height);
    return fromPixels(s.base, s.pitch, width, height, s.bitsPerPixel, palette);
}

namespace {

// A 16-bit cursor component cut to the 5 bits the board's cursor holds.
Rgb cursorColour(uint16_t red, uint16_t green, uint16_t blue)
{
    return {widen(red >> 11, 5), widen(green >> 11, 5), widen(blue >> 11, 5)};
}

} // namespace

void composeCursor(RgbImage &image, const CursorRec &cursor, int x, int y)
{
    const CursorBits &bits = cursor.bits;
    const PaddingInfo &pad = PixmapWidthPaddingInfo[1];
    // Rows are padded to whole units: with 32-bit padding (31, 5 and 2), a width of 33 gives 64 >>
    // 5 = 2 units, or 8 bytes.
    const int stride = ((bits.width + pad.padRoundUp) >> pad.padPixelsLog2) << pad.padBytesLog2;
    const Rgb fg = cursorColour(cursor.foreRed, cursor.foreGreen, cursor.foreBlue);
    const Rgb bg = cursorColour(cursor.backRed, cursor.backGreen, cursor.backBlue);
    const ddxBitmapRec mask{bits.mask, bits.width, bits.height, stride};
    const ddxBitmapRec source{bits.source, bits.width, bits.height, stride};
    // The mask decides whether a pixel is drawn and the source picks its colour. (x, y) is the
    // bitmap's top left corner, and parts beyond the image are skipped.
    for (int row = 0; row < bits.height; ++row)
        for (int column = 0; column < bits.width; ++column)
            if (image.contains(x + column, y + row) && kitdraw::bitmapBit(mask, column, row))
                image.set(x + column, y + row, kitdraw::bitmapBit(source, column, row) ? fg : bg);
}

long differingPixels(const RgbImage &a, const RgbImage &b)
{
    // Images of different sizes count as differing throughout the larger area: 4x2 against 3x3
    // gives 9.
    if (a.width() != b.width() || a.height() != b.height())
        return std::max(long{a.width()} * a.height(), long{b.width()} * b.height());
    long count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += !(a.at(x, y) == b.at(x, y));
    return count;
}

// Returns an empty string for equal images; otherwise the first difference is found row by row
// from the top.
std::string describeDifference(const RgbImage &a, const RgbImage &b)
{
    auto size = [](const RgbImage &image) { return std::to_string(image.width()) + "x" + std::to_string(image.height()); };
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ: " + size(a) + " and " + size(b);
    const long count = differingPixels(a, b);
    if (!count) return "";
    auto colour = [](Rgb c) {
        char text[16];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
        return std::string(text);
    };
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.at(x, y) == b.at(x, y)))
                return std::to_string(count) + " pixels differ, the first at (" + std::to_string(x) + ", " +
                       std::to_string(y) + "): " + colour(a.at(x, y)) + " against " + colour(b.at(x, y));
    return "";
}

} // namespace kitimage
