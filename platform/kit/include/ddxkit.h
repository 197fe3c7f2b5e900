/* The X server's driver kit as display drivers see it ("libaccel.so.1").
 *
 * A display driver module is hosted by this library only: the screen, GC,
 * cursor and PCI services, the software drawing fallbacks, the data the kit
 * shares with drivers, and the hardware access primitives (legacy port I/O and
 * 32/16-bit register access in mapped windows). The records below are the
 * minimal X server records a driver touches; their layout is the kit's own.
 * Everything here is plain C so that driver modules bind to it by name.
 */
#ifndef DDXKIT_H
#define DDXKIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DDX_KIT_API __attribute__((visibility("default")))

typedef int Bool;

enum {
    MAXSCREENS = 4,
    MAX_SCREEN_PRIVATES = 16,
    MAX_GC_PRIVATES = 4,
    MAX_DEPTH = 32,
};

/* Version word the kit passes to a probe: interface number (e.g. 1210) in the
 * upper 16 bits. */
#define DDX_KIT_INTERFACE(n) ((uint32_t)(n) << 16)

/* PCI handles are configuration addresses: 0x80000000 | bus << 16 | slot << 11.
 * A search starts after PCI_HANDLE_START; PCI_HANDLE_NONE means "no more". */
#define PCI_HANDLE_START 0x80000000u
#define PCI_HANDLE_NONE 0x80010000u

/* OSsvc services. */
#define OSSVC_MAP_PHYSICAL 2

typedef struct _Screen ScreenRec, *ScreenPtr;
typedef struct _ddxScreenInfo ddxScreenInfoRec, *ddxScreenInfoPtr;
typedef struct _Drawable DrawableRec, *DrawablePtr;
typedef struct _GC GCRec, *GCPtr;
typedef struct _GCOps GCOps;
typedef struct _Font FontRec, *FontPtr;
typedef struct _Cursor CursorRec, *CursorPtr;

typedef struct { int16_t x1, y1, x2, y2; } BoxRec, *BoxPtr; /* x2, y2 exclusive */
typedef struct { int16_t x, y; } DDXPointRec, *DDXPointPtr;
typedef struct { int16_t x, y; uint16_t width, height; } xRectangle;
typedef struct { int16_t x1, y1, x2, y2; } xSegment;
typedef struct { int16_t x, y; uint16_t width, height; int16_t angle1, angle2; } xArc;

/* A 1-bit image: rows of `stride` bytes, bit 0 of each byte the leftmost pixel. */
typedef struct {
    const uint8_t *bits;
    int32_t width, height, stride;
} ddxBitmapRec, *ddxBitmapPtr;

/* A clip region: its boxes, or only its extents when `rects` is NULL. */
typedef struct {
    BoxRec extents;
    int32_t numRects;
    BoxPtr rects;
} RegionRec, *RegionPtr;

/* Timings of one video mode. An interlaced mode's vertical values count the
 * lines of the whole frame. */
enum { DDX_MODE_LINE_DOUBLED = 1, DDX_MODE_INTERLACED = 2 };
typedef struct {
    int32_t clockKHz;
    int32_t hDisplay, hSyncStart, hSyncEnd, hTotal;
    int32_t vDisplay, vSyncStart, vSyncEnd, vTotal;
    int32_t hSyncPositive, vSyncPositive;
    int32_t scanMode; /* DDX_MODE_LINE_DOUBLED, DDX_MODE_INTERLACED or 0 */
} ddxModeRec, *ddxModePtr;

struct _Screen {
    int32_t myNum;
    int32_t width, height;
    int32_t rootDepth;
    void *devPrivates[MAX_SCREEN_PRIVATES];
    Bool (*CloseScreen)(int scrnNum, ScreenPtr pScreen);
};

/* Entry points a probe installs in its kit screen record. */
typedef Bool (*ddxScreenInitProc)(int scrnNum, ScreenPtr pScreen, int argc, char **argv);
typedef void (*ddxScreenProc)(ScreenPtr pScreen);
typedef void (*ddxSetGraphicsProc)(ScreenPtr pScreen, ddxModePtr mode);
typedef void (*ddxSetOriginProc)(ScreenPtr pScreen, int x, int y);
/* One palette entry of an 8-bit screen: each component an 8-bit value
 * (0-255) in the low byte of its argument, as the board's 8-bit DAC holds it;
 * the kit passes no 16-bit X colour values here. */
