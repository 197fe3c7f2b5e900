// The kit's images: images put, areas and planes copied, bitmaps pushed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kit_gc.h"

using namespace kitdraw;

// A Z image holds whole pixels; an XY image one bitmap of padded rows per
// plane, the most significant plane first (an XYBitmap's single plane chooses
// between the foreground and the background).
void pgcPutImage(DrawablePtr dst, GCPtr gc, int depth, int x, int y, int w, int h, int leftPad, int format, char *bits)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    if (format != ZPixmap && format != XYBitmap && format != XYPixmap) return;
    const auto *image = reinterpret_cast<const uint8_t *>(bits);
    const int stride = format == ZPixmap ? paddedBytes(w, s.bitsPerPixel) : paddedBytes(w + leftPad, 1);
    const int planes = format == XYPixmap ? depth : 1;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int px = x + o.x + c, py = y + o.y + r;
            if (!clipContains(gc->pCompositeClip, px, py)) continue;
            uint32_t pixel = 0;
            if (format == ZPixmap) {
                std::memcpy(&pixel, image + r * stride + c * s.bytesPerPixel(), s.bytesPerPixel());
            } else {
                for (int plane = 0; plane < planes; ++plane) {
                    ddxBitmapRec bitmap{image + plane * stride * h, w + leftPad, h, stride};
                    pixel = pixel << 1 | bitmapBit(bitmap, c + leftPad, r);
                }
                if (format == XYBitmap) pixel = pixel ? gc->fgPixel : gc->bgPixel;
            }
            drawPixel(s, px, py, gc->alu, gc->planemask, pixel);
        }
}

namespace {

// Copies the source rectangle onto the destination rectangle, one piece per clip box.
template <typename Copy>
void copyClipped(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx, int dsty,
                 Copy copy)
{
    Origin so = originOf(src), d = originOf(dst);
    BoxRec target = boxAt(dstx + d.x, dsty + d.y, w, h);
    std::vector<BoxRec> pieces;
    for (const BoxRec &clip : clipBoxes(dst, gc)) {
        BoxRec piece;
        if (intersect(target, clip, &piece)) pieces.push_back(piece);
    }
    // Within one surface no piece may overwrite what a later one still reads,
    // so the pieces go against the direction of the move.
    const int dx = target.x1 - (srcx + so.x), dy = target.y1 - (srcy + so.y);
    std::sort(pieces.begin(), pieces.end(), [dx, dy](const BoxRec &a, const BoxRec &b) {
        if (a.y1 != b.y1) return dy > 0 ? a.y1 > b.y1 : a.y1 < b.y1;
        return dx > 0 ? a.x1 > b.x1 : a.x1 < b.x1;
    });
    std::vector<DDXPointRec> sources;
    for (const BoxRec &piece : pieces)
        sources.push_back({static_cast<int16_t>(piece.x1 - dx), static_cast<int16_t>(piece.y1 - dy)});
    copy(static_cast<int>(pieces.size()), sources.data(), pieces.data());
}

} // namespace

// Copies between windows of one screen stay in its frame buffer and go to the
// screen's copy operation; any other copy is done in software.
RegionPtr pgcCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx, int dsty)
{
    const bool onScreen = src->type == DRAWABLE_WINDOW && dst->type == DRAWABLE_WINDOW && src->pScreen == dst->pScreen;
    auto copyArea = onScreen ? drawOpsOf(dst).CopyArea : emulCopyArea;
    copyClipped(src, dst, gc, srcx, srcy, w, h, dstx, dsty, [&](int n, DDXPointPtr points, BoxPtr boxes) {
        copyArea(src, dst, gc, n, points, boxes, gc->alu, gc->planemask);
    });
    return nullptr;
}

RegionPtr pgcCopyPlane(DrawablePtr src, DrawablePtr dst, GCPtr gc, int srcx, int srcy, int w, int h, int dstx,
                       int dsty, unsigned long plane)
{
    copyClipped(src, dst, gc, srcx, srcy, w, h, dstx, dsty, [&](int n, DDXPointPtr points, BoxPtr boxes) {
        emulCopyPlane(src, dst, gc, n, points, boxes, gc->alu, gc->planemask, static_cast<uint32_t>(plane));
    });
    return nullptr;
}

void pgcPushPixels(GCPtr gc, ddxBitmapPtr bitmap, DrawablePtr dst, int w, int h, int x, int y)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    for (int r = 0; r < std::min(h, bitmap->height); ++r)
        for (int c = 0; c < std::min(w, bitmap->width); ++c) {
            int px = x + o.x + c, py = y + o.y + r;
            if (bitmapBit(*bitmap, c, r) && clipContains(gc->pCompositeClip, px, py))
                drawPixel(s, px, py, gc->alu, gc->planemask, gc->fgPixel);
        }
}
