// What the kit's GC operations share: the request constants, drawable
// origins, the clip of a GC within its drawable, and boxes drawn through it.
#pragma once

#include <cstdint>
#include <vector>

#include "kit_surface.h"

namespace kitdraw {

constexpr int CoordModeOrigin = 0, CoordModePrevious = 1;
constexpr int XYBitmap = 0, XYPixmap = 1, ZPixmap = 2;
// All a box can hold: the clip of a GC without one.
constexpr BoxRec kEverywhere{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};

struct Origin {
    int x, y;
};

Origin originOf(DrawablePtr d);

bool intersect(const BoxRec &a, const BoxRec &b, BoxRec *out);

// A coordinate held to what a box can hold.
int16_t coordinate(int v);

BoxRec boxAt(int x, int y, int w, int h);

// The drawable's box at its origin: drawing never goes outside it, whatever
// the GC's clip (or want of one), so that no request writes beyond the window
// or pixmap it names.
BoxRec boundsOf(DrawablePtr d);

// The clip boxes of the GC (its extents when the region has no list) within
// the drawable.
std::vector<BoxRec> clipBoxes(DrawablePtr dst, GCPtr gc);

// The box all of a request's drawing falls in: the extents of the GC's clip
// within the drawable; empty when nothing can be drawn.
BoxRec limitsOf(DrawablePtr dst, GCPtr gc);

// Screen boxes in one pixel, through the GC's function and clip and within the
// drawable, drawn by the drawable's solid box operation.
void fillClipped(DrawablePtr dst, GCPtr gc, const std::vector<BoxRec> &boxes, uint32_t pixel);

// Drawable-relative points made absolute, following the previous point in CoordModePrevious.
std::vector<DDXPointRec> absolutePoints(DrawablePtr dst, int mode, int n, const DDXPointRec *points);

// Rows of an image are padded to 32 bits.
inline int paddedBytes(int pixels, int bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

} // namespace kitdraw
