// Screen initialisation, the drawing operations the kit gets for the screen,
// and GC validation.
#include "nv_test_support.h"

namespace {

using namespace nvtest;

// ---- Screen initialisation ----

struct LayoutCase {
    const char *name;
    int width, bitsPerPixel, videoRamKB;
    // The line count is video memory divided by the line length, rounded down: 4096 KB at 3200
    // bytes a line give 1310 lines, and the remainder is not used.
    int bytesPerLine, scanLines;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class ScreenLayout : public ProbedBoard, public testing::WithParamInterface<LayoutCase> {};

TEST_P(ScreenLayout, FollowsWidthDepthAndVideoMemory)
{
    const LayoutCase &c = GetParam();
    kithost::ScreenConfig config;
    config.width = c.width;
    config.bitsPerPixel = c.bitsPerPixel;
    config.videoRamKB = c.videoRamKB;
    probe({}, config);
    ASSERT_EQ(nvScreenInit(0, screen, 0, nullptr), 1);
    EXPECT_EQ(info->bytesPerLine, c.bytesPerLine);
    EXPECT_EQ(info->pixelsPerLine, c.width);
    EXPECT_EQ(info->scanLines, c.scanLines);
    EXPECT_EQ(info->fbOffset, 0);
    // The slot number must be valid before it indexes devPrivates below.
    ASSERT_GE(nvScreenIndex, 0);
    const auto *priv = static_cast<const NvScreenPrivRec *>(screen->devPrivates[nvScreenIndex]);
    ASSERT_NE(priv, nullptr);
    EXPECT_EQ(priv->fbStart, 0u);
    EXPECT_EQ(priv->eight, 8);
    EXPECT_EQ(priv->pixelsPerLine, c.width);
    EXPECT_EQ(priv->scanLines, c.scanLines);
    // The register counts the line in units of 8 bytes and holds only the low eight bits: 3200
    // bytes are 400 units, which leaves 144 here. Lines of 2048 and 4096 bytes both leave 0.
    EXPECT_EQ(board->crtc(0x13), (c.bytesPerLine / 8) & 0xFF) << "the mode takes the line length";
}

// The last case is the upper limit: 3072 KB at 4096 bytes a line are exactly 768 lines, with
// nothing over.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenLayout, testing::Values(
    LayoutCase{"1024_8", 1024, 8, 4096, 1024, 4096}, LayoutCase{"800_32", 800, 32, 4096, 3200, 1310},
    LayoutCase{"1024_16", 1024, 16, 4096, 2048, 2048}, LayoutCase{"1280_32_32MB", 1280, 32, 32768, 5120, 6553},
    LayoutCase{"screen_filling_the_memory", 1024, 32, 3072, 4096, 768}),
    [](const auto &info) { return std::string(info.param.name); });

class ScreenInit : public ProbedBoard {};

TEST_F(ScreenInit, HandsTheKitTheDrawingOperationsAndTheCursor)
{
    probe();
    ASSERT_EQ(nvScreenInit(0, screen, 0, nullptr), 1);
    EXPECT_FALSE(info->flags & DDX_FLAG_FB_UNINIT);
    EXPECT_EQ(info->cursorInit, nvCursorInitialize);
    ASSERT_EQ(info->validateDrawable, nvValidateDrawable);
    DrawableRec window{};
    const ddxDrawOpsRec *ops = info->validateDrawable(&window);
    ASSERT_EQ(ops, &nvDrawOps);
    EXPECT_EQ(ops->version, 6);
    EXPECT_EQ(ops->capabilities, 0x413Fu);
    EXPECT_EQ(ops->gcOps, &nvGCOps);
    EXPECT_EQ(ops->ValidateGC, nvValidateGC);
    EXPECT_EQ(ops->CopyArea, nvCopyArea);
    EXPECT_EQ(ops->DrawSolidBox, nvDrawSolidBox);
    EXPECT_EQ(ops->CopyPlane, emulCopyPlane);
    EXPECT_EQ(ops->DrawPoint, emulDrawPoint);
    EXPECT_EQ(nvGCOps.FillSpans, pgcFillSpans);
    // The shared table starts with the kit's image text; validateText puts the engine's routine
    // into a GC's own copy when font and plane mask allow it.
    EXPECT_EQ(nvGCOps.ImageGlyphBlt, pgcImageGlyphBlt);
    EXPECT_EQ(nvGCOps.PushPixels, pgcPushPixels);
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 1);
    EXPECT_EQ(kithost::steps(0).cursorInitialize, 1);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(board->misuse().empty()) << board->misuse().front();
}

