// The kit's software drawing on boxes, lines and points: plain per-pixel
// rendering into the frame buffer or a pixmap, the reference an accelerated
// driver's results are held against.
#include <algorithm>
#include <vector>

#include "kit_host.h"
#include "kit_surface.h"

namespace kitdraw {

// Resolves a drawable to raw pixel memory. A null drawable, or one whose pixels are not 8, 16 or
// 32 bits, gives back the default Surface, and callers such as emulCopyArea test its base before
// they draw.
Surface surfaceOf(DrawablePtr drawable)
{
    Surface s;
    if (!drawable || !(drawable->bitsPerPixel == 8 || drawable->bitsPerPixel == 16 || drawable->bitsPerPixel == 32))
        return s;
    s.bitsPerPixel = drawable->bitsPerPixel;
    if (drawable->type == DRAWABLE_PIXMAP) {
        s.base = drawable->bits;
        s.pitch = drawable->bytesPerLine;
        s.width = drawable->width;
        s.height = drawable->height;
        return s;
    }
    // A window resolves to the screen's whole frame buffer, with the window's own x and y left
    // out. Coordinates drawn to a window through this surface therefore count from the frame
    // buffer's origin, while those for a pixmap count from the pixmap's own.
    ddxScreenInfoPtr info = ddxInfoOfScreen(drawable->pScreen);
    // Pitch and pixel size must describe the same layout, so a screen running at another depth
    // than the window yields no surface.
    if (!info->fbMemory || info->bitsPerPixel != drawable->bitsPerPixel) return s;
    s.base = info->fbMemory + info->fbOffset;
    s.pitch = info->bytesPerLine;
    s.width = info->pixelsPerLine;
    s.height = info->scanLines;
    return s;
}

// Picks the drawing table for a drawable. Pixmaps and null get the software table; a window gets
// whatever the driver's validateDrawable returns, with software as the fallback when the hook is
// absent or returns null. The result is a reference, so a driver's table has to outlive its use by
// the caller.
const ddxDrawOpsRec &drawOpsOf(DrawablePtr drawable)
{
    // The initializer is positional: its entries must keep the field order of ddxDrawOpsRec.
    static const ddxDrawOpsRec software = {
        DDX_DRAW_OPS_VERSION, 0, nullptr, nullptr, emulCopyArea, emulCopyPlane, dfbWriteImage, dfbReadImage,
        emulWriteBitmap, emulReadBitmap, dfbDrawSolidBox, emulDrawStippledBox, emulDrawTiledBox, emulDrawSolidLine,
        emulDrawDashedLine, emulDrawPoint};
    if (!drawable || drawable->type != DRAWABLE_WINDOW) return software;
    ddxScreenInfoPtr info = ddxInfoOfScreen(drawable->pScreen);
    const ddxDrawOpsRec *ops = info->validateDrawable ? info->validateDrawable(drawable) : nullptr;
    return ops ? *ops : software;
}

// Combines source and destination over all 32 bits, whatever the pixel size. Inverting functions
// therefore set high bits too: GXnor of 0x0F and 0xC3 gives 0xFFFFFF30, of which an 8-bit pixel
// keeps 0x30.
uint32_t applyAlu(int alu, uint32_t src, uint32_t dst)
{
    // Masking to four bits leaves sixteen possible values; fifteen have a case and the last,
    // GXset, takes the default.
    switch (alu & 15) {
    case GXclear: return 0;
    case GXand: return src & dst;
    case GXandReverse: return src & ~dst;
    case GXcopy: return src;
    case GXandInverted: return ~src & dst;
    case GXnoop: return dst;
    case GXxor: return src ^ dst;
    case GXor: return src | dst;
    case GXnor: return ~(src | dst);
    case GXequiv: return ~src ^ dst;
    case GXinvert: return ~dst;
    case GXorReverse: return src | ~dst;
    case GXcopyInverted: return ~src;
    case GXorInverted: return ~src | dst;
    case GXnand: return ~(src & dst);
    default: return ~0u;
    }
}

// A null clip means unclipped. A region without a rectangle array is just its extents; with an
// array, a point must lie in one of the rectangles, so an array of zero length admits nothing.
bool clipContains(RegionPtr clip, int x, int y)
{
    if (!clip) return true;
    if (!clip->rects) return boxContains(clip->extents, x, y);
    return std::any_of(clip->rects, clip->rects + clip->numRects,
                       [x, y](const BoxRec &b) { return boxContains(b, x, y); });
}

} // namespace kitdraw

