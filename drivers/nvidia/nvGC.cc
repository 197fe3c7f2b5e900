// GC validation: each GC of the screen gets its own copy of the operation
// table, patched for its fill, line and text state.
#include "nvHW.h"

namespace {

constexpr unsigned long kFillChanges = GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFillStyle |
                                       GCTile | GCStipple | GCTileStipXOrigin | GCTileStipYOrigin;
constexpr unsigned long kLineChanges = GCLineWidth | GCLineStyle | GCFillStyle;
constexpr unsigned long kTextChanges = GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFillStyle | GCFont;

void validateFills(GCPtr gc)
{
    gc->ops->PolyFillArc = miPolyFillArc;
    gc->ops->PolyPoint = pgcPolyPoint;
    if (auto *reduced = static_cast<pgcPrivGC *>(gc->devPrivates[pgcGCIndex])) {
        reduced->FillBox = emulFillBox;
        reduced->FillSpan = emulFillSpan;
    }
}

void validateLines(GCPtr gc)
{
    GCOps *ops = gc->ops;
    const bool dashed = gc->lineStyle != LineSolid;
    ops->PolyRectangle = miPolyRectangle;
    if (gc->lineWidth == 0 && gc->fillStyle == FillSolid) {
        ops->PolyArc = miZeroPolyArc;
        ops->Polylines = dashed ? pgcLineDash : pgcLine;
        ops->PolySegment = dashed ? pgcSegmentDash : pgcSegment;
        return;
    }
    ops->PolySegment = miPolySegment;
    if (gc->lineWidth == 0) {
        ops->PolyArc = miZeroPolyArc;
        ops->Polylines = dashed ? miZeroDashLine : miZeroLine;
    } else {
        ops->PolyArc = miPolyArc;
        ops->Polylines = dashed ? miWideDash : miWideLine;
    }
}

// Terminal fonts whose glyphs do not overlap are drawn by the engine when no plane is kept.
void validateText(GCPtr gc, uint32_t allPlanes)
{
    if (!gc->font) return;
    gc->ops->PolyGlyphBlt = pgcPolyGlyphBlt;
    gc->ops->ImageGlyphBlt = pgcImageGlyphBlt;
    const uint32_t terminal = FONT_NO_OVERLAP | FONT_TERMINAL;
    if ((gc->font->info.flags & terminal) == terminal && (gc->planemask & allPlanes) == allPlanes)
        gc->ops->ImageGlyphBlt = nvImageGlyphBltNonTE;
}

} // namespace

void nvValidateGC(GCPtr gc, unsigned long changes, DrawablePtr pDraw)
{
    const uint32_t allPlanes = pgcAllPlanes[pDraw->depth];
    gc->lastWinOrgX = pDraw->x;
    gc->lastWinOrgY = pDraw->y;
    // Validated last against another drawable: everything counts as changed.
    if ((gc->serialNumber & ~GC_CHANGE_SERIAL_BIT) != pDraw->serialNumber) changes = ~0ul;
    const unsigned long fills = changes & kFillChanges, lines = changes & kLineChanges, text = changes & kTextChanges;
    if (!fills && !lines && !text) return;
    if (!gc->privateOps) {
        // The shared table is never patched; without a copy the GC keeps it as it is.
        GCOps *own = pgcCreateOps(&nvGCOps);
        if (!own) return;
        gc->ops = own;
        gc->privateOps = 1;
    }
    if (fills) validateFills(gc);
    if (lines) validateLines(gc);
    if (text) validateText(gc, allPlanes);
}