TEST_F(ScreenInit, MemoryScreensSkipTheFrameBuffer)
{
    probe();
    // The flag has to be set between probe and initialisation, as nvScreenInit picks the kit's
    // setup routine by it.
    info->flags |= DDX_FLAG_MEMORY_SCREEN;
    ASSERT_EQ(nvScreenInit(0, screen, 0, nullptr), 1);
    EXPECT_EQ(kithost::steps(0).memScreenInitSetup, 1);
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 0);
}

TEST_F(ScreenInit, ClosingUnwindsCursorScreenAndPrivate)
{
    probe();
    ASSERT_EQ(nvScreenInit(0, screen, 0, nullptr), 1);
    ASSERT_NE(screen->CloseScreen, nvCloseScreen) << "the cursor layer wraps the close";
    // The call enters through the cursor layer's wrapper, which must put nvCloseScreen back and
    // pass the close on; the checks below cover both the restored pointer and the cleared private
    // slot.
    EXPECT_EQ(screen->CloseScreen(0, screen), 1);
    EXPECT_EQ(screen->CloseScreen, nvCloseScreen);
    EXPECT_EQ(screen->devPrivates[nvScreenIndex], nullptr);
    EXPECT_EQ(kithost::steps(0).closeScreen, 1);
    EXPECT_EQ(kithost::steps(0).setText, 1);
}

TEST_F(ScreenInit, AScreenLargerThanVideoMemoryIsRefused)
{
    kithost::ScreenConfig config;
    config.width = 1280;
    config.height = 1024;
    config.bitsPerPixel = 32;
    config.videoRamKB = 4096;
    probe({}, config);
    EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 0);
    // 1280 x 1024 pixels of 4 bytes are 5242880 bytes, or 5120 KB, against the 4096 KB configured
    // above.
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{
        "NVidia: a 1280x1024 screen at 32 bits per pixel needs 5120 KB of video memory; the board has 4096 KB\n"});
    EXPECT_EQ(screen->devPrivates[nvScreenIndex], nullptr);
    // The refusal comes before the kit's setup, so there is nothing of the kit's to undo.
    EXPECT_EQ(kithost::steps(0).screenInitSetup, 0);
}

TEST_F(ScreenInit, FailuresLeaveNoPrivateBehind)
{
    probe();
    info->fbMapBase = 0x10000000; // no board's memory: the frame buffer cannot be mapped
    EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 0);
    EXPECT_EQ(screen->devPrivates[nvScreenIndex], nullptr);
    // The failed mapping must stop initialisation before its finishing step.
    EXPECT_EQ(kithost::steps(0).screenInitFinish, 0);
    EXPECT_EQ(kithost::bus().takeMisuse(), std::vector<std::string>{"map of 0x2000000 bytes at 0x10000000 outside every board"});

    kithost::config().failAllocationsOfSize = sizeof(NvScreenPrivRec);
    EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 0);
}

TEST_F(ScreenInit, ALayoutWithoutWidthOrPixelSizeIsRefused)
{
    // A nonzero line length is not enough to be accepted: 1024 pixels of 4 bits would make 512
    // bytes and 1024 of 24 bits would make 3072, yet both are refused. One pixel of 1 bit rounds
    // down to a line of 0 bytes.
    const struct {
        int width, bitsPerPixel;
    } layouts[] = {{0, 8}, {-8, 32}, {1024, 0}, {1024, 4}, {1, 1}, {1024, 24}};
    for (const auto &layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.width << " pixels of " << layout.bitsPerPixel << " bits");
        kithost::ScreenConfig config;
        config.width = layout.width;
        config.bitsPerPixel = layout.bitsPerPixel;
        probe({}, config);
        EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 0);
        EXPECT_EQ(screen->devPrivates[nvScreenIndex], nullptr);
        EXPECT_EQ(kithost::steps(0).screenInitSetup, 0);
    }
}

