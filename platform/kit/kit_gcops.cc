// The kit's GC operations share these: drawable-relative requests made
// absolute, clipped to the GC and the drawable, and drawn as boxes; and the
// GCs the host creates. The operations stand in kit_fills, kit_lines,
// kit_text and kit_images.
#include <algorithm>
#include <vector>

#include "kit_gc.h"
#include "kit_host.h"

namespace kitdraw {

// Drawable-relative requests become absolute boxes, are cut to the GC's clip and the drawable's
// bounds, and go to the drawable's own solid box operation. A box leaves out its right and bottom
// edges, and two boxes that merely touch do not intersect. The host's GCs start with a clip over
// the whole drawable and with either the drawable's operations or the software table; a later
// change of function or foreground reaches the private record when validate is called.
Origin originOf(DrawablePtr d) { return {d->x, d->y}; }

bool intersect(const BoxRec &a, const BoxRec &b, BoxRec *out)
{
    *out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    return out->x1 < out->x2 && out->y1 < out->y2;
}

int16_t coordinate(int v) { return static_cast<int16_t>(std::clamp<int>(v, INT16_MIN, INT16_MAX)); }

BoxRec boxAt(int x, int y, int w, int h)
{
    // The sums are made in int and then clamped: x = 32760 with w = 100 ends at 32767 instead of
    // wrapping to a negative edge.
    return {coordinate(x), coordinate(y), coordinate(x + w), coordinate(y + h)};
}

BoxRec boundsOf(DrawablePtr d) { return boxAt(d->x, d->y, d->width, d->height); }

std::vector<BoxRec> clipBoxes(DrawablePtr dst, GCPtr gc)
{
    const RegionRec *r = gc->pCompositeClip;
    const std::vector<BoxRec> clip = !r         ? std::vector<BoxRec>{kEverywhere}
                                     : r->rects ? std::vector<BoxRec>(r->rects, r->rects + r->numRects)
                                                : std::vector<BoxRec>{r->extents};
    const BoxRec bounds = boundsOf(dst);
    std::vector<BoxRec> inside;
    for (const BoxRec &box : clip) {
        BoxRec piece;
        if (intersect(box, bounds, &piece)) inside.push_back(piece);
    }
    return inside;
}

BoxRec limitsOf(DrawablePtr dst, GCPtr gc)
{
    BoxRec limits;
    // This takes the extents even when the region has a list, so the result may cover gaps between
    // the clip boxes.
    return intersect(gc->pCompositeClip ? gc->pCompositeClip->extents : kEverywhere, boundsOf(dst), &limits)
               ? limits
               : BoxRec{0, 0, 0, 0};
}

void fillClipped(DrawablePtr dst, GCPtr gc, const std::vector<BoxRec> &boxes, uint32_t pixel)
{
    const std::vector<BoxRec> clips = clipBoxes(dst, gc);
    std::vector<BoxRec> pieces;
    for (const BoxRec &box : boxes)
        for (const BoxRec &clip : clips) {
            BoxRec piece;
            if (intersect(box, clip, &piece)) pieces.push_back(piece);
        }
    // When everything is clipped away the operation is not called, so it need not handle an empty
    // list.
    if (!pieces.empty())
        drawOpsOf(dst).DrawSolidBox(dst, static_cast<int>(pieces.size()), pieces.data(), gc->alu, gc->planemask,
                                    pixel);
}

std::vector<DDXPointRec> absolutePoints(DrawablePtr dst, int mode, int n, const DDXPointRec *points)
{
    // A negative count gives an empty result; cast directly to size_t it would ask for a huge
    // vector.
    std::vector<DDXPointRec> out(static_cast<size_t>(std::max(n, 0)));
    Origin o = originOf(dst);
    for (int i = 0; i < n; ++i) {
        int x = points[i].x, y = points[i].y;
        // The previous output already includes the origin, so it is taken off before the sum. With
        // origin 5 and x values 1, 1 the results are 6 and 1 + (6 - 5) + 5 = 7.
        if (mode == CoordModePrevious && i > 0) { x += out[i - 1].x - o.x; y += out[i - 1].y - o.y; }
        out[i] = {static_cast<int16_t>(x + o.x), static_cast<int16_t>(y + o.y)};
    }
    return out;
}

} // namespace kitdraw

using namespace kitdraw;

// ---- GCs created by the host ----

namespace kithost {

namespace {

// The X server's generic operations, for GCs of drawables that no driver
// accelerates (pixmaps): what a GC in its default state uses.
GCOps softwareOps = {
    pgcFillSpans,  pgcSetSpans,     pgcPutImage,  pgcCopyArea,      pgcCopyPlane,    pgcPolyPoint,  miZeroLine,
    miPolySegment, miPolyRectangle, miPolyArc,    miFillPolygon,    pgcPolyFillRect, miPolyFillArc, miPolyText8,
    miPolyText16,  miImageText8,    miImageText16, pgcImageGlyphBlt, pgcPolyGlyphBlt, pgcPushPixels, {nullptr, nullptr},
};

} // namespace

GC::GC(DrawablePtr drawable) : drawable_(drawable)
{
    gc_.pScreen = drawable->pScreen;
    gc_.depth = drawable->depth;
    gc_.alu = GXcopy;
    gc_.planemask = ~0u;
    gc_.fgPixel = 0;
    gc_.bgPixel = 1;
    gc_.capStyle = CapButt;
    gc_.joinStyle = JoinMiter;
    gc_.arcMode = ArcPieSlice;
    gc_.devPrivates[pgcGCIndex] = &priv_;
    gc_.ops = drawOpsOf(drawable).gcOps ? drawOpsOf(drawable).gcOps : &softwareOps;
    // With no rectangle list, clipBoxes falls back to these extents.
    wholeDrawable_ = {boundsOf(drawable), 0, nullptr};
    gc_.pCompositeClip = &wholeDrawable_;
}

GC::~GC()
{
    // The table is freed only when marked private; otherwise it may be the static softwareOps.
    if (gc_.privateOps) Xfree(gc_.ops);
}

void GC::validate(unsigned long changes)
{
    // The private copies are refreshed first, so the drawable's ValidateGC hook finds current
    // values.
    priv_.rop = gc_.alu;
    priv_.pixel = gc_.fgPixel;
    if (const auto validateGC = drawOpsOf(drawable_).ValidateGC) validateGC(&gc_, changes, drawable_);
    gc_.serialNumber = drawable_->serialNumber;
}

} // namespace kithost
