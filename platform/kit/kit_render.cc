// The kit's software drawing: plain per-pixel rendering into the frame buffer
// or a pixmap, the reference an accelerated driver's results are held against.
#include <algorithm>
#include <cstring>

#include "ddxkit.h"

namespace {

// The memory a drawable's pixels live in.
struct Surface {
    uint8_t *base = nullptr;
    int pitch = 0, bitsPerPixel = 0, width = 0, height = 0;

    bool contains(int x, int y) const { return base && x >= 0 && y >= 0 && x < width && y < height; }

    uint32_t get(int x, int y) const
    {
        const uint8_t *p = base + y * pitch + x * (bitsPerPixel / 8);
        switch (bitsPerPixel) {
        case 8: return *p;
        case 16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
        default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
        }
    }

    void put(int x, int y, uint32_t value) const
    {
        uint8_t *p = base + y * pitch + x * (bitsPerPixel / 8);
        switch (bitsPerPixel) {
        case 8: *p = static_cast<uint8_t>(value); break;
        case 16: { auto v = static_cast<uint16_t>(value); std::memcpy(p, &v, 2); break; }
        default: std::memcpy(p, &value, 4);
        }
    }
};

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
    ddxScreenInfoPtr info = ddxInfoOfScreen(drawable->pScreen);
    if (!info->fbMemory || info->bitsPerPixel != drawable->bitsPerPixel) return s;
    s.base = info->fbMemory + info->fbOffset;
    s.pitch = info->bytesPerLine;
    s.width = info->pixelsPerLine;
    s.height = info->scanLines;
    return s;
}

// The X drawing function applied to source and destination pixels.
uint32_t applyAlu(int alu, uint32_t src, uint32_t dst)
{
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

void drawPixel(const Surface &s, int x, int y, int alu, uint32_t planemask, uint32_t src)
{
    if (!s.contains(x, y)) return;
    uint32_t dst = s.get(x, y);
    s.put(x, y, (dst & ~planemask) | (applyAlu(alu, src, dst) & planemask));
}

void fillBox(const Surface &s, const BoxRec &box, int alu, uint32_t planemask, uint32_t pixel)
{
    for (int y = box.y1; y < box.y2; ++y)
        for (int x = box.x1; x < box.x2; ++x) drawPixel(s, x, y, alu, planemask, pixel);
}

bool clipContains(RegionPtr clip, int x, int y)
{
    auto inside = [x, y](const BoxRec &b) { return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2; };
    if (!clip) return true;
    if (!clip->rects) return inside(clip->extents);
    return std::any_of(clip->rects, clip->rects + clip->numRects, inside);
}

uint32_t glyphWidth(const CharInfoRec &glyph)
{
    int width = glyph.metrics.rightSideBearing - glyph.metrics.leftSideBearing;
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

bool glyphBit(const CharInfoRec &glyph, int row, int column)
{
    uint32_t wordsPerRow = (glyphWidth(glyph) + 31) / 32;
    uint32_t word = glyph.bits[row * wordsPerRow + column / 32];
    return (word >> (column % 32)) & 1;
}

// Draws the set bits of each glyph at a running x from (x0, y0) in screen coordinates.
void drawGlyphs(DrawablePtr dst, GCPtr gc, int x0, int y0, unsigned int n, CharInfoPtr *glyphs, int alu)
{
    Surface s = surfaceOf(dst);
    for (unsigned int i = 0; i < n; ++i) {
        const CharInfoRec &glyph = *glyphs[i];
        const xCharInfo &m = glyph.metrics;
        int height = m.ascent + m.descent;
        for (int row = 0; glyph.bits && row < height; ++row)
            for (int column = 0; column < static_cast<int>(glyphWidth(glyph)); ++column) {
                int x = x0 + m.leftSideBearing + column, y = y0 - m.ascent + row;
                if (glyphBit(glyph, row, column) && clipContains(gc->pCompositeClip, x, y))
                    drawPixel(s, x, y, alu, gc->planemask, gc->fgPixel);
            }
        x0 += m.characterWidth;
    }
}

} // namespace

void emulCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr, int nbox, DDXPointPtr srcPoints, BoxPtr dstBoxes,
                  int alu, uint32_t planemask)
{
    Surface from = surfaceOf(src), to = surfaceOf(dst);
    if (!from.base || !to.base || from.bitsPerPixel != to.bitsPerPixel) return;
    for (int i = 0; i < nbox; ++i) {
        const BoxRec &box = dstBoxes[i];
        int dx = srcPoints[i].x - box.x1, dy = srcPoints[i].y - box.y1;
        // Within one surface, walk away from the overlap so no source pixel is
        // overwritten before it is read.
        bool same = from.base == to.base;
        bool bottomUp = same && dy < 0, rightToLeft = same && dy == 0 && dx < 0;
        for (int r = 0; r < box.y2 - box.y1; ++r) {
            int y = bottomUp ? box.y2 - 1 - r : box.y1 + r;
            for (int c = 0; c < box.x2 - box.x1; ++c) {
                int x = rightToLeft ? box.x2 - 1 - c : box.x1 + c;
                if (from.contains(x + dx, y + dy)) drawPixel(to, x, y, alu, planemask, from.get(x + dx, y + dy));
            }
        }
    }
}

void dfbDrawSolidBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, uint32_t pixel)
{
    Surface s = surfaceOf(dst);
    for (int i = 0; i < nbox; ++i) fillBox(s, boxes[i], alu, planemask, pixel);
}

void emulFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes)
{
    auto *priv = static_cast<pgcPrivGC *>(gc->devPrivates[pgcGCIndex]);
    if (priv) dfbDrawSolidBox(dst, nbox, boxes, priv->rop, gc->planemask, priv->pixel);
}

void emulFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths)
{
    for (int i = 0; i < n; ++i) {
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
        if (i == 0) {
            info->overallAscent = m.ascent;
            info->overallDescent = m.descent;
            info->overallLeft = m.leftSideBearing;
            info->overallRight = m.rightSideBearing;
        } else {
            info->overallAscent = std::max<int32_t>(info->overallAscent, m.ascent);
            info->overallDescent = std::max<int32_t>(info->overallDescent, m.descent);
            info->overallLeft = std::min<int32_t>(info->overallLeft, info->overallWidth + m.leftSideBearing);
            info->overallRight = std::max<int32_t>(info->overallRight, info->overallWidth + m.rightSideBearing);
        }
        info->overallWidth += m.characterWidth;
    }
}

void miPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    drawGlyphs(dst, gc, x + dst->x, y + dst->y, n, glyphs, gc->alu);
}

// Image text: the background box of the string in the background pixel, then
// the glyphs in the foreground, both as copies whatever the GC's function.
void miImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    ExtentInfoRec extents;
    QueryGlyphExtents(gc->font, glyphs, n, &extents);
    int x0 = x + dst->x, y0 = y + dst->y;
    int left = x0 + std::min(0, extents.overallWidth), right = x0 + std::max(0, extents.overallWidth);
    Surface s = surfaceOf(dst);
    for (int py = y0 - extents.fontAscent; py < y0 + extents.fontDescent; ++py)
        for (int px = left; px < right; ++px)
            if (clipContains(gc->pCompositeClip, px, py)) drawPixel(s, px, py, GXcopy, gc->planemask, gc->bgPixel);
    drawGlyphs(dst, gc, x0, y0, n, glyphs, GXcopy);
}