typedef void (*ddxSetColorProc)(ScreenPtr pScreen, int index, uint16_t red, uint16_t green,
                                uint16_t blue);
/* Display ownership hook and the kit's spare slots: (screen or NULL, on, hook data). */
typedef void (*ddxHookProc)(ScreenPtr pScreen, int on, void *data);
typedef Bool (*ddxCursorInitProc)(ScreenPtr pScreen);

/* Drawing operations a frame-buffer screen uses for a drawable: a driver
 * replaces those its engine does faster and keeps the kit's for the rest. */
typedef struct _ddxDrawOps ddxDrawOpsRec;
typedef const ddxDrawOpsRec *(*ddxValidateDrawableProc)(DrawablePtr pDraw);

/* Kit screen record flags (first flag byte in bits 0-7, second in 8-15). */
enum {
    DDX_FLAG_OWNS_DISPLAY = 0x0002,   /* this record holds the display */
    DDX_FLAG_FB_UNINIT = 0x0020,      /* probed, frame buffer screen not yet set up */
    DDX_FLAG_MEMORY_SCREEN = 0x1000,  /* screen lives in memory only (no frame buffer) */
    DDX_FLAG_DRIVER_PALETTE = 0x4000, /* the driver loads the palette (setColor) */
};

struct _ddxScreenInfo {
    int32_t count;
    const char *name;
    ddxScreenInitProc screenInit;
    ddxScreenProc screenSave;
    ddxScreenProc screenRestore;
    ddxScreenProc dcInit;
    ddxScreenProc setText;
    ddxSetGraphicsProc setGraphics;
    ddxSetOriginProc setOrigin;
    ddxHookProc spare1;
    ddxSetColorProc setColor;
    ddxHookProc spare2;
    ddxHookProc ownershipHook;
    void *hookData;
    uint32_t flags;
    uint32_t maxPixelClockKHz;
    uint32_t capabilities;
    /* Frame buffer layout: the configured width, and the virtual and display
     * widths the probe copies from it. */
    int32_t layoutWidth, virtualWidth, displayWidth;
    uint32_t fbPhysBase;  /* physical address of the frame buffer (BAR1) */
    uint32_t fbMapBase;   /* physical address the kit maps as the frame buffer */
    uint32_t fbReserved;
    const char *chipName;
    void *hwRec;          /* the driver's hardware record */
    uint32_t pciHandle;   /* set by PCIRegisterInstance */
    /* Screen configuration, filled by XcfgSetupScreen. */
    int32_t width, height, bitsPerPixel, videoRamKB;
    ddxModeRec mode;
    /* Frame buffer layout, set by screen initialisation. */
    int32_t bytesPerLine, pixelsPerLine, scanLines, fbOffset;
    uint8_t *fbMemory;    /* the mapped frame buffer */
    int16_t originX, originY; /* visible screen's origin, kept as the kit pans */
    ddxCursorInitProc cursorInit;
    ddxValidateDrawableProc validateDrawable;
};

/* The 212-byte server screen record (4-byte aligned, as the server lays it out). */
typedef struct __attribute__((packed, aligned(4))) {
    void (*releaseDisplay)(ScreenPtr pScreen);
    void (*acquireDisplay)(ScreenPtr pScreen);
    uint8_t reserved[212 - 2 * sizeof(void (*)(ScreenPtr))];
} qorScreenRec;

/* ---- Drawing records ---- */

enum { DRAWABLE_WINDOW = 0, DRAWABLE_PIXMAP = 1 };
struct _Drawable {
    uint8_t type;
    uint8_t depth;
    uint8_t bitsPerPixel;
    int16_t x, y;          /* origin on the screen (windows) */
    uint16_t width, height;
    ScreenPtr pScreen;
    uint32_t serialNumber;
    uint8_t *bits;         /* pixmaps: their memory; windows: NULL (the frame buffer) */
    int32_t bytesPerLine;  /* pixmaps only */
};

