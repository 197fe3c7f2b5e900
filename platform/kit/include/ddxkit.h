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

/* A clip region: its boxes, or only its extents when `rects` is NULL. */
typedef struct {
    BoxRec extents;
    int32_t numRects;
    BoxPtr rects;
} RegionRec, *RegionPtr;

/* Timings of one video mode. */
enum { DDX_MODE_LINE_DOUBLED = 1 };
typedef struct {
    int32_t clockKHz;
    int32_t hDisplay, hSyncStart, hSyncEnd, hTotal;
    int32_t vDisplay, vSyncStart, vSyncEnd, vTotal;
    int32_t hSyncPositive, vSyncPositive;
    int32_t scanMode; /* DDX_MODE_LINE_DOUBLED or 0 */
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
typedef void (*ddxSetColorProc)(ScreenPtr pScreen, int index, uint16_t red, uint16_t green,
                                uint16_t blue);
/* Display ownership hook and the kit's spare slots: (screen or NULL, on, hook data). */
typedef void (*ddxHookProc)(ScreenPtr pScreen, int on, void *data);
typedef Bool (*ddxCursorInitProc)(ScreenPtr pScreen);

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
    void *(*validateDrawable)(void);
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
enum { GXclear, GXand, GXandReverse, GXcopy, GXandInverted, GXnoop, GXxor, GXor,
       GXnor, GXequiv, GXinvert, GXorReverse, GXcopyInverted, GXorInverted, GXnand, GXset };
enum { FillSolid, FillTiled, FillStippled, FillOpaqueStippled };
enum { LineSolid, LineOnOffDash, LineDoubleDash };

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
struct _Font { FontInfoRec info; };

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
    void (*PolySegment)(DrawablePtr, GCPtr, int n, void *segs);
    void (*PolyRectangle)(DrawablePtr, GCPtr, int n, void *rects);
    void (*PolyArc)(DrawablePtr, GCPtr, int n, void *arcs);
    void (*FillPolygon)(DrawablePtr, GCPtr, int shape, int mode, int n, DDXPointPtr);
    void (*PolyFillRect)(DrawablePtr, GCPtr, int n, void *rects);
    void (*PolyFillArc)(DrawablePtr, GCPtr, int n, void *arcs);
    int (*PolyText8)(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
    int (*PolyText16)(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
    void (*ImageText8)(DrawablePtr, GCPtr, int x, int y, int n, char *chars);
    void (*ImageText16)(DrawablePtr, GCPtr, int x, int y, int n, uint16_t *chars);
    void (*ImageGlyphBlt)(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                          void *glyphBase);
    void (*PolyGlyphBlt)(DrawablePtr, GCPtr, int x, int y, unsigned int n, CharInfoPtr *glyphs,
                         void *glyphBase);
    void (*PushPixels)(GCPtr, void *bitmap, DrawablePtr, int w, int h, int x, int y);
    void *unused[2];
};

struct _GC {
    ScreenPtr pScreen;
    uint8_t depth;
    uint8_t alu;          /* drawing function */
    uint8_t lineStyle;
    uint8_t fillStyle;
    uint32_t planemask;
    uint32_t fgPixel, bgPixel;
    int32_t lineWidth;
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
                                    void *(*validator)(void), int reserved);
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

/* Stands in for a driver's own screen initialisation until it has one: lays
 * out the frame buffer linearly and lets the kit's frame-buffer screen set the
 * mode. */
DDX_KIT_API Bool kitMinimalScreenInit(int scrnNum, ScreenPtr pScreen, int argc, char **argv);

/* The kit record and frame buffer a screen is bound to. */
DDX_KIT_API ddxScreenInfoPtr ddxInfoOfScreen(ScreenPtr pScreen);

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
DDX_KIT_API void emulFillBox(DrawablePtr dst, GCPtr gc, int nbox, BoxPtr boxes);
DDX_KIT_API void emulFillSpan(DrawablePtr dst, GCPtr gc, int n, DDXPointPtr points, int *widths);
/* Glyphs at the drawable-relative origin (x, y), clipped by the GC's composite clip. */
DDX_KIT_API void miPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n,
                                CharInfoPtr *glyphs, void *glyphBase);
DDX_KIT_API void miImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n,
                                 CharInfoPtr *glyphs, void *glyphBase);
DDX_KIT_API void QueryGlyphExtents(FontPtr font, CharInfoPtr *glyphs, unsigned long count,
                                   ExtentInfoRec *info);

/* Hardware access: legacy ports and registers in windows mapped by OSsvc. */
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
