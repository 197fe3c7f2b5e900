// Feeding the graphics engine's command FIFO: the free-space protocol, the
// raster operation, clip and pattern state shared by all drawing, and the
// accelerated copies and solid fills.
#include "nvRegs.h"
#include "nvState.h"

namespace {

constexpr uint32_t kFreeSpace = 0x10;          // 16-bit free-space register of each object, in bytes
constexpr uint32_t kRop = 0x300;               // ropObj
constexpr uint32_t kClipOrigin = 0x300, kClipSize = 0x304;
constexpr uint32_t kPatternShape = 0x308, kPatternColour0 = 0x310, kPatternColour1 = 0x314;
constexpr uint32_t kPatternBits0 = 0x318, kPatternBits1 = 0x31C;
constexpr int kPatternRopBase = 16;
constexpr uint32_t kBlitSource = 0x300, kBlitDestination = 0x304, kBlitSize = 0x308; // bltObj
constexpr uint32_t kRectColour = 0x3FC, kRectTopLeft = 0x400, kRectSize = 0x404;    // bitmapObj
constexpr uint32_t kFifoStatus = 0x1214, kFifoEmpty = 0x10;                         // PFIFO
constexpr uint32_t kGraphStatus = 0x700, kGraphBusy = 0x1;                          // PGRAPH

bool coversAllPlanes(uint32_t planemask, uint32_t all) { return (planemask & all) == all; }

// Sides of a box in the engine's 16-bit coordinates; a box is drawn only when both are positive.
struct BoxSize {
    int16_t width, height;
    bool drawable() const { return width > 0 && height > 0; }
};
BoxSize sizeOf(const BoxRec &box)
{
    return {static_cast<int16_t>(box.x2 - box.x1), static_cast<int16_t>(box.y2 - box.y1)};
}

// Solid rectangles in one function and pixel, then the wait for the engine.
void fillBoxes(ScreenPtr pScreen, int function, uint32_t pixel, int nbox, const BoxRec *boxes)
{
    NvHwRec *hw = nvHwOf(pScreen);
    RivaSetRopSolid(pScreen, function);
    nvRectColour(hw, pixel);
    for (int i = 0; i < nbox; ++i) {
        const BoxSize size = sizeOf(boxes[i]);
        if (size.drawable()) nvRect(hw, boxes[i].x1, boxes[i].y1, size.width, size.height);
    }
    nvWaitIdle(hw);
}

// A solid fill turned into one the engine can draw on all planes where the
// plane mask allows: the function, the pixel and whether the plane mask from
// then on counts as covering all planes.
struct ReducedFill {
    bool draws;
    int function;
    uint32_t pixel;
    bool allPlanes;
};

ReducedFill reduceFill(int function, uint32_t pm, uint32_t fg, bool covers)
{
    switch (function & 15) {
    case GXclear: return covers ? ReducedFill{true, GXcopy, 0, false} : ReducedFill{true, GXand, ~pm, true};
    case GXand: return {true, GXand, fg | ~pm, true};
    case GXandInverted: return {true, GXand, ~fg | ~pm, true};
    case GXnoop: return {false, GXnoop, 0, false};
    case GXxor:
    case GXor: return {true, function & 15, fg & pm, true};
    case GXnor: return {true, GXandReverse, ~fg, false};
    case GXequiv: return {true, GXxor, ~fg & pm, true};
    case GXinvert: return {true, GXxor, pm, true};
    case GXcopyInverted: return {true, GXcopy, ~fg, false};
    case GXorInverted: return {true, GXor, ~fg & pm, true};
    case GXnand: return {true, GXorReverse, ~fg, false};
    case GXset: return covers ? ReducedFill{true, GXcopy, 0xFFFFFFFF, false} : ReducedFill{true, GXor, pm, true};
    default: return {true, function & 15, fg, false}; // andReverse, copy, orReverse
    }
}

void loadRop(NvHwRec *hw, int current, uint8_t rop3)
{
    nvModule.currentRop = current;
    nvWaitFifo(hw, hw->ropObj, 1);
    nvWr32(hw->ropObj, kRop, rop3);
}

} // namespace