/* X drawing functions (GXclear .. GXset) and GC styles. */
/* GC change bits: what a validation is told has changed since the last one. */
enum {
    GCFunction = 1 << 0, GCPlaneMask = 1 << 1, GCForeground = 1 << 2, GCBackground = 1 << 3,
    GCLineWidth = 1 << 4, GCLineStyle = 1 << 5, GCCapStyle = 1 << 6, GCJoinStyle = 1 << 7,
    GCFillStyle = 1 << 8, GCFillRule = 1 << 9, GCTile = 1 << 10, GCStipple = 1 << 11,
    GCTileStipXOrigin = 1 << 12, GCTileStipYOrigin = 1 << 13, GCFont = 1 << 14,
};
/* Top bit of a GC's serial number: the GC changed since it was validated. */
#define GC_CHANGE_SERIAL_BIT 0x80000000u

enum { GXclear, GXand, GXandReverse, GXcopy, GXandInverted, GXnoop, GXxor, GXor,
       GXnor, GXequiv, GXinvert, GXorReverse, GXcopyInverted, GXorInverted, GXnand, GXset };
enum { FillSolid, FillTiled, FillStippled, FillOpaqueStippled };
enum { LineSolid, LineOnOffDash, LineDoubleDash };
enum { CapNotLast, CapButt, CapRound, CapProjecting };
enum { JoinMiter, JoinRound, JoinBevel };
enum { ArcChord, ArcPieSlice };

/* Per-glyph metrics and the font's information. */
typedef struct {
    int16_t leftSideBearing, rightSideBearing, characterWidth, ascent, descent;
    uint16_t attributes;
} xCharInfo;
/* A glyph's image: rows of (right - left bearing) pixels, each row in
 * (width + 31) / 32 32-bit words, bit 0 of the first word the leftmost pixel. */
typedef struct {
    xCharInfo metrics;
    const uint32_t *bits;
} CharInfoRec, *CharInfoPtr;

enum { FONT_NO_OVERLAP = 0x1, FONT_TERMINAL = 0x2 };
typedef struct {
    int32_t fontAscent, fontDescent;
    xCharInfo minbounds, maxbounds;
    uint32_t flags;
} FontInfoRec;
/* A font: its information and the glyphs of the codes firstCode .. firstCode + numCodes - 1. */
struct _Font {
    FontInfoRec info;
    CharInfoPtr *glyphs;
    uint32_t firstCode, numCodes;
};

typedef struct {
    int32_t overallAscent, overallDescent;
    int32_t overallWidth, overallLeft, overallRight;
    int32_t fontAscent, fontDescent;
} ExtentInfoRec;

