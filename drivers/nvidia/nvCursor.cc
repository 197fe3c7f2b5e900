// The hardware cursor: X cursors turned into the board's 32 x 32 image of
// 16-bit pixels, loaded, moved and shown for the kit's sprite layer.
#include "nvRegs.h"
#include "nvState.h"

namespace {

// Keeps a copy of each cursor in the board's pixel format, built when the sprite layer realizes it
// and freed when it is unrealized. Setting a cursor copies that image to the board, places it and
// shows it; a recolour rebuilds and reloads it only if its colours changed. The current cursor is
// kept per screen, the hot spot in nvModule, and hw->cursorCtrl mirrors the register that shows or
// hides it. nvCursorInitialize has to run first, since it allots the screen's record and wraps
// CloseScreen.
constexpr int kCursorSize = 32;
constexpr uint8_t kCursorCtrl = 0x31;   // extended CRTC register; bit 0 shows the cursor
constexpr uint16_t kOpaque = 0x8000;

Bool nvRealizeCursor(ScreenPtr pScreen, CursorPtr pCurs);
Bool nvUnrealizeCursor(ScreenPtr pScreen, CursorPtr pCurs);
Bool nvSetCursor(ScreenPtr pScreen, CursorPtr pCurs, int x, int y);
void nvMoveCursor(ScreenPtr pScreen, int x, int y);
Bool nvRecolorCursor(ScreenPtr pScreen, CursorPtr pCurs, Bool displayed);
Bool nvCursCloseScreen(int index, ScreenPtr pScreen);

pgcSpriteFuncRec nvCursSpriteFuncs = {nvRealizeCursor, nvUnrealizeCursor, nvSetCursor, nvMoveCursor,
                                      nvRecolorCursor};

NvCursorScreenRec *cursorScreen(ScreenPtr pScreen)
{
    return static_cast<NvCursorScreenRec *>(pScreen->devPrivates[nvModule.nvCursScreenIndex]);
}

NvCursorImage *&imageOf(ScreenPtr pScreen, CursorPtr pCurs)
{
    return reinterpret_cast<NvCursorImage *&>(pCurs->devPriv[pScreen->myNum]);
}

// The top 5 bits of each 16-bit component, marked opaque.
uint16_t colourOf(uint16_t red, uint16_t green, uint16_t blue)
{
    // Red lands in bits 10-14, green in 5-9 and blue in 0-4; full green alone gives 0x8000 | 31 <<
    // 5 = 0x83E0.
    return static_cast<uint16_t>(kOpaque | (red >> 11) << 10 | (green >> 11) << 5 | (blue >> 11));
}
uint16_t foregroundOf(const CursorRec &cursor) { return colourOf(cursor.foreRed, cursor.foreGreen, cursor.foreBlue); }
uint16_t backgroundOf(const CursorRec &cursor) { return colourOf(cursor.backRed, cursor.backGreen, cursor.backBlue); }

bool bitSet(const uint8_t *bitmap, int stride, int row, int column)
{
    // Pixels run from the least significant bit up, so column 10 is bit 2 of the row's second
    // byte.
    return (bitmap[row * stride + (column >> 3)] >> (column & 7)) & 1;
}

// Mask bits show the source's colour, the rest is transparent; only the top
// left 32 x 32 pixels of a larger cursor are kept.
void buildImage(NvCursorImage *image, const CursorRec &cursor)
{
    const CursorBits &bits = cursor.bits;
    const PaddingInfo &pad = PixmapWidthPaddingInfo[1];
    const int stride = ((bits.width + pad.padRoundUp) >> pad.padPixelsLog2) << pad.padBytesLog2;
    image->fgColour = foregroundOf(cursor);
    image->bgColour = backgroundOf(cursor);
    for (int row = 0; row < kCursorSize; ++row)
        for (int column = 0; column < kCursorSize; ++column) {
            uint16_t &pixel = image->pixels[row * kCursorSize + column];
            pixel = 0;
            if (column < bits.width && row < bits.height && bitSet(bits.mask, stride, row, column))
                pixel = bitSet(bits.source, stride, row, column) ? image->fgColour : image->bgColour;
        }
}

// Copies the image while the cursor is hidden, then shows it as it was.
void RivaLoadCursorToCard(ScreenPtr pScreen, CursorPtr pCurs)
{
    NvHwRec *hw = nvHwOf(pScreen);
    // The previous state is put back below, so a recolour leaves a visible cursor visible, while
    // RivaLoadCursor, which has already hidden it, can place it before it shows.
    const int shown = ShowHideCursor(pScreen, 0);
    const uint16_t *pixels = imageOf(pScreen, pCurs)->pixels;
    // Two pixels share each word, the even column in the low half; 512 writes cover offsets 0 to
    // 0x7FC.
    for (int i = 0; i < kCursorSize * kCursorSize / 2; ++i)
        nvWr32(hw->cursorImage, 4 * static_cast<uint32_t>(i), pixels[2 * i] | static_cast<uint32_t>(pixels[2 * i + 1]) << 16);
    ShowHideCursor(pScreen, shown);
}

void RivaLoadCursor(ScreenPtr pScreen, CursorPtr pCurs, int x, int y)
{
    nvModule.RivaCursorHotX = pCurs->bits.xhot;
    nvModule.RivaCursorHotY = pCurs->bits.yhot;
    ShowHideCursor(pScreen, 0);
    RivaLoadCursorToCard(pScreen, pCurs);
    nvMoveCursor(pScreen, x, y);
    ShowHideCursor(pScreen, 1);
}

Bool nvRealizeCursor(ScreenPtr pScreen, CursorPtr pCurs)
{
    // A shared cursor is taken as realized already, so no second image replaces and leaks the
    // first. It may still have no image on this screen, which is why the set and recolour paths
    // test for null.
    if (pCurs->refcnt > 1) return 1;
    auto *image = static_cast<NvCursorImage *>(Xalloc(sizeof(NvCursorImage)));
    if (!image) return 0;
    buildImage(image, *pCurs);
    imageOf(pScreen, pCurs) = image;
    return 1;
}

Bool nvUnrealizeCursor(ScreenPtr pScreen, CursorPtr pCurs)
{
    if (pCurs->refcnt > 1) return 1;
    Xfree(imageOf(pScreen, pCurs));
    imageOf(pScreen, pCurs) = nullptr;
    return 1;
}

Bool nvSetCursor(ScreenPtr pScreen, CursorPtr pCurs, int x, int y)
{
    ShowHideCursor(pScreen, 0);
    // Stored before the load, because nvMoveCursor returns early without a current cursor; storing
    // null also stops later moves.
    cursorScreen(pScreen)->currentCursor = pCurs;
    // A cursor first realized here while already shared has no image on this screen to show.
    if (pCurs && imageOf(pScreen, pCurs)) RivaLoadCursor(pScreen, pCurs, x, y);
    return 1;
}

// The position is that of the image's top left corner on the visible screen;
// a line-doubled mode shows every line twice.
void nvMoveCursor(ScreenPtr pScreen, int x, int y)
{
    if (!cursorScreen(pScreen)->currentCursor) return;
    ddxScreenInfoPtr info = nvInfoOf(pScreen);
    const int dx = x - info->originX - nvModule.RivaCursorHotX;
    int dy = y - info->originY - nvModule.RivaCursorHotY;
    // Doubled only after the hot spot is taken off, as the hot spot counts undoubled lines: y 1
    // with hot spot 3 gives -2, then -4.
    if (info->mode.scanMode == DDX_MODE_LINE_DOUBLED) dy *= 2;
    nvWr32(nvHwOf(pScreen)->cursorPos, 0, nvPack(dy, dx));
}

Bool nvRecolorCursor(ScreenPtr pScreen, CursorPtr pCurs, Bool displayed)
{
    if (!pCurs || pCurs != cursorScreen(pScreen)->currentCursor) return 1;
    if (!displayed) {
        ShowHideCursor(pScreen, 0);
        return 1;
    }
    NvCursorImage *image = imageOf(pScreen, pCurs);
    if (!image) return 1;
    if (foregroundOf(*pCurs) != image->fgColour || backgroundOf(*pCurs) != image->bgColour) {
        buildImage(image, *pCurs);
        RivaLoadCursorToCard(pScreen, pCurs);
    }
    ShowHideCursor(pScreen, 1);
    return 1;
}

Bool nvCursCloseScreen(int index, ScreenPtr pScreen)
{
    NvCursorScreenRec *record = cursorScreen(pScreen);
    // Copied out before the record is freed, because the wrapped handler is called last.
    const auto close = record->CloseScreen;
    pScreen->CloseScreen = close;
    Xfree(record);
    pScreen->devPrivates[nvModule.nvCursScreenIndex] = nullptr;
    return close(index, pScreen);
}

} // namespace

