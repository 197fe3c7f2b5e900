// The kit's GC operations: drawable-relative requests turned into clipped
// software drawing in screen coordinates.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kit_host.h"
#include "kit_surface.h"

using namespace kitdraw;

namespace {

constexpr int CoordModePrevious = 1;
constexpr int XYBitmap = 0, ZPixmap = 2;

struct Origin {
    int x, y;
};
Origin originOf(DrawablePtr d) { return {d->x, d->y}; }

// The clip boxes of the GC, or its extents when the region has no list.
std::vector<BoxRec> clipBoxes(GCPtr gc, const BoxRec &bounds)
{
    if (!gc->pCompositeClip) return {bounds};
    const RegionRec &r = *gc->pCompositeClip;
    return r.rects ? std::vector<BoxRec>(r.rects, r.rects + r.numRects) : std::vector<BoxRec>{r.extents};
}

bool intersect(const BoxRec &a, const BoxRec &b, BoxRec *out)
{
    *out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    return out->x1 < out->x2 && out->y1 < out->y2;
}

BoxRec boxAt(int x, int y, int w, int h)
{
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)};
}

// A screen box in the GC's foreground, through its function and clip, drawn
// by the drawable's solid box operation.
void fillClipped(DrawablePtr dst, GCPtr gc, const BoxRec &box)
{
    std::vector<BoxRec> pieces;
    for (const BoxRec &clip : clipBoxes(gc, box)) {
        BoxRec piece;
        if (intersect(box, clip, &piece)) pieces.push_back(piece);
    }
    if (!pieces.empty())
        drawOpsOf(dst).DrawSolidBox(dst, static_cast<int>(pieces.size()), pieces.data(), gc->alu, gc->planemask,
                                    gc->fgPixel);
}

// Drawable-relative points made absolute, following the previous point in CoordModePrevious.
std::vector<DDXPointRec> absolutePoints(DrawablePtr dst, int mode, int n, const DDXPointRec *points)
{
    std::vector<DDXPointRec> out(static_cast<size_t>(std::max(n, 0)));
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) {
        int x = points[i].x, y = points[i].y;
        if (mode == CoordModePrevious && i > 0) { x += out[i - 1].x - o.x; y += out[i - 1].y - o.y; }
        out[i] = {static_cast<int16_t>(x + o.x), static_cast<int16_t>(y + o.y)};
    }
    return out;
}

// A zero-width line in the GC's style; dashes continue from `step`, which is advanced.
void strokeLine(DrawablePtr dst, GCPtr gc, int x1, int y1, int x2, int y2, bool dashed, int *step)
{
    if (!dashed || !gc->dashes || gc->numDashes <= 0) {
        emulDrawSolidLine(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, x1, y1, x2, y2);
    } else {
        emulDrawDashedLine(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, gc->bgPixel,
                           gc->lineStyle == LineDoubleDash, gc->dashes, gc->numDashes, gc->dashOffset + *step, x1, y1,
                           x2, y2);
    }
    *step += std::max(std::abs(x2 - x1), std::abs(y2 - y1));
}

void polyline(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points, bool dashed)
{
    std::vector<DDXPointRec> p = absolutePoints(dst, mode, n, points);
    int step = 0;
    for (size_t i = 1; i < p.size(); ++i) strokeLine(dst, gc, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, dashed, &step);
}

void segments(DrawablePtr dst, GCPtr gc, int n, const xSegment *segs, bool dashed)
{
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) {
        int step = 0;
        strokeLine(dst, gc, segs[i].x1 + o.x, segs[i].y1 + o.y, segs[i].x2 + o.x, segs[i].y2 + o.y, dashed, &step);
    }
}

void notDrawn(const char *operation)
{
    ErrorF("%s: not drawn by this kit\n", operation);
}

CharInfoPtr glyphOf(FontPtr font, uint32_t code)
{
    if (!font || !font->glyphs || code < font->firstCode || code - font->firstCode >= font->numCodes) return nullptr;
    return font->glyphs[code - font->firstCode];
}

// The font's glyphs for the codes; codes without a glyph are left out.
template <typename Code>
std::vector<CharInfoPtr> glyphsOf(FontPtr font, int n, const Code *codes)
{
    std::vector<CharInfoPtr> glyphs;
    for (int i = 0; i < n; ++i) {
        uint32_t code = sizeof(Code) == 1 ? static_cast<uint8_t>(codes[i]) : static_cast<uint32_t>(codes[i]);
        if (CharInfoPtr glyph = glyphOf(font, code)) glyphs.push_back(glyph);
    }
    return glyphs;
}