/* The X server's GC operations, in their standard order. */
struct _GCOps {
    void (*FillSpans)(DrawablePtr, GCPtr, int n, DDXPointPtr, int *widths, int sorted);
    void (*SetSpans)(DrawablePtr, GCPtr, char *src, DDXPointPtr, int *widths, int n, int sorted);
    void (*PutImage)(DrawablePtr, GCPtr, int depth, int x, int y, int w, int h, int leftPad,
                     int format, char *bits);
    RegionPtr (*CopyArea)(DrawablePtr src, DrawablePtr dst, GCPtr, int srcx, int srcy, int w,
                          int h, int dstx, int dsty);
    RegionPtr (*CopyPlane)(DrawablePtr src, DrawablePtr dst, GCPtr, int srcx, int srcy, int w,
                           int h, int dstx, int dsty, unsigned long plane);
    void (*PolyPoint)(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
    void (*Polylines)(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
    void (*PolySegment)(DrawablePtr, GCPtr, int n, xSegment *segs);
    void (*PolyRectangle)(DrawablePtr, GCPtr, int n, xRectangle *rects);
    void (*PolyArc)(DrawablePtr, GCPtr, int n, xArc *arcs);
    void (*FillPolygon)(DrawablePtr, GCPtr, int shape, int mode, int n, DDXPointPtr);
    void (*PolyFillRect)(DrawablePtr, GCPtr, int n, xRectangle *rects);
    void (*PolyFillArc)(DrawablePtr, GCPtr, int n, xArc *arcs);
    int (*PolyText8)(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
    int (*PolyText16)(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
    void (*ImageText8)(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
    void (*ImageText16)(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
    void (*ImageGlyphBlt)(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                          void *glyphBase);
    void (*PolyGlyphBlt)(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                         void *glyphBase);
    void (*PushPixels)(GCPtr, ddxBitmapPtr bitmap, DrawablePtr, int w, int h, int x, int y);
    void *unused[2];
};

struct _GC {
    ScreenPtr pScreen;
    uint8_t depth;
    uint8_t alu;          /* drawing function */
    uint8_t lineStyle;
    uint8_t fillStyle;
    uint8_t capStyle, joinStyle; /* of wide lines */
    uint8_t arcMode;             /* how filled arcs are closed */
    uint32_t planemask;
    uint32_t fgPixel, bgPixel;
    int32_t lineWidth;
    const uint8_t *dashes;  /* on/off lengths of dashed lines */
    int32_t numDashes, dashOffset;
    FontPtr font;
    uint32_t serialNumber;
    RegionPtr pCompositeClip;
    int16_t lastWinOrgX, lastWinOrgY;
    GCOps *ops;
    int32_t privateOps;   /* 0 while `ops` is the shared table */
    void *devPrivates[MAX_GC_PRIVATES];
};

/* The kit's per-GC record (slot pgcGCIndex): the reduced fill and its hooks. */
typedef struct {
    uint8_t rop;
    uint32_t pixel;
    void (*FillBox)(DrawablePtr, GCPtr, int n, BoxPtr boxes);
    void (*FillSpan)(DrawablePtr, GCPtr, int n, DDXPointPtr points, int *widths);
} pgcPrivGC;

/* Cursors. Bitmaps are rows of the padded width (PixmapWidthPaddingInfo[1]),
 * bit 0 of each byte the leftmost pixel. */
typedef struct {
    uint8_t *source, *mask;
    uint16_t width, height;
    uint16_t xhot, yhot;
} CursorBits;
struct _Cursor {
    CursorBits bits;
    uint16_t foreRed, foreGreen, foreBlue;
    uint16_t backRed, backGreen, backBlue;
    int32_t refcnt;
    void *devPriv[MAXSCREENS];
};

typedef struct {
    Bool (*RealizeCursor)(ScreenPtr, CursorPtr);
    Bool (*UnrealizeCursor)(ScreenPtr, CursorPtr);
    Bool (*SetCursor)(ScreenPtr, CursorPtr, int x, int y);
    void (*MoveCursor)(ScreenPtr, int x, int y);
    Bool (*RecolorCursor)(ScreenPtr, CursorPtr, Bool displayed);
} pgcSpriteFuncRec, *pgcSpriteFuncPtr;

typedef struct {
    int32_t padRoundUp, padPixelsLog2, padBytesLog2, notPower2, bytesPerPixel;
} PaddingInfo;

/* Drawing operations, in the order a driver's table lists them. Boxes are in
 * screen coordinates; a source point per box gives where its pixels come from. */
struct _ddxDrawOps {
    int32_t version;        /* DDX_DRAW_OPS_VERSION */
    uint32_t capabilities;
    GCOps *gcOps;
    void (*ValidateGC)(GCPtr gc, unsigned long changes, DrawablePtr pDraw);
    void (*CopyArea)(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox, DDXPointPtr srcPoints,
                     BoxPtr dstBoxes, int alu, uint32_t planemask);
    void (*CopyPlane)(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox, DDXPointPtr srcPoints,
                      BoxPtr dstBoxes, int alu, uint32_t planemask, uint32_t bitPlane);
    void (*WriteImage)(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                       const uint8_t *image, int stride, DDXPointPtr imagePoints);
    void (*ReadImage)(DrawablePtr src, int x, int y, int w, int h, uint8_t *image, int stride);
    void (*WriteBitmap)(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                        uint32_t fg, uint32_t bg, Bool opaque, ddxBitmapPtr bitmap,
                        DDXPointPtr bitmapPoints);
    void (*ReadBitmap)(DrawablePtr src, int x, int y, int w, int h, uint32_t plane, uint8_t *bits,
                       int stride);
    void (*DrawSolidBox)(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                         uint32_t pixel);
    void (*DrawStippledBox)(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                            uint32_t fg, uint32_t bg, Bool opaque, ddxBitmapPtr stipple, int xorg,
                            int yorg);
    void (*DrawTiledBox)(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                         DrawablePtr tile, int xorg, int yorg);
    void (*DrawSolidLine)(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                          uint32_t pixel, int x1, int y1, int x2, int y2);
    void (*DrawDashedLine)(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                           uint32_t fg, uint32_t bg, Bool doubleDash, const uint8_t *dashes,
                           int numDashes, int dashOffset, int x1, int y1, int x2, int y2);
    void (*DrawPoint)(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                      uint32_t pixel, int n, DDXPointPtr points);
};
enum { DDX_DRAW_OPS_VERSION = 6 };

/* ---- Services ---- */

DDX_KIT_API int AllocateScreenPrivateIndex(void);
DDX_KIT_API void *Xalloc(unsigned long size);
DDX_KIT_API void *Xcalloc(unsigned long size);
DDX_KIT_API void Xfree(void *block);
DDX_KIT_API void ErrorF(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* OSSVC_MAP_PHYSICAL: maps `length` bytes at `physical` and stores the address
 * through `address` (a void **). Nonzero on success. */
DDX_KIT_API int OSsvc(int service, void *address, uint32_t physical, uint32_t length);

DDX_KIT_API uint32_t PCIFindDevice(uint32_t lastHandle, uint32_t vendor, const int32_t *ids);
DDX_KIT_API uint32_t PCIReadConfig(uint32_t handle, uint32_t offset);
DDX_KIT_API void PCIWriteConfig(uint32_t handle, uint32_t offset, uint32_t value);
DDX_KIT_API void PCIRegisterInstance(ddxScreenInfoPtr info, uint32_t handle);

typedef int (*ddxProbeProc)(ddxScreenInfoPtr info, uint32_t version);
DDX_KIT_API int XcfgGraphics(int scrnNum);
DDX_KIT_API int ddxSetup(int scrnNum, ddxProbeProc probe);
DDX_KIT_API int XcfgSetupScreen(ddxScreenInfoPtr info, int reserved1, int reserved2);
DDX_KIT_API const char *ddxGetServerHome(void);
/* Major version in the upper 16 bits, minor in the lower. */
DDX_KIT_API uint32_t qorGetDDKVersion(void);
DDX_KIT_API void qorSetPixmapFormat(const uint8_t *format);
DDX_KIT_API void qorInitBanner(ScreenPtr pScreen);

DDX_KIT_API Bool pgcScreenInitSetup(ScreenPtr pScreen, uint32_t visuals, int width, int height,
                                    ddxValidateDrawableProc validator, int reserved);
DDX_KIT_API Bool memScreenInitSetup(ScreenPtr pScreen);
DDX_KIT_API Bool pgcScreenInitFinish(ScreenPtr pScreen);
DDX_KIT_API Bool pgcCreateScreenResources(ScreenPtr pScreen);
DDX_KIT_API Bool pgcCloseScreen(int scrnNum, ScreenPtr pScreen);
DDX_KIT_API void pgcScreenSave(ScreenPtr pScreen);
DDX_KIT_API void pgcScreenRestore(ScreenPtr pScreen);
DDX_KIT_API void pgcDCInitialize(ScreenPtr pScreen);
DDX_KIT_API Bool pgcCursorInitialize(ScreenPtr pScreen, pgcSpriteFuncPtr funcs);
DDX_KIT_API GCOps *pgcCreateOps(const GCOps *ops);
DDX_KIT_API void vgaSetText(ScreenPtr pScreen);
DDX_KIT_API void NoopDDA(ScreenPtr pScreen, int on, void *data);
DDX_KIT_API void ddxAcquireDisplay(ScreenPtr pScreen);
DDX_KIT_API void ddxReleaseDisplay(ScreenPtr pScreen);

/* Software drawing into the frame buffer or a pixmap. Boxes are in screen
 * coordinates for windows and already clipped by the caller; the drawing stays
 * inside the drawable's memory in any case. A copy takes the box of each
 * destination from the source point of the same number; the GC is the one the
 * copy was requested with. */
DDX_KIT_API void emulCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox,
                              DDXPointPtr srcPoints, BoxPtr dstBoxes, int alu,
                              uint32_t planemask);
DDX_KIT_API void dfbDrawSolidBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu,
                                 uint32_t planemask, uint32_t pixel);
DDX_KIT_API void emulCopyPlane(DrawablePtr src, DrawablePtr dst, GCPtr gc, int nbox,
                               DDXPointPtr srcPoints, BoxPtr dstBoxes, int alu, uint32_t planemask,
                               uint32_t bitPlane);
DDX_KIT_API void dfbWriteImage(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                               const uint8_t *image, int stride, DDXPointPtr imagePoints);
DDX_KIT_API void dfbReadImage(DrawablePtr src, int x, int y, int w, int h, uint8_t *image, int stride);
DDX_KIT_API void emulWriteBitmap(DrawablePtr dst, int nbox, BoxPtr boxes, int alu, uint32_t planemask,
                                 uint32_t fg, uint32_t bg, Bool opaque, ddxBitmapPtr bitmap,
                                 DDXPointPtr bitmapPoints);
DDX_KIT_API void emulReadBitmap(DrawablePtr src, int x, int y, int w, int h, uint32_t plane,
                                uint8_t *bits, int stride);
DDX_KIT_API void emulDrawStippledBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu,
                                     uint32_t planemask, uint32_t fg, uint32_t bg, Bool opaque,
                                     ddxBitmapPtr stipple, int xorg, int yorg);
DDX_KIT_API void emulDrawTiledBox(DrawablePtr dst, int nbox, BoxPtr boxes, int alu,
                                  uint32_t planemask, DrawablePtr tile, int xorg, int yorg);
DDX_KIT_API void emulDrawSolidLine(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                                   uint32_t pixel, int x1, int y1, int x2, int y2);
DDX_KIT_API void emulDrawDashedLine(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                                    uint32_t fg, uint32_t bg, Bool doubleDash,
                                    const uint8_t *dashes, int numDashes, int dashOffset, int x1,
                                    int y1, int x2, int y2);
DDX_KIT_API void emulDrawPoint(DrawablePtr dst, RegionPtr clip, int alu, uint32_t planemask,
                               uint32_t pixel, int n, DDXPointPtr points);
DDX_KIT_API void emulFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes);
DDX_KIT_API void emulFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths);
/* Glyphs at the drawable-relative origin (x, y), clipped by the GC's composite clip. */
DDX_KIT_API void miPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n,
                                CharInfoPtr *glyphs, void *glyphBase);
DDX_KIT_API void miImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n,
                                 CharInfoPtr *glyphs, void *glyphBase);