// Polls of the engine's status before a wait gives up: about a quarter of a
// second of register reads on a real board, far longer than any drawing takes.
constexpr long kMaxPolls = 1L << 18;

// Whether a wait may poll the engine `polls` times more. The first wait that
// runs out says so; until a mode set resets the engine no wait polls again,
// so that a dead board (or one whose decoding is off) costs no more time.
bool mayPoll(long polls)
{
    if (nvModule.engineStalled) return false;
    if (polls < kMaxPolls) return true;
    ErrorF("NVidia: the graphics engine does not answer; drawing goes on without waiting for it\n");
    nvModule.engineStalled = 1;
    return false;
}

void nvWaitFifo(NvHwRec *hw, NvWindow object, uint32_t words)
{
    for (long polls = 0; hw->fifoFree < words; ++polls) {
        if (!mayPoll(polls)) {
            hw->fifoFree = words; // the words go out regardless; nothing is known to be free after them
            break;
        }
        hw->fifoFree = nvRd16(object, kFreeSpace) >> 2;
    }
    hw->fifoFree -= words;
}

void RivaSetRopSolid(ScreenPtr pScreen, int function)
{
    static constexpr uint8_t ropTrans[16] = {0x00, 0x88, 0x44, 0xCC, 0x22, 0xAA, 0x66, 0xEE,
                                             0x11, 0x99, 0x55, 0xDD, 0x33, 0xBB, 0x77, 0xFF};
    function &= 15;
    if (function == nvModule.currentRop) return;
    // After a pattern operation the pattern is made solid again.
    if (nvModule.currentRop >= kPatternRopBase) RivaSetPattern(pScreen, ~0u, ~0u, ~0u, ~0u);
    loadRop(nvHwOf(pScreen), function, ropTrans[function]);
}

void RivaSetRopPattern(ScreenPtr pScreen, int function)
{
    // The X function of pattern (P, 0xF0) and destination (D, 0xAA).
    static constexpr uint8_t ropTrans[16] = {0x00, 0xA0, 0x50, 0xF0, 0x0A, 0xAA, 0x5A, 0xFA,
                                             0x05, 0xA5, 0x55, 0xF5, 0x0F, 0xAF, 0x5F, 0xFF};
    function &= 15;
    if (function + kPatternRopBase == nvModule.currentRop) return;
    loadRop(nvHwOf(pScreen), function + kPatternRopBase, ropTrans[function]);
}

void RivaSetClippingRectangle(ScreenPtr pScreen, int x1, int y1, int x2, int y2)
{
    NvHwRec *hw = nvHwOf(pScreen);
    nvWaitFifo(hw, hw->clipObj, 2);
    nvWr32(hw->clipObj, kClipOrigin, nvPack(y1, x1));
    nvWr32(hw->clipObj, kClipSize, nvPack(y2 - y1 + 1, x2 - x1 + 1));
}

void RivaSetPattern(ScreenPtr pScreen, uint32_t colour0, uint32_t colour1, uint32_t pattern0, uint32_t pattern1)
{
    NvHwRec *hw = nvHwOf(pScreen);
    nvWaitFifo(hw, hw->pattObj, 5);
    nvWr32(hw->pattObj, kPatternShape, 0);
    nvWr32(hw->pattObj, kPatternColour0, colour0);
    nvWr32(hw->pattObj, kPatternColour1, colour1);
    nvWr32(hw->pattObj, kPatternBits0, pattern0);
    nvWr32(hw->pattObj, kPatternBits1, pattern1);
}

