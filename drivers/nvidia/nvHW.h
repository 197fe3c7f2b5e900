/* The NVIDIA driver's per-screen hardware record and its internal operations.
 *
 * The probe creates one NvHwRec per screen and hangs it off the kit screen
 * record; mode programming, acceleration and the cursor reach the board only
 * through the windows it holds (see nvRegs.h for how they are accessed).
 */
#ifndef NV_HW_H
#define NV_HW_H

#include <stdint.h>

#include "ddxkit.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NV_EXPORT __attribute__((visibility("default")))

/* A mapped register window; offsets are in bytes. */
typedef volatile uint8_t *NvWindow;

typedef struct NvHwRec {
    uint8_t chip;               /* row of the chip table */
    int32_t arch;               /* family: 4, 16 or 32 (0 for the RIVA128) */
    uint32_t recordVersion;     /* 0x10000 */
    uint32_t crystalKHz;
    uint32_t maxVClockKHz;
    uint32_t ramBandwidthKBps;
    uint32_t curState;
    uint32_t crtcIndexPort;
    uint32_t crtcUnlockIndex;
    uint32_t vblankBit;
    uint32_t fifoFree;          /* free command words last seen in the FIFO */
    NvWindow crtcRegs, ramdacRegs, fbRegs, PFIFO, PGRAPH, strapRegs, PTIMER, PMC, PRAMIN, FIFO;
    NvWindow cursorImage, cursorPos, crtcIntrEnable, crtcIntrStatus;
    NvWindow ropObj, pattObj, clipObj, pixmapObj, bltObj, bitmapObj, triObj;
    uint32_t reserved;
    uint32_t savedCR19, savedCR1A, savedCR25, savedCR28, savedCR2D, savedCR1B, savedCR20;
    uint32_t savedVPLL, savedPLLSel, savedGenCtrl;
    uint32_t savedFbConfig;
    uint32_t savedCR30, cursorCtrl;
    uint32_t savedCursorPos;
    uint32_t savedOffset[4], savedPitch[4];
} NvHwRec;

/* Families. */
enum { NV_ARCH_04 = 4, NV_ARCH_10 = 16, NV_ARCH_20 = 32 };

/* Chip table: 24 rows, each table ended by -1 (nvChips by NULL). */
enum { NV_CHIP_COUNT = 24 };
extern const int32_t nvPCIdevices[NV_CHIP_COUNT + 1];
extern const int32_t nvPCIids[NV_CHIP_COUNT + 1];
extern const char *const nvChips[NV_CHIP_COUNT + 1];

/* Module entry and probe (exported). */
NV_EXPORT Bool QVTXnvidiaInit(int scrnNum, ScreenPtr pScreen, int argc, char **argv);
NV_EXPORT int nvidiaProbe(ddxScreenInfoPtr info, uint32_t version);
NV_EXPORT void NV4Setup(NvHwRec *hw, uint32_t bar0);
NV_EXPORT void NV10Setup(NvHwRec *hw, uint32_t bar0);
NV_EXPORT void NV20Setup(NvHwRec *hw, uint32_t bar0);

/* The kit record of a screen set up by QVTXnvidiaInit (kept in the screen's
 * private slot ddxScreenIndex) and the hardware record hanging off it. */
ddxScreenInfoPtr nvInfoOf(ScreenPtr pScreen);
NvHwRec *nvHwOf(ScreenPtr pScreen);

/* Mode programming. */
void nvSetGraphics(ScreenPtr pScreen, ddxModePtr mode);
void nvSetText(ScreenPtr pScreen);
void nvSetOrigin(ScreenPtr pScreen, int x, int y);
NV_EXPORT void nvSetColor(ScreenPtr pScreen, int index, uint16_t red, uint16_t green, uint16_t blue);
NV_EXPORT void nvSetExtRegs(ScreenPtr pScreen, int depth, int screenWidth, int displayWidth, int hd,
                            int vd, int ht, int vss, int vt, int m, int n, int p, int burst,
                            int lowWater);
/* 0xFFFFFF00 after an 8-bit mode, 0xFF000000 after any other. */
extern uint32_t rivaOpaqueMonochrome;

/* Pixel clock: 1 with the achieved clock and M, N, P stored, 0 when none fits. */
int CalcVClock(const NvHwRec *hw, uint32_t clockKHz, int doubled, uint32_t *achievedKHz,
               uint32_t *m, uint32_t *n, uint32_t *p);

/* Memory arbitration. */
typedef struct {
    int32_t mclkKHz, nvclkKHz, pclkKHz;
    int32_t bitsPerPixel;
    int32_t memLatency, pageMiss;
    int32_t busWidth;           /* 64 or 128 */
    int32_t memAligned;         /* fbRegs 0x200 bit 0 */
} NvArbInputs;
typedef struct {
    int32_t valid;
    int32_t burst;              /* in bytes */
    int32_t lowWater;           /* in bytes */
} NvArbResult;
void nv4CalcArbitration(const NvArbInputs *in, NvArbResult *out);
void nv10CalcArbitration(const NvArbInputs *in, NvArbResult *out);
NV_EXPORT void nv4UpdateArbitrationSettings(ScreenPtr pScreen, int pclkKHz, int bitsPerPixel,
                                            uint8_t *burst, uint8_t *lowWater);