using namespace kitdraw;

namespace {

// Calls `pixel(i, x, y, dx, dy)` for every pixel of every box i that the
// surface holds, with its offset in the box: a box reaching far outside costs
// no more than the part inside.
template <typename Pixel>
void forEachBoxPixel(const Surface &s, int nbox, const BoxRec *boxes, Pixel pixel)
{
    for (int i = 0; i < nbox; ++i) {
        const BoxRec &b = boxes[i];
        // The loops are clamped to the surface but the offsets still count from the unclamped
        // corner. A box with x1 = -5 starts at x = 0 with dx = 5, which keeps image and bitmap
        // data aligned with the visible part. Empty or inverted boxes run no iterations.
        for (int y = std::max<int>(b.y1, 0); y < std::min<int>(b.y2, s.height); ++y)
            for (int x = std::max<int>(b.x1, 0); x < std::min<int>(b.x2, s.width); ++x)
                pixel(i, x, y, x - b.x1, y - b.y1);
    }
}

// Copies box pixels from a source surface, each box after its source point,
// walking away from any overlap within one surface.
template <typename Source>
void copyBoxes(const Surface &from, const Surface &to, int nbox, DDXPointPtr srcPoints, BoxPtr dstBoxes, int alu,
               uint32_t planemask, Source sourcePixel)
{
    for (int i = 0; i < nbox; ++i) {
        const BoxRec &box = dstBoxes[i];
        // The offset leads from a destination pixel back to its source, so a negative dy means the
        // source lies above the destination.
        int dx = srcPoints[i].x - box.x1, dy = srcPoints[i].y - box.y1;
        // Surfaces are compared by base address, so two windows on one screen count as the same
        // memory and get the overlap handling.
        bool same = from.base == to.base;
        // Pixels must be read before they are overwritten. Moving down, from y = 1 to y = 3, gives
        // dy = -2, so the last row goes first. Horizontal order matters just when dy is 0, as
        // otherwise a row is never read and written at once. This protects a single box; boxes run
        // in the order given, and a later one reads what earlier ones wrote.
        bool bottomUp = same && dy < 0, rightToLeft = same && dy == 0 && dx < 0;
        for (int r = 0; r < box.y2 - box.y1; ++r) {
            int y = bottomUp ? box.y2 - 1 - r : box.y1 + r;
            for (int c = 0; c < box.x2 - box.x1; ++c) {
                int x = rightToLeft ? box.x2 - 1 - c : box.x1 + c;
                // Where the source point falls outside its surface, the destination pixel keeps
                // its value.
                if (from.contains(x + dx, y + dy)) drawPixel(to, x, y, alu, planemask, sourcePixel(from.get(x + dx, y + dy)));
            }
        }
    }
}

} // namespace

void emulCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr, int nbox, DDXPointPtr srcPoints, BoxPtr dstBoxes,
                  int alu, uint32_t planemask)
{
    Surface from = surfaceOf(src), to = surfaceOf(dst);
    // Pixel values are copied without conversion, so both sides need the same depth; a mismatch
    // draws nothing.
    if (!from.base || !to.base || from.bitsPerPixel != to.bitsPerPixel) return;
    copyBoxes(from, to, nbox, srcPoints, dstBoxes, alu, planemask, [](uint32_t pixel) { return pixel; });
}

void emulCopyPlane(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox, DDXPointPtr srcPoints, BoxPtr dstBoxes,
                   int alu, uint32_t planemask, uint32_t bitPlane)
{
    Surface from = surfaceOf(src), to = surfaceOf(dst);
    // Unlike emulCopyArea, this accepts differing depths, because each source pixel is reduced to
    // a yes or no before anything is written.
    if (!from.base || !to.base) return;
    // Without a GC the plane is copied as plain ones and zeros.
    const uint32_t fg = gc ? gc->fgPixel : 1, bg = gc ? gc->bgPixel : 0;
    // bitPlane is a mask and not a plane index: pixel 0x6 with bitPlane 0x4 gives the foreground.
    copyBoxes(from, to, nbox, srcPoints, dstBoxes, alu, planemask,
              [=](uint32_t pixel) { return (pixel & bitPlane) ? fg : bg; });
}