using GlyphBlt = void (*)(DrawablePtr, GCPtr, int, int, unsigned int, CharInfoPtr *, void *);

// Draws the codes' glyphs through the GC's glyph operation (or the kit's);
// returns the x after the last glyph.
template <typename Code>
int drawText(DrawablePtr dst, GCPtr gc, int x, int y, int n, const Code *codes, bool image)
{
    std::vector<CharInfoPtr> glyphs = glyphsOf(gc->font, n, codes);
    GlyphBlt own = gc->ops ? (image ? gc->ops->ImageGlyphBlt : gc->ops->PolyGlyphBlt) : nullptr;
    GlyphBlt draw = own ? own : image ? miImageGlyphBlt : miPolyGlyphBlt;
    draw(dst, gc, x, y, static_cast<unsigned>(glyphs.size()), glyphs.data(), nullptr);
    for (CharInfoPtr glyph : glyphs) x += glyph->metrics.characterWidth;
    return x;
}

uint32_t glyphWidth(const CharInfoRec &glyph)
{
    int width = glyph.metrics.rightSideBearing - glyph.metrics.leftSideBearing;
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

bool glyphBit(const CharInfoRec &glyph, int row, int column)
{
    uint32_t wordsPerRow = (glyphWidth(glyph) + 31) / 32;
    return (glyph.bits[row * wordsPerRow + column / 32] >> (column % 32)) & 1;
}

// Draws the set bits of each glyph at a running x from (x0, y0) in screen coordinates.
void drawGlyphs(DrawablePtr dst, GCPtr gc, int x0, int y0, unsigned int n, CharInfoPtr *glyphs, int alu)
{
    Surface s = surfaceOf(dst);
    for (unsigned int i = 0; i < n; ++i) {
        const CharInfoRec &glyph = *glyphs[i];
        const xCharInfo &m = glyph.metrics;
        for (int row = 0; glyph.bits && row < m.ascent + m.descent; ++row)
            for (int column = 0; column < static_cast<int>(glyphWidth(glyph)); ++column) {
                int x = x0 + m.leftSideBearing + column, y = y0 - m.ascent + row;
                if (glyphBit(glyph, row, column) && clipContains(gc->pCompositeClip, x, y))
                    drawPixel(s, x, y, alu, gc->planemask, gc->fgPixel);
            }
        x0 += m.characterWidth;
    }
}

// Rows of an image are padded to 32 bits.
int paddedBytes(int pixels, int bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

// Even-odd scan conversion of a closed polygon, sampling pixel centres.
void fillPolygon(DrawablePtr dst, GCPtr gc, const std::vector<DDXPointRec> &p)
{
    if (p.size() < 3) return;
    auto [low, high] = std::minmax_element(p.begin(), p.end(), [](auto &a, auto &b) { return a.y < b.y; });
    for (int y = low->y; y < high->y; ++y) {
        std::vector<int> crossings;
        double centre = y + 0.5;
        for (size_t i = 0; i < p.size(); ++i) {
            const DDXPointRec &a = p[i], &b = p[(i + 1) % p.size()];
            if ((a.y <= centre) == (b.y <= centre)) continue;
            double x = a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.push_back(static_cast<int>(x + 0.5));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            fillClipped(dst, gc, boxAt(crossings[i], y, crossings[i + 1] - crossings[i], 1));
    }
}

} // namespace

void pgcFillSpans(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths, int)
{
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) fillClipped(dst, gc, boxAt(points[i].x + o.x, points[i].y + o.y, widths[i], 1));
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
            std::memcpy(&pixel, span + c * s.bytesPerPixel(), s.bytesPerPixel());
            if (clipContains(gc->pCompositeClip, x, y)) drawPixel(s, x, y, gc->alu, gc->planemask, pixel);
        }
        span += paddedBytes(widths[i], s.bitsPerPixel);
    }
}