/* The kit's GC operations (drawable-relative coordinates, the GC's composite
 * clip in screen coordinates, solid fills in the GC's foreground). Polygons,
 * filled and wide arcs and wide lines draw the pixels whose centres lie inside
 * the shape, each pixel once per shape (per request for a wide line), so that
 * an xor drawing does not undo itself where pieces overlap. */
DDX_KIT_API void pgcFillSpans(DrawablePtr, GCPtr, int n, DDXPointPtr, int *widths, int sorted);
DDX_KIT_API void pgcSetSpans(DrawablePtr, GCPtr, char *src, DDXPointPtr, int *widths, int n, int sorted);
DDX_KIT_API void pgcPutImage(DrawablePtr, GCPtr, int depth, int x, int y, int w, int h, int leftPad,
                             int format, char *bits);
DDX_KIT_API RegionPtr pgcCopyArea(DrawablePtr src, DrawablePtr dst, GCPtr, int srcx, int srcy, int w,
                                  int h, int dstx, int dsty);
DDX_KIT_API RegionPtr pgcCopyPlane(DrawablePtr src, DrawablePtr dst, GCPtr, int srcx, int srcy, int w,
                                   int h, int dstx, int dsty, unsigned long plane);
DDX_KIT_API void pgcPolyPoint(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void miZeroLine(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void pgcLine(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void miZeroDashLine(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void pgcLineDash(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void miWideLine(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void miWideDash(DrawablePtr, GCPtr, int mode, int n, DDXPointPtr);
DDX_KIT_API void miPolySegment(DrawablePtr, GCPtr, int n, xSegment *segs);
DDX_KIT_API void pgcSegment(DrawablePtr, GCPtr, int n, xSegment *segs);
DDX_KIT_API void pgcSegmentDash(DrawablePtr, GCPtr, int n, xSegment *segs);
DDX_KIT_API void miPolyRectangle(DrawablePtr, GCPtr, int n, xRectangle *rects);
DDX_KIT_API void miPolyArc(DrawablePtr, GCPtr, int n, xArc *arcs);
DDX_KIT_API void miZeroPolyArc(DrawablePtr, GCPtr, int n, xArc *arcs);
DDX_KIT_API void miFillPolygon(DrawablePtr, GCPtr, int shape, int mode, int n, DDXPointPtr);
DDX_KIT_API void pgcPolyFillRect(DrawablePtr, GCPtr, int n, xRectangle *rects);
DDX_KIT_API void miPolyFillArc(DrawablePtr, GCPtr, int n, xArc *arcs);
DDX_KIT_API int miPolyText8(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
DDX_KIT_API int miPolyText16(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
DDX_KIT_API void miImageText8(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
DDX_KIT_API void miImageText16(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
DDX_KIT_API void pgcImageGlyphBlt(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                                  void *glyphBase);
DDX_KIT_API void pgcPolyGlyphBlt(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                                 void *glyphBase);
DDX_KIT_API void pgcPushPixels(GCPtr, ddxBitmapPtr bitmap, DrawablePtr, int w, int h, int x, int y);

DDX_KIT_API void QueryGlyphExtents(FontPtr font, CharInfoPtr *glyphs, unsigned long count,
                                   ExtentInfoRec *info);

/* Hardware access: the driver's only way to its board. They stand for the
 * direct VGA port input and output and the memory-mapped register access of
 * the real platform, which the host interface above does not list: legacy
 * ports (qorInb, qorOutb, qorOutw) and 32- or 16-bit registers in the windows
 * that OSsvc mapped (qorMmio*). The frame buffer mapping is plain memory. */
DDX_KIT_API uint8_t qorInb(uint16_t port);
DDX_KIT_API void qorOutb(uint16_t port, uint8_t value);
DDX_KIT_API void qorOutw(uint16_t port, uint16_t value); /* low byte to port, high to port + 1 */
DDX_KIT_API uint32_t qorMmioRead32(const volatile void *address);
DDX_KIT_API uint16_t qorMmioRead16(const volatile void *address);
DDX_KIT_API void qorMmioWrite32(volatile void *address, uint32_t value);

/* ---- Data ---- */

DDX_KIT_API extern ddxScreenInfoPtr ddxInfo[MAXSCREENS];
DDX_KIT_API extern int ddxScreenIndex;
DDX_KIT_API extern int qorScreenIndex;
DDX_KIT_API extern ddxScreenInfoPtr ddxScreenInstance;
DDX_KIT_API extern unsigned long ddxGeneration;
DDX_KIT_API extern unsigned long serverGeneration;
DDX_KIT_API extern uint8_t ddxPixmapFormats[][3]; /* depth, bits per pixel, pad; ended by depth 0 */
DDX_KIT_API extern Bool noBanner;
DDX_KIT_API extern int pgcGCIndex;
DDX_KIT_API extern uint32_t pgcAllPlanes[MAX_DEPTH + 1];
DDX_KIT_API extern PaddingInfo PixmapWidthPaddingInfo[MAX_DEPTH + 1];

#ifdef __cplusplus
}
#endif

#endif