TEST_F(ScreenInit, AFailedSlotFailsEveryScreenOfTheGeneration)
{
    probe();
    // With no private slots to give out, the request for the driver's slot fails and nvScreenIndex
    // becomes -1.
    kithost::config().privateIndexLimit = 0;
    EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 0);
    EXPECT_EQ(nvScreenIndex, -1);
    EXPECT_EQ(nvScreenInit(1, kithost::screen(1), 0, nullptr), 0) << "no write through slot -1";
    kithost::config().privateIndexLimit = MAX_SCREEN_PRIVATES;
    // The limit is lifted first, so that the request made in the new generation can succeed; the
    // screen is then bound again before it is initialised.
    kithost::newGeneration();
    bindScreen();
    EXPECT_EQ(nvScreenInit(0, screen, 0, nullptr), 1);
    EXPECT_EQ(nvScreenIndex, ddxScreenIndex + 1);
    EXPECT_EQ(nvGeneration, serverGeneration);
}

// ---- GC validation ----

class GCValidation : public AcceleratedScreen {
protected:
    // Eight planes make 0xFF the full plane mask that validateText compares against in the tests
    // built on this fixture.
    void SetUp() override { start(8); }
};

TEST_F(GCValidation, GivesEachGCItsOwnTableOnce)
{
    // This copy is compared with the shared table at the end; a routine patched there by mistake
    // would reach each GC still using it.
    const GCOps shared = nvGCOps;
    kithost::GC gc(&window);
    ASSERT_EQ(gc->ops, &nvGCOps);
    gc->lineWidth = 2;
    gc.validate(GCLineWidth);
    ASSERT_NE(gc->ops, &nvGCOps);
    EXPECT_EQ(gc->privateOps, 1);
    GCOps *own = gc->ops;
    EXPECT_EQ(own->Polylines, miWideLine);
    gc->lineWidth = 0;
    gc.validate(GCLineWidth);
    // The first validation set privateOps, so the second patches the same copy instead of
    // allocating another.
    EXPECT_EQ(gc->ops, own);
    EXPECT_EQ(std::memcmp(&shared, &nvGCOps, sizeof shared), 0) << "the shared table stays as it was";
}

TEST_F(GCValidation, WithoutACopyTheGCKeepsTheSharedTable)
{
    // Allocations of this size fail, so pgcCreateOps returns null and nvValidateGC leaves before
    // it patches anything.
    kithost::config().failAllocationsOfSize = sizeof(GCOps);
    kithost::GC gc(&window);
    gc->lineWidth = 2;
    gc.validate(GCLineWidth);
    EXPECT_EQ(gc->ops, &nvGCOps);
    // A line width of 2 would have put miWideLine here, so the old entry shows that the shared
    // table was not patched in place of the missing copy.
    EXPECT_EQ(nvGCOps.Polylines, miZeroLine);
}

TEST_F(GCValidation, OnlyTheChangedGroupsArePatchedForTheSameDrawable)
{
    kithost::GC gc(&window);
    gc.validate(GCFunction);
    window.x = 5;
    window.y = 7;
    // Null entries serve as markers: one is filled again only if its group, lines or fills, is
    // validated.
    gc->ops->Polylines = nullptr;
    gc->ops->PolyPoint = nullptr;
    // GCFont belongs to the text group alone, so both markers stay. The window origin is recorded
    // all the same, as nvValidateGC stores it before it looks at the changes.
    gc.validate(GCFont);
    EXPECT_EQ(gc->ops->Polylines, nullptr);
    EXPECT_EQ(gc->ops->PolyPoint, nullptr);
    EXPECT_EQ(gc->lastWinOrgX, 5);
    EXPECT_EQ(gc->lastWinOrgY, 7);
    gc.validate(GCLineStyle);
    EXPECT_EQ(gc->ops->Polylines, pgcLine);
    EXPECT_EQ(gc->ops->PolyPoint, nullptr);
    // GCForeground is in the fill and text groups but not in the line group, so the point routine
    // and the reduced operations return.
    gc.validate(GCForeground);
    EXPECT_EQ(gc->ops->PolyPoint, pgcPolyPoint);
    EXPECT_EQ(gc.reduced().FillBox, emulFillBox);
    EXPECT_EQ(gc.reduced().FillSpan, emulFillSpan);

    gc->ops->Polylines = nullptr;
    // nvValidateGC masks this bit out before it compares serial numbers, so the GC still counts as
    // validated against this window.
    gc->serialNumber |= GC_CHANGE_SERIAL_BIT;
    gc.validate(0);
    EXPECT_EQ(gc->ops->Polylines, nullptr) << "the change bit alone changes nothing";
    ++window.serialNumber; // the window was moved or resized: everything is revalidated
    gc.validate(0);
    EXPECT_EQ(gc->ops->Polylines, pgcLine);
}