int nv4Busy(NvHwRec *hw)
{
    return !(nvRd32(hw->PFIFO, kFifoStatus) & kFifoEmpty) || (nvRd32(hw->PGRAPH, kGraphStatus) & kGraphBusy);
}

void nvWaitIdle(NvHwRec *hw)
{
    for (long polls = 0; mayPoll(polls) && nv4Busy(hw); ++polls) {
    }
}

void nvRectColour(NvHwRec *hw, uint32_t pixel)
{
    nvWaitFifo(hw, hw->bitmapObj, 1);
    nvWr32(hw->bitmapObj, kRectColour, pixel);
}

// The rectangle methods put x in the upper half.
void nvRect(NvHwRec *hw, int x, int y, int width, int height)
{
    nvWaitFifo(hw, hw->bitmapObj, 2);
    nvWr32(hw->bitmapObj, kRectTopLeft, nvPack(x, y));
    nvWr32(hw->bitmapObj, kRectSize, nvPack(width, height));
}

void nvColourRect(NvHwRec *hw, uint32_t pixel, int x, int y, int width, int height)
{
    nvWaitFifo(hw, hw->bitmapObj, 3);
    nvWr32(hw->bitmapObj, kRectColour, pixel);
    nvWr32(hw->bitmapObj, kRectTopLeft, nvPack(x, y));
    nvWr32(hw->bitmapObj, kRectSize, nvPack(width, height));
}

// The engine ignores the plane mask, so a copy that keeps some planes is done in software.
void nvCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox, DDXPointPtr srcPoints, BoxPtr dstBoxes,
                int alu, uint32_t planemask)
{
    if (!coversAllPlanes(planemask, pgcAllPlanes[dst->depth])) {
        emulCopyArea(src, dst, gc, nbox, srcPoints, dstBoxes, alu, planemask);
        return;
    }
    NvHwRec *hw = nvHwOf(dst->pScreen);
    RivaSetRopSolid(dst->pScreen, alu);
    for (int i = 0; i < nbox; ++i) {
        const BoxSize size = sizeOf(dstBoxes[i]);
        if (!size.drawable()) continue;
        nvWaitFifo(hw, hw->bltObj, 3);
        nvWr32(hw->bltObj, kBlitSource, nvPack(srcPoints[i].y, srcPoints[i].x));
        nvWr32(hw->bltObj, kBlitDestination, nvPack(dstBoxes[i].y1, dstBoxes[i].x1));
        nvWr32(hw->bltObj, kBlitSize, nvPack(size.height, size.width));
    }
    nvWaitIdle(hw);
}

void nvDrawSolidBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask, uint32_t pixel)
{
    const uint32_t all = pgcAllPlanes[dst->depth];
    if (!planemask) return;
    const ReducedFill fill = reduceFill(alu, planemask, pixel, coversAllPlanes(planemask, all));
    if (!fill.draws) return;
    if (!fill.allPlanes && !coversAllPlanes(planemask, all)) {
        dfbDrawSolidBox(dst, nbox, boxes, fill.function, planemask, fill.pixel);
        return;
    }
    fillBoxes(dst->pScreen, fill.function, fill.pixel, nbox, boxes);
}

void nvSolidFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes)
{
    const auto *reduced = static_cast<const pgcPrivGC *>(gc->devPrivates[pgcGCIndex]);
    fillBoxes(dst->pScreen, reduced->rop, reduced->pixel, nbox, boxes);
}

// Spans are rectangles one line high, sent whatever their width.
void nvSolidFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths)
{
    const auto *reduced = static_cast<const pgcPrivGC *>(gc->devPrivates[pgcGCIndex]);
    NvHwRec *hw = nvHwOf(dst->pScreen);
    RivaSetRopSolid(dst->pScreen, reduced->rop);
    nvRectColour(hw, reduced->pixel);
    for (int i = 0; i < n; ++i) nvRect(hw, points[i].x, points[i].y, widths[i], 1);
    nvWaitIdle(hw);
}