int ShowHideCursor(ScreenPtr pScreen, int show)
{
    NvHwRec *hw = nvHwOf(pScreen);
    const int wasShown = hw->cursorCtrl & 1;
    hw->cursorCtrl = (hw->cursorCtrl & 0xFE) | (show & 1);
    nvUnlockExtended(hw);
    nvWrExtCrtc(hw, kCursorCtrl, hw->cursorCtrl);
    nvLockExtended(hw);
    return wasShown;
}

Bool nvCursorInitialize(ScreenPtr pScreen)
{
    nvModule.RivaCursorHotX = nvModule.RivaCursorHotY = 0;
    if (nvModule.nvCursGeneration != serverGeneration) {
        // All screens of one server generation share one index. A failed allotment leaves the
        // generation unrecorded, so the next call tries again.
        nvModule.nvCursScreenIndex = AllocateScreenPrivateIndex();
        if (nvModule.nvCursScreenIndex < 0) return 0;
        nvModule.nvCursGeneration = serverGeneration;
    }
    auto *record = static_cast<NvCursorScreenRec *>(Xalloc(sizeof(NvCursorScreenRec)));
    if (!record) return 0;
    // Until this succeeds the record is not attached to the screen and CloseScreen is unchanged,
    // so freeing the record undoes everything done here for this screen.
    if (!pgcCursorInitialize(pScreen, &nvCursSpriteFuncs)) {
        Xfree(record);
        return 0;
    }
    record->CloseScreen = pScreen->CloseScreen;
    record->currentCursor = nullptr;
    pScreen->devPrivates[nvModule.nvCursScreenIndex] = record;
    pScreen->CloseScreen = nvCursCloseScreen;
    return 1;
}
