// A small pixmap of 8- or 32-bit pixels for the tests of the software
// drawing, a GC to draw into it and its pixels read back as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ddxkit.h"

namespace {

struct Pixmap {
    Pixmap(int width, int height, int bitsPerPixel, uint32_t fill = 0)
        : memory(static_cast<size_t>(width * height * bitsPerPixel / 8))
    {
        drawable.type = DRAWABLE_PIXMAP;
        drawable.depth = static_cast<uint8_t>(bitsPerPixel == 32 ? 24 : 8);
        drawable.bitsPerPixel = static_cast<uint8_t>(bitsPerPixel);
        drawable.width = static_cast<uint16_t>(width);
        drawable.height = static_cast<uint16_t>(height);
        drawable.bits = memory.data();
        drawable.bytesPerLine = width * bitsPerPixel / 8;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, fill);
    }
    Pixmap(const Pixmap &other) : memory(other.memory), drawable(other.drawable) { drawable.bits = memory.data(); }

    // The pixels as text, one string a row: '.' for `background`, '#' for any other value.
    std::vector<std::string> picture(uint32_t background) const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < drawable.height; ++y) {
            std::string row;
            for (int x = 0; x < drawable.width; ++x) row += at(x, y) == background ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }
    uint32_t at(int x, int y) const
    {
        const uint8_t *p = memory.data() + y * drawable.bytesPerLine + x * drawable.bitsPerPixel / 8;
        return drawable.bitsPerPixel == 8 ? *p : p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    }
    void set(int x, int y, uint32_t v)
    {
        uint8_t *p = memory.data() + y * drawable.bytesPerLine + x * drawable.bitsPerPixel / 8;
        for (int i = 0; i < drawable.bitsPerPixel / 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> memory;
    DrawableRec drawable{};
};

// An 8 x 8 pixmap of 8-bit pixels numbered row by row, and what it must hold
// after its 5 x 4 area at (srcX, srcY) is copied to (dstX, dstY).
struct NumberedMove {
    NumberedMove(int srcX, int srcY, int dstX, int dstY) : pixmap(numbered()), expected(pixmap)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) expected.set(dstX + x, dstY + y, static_cast<uint32_t>((srcY + y) * 8 + srcX + x));
    }
    static Pixmap numbered()
    {
        Pixmap pixmap(8, 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) pixmap.set(x, y, static_cast<uint32_t>(y * 8 + x));
        return pixmap;
    }
    Pixmap pixmap, expected;
};

using Picture = std::vector<std::string>;

// A GC drawing copies of pixel 9 with all planes and no clip.
inline GCRec solidGC()
{
    GCRec gc{};
    gc.alu = GXcopy;
    gc.planemask = 0xFF;
    gc.fgPixel = 9;
    gc.bgPixel = 4;
    return gc;
}

constexpr int kXYPixmap = 1;

// The pixels as text: '.' untouched, '#' the foreground of solidGC(), '-' its background.
inline Picture drawn(const Pixmap &p)
{
    Picture rows;
    for (int y = 0; y < p.drawable.height; ++y) {
        std::string row;
        for (int x = 0; x < p.drawable.width; ++x) {
            const uint32_t v = p.at(x, y);
            row += v == 0 ? '.' : v == 9 ? '#' : v == 4 ? '-' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline Pixmap pixmapFor(const Picture &picture)
{
    return Pixmap(static_cast<int>(picture[0].size()), static_cast<int>(picture.size()), 8);
}

// An XY image: for each plane, most significant first, rows of the padded
// width with `leftPad` unused pixels before each.
inline std::vector<char> xyImage(const std::vector<std::vector<uint8_t>> &rows, int leftPad, int depth)
{
    const int width = static_cast<int>(rows[0].size()), stride = (width + leftPad + 31) / 32 * 4;
    const int height = static_cast<int>(rows.size());
    std::vector<char> image(static_cast<size_t>(stride * height * depth));
    for (int plane = 0; plane < depth; ++plane)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                if (rows[r][c] >> (depth - 1 - plane) & 1)
                    image[plane * stride * height + r * stride + (c + leftPad) / 8] |= static_cast<char>(1 << ((c + leftPad) % 8));
    return image;
}

} // namespace