using LineOp = void (*)(DrawablePtr, GCPtr, int, int, DDXPointPtr);
using SegmentOp = void (*)(DrawablePtr, GCPtr, int, xSegment *);
using ArcOp = void (*)(DrawablePtr, GCPtr, int, xArc *);

struct LineCase {
    const char *name;
    int width, lineStyle, fillStyle;
    LineOp polylines;
    SegmentOp segments;
    ArcOp arcs;
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class LineValidation : public GCValidation, public testing::WithParamInterface<LineCase> {};

TEST_P(LineValidation, PicksTheLineRoutines)
{
    const LineCase &c = GetParam();
    kithost::GC gc(&window);
    gc->lineWidth = c.width;
    gc->lineStyle = static_cast<uint8_t>(c.lineStyle);
    gc->fillStyle = static_cast<uint8_t>(c.fillStyle);
    // Any one of these changes would select the line group; the routines are then chosen from the
    // GC's whole line state, not from the changed fields.
    gc.validate(GCLineWidth | GCLineStyle | GCFillStyle);
    EXPECT_EQ(gc->ops->Polylines, c.polylines);
    EXPECT_EQ(gc->ops->PolySegment, c.segments);
    EXPECT_EQ(gc->ops->PolyArc, c.arcs);
    EXPECT_EQ(gc->ops->PolyRectangle, miPolyRectangle);
}

// Thin lines need a solid fill to get the pgc routines; otherwise lines and segments go to the mi
// ones. Arcs depend on the width alone, which is why thin_stippled has miPolySegment next to
// miZeroPolyArc. Both dash styles lead to the same routines, as validateLines only asks whether
// the style differs from LineSolid.
INSTANTIATE_TEST_SUITE_P(Cases, LineValidation, testing::Values(
    LineCase{"thin_solid", 0, LineSolid, FillSolid, pgcLine, pgcSegment, miZeroPolyArc},
    LineCase{"thin_dashed", 0, LineOnOffDash, FillSolid, pgcLineDash, pgcSegmentDash, miZeroPolyArc},
    LineCase{"thin_double_dashed", 0, LineDoubleDash, FillSolid, pgcLineDash, pgcSegmentDash, miZeroPolyArc},
    LineCase{"thin_stippled", 0, LineSolid, FillStippled, miZeroLine, miPolySegment, miZeroPolyArc},
    LineCase{"thin_tiled_dashed", 0, LineOnOffDash, FillTiled, miZeroDashLine, miPolySegment, miZeroPolyArc},
    LineCase{"wide_solid", 2, LineSolid, FillSolid, miWideLine, miPolySegment, miPolyArc},
    LineCase{"wide_dashed", 2, LineOnOffDash, FillSolid, miWideDash, miPolySegment, miPolyArc}),
    [](const auto &info) { return std::string(info.param.name); });

using GlyphOp = void (*)(DrawablePtr, GCPtr, int, int, unsigned int, CharInfoPtr *, void *);

// The text drawing tests have a type of this name too; each stands in an unnamed namespace, so the
// two don't clash.
struct TextCase {
    const char *name;
    uint32_t fontFlags, planemask;
    GlyphOp image;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }

class TextValidation : public GCValidation, public testing::WithParamInterface<TextCase> {};

TEST_P(TextValidation, InstallsTheEngineForTerminalFonts)
{
    const TextCase &c = GetParam();
    // A zeroed font will do, since validateText reads nothing of it but the flags. It is declared
    // before the GC and so outlives the GC that points to it.
    FontRec font{};
    font.info.flags = c.fontFlags;
    kithost::GC gc(&window);
    gc->font = &font;
    gc->planemask = c.planemask;
    gc.validate(GCFont | GCPlaneMask);
    EXPECT_EQ(gc->ops->ImageGlyphBlt, c.image);
    EXPECT_EQ(gc->ops->PolyGlyphBlt, pgcPolyGlyphBlt);
}

// Bits beyond the screen's planes and beyond the two required flags are ignored, as
// terminal_all_bits shows. A mask of 0xFE keeps plane 0, and 0xFE & 0xFF is not 0xFF, so the kit's
// routine stays.
INSTANTIATE_TEST_SUITE_P(Cases, TextValidation, testing::Values(
    TextCase{"terminal", FONT_NO_OVERLAP | FONT_TERMINAL, 0xFF, nvImageGlyphBltNonTE},
    TextCase{"terminal_all_bits", 0xFFFFFFFF, 0xFFFFFFFF, nvImageGlyphBltNonTE},
    TextCase{"terminal_planes_kept", FONT_NO_OVERLAP | FONT_TERMINAL, 0xFE, pgcImageGlyphBlt},
    TextCase{"overlapping", FONT_TERMINAL, 0xFF, pgcImageGlyphBlt},
    TextCase{"proportional", FONT_NO_OVERLAP, 0xFF, pgcImageGlyphBlt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GCValidation, AGCWithoutAFontKeepsItsTextOperations)
{
    kithost::GC gc(&window);
    gc.validate(GCFont);
    // validateText returns at once without a font, so the GC's new copy still has the entry it
    // took from the shared table.
    EXPECT_EQ(gc->ops->ImageGlyphBlt, pgcImageGlyphBlt);
}

// ---- The kit's GC operations on the screen ----

TEST_F(GCValidation, KitRequestsOnWindowsUseTheEngine)
{
    // The boxes leave a gap from x 100 to 200 and differ in height, so requests crossing the gap
    // must be split and cut differently in each.
    BoxRec clipBoxes[] = {{0, 0, 100, 30}, {200, 10, 260, 64}};
    RegionRec clip{{0, 0, 260, 64}, 2, clipBoxes};
    kithost::GC onScreen(&window), inMemory(&pixmap);
    for (kithost::GC *gc : {&onScreen, &inMemory}) {
        (*gc)->alu = GXxor;
        (*gc)->fgPixel = 0xC3;
        (*gc)->pCompositeClip = &clip;
        gc->validate(GCFunction | GCForeground);
    }
    // The rectangles overlap at x 90 to 120, rows 5 to 45. Under GXxor the visible part of that
    // overlap is flipped twice and returns to its old value, so merging the rectangles or drawing
    // one twice would show.
    xRectangle rects[] = {{10, 5, 240, 40}, {90, 0, 30, 64}};
    pgcPolyFillRect(&window, onScreen.get(), 2, rects);
    pgcPolyFillRect(&pixmap, inMemory.get(), 2, rects);
    // The first span is on row 50, below the first clip box, so only x 200 to 255 is drawn; the
    // second keeps x 200 to 250.
    DDXPointRec spans[] = {{0, 50}, {150, 60}};
    int widths[] = {255, 100};
    pgcFillSpans(&window, onScreen.get(), 2, spans, widths, 1);
    pgcFillSpans(&pixmap, inMemory.get(), 2, spans, widths, 1);
    onScreen->alu = inMemory->alu = GXcopy;
    // The destination covers x 150 to 270 and rows 20 to 60, of which the clip leaves x 200 to
    // 260; the source must be shifted by the same 50 columns.
    pgcCopyArea(&window, &window, onScreen.get(), 0, 0, 120, 40, 150, 20);
    pgcCopyArea(&pixmap, &pixmap, inMemory.get(), 0, 0, 120, 40, 150, 20);
    expectScreenIsReference();
    // Software drawing could give the same picture, so writes to the fill and copy objects are
    // required as well.
    EXPECT_GT(countWrites(*board, kBitmapObj + 0x404), 0);
    EXPECT_GT(countWrites(*board, kBltObj + 0x308), 0);
    expectNoMisuse();
}

} // namespace