void dfbWriteImage(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, const uint8_t *image,
                   int stride, DDXPointPtr imagePoints)
{
    Surface s = surfaceOf(dst);
    if (!s.base) return;
    forEachBoxPixel(s, nbox, boxes, [&](int i, int x, int y, int dx, int dy) {
        // Zeroed first because the copy below fills just one, two or four bytes of it.
        uint32_t pixel = 0;
        // The stride is in bytes and imagePoints in pixels. At 16 bits per pixel, point (2, 1)
        // with a stride of 64 starts at byte 64 + 2 * 2 = 68. Copying bytes also spares the image
        // any alignment requirement.
        std::memcpy(&pixel, image + (imagePoints[i].y + dy) * stride + (imagePoints[i].x + dx) * s.bytesPerPixel(),
                    s.bytesPerPixel());
        drawPixel(s, x, y, alu, planemask, pixel);
    });
}

void dfbReadImage(DrawablePtr src, int x, int y, int w, int h, uint8_t *image, int stride)
{
    Surface s = surfaceOf(src);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Pixels outside the surface read as 0, so the w by h area of the buffer is filled
            // even when the request hangs over an edge.
            uint32_t pixel = s.contains(x + c, y + r) ? s.get(x + c, y + r) : 0;
            std::memcpy(image + r * stride + c * s.bytesPerPixel(), &pixel, s.bytesPerPixel());
        }
}

void emulWriteBitmap(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, uint32_t fg, uint32_t bg,
                     Bool opaque, ddxBitmapPtr bitmap, DDXPointPtr bitmapPoints)
{
    Surface s = surfaceOf(dst);
    forEachBoxPixel(s, nbox, boxes, [&](int i, int x, int y, int dx, int dy) {
        // Bitmap coordinates are not wrapped here, in contrast to the stipple below: point i plus
        // the box offset addresses the bit directly.
        bool set = bitmapBit(*bitmap, bitmapPoints[i].x + dx, bitmapPoints[i].y + dy);
        // Clear bits leave the destination alone unless opaque is set; then they draw bg through
        // the same function and plane mask.
        if (set || opaque) drawPixel(s, x, y, alu, planemask, set ? fg : bg);
    });
}

void emulReadBitmap(DrawablePtr src, int x, int y, int w, int h, uint32_t plane, uint8_t *bits, int stride)
{
    Surface s = surfaceOf(src);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Bits are packed lowest first: column 10 lands in byte 1, bit 2.
            uint8_t &byte = bits[r * stride + (c >> 3)];
            bool set = s.contains(x + c, y + r) && (s.get(x + c, y + r) & plane);
            // The bit is cleared as well as set, so the caller need not zero the buffer. Padding
            // bits beyond column w keep their old contents.
            byte = static_cast<uint8_t>(set ? byte | (1 << (c & 7)) : byte & ~(1 << (c & 7)));
        }
}

void dfbDrawSolidBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, uint32_t pixel)
{
    Surface s = surfaceOf(dst);
    forEachBoxPixel(s, nbox, boxes, [&](int, int x, int y, int, int) { drawPixel(s, x, y, alu, planemask, pixel); });
}

void emulDrawStippledBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, uint32_t fg,
                         uint32_t bg, Bool opaque, ddxBitmapPtr stipple, int xorg, int yorg)
{
    Surface s = surfaceOf(dst);
    // A stipple without area has no bit to repeat, so nothing is drawn, even when opaque.
    if (!stipple || stipple->width <= 0 || stipple->height <= 0) return;
    forEachBoxPixel(s, nbox, boxes, [&](int, int x, int y, int, int) {
        // The pattern is anchored at (xorg, yorg) and not at the box corner, so adjoining boxes
        // continue one pattern without a seam.
        bool set = bitmapBit(*stipple, wrap(x - xorg, stipple->width), wrap(y - yorg, stipple->height));
        if (set || opaque) drawPixel(s, x, y, alu, planemask, set ? fg : bg);
    });
}

void emulDrawTiledBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, DrawablePtr tile,
                      int xorg, int yorg)
{
    Surface s = surfaceOf(dst), t = surfaceOf(tile);
    // Tile pixels are written unconverted, hence the equal depth.
    if (!t.base || t.width <= 0 || t.height <= 0 || t.bitsPerPixel != s.bitsPerPixel) return;
    forEachBoxPixel(s, nbox, boxes, [&](int, int x, int y, int, int) {
        drawPixel(s, x, y, alu, planemask, t.get(wrap(x - xorg, t.width), wrap(y - yorg, t.height)));
    });
}

void emulDrawSolidLine(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask, uint32_t pixel, int x1, int y1,
                       int x2, int y2)
{
    Surface s = surfaceOf(dst);
    // The line is walked from its real endpoints and the clip tested per pixel. Shortening the
    // line to the clip first could change which pixels it passes through.
    walkLine(x1, y1, x2, y2, [&](int x, int y, int) {
        if (clipContains(clip, x, y)) drawPixel(s, x, y, alu, planemask, pixel);
    });
}

void emulDrawDashedLine(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask, uint32_t fg, uint32_t bg,
                        Bool doubleDash, const uint8_t *dashes, int numDashes, int dashOffset, int x1, int y1, int x2,
                        int y2)
{
    Surface s = surfaceOf(dst);
    const DashList list(dashes, numDashes);
    walkLine(x1, y1, x2, y2, [&](int x, int y, int step) {
        // The step advances over clipped pixels too, so a clip edge does not shift the dashes.
        // With dashes {2, 1} and offset 1 the first pixel is the second of the dash, and the next
        // is a gap.
        bool on = list.onAt(step + dashOffset);
        if ((on || doubleDash) && clipContains(clip, x, y)) drawPixel(s, x, y, alu, planemask, on ? fg : bg);
    });
}

void emulDrawPoint(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask, uint32_t pixel, int n,
                   DDXPointPtr points)
{
    Surface s = surfaceOf(dst);
    for (int i = 0; i < n; ++i)
        if (clipContains(clip, points[i].x, points[i].y)) drawPixel(s, points[i].x, points[i].y, alu, planemask, pixel);
}

// Draws with the function and pixel stored in the GC's private record, taking just the plane mask
// from the GC itself. Without that record nothing is drawn. The GC's clip is not consulted, so
// boxes must arrive clipped.
void emulFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes)
{
    auto *priv = static_cast<pgcPrivGC *>(gc->devPrivates[pgcGCIndex]);
    if (priv) dfbDrawSolidBox(dst, nbox, boxes, priv->rop, gc->planemask, priv->pixel);
}

void emulFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths)
{
    for (int i = 0; i < n; ++i) {
        // A span becomes a box one row high: point (2, 2) with width 3 covers x 2 to 4. A width of
        // zero or less makes an empty box. Both sums must fit in 16 bits.
        BoxRec span{points[i].x, points[i].y, static_cast<int16_t>(points[i].x + widths[i]),
                    static_cast<int16_t>(points[i].y + 1)};
        emulFillBox(dst, gc, 1, &span);
    }
}

void QueryGlyphExtents(FontPtr font, CharInfoPtr *glyphs, unsigned long count, ExtentInfoRec *info)
{
    *info = ExtentInfoRec{};
    info->fontAscent = font->info.fontAscent;
    info->fontDescent = font->info.fontDescent;
    for (unsigned long i = 0; i < count; ++i) {
        const xCharInfo &m = glyphs[i]->metrics;
        // The first glyph seeds the extents. Starting from the zeros instead would lose a left
        // bearing of 1 to the minimum.
        if (i == 0) {
            info->overallAscent = m.ascent;
            info->overallDescent = m.descent;
            info->overallLeft = m.leftSideBearing;
            info->overallRight = m.rightSideBearing;
        } else {
            info->overallAscent = std::max<int32_t>(info->overallAscent, m.ascent);
            info->overallDescent = std::max<int32_t>(info->overallDescent, m.descent);
            // overallWidth doubles as the pen position, where this glyph's origin lies. After a
            // glyph 5 wide, a right bearing of 3 reaches 5 + 3 = 8.
            info->overallLeft = std::min<int32_t>(info->overallLeft, info->overallWidth + m.leftSideBearing);
            info->overallRight = std::max<int32_t>(info->overallRight, info->overallWidth + m.rightSideBearing);
        }
        // Added last, since the bearings above are relative to the pen before this glyph advances
        // it. A negative width moves it back.
        info->overallWidth += m.characterWidth;
    }
}
