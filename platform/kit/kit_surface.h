// Pixel access shared by the kit's software drawing: the memory behind a
// drawable, the drawing functions and clip tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ddxkit.h"

namespace kitdraw {

// The memory a drawable's pixels live in.
struct Surface {
    uint8_t *base = nullptr;
    int pitch = 0, bitsPerPixel = 0, width = 0, height = 0;

    bool contains(int x, int y) const { return base && x >= 0 && y >= 0 && x < width && y < height; }
    int bytesPerPixel() const { return bitsPerPixel / 8; }

    uint32_t get(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, base + y * pitch + x * bytesPerPixel(), bytesPerPixel());
        return value;
    }
    void put(int x, int y, uint32_t value) const
    {
        std::memcpy(base + y * pitch + x * bytesPerPixel(), &value, bytesPerPixel());
    }
};

Surface surfaceOf(DrawablePtr drawable);

// The drawing operations of a drawable: those the screen's validator hands
// out for windows, the kit's own software for pixmaps and unvalidated screens.
const ddxDrawOpsRec &drawOpsOf(DrawablePtr drawable);

// The X drawing function applied to source and destination pixels.
uint32_t applyAlu(int alu, uint32_t src, uint32_t dst);

// One pixel through the function and plane mask; nothing outside the surface.
inline void drawPixel(const Surface &s, int x, int y, int alu, uint32_t planemask, uint32_t src)
{
    if (!s.contains(x, y)) return;
    uint32_t dst = s.get(x, y);
    s.put(x, y, (dst & ~planemask) | (applyAlu(alu, src, dst) & planemask));
}

inline bool boxContains(const BoxRec &b, int x, int y) { return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2; }

// A clip region holds the point; no region means no clipping.
bool clipContains(RegionPtr clip, int x, int y);

inline bool bitmapBit(const ddxBitmapRec &bitmap, int x, int y)
{
    return (bitmap.bits[y * bitmap.stride + (x >> 3)] >> (x & 7)) & 1;
}

// x modulo a positive size, for tiles and stipples anchored at an origin.
inline int wrap(int x, int size) { return ((x % size) + size) % size; }

// Visits the points of a zero-width line from (x1, y1) to (x2, y2), both ends included.
template <typename Visit>
void walkLine(int x1, int y1, int x2, int y2, Visit visit)
{
    int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx - dy;
    for (int step = 0;; ++step) {
        visit(x1, y1, step);
        if (x1 == x2 && y1 == y2) return;
        int twice = 2 * error;
        if (twice > -dy) { error -= dy; x1 += sx; }
        if (twice < dx) { error += dx; y1 += sy; }
    }
}

// A GC's dash list as lines follow it: dashes alternating on and off, the list
// taken twice over when it has an odd number of them, so that {3} is on 3, off
// 3. Without dashes, or with none of any length, it has no pattern and a line
// is one on dash.
class DashList {
public:
    DashList(const uint8_t *dashes, int numDashes) : dashes_(dashes), count_(dashes ? std::max(numDashes, 0) : 0)
    {
        for (int i = 0; i < count_; ++i) period_ += dashes_[i];
        if (count_ % 2) period_ *= 2;
    }
    bool patterned() const { return period_ > 0; }
    // The number of dashes in one period.
    int size() const { return count_ % 2 ? 2 * count_ : count_; }
    int length(int index) const { return dashes_[index % count_]; }
    static bool on(int index) { return index % 2 == 0; }

    // The dash `step` pixels along a patterned list, and how much of it is left from there.
    struct Place {
        int index, left;
    };
    Place at(int step) const
    {
        int position = wrap(step, period_), index = 0;
        while (position >= length(index)) position -= length(index++);
        return {index, length(index) - position};
    }
    bool onAt(int step) const { return !patterned() || on(at(step).index); }

private:
    const uint8_t *dashes_;
    int count_, period_ = 0;
};

} // namespace kitdraw
