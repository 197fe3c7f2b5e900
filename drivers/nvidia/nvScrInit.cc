// Screen initialisation: the frame buffer layout, the screen's private record,
// and the drawing operations the kit uses for the screen's drawables.
#include <cstdint>

#include "nvHW.h"

// The X server's GC operations for this screen's GCs; nvValidateGC patches
// each GC's own copy.
GCOps nvGCOps = {
    pgcFillSpans, pgcSetSpans,     pgcPutImage,     pgcCopyArea,      pgcCopyPlane,     pgcPolyPoint,  miZeroLine,
    miPolySegment, miPolyRectangle, miPolyArc,      miFillPolygon,    pgcPolyFillRect,  miPolyFillArc, miPolyText8,
    miPolyText16, miImageText8,    miImageText16,   pgcImageGlyphBlt, pgcPolyGlyphBlt,  pgcPushPixels, {nullptr, nullptr},
};

// Copies and solid boxes go to the engine; the rest is the kit's software.
const ddxDrawOpsRec nvDrawOps = {
    DDX_DRAW_OPS_VERSION, 0x413F,           &nvGCOps,         nvValidateGC,       nvCopyArea,
    emulCopyPlane,        dfbWriteImage,    dfbReadImage,     emulWriteBitmap,    emulReadBitmap,
    nvDrawSolidBox,       emulDrawStippledBox, emulDrawTiledBox, emulDrawSolidLine, emulDrawDashedLine,
    emulDrawPoint,
};

static_assert(sizeof(NvScreenPrivRec) == 32, "the screen private record is 32 bytes");

namespace {

constexpr uint32_t kVisuals = 0x4B10000;

NvScreenPrivRec *privateOf(ScreenPtr pScreen)
{
    return static_cast<NvScreenPrivRec *>(pScreen->devPrivates[nvScreenIndex]);
}

void freePrivate(ScreenPtr pScreen)
{
    Xfree(privateOf(pScreen));
    pScreen->devPrivates[nvScreenIndex] = nullptr;
}

// The screen starts at the first byte of video memory; every line that fits
// behind it is addressable by the engine and the kit.
void layOutFrameBuffer(ddxScreenInfoPtr info, NvScreenPrivRec *priv)
{
    const int bpp = info->bitsPerPixel;
    const int64_t fbStart = priv->fbStart;
    info->bytesPerLine = info->width * bpp / 8;
    info->pixelsPerLine = info->bytesPerLine * 8 / bpp;
    info->scanLines = static_cast<int32_t>((int64_t{info->videoRamKB} * 8192 / bpp - fbStart) / info->pixelsPerLine);
    info->fbOffset = static_cast<int32_t>(bpp * fbStart / 8);
    priv->eight = 8;
    priv->pixelsPerLine = static_cast<uint16_t>(info->pixelsPerLine);
    priv->scanLines = static_cast<uint16_t>(info->scanLines);
}

} // namespace

const ddxDrawOpsRec *nvValidateDrawable(DrawablePtr) { return &nvDrawOps; }

Bool nvScreenInit(int, ScreenPtr pScreen, int, char **)
{
    if (nvGeneration != serverGeneration) {
        nvGeneration = serverGeneration;
        nvScreenIndex = AllocateScreenPrivateIndex();
    }
    // Without a slot (its allocation failed in this generation) the screen cannot be set up.
    if (nvScreenIndex < 0) return 0;
    ddxScreenInfoPtr info = nvInfoOf(pScreen);
    // Lines of 8-, 16- or 32-bit pixels only; any other layout would divide by zero below.
    const int bpp = info->bitsPerPixel;
    if (info->width <= 0 || (bpp != 8 && bpp != 16 && bpp != 32)) return 0;
    // The whole visible screen must lie in video memory, or the engine and the
    // CRTC would reach beyond it.
    const int64_t neededKB = (int64_t{info->width} * bpp / 8 * info->height + 1023) / 1024;
    if (neededKB > info->videoRamKB) {
        ErrorF("NVidia: a %dx%d screen at %d bits per pixel needs %lld KB of video memory; the board has %d KB\n",
               info->width, info->height, bpp, static_cast<long long>(neededKB), info->videoRamKB);
        return 0;
    }
    auto *priv = static_cast<NvScreenPrivRec *>(Xcalloc(sizeof(NvScreenPrivRec)));
    if (!priv) return 0;
    pScreen->devPrivates[nvScreenIndex] = priv;

    layOutFrameBuffer(info, priv);
    info->flags &= ~DDX_FLAG_FB_UNINIT;
    info->cursorInit = nvCursorInitialize;

    const Bool setUp = (info->flags & DDX_FLAG_MEMORY_SCREEN)
                           ? memScreenInitSetup(pScreen)
                           : pgcScreenInitSetup(pScreen, kVisuals, info->pixelsPerLine, info->scanLines,
                                                nvValidateDrawable, 0);
    if (!setUp) {
        freePrivate(pScreen);
        return 0;
    }
    pScreen->CloseScreen = nvCloseScreen;
    return pgcScreenInitFinish(pScreen);
}

Bool nvCloseScreen(int scrnNum, ScreenPtr pScreen)
{
    pgcCloseScreen(scrnNum, pScreen);
    freePrivate(pScreen);
    return 1;
}
