// The kit's fills and spans: spans filled and set, rectangles and polygons filled.
#include <cstring>
#include <vector>

#include "kit_gc.h"
#include "kit_shapes.h"

using namespace kitdraw;

// Spans, rectangles and a polygon are moved to absolute coordinates and drawn in the GC's
// foreground pixel, while spans that bring their own pixels are written one pixel at a time, each
// tested against the clip. Spans and rectangles become boxes that go to fillClipped as one batch,
// so clipping happens there.
void pgcFillSpans(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths, int)
{
    Origin o = originOf(dst);
    std::vector<BoxRec> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(boxAt(points[i].x + o.x, points[i].y + o.y, widths[i], 1));
    fillClipped(dst, gc, boxes, gc->fgPixel);
}

void pgcSetSpans(DrawablePtr dst, GCPtr gc, char *src, DDXPointPtr points, int *widths, int n, int)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    const uint8_t *span = reinterpret_cast<const uint8_t *>(src);
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < widths[i]; ++c) {
            int x = points[i].x + o.x + c, y = points[i].y + o.y;
            uint32_t pixel = 0;
            // The pixel starts at zero because fewer than four bytes may be copied; the rest must
            // not hold leftovers.
            std::memcpy(&pixel, span + c * s.bytesPerPixel(), s.bytesPerPixel());
            if (clipContains(gc->pCompositeClip, x, y)) drawPixel(s, x, y, gc->alu, gc->planemask, pixel);
        }
        // Rows are padded to 32 bits: five 8-bit pixels take 40 bits, so the next span begins 8
        // bytes on.
        span += paddedBytes(widths[i], s.bitsPerPixel);
    }
}

void miFillPolygon(DrawablePtr dst, GCPtr gc, int, int mode, int n, DDXPointPtr points)
{
    std::vector<Point> polygon;
    for (const DDXPointRec &p : absolutePoints(dst, mode, n, points)) polygon.push_back({Real(p.x), Real(p.y)});
    Area area(dst, gc);
    addPolygon(area, polygon);
    area.fill(dst, gc, gc->fgPixel);
}

void pgcPolyFillRect(DrawablePtr dst, GCPtr gc, int n, xRectangle *rects)
{
    Origin o = originOf(dst);
    std::vector<BoxRec> boxes;
    for (int i = 0; i < n; ++i) boxes.push_back(boxAt(rects[i].x + o.x, rects[i].y + o.y, rects[i].width, rects[i].height));
    fillClipped(dst, gc, boxes, gc->fgPixel);
}