void nv10UpdateArbitrationSettings(ScreenPtr pScreen, int pclkKHz, int bitsPerPixel,
                                   uint8_t *burst, uint8_t *lowWater);

/* Engine state shared with acceleration: raster operation, clip and pattern. */
NV_EXPORT void RivaSetRopSolid(ScreenPtr pScreen, int function);
NV_EXPORT void RivaSetRopPattern(ScreenPtr pScreen, int function);
NV_EXPORT void RivaSetClippingRectangle(ScreenPtr pScreen, int x1, int y1, int x2, int y2);
NV_EXPORT void RivaSetPattern(ScreenPtr pScreen, uint32_t colour0, uint32_t colour1,
                              uint32_t pattern0, uint32_t pattern1);
/* Waits until `words` method words fit into the FIFO of `object`. */
void nvWaitFifo(NvHwRec *hw, NvWindow object, uint32_t words);

/* 2D acceleration. Every operation that feeds the engine ends idle, so the
 * frame buffer may be touched directly afterwards. */
NV_EXPORT int nv4Busy(NvHwRec *hw);
void nvWaitIdle(NvHwRec *hw);
/* Rectangles of `bitmapObj`: the colour, then each rectangle (x, y, w, h). */
void nvRectColour(NvHwRec *hw, uint32_t pixel);
void nvRect(NvHwRec *hw, int x, int y, int width, int height);
/* One rectangle with its own colour, its three words waited for together. */
void nvColourRect(NvHwRec *hw, uint32_t pixel, int x, int y, int width, int height);
NV_EXPORT void nvCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox, DDXPointPtr srcPoints,
                          BoxPtr dstBoxes, int alu, uint32_t planemask);
NV_EXPORT void nvDrawSolidBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                              uint32_t pixel);
/* Fill with the reduced function and pixel of the kit's per-GC record, which
 * must need no plane mask. */
NV_EXPORT void nvSolidFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes);
NV_EXPORT void nvSolidFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths);

/* Screen initialisation and the drawing operations handed to the kit. */
typedef struct {
    uint32_t reserved;
    uint32_t fbStart;           /* first pixel of the screen in video memory: 0 */
    uint16_t eight;             /* 8 */
    uint16_t zero[2];
    uint16_t pixelsPerLine;
    uint16_t scanLines;         /* lines that fit in video memory */
    uint8_t rest[14];
} NvScreenPrivRec;
NV_EXPORT extern int nvScreenIndex;             /* slot of NvScreenPrivRec, -1 before allocation */
NV_EXPORT extern unsigned long nvGeneration;    /* server generation nvScreenIndex belongs to */
NV_EXPORT Bool nvScreenInit(int scrnNum, ScreenPtr pScreen, int argc, char **argv);
Bool nvCloseScreen(int scrnNum, ScreenPtr pScreen);
const ddxDrawOpsRec *nvValidateDrawable(DrawablePtr pDraw);
extern GCOps nvGCOps;                           /* the shared table; GCs patch their own copies */
extern const ddxDrawOpsRec nvDrawOps;
NV_EXPORT void nvValidateGC(GCPtr gc, unsigned long changes, DrawablePtr pDraw);

/* Text through the engine's glyph methods (x, y relative to the drawable).
 * TE: fixed metrics (terminal fonts); NonTE: each glyph's own metrics. */
NV_EXPORT void nvImageGlyphBltNonTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n,
                                    CharInfoPtr *glyphs, void *glyphBase);
NV_EXPORT void nvPolyGlyphBltNonTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n,
                                   CharInfoPtr *glyphs, void *glyphBase);
NV_EXPORT void nvPolyGlyphBltTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n,
                                CharInfoPtr *glyphs, void *glyphBase);
NV_EXPORT void nvImageGlyphBltTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n,
                                 CharInfoPtr *glyphs, void *glyphBase);

/* Hardware cursor. */
typedef struct {
    uint16_t fgColour, bgColour;    /* 0x8000 | 5-5-5 red, green, blue */
    uint16_t pixels[32 * 32];       /* as copied to cursorImage; 0 is transparent */
} NvCursorImage;
typedef struct {
    Bool (*CloseScreen)(int scrnNum, ScreenPtr pScreen); /* wrapped by the cursor layer */
    CursorPtr currentCursor;
} NvCursorScreenRec;
NV_EXPORT Bool nvCursorInitialize(ScreenPtr pScreen);
/* Shows (1) or hides (0) the cursor; returns whether it was shown. */
NV_EXPORT int ShowHideCursor(ScreenPtr pScreen, int show);

#ifdef __cplusplus
}
#endif

#endif