void pgcPutImage(DrawablePtr dst, GCPtr gc, int, int x, int y, int w, int h, int leftPad, int format, char *bits)
{
    Surface s = surfaceOf(dst);
    Origin o = originOf(dst);
    if (format != ZPixmap && format != XYBitmap) { notDrawn("pgcPutImage of XYPixmap"); return; }
    const auto *image = reinterpret_cast<const uint8_t *>(bits);
    const int stride = format == ZPixmap ? paddedBytes(w, s.bitsPerPixel) : paddedBytes(w + leftPad, 1);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int px = x + o.x + c, py = y + o.y + r;
            if (!clipContains(gc->pCompositeClip, px, py)) continue;
            uint32_t pixel = 0;
            if (format == ZPixmap) {
                std::memcpy(&pixel, image + r * stride + c * s.bytesPerPixel(), s.bytesPerPixel());
            } else {
                ddxBitmapRec bitmap{image, w + leftPad, h, stride};
                pixel = bitmapBit(bitmap, c + leftPad, r) ? gc->fgPixel : gc->bgPixel;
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
    for (const BoxRec &clip : clipBoxes(gc, target)) {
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

void pgcPolyPoint(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points)
{
    std::vector<DDXPointRec> p = absolutePoints(dst, mode, n, points);
    emulDrawPoint(dst, gc->pCompositeClip, gc->alu, gc->planemask, gc->fgPixel, n, p.data());
}

void miZeroLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, false); }
void pgcLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, false); }
void miZeroDashLine(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, true); }
void pgcLineDash(DrawablePtr dst, GCPtr gc, int mode, int n, DDXPointPtr points) { polyline(dst, gc, mode, n, points, true); }
void miPolySegment(DrawablePtr dst, GCPtr gc, int n, xSegment *segs) { segments(dst, gc, n, segs, false); }
void pgcSegment(DrawablePtr dst, GCPtr gc, int n, xSegment *segs) { segments(dst, gc, n, segs, false); }
void pgcSegmentDash(DrawablePtr dst, GCPtr gc, int n, xSegment *segs) { segments(dst, gc, n, segs, true); }

void miWideLine(DrawablePtr, GCPtr, int, int, DDXPointPtr) { notDrawn("miWideLine"); }
void miWideDash(DrawablePtr, GCPtr, int, int, DDXPointPtr) { notDrawn("miWideDash"); }
void miPolyArc(DrawablePtr, GCPtr, int, xArc *) { notDrawn("miPolyArc"); }
void miZeroPolyArc(DrawablePtr, GCPtr, int, xArc *) { notDrawn("miZeroPolyArc"); }
void miPolyFillArc(DrawablePtr, GCPtr, int, xArc *) { notDrawn("miPolyFillArc"); }

void miPolyRectangle(DrawablePtr dst, GCPtr gc, int n, xRectangle *rects)
{
    for (int i = 0; i < n; ++i) {
        const xRectangle &r = rects[i];
        int16_t right = static_cast<int16_t>(r.x + r.width), bottom = static_cast<int16_t>(r.y + r.height);
        DDXPointRec outline[5] = {{r.x, r.y}, {right, r.y}, {right, bottom}, {r.x, bottom}, {r.x, r.y}};
        polyline(dst, gc, 0, 5, outline, gc->lineStyle != LineSolid);
    }
}

void miFillPolygon(DrawablePtr dst, GCPtr gc, int, int mode, int n, DDXPointPtr points)
{
    fillPolygon(dst, gc, absolutePoints(dst, mode, n, points));
}

void pgcPolyFillRect(DrawablePtr dst, GCPtr gc, int n, xRectangle *rects)
{
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) fillClipped(dst, gc, boxAt(rects[i].x + o.x, rects[i].y + o.y, rects[i].width, rects[i].height));
}

int miPolyText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { return drawText(dst, gc, x, y, n, chars, false); }
int miPolyText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { return drawText(dst, gc, x, y, n, chars, false); }
void miImageText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { drawText(dst, gc, x, y, n, chars, true); }
void miImageText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { drawText(dst, gc, x, y, n, chars, true); }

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

void pgcPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miPolyGlyphBlt(dst, gc, x, y, n, glyphs, base);
}

void pgcImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miImageGlyphBlt(dst, gc, x, y, n, glyphs, base);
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

// ---- GCs created by the host ----

namespace kithost {

GC::GC(DrawablePtr drawable) : drawable_(drawable)
{
    gc_.pScreen = drawable->pScreen;
    gc_.depth = drawable->depth;
    gc_.alu = GXcopy;
    gc_.planemask = ~0u;
    gc_.fgPixel = 0;
    gc_.bgPixel = 1;
    gc_.devPrivates[pgcGCIndex] = &priv_;
    gc_.ops = drawOpsOf(drawable).gcOps;
    const BoxRec bounds = boxAt(drawable->x, drawable->y, drawable->width, drawable->height);
    wholeDrawable_ = {bounds, 0, nullptr};
    gc_.pCompositeClip = &wholeDrawable_;
}

GC::~GC()
{
    if (gc_.privateOps) Xfree(gc_.ops);
}

void GC::validate(unsigned long changes)
{
    priv_.rop = gc_.alu;
    priv_.pixel = gc_.fgPixel;
    if (const auto validateGC = drawOpsOf(drawable_).ValidateGC) validateGC(&gc_, changes, drawable_);
    gc_.serialNumber = drawable_->serialNumber;
}

} // namespace kithost
