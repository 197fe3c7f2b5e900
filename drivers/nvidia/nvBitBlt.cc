// Feeding the graphics engine's command FIFO: the free-space protocol and the
// raster operation, clip and pattern state shared by all drawing.
#include "nvRegs.h"
#include "nvState.h"

namespace {

constexpr uint32_t kFreeSpace = 0x10;          // 16-bit free-space register of each object, in bytes
constexpr uint32_t kRop = 0x300;               // ropObj
constexpr uint32_t kClipOrigin = 0x300, kClipSize = 0x304;
constexpr uint32_t kPatternShape = 0x308, kPatternColour0 = 0x310, kPatternColour1 = 0x314;
constexpr uint32_t kPatternBits0 = 0x318, kPatternBits1 = 0x31C;
constexpr int kPatternRopBase = 16;

void loadRop(NvHwRec *hw, int current, uint8_t rop3)
{
    nvModule.currentRop = current;
    nvWaitFifo(hw, hw->ropObj, 1);
    nvWr32(hw->ropObj, kRop, rop3);
}

} // namespace

void nvWaitFifo(NvHwRec *hw, NvWindow object, uint32_t words)
{
    while (hw->fifoFree < words) hw->fifoFree = nvRd16(object, kFreeSpace) >> 2;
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
    static constexpr uint8_t ropTrans[16] = {0x00, 0xA0, 0x0A, 0xF0, 0x30, 0xAA, 0x3A, 0xFA,
                                             0x03, 0xA0, 0x0F, 0xAF, 0x33, 0xBB, 0xF3, 0xFF};
    function &= 15;
    if (function + kPatternRopBase == nvModule.currentRop) return;
    loadRop(nvHwOf(pScreen), function + kPatternRopBase, ropTrans[function]);
}

void RivaSetClippingRectangle(ScreenPtr pScreen, int x1, int y1, int x2, int y2)
{
    NvHwRec *hw = nvHwOf(pScreen);
    nvWaitFifo(hw, hw->clipObj, 2);
    nvWr32(hw->clipObj, kClipOrigin, static_cast<uint32_t>(y1) << 16 | (static_cast<uint32_t>(x1) & 0xFFFF));
    nvWr32(hw->clipObj, kClipSize,
           static_cast<uint32_t>(y2 - y1 + 1) << 16 | (static_cast<uint32_t>(x2 - x1 + 1) & 0xFFFF));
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
