// The kit's services as a driver uses them.
#include <gtest/gtest.h>

#include "kit_host.h"
#include "kit_test_pixmap.h"
#include "vga_text_mode.h"

namespace {

// The kit host's state outlives a test, and the tests compare exact results, such as the whole
// error log or the first index handed out. Resetting on both sides keeps limits, plugged boards
// and messages from reaching the next test.
class Kit : public testing::Test {
protected:
    void SetUp() override { kithost::reset(); }
    void TearDown() override { kithost::reset(); }
};

TEST_F(Kit, PrivateIndicesRunOutAtTheLimitAndComeBackEachGeneration)
{
    // A limit of 2 allows the indices 0 and 1, so the third request gets -1.
    kithost::config().privateIndexLimit = 2;
    EXPECT_EQ(AllocateScreenPrivateIndex(), 0);
    EXPECT_EQ(AllocateScreenPrivateIndex(), 1);
    EXPECT_EQ(AllocateScreenPrivateIndex(), -1);
    kithost::newGeneration();
    EXPECT_EQ(serverGeneration, 2u);
    EXPECT_EQ(AllocateScreenPrivateIndex(), 0);
}

TEST_F(Kit, AllocationsAreZeroedOrFailOnRequest)
{
    auto *block = static_cast<uint8_t *>(Xcalloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
    Xfree(block);
    // Only the exact size fails: 64 is refused while 65 still succeeds, so a test can aim at one
    // allocation and leave the others working.
    kithost::config().failAllocationsOfSize = 64;
    EXPECT_EQ(Xalloc(64), nullptr);
    void *other = Xalloc(65);
    EXPECT_NE(other, nullptr);
    Xfree(other);
}

TEST_F(Kit, ErrorFKeepsEachMessage)
{
    ErrorF("board %d: %s\n", 2, "ready");
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{"board 2: ready\n"});
}

// Stores the version in the record it was given, so the test can check both arguments through
// ddxInfo[1]. The 7 is arbitrary and shows that the probe's result comes back through ddxSetup.
int probedWith(ddxScreenInfoPtr info, uint32_t version)
{
    info->hookData = reinterpret_cast<void *>(static_cast<uintptr_t>(version));
    return 7;
}

TEST_F(Kit, SetupHandsTheScreensRecordAndVersionToTheProbe)
{
    EXPECT_EQ(ddxSetup(1, probedWith), 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ddxInfo[1]->hookData), DDX_KIT_INTERFACE(1210));
    kithost::ScreenConfig config;
    config.width = 800;
    config.bitsPerPixel = 32;
    config.videoRamKB = 8192;
    // With `configured` false XcfgGraphics is expected to answer 0, yet XcfgSetupScreen must still
    // succeed and fill the record from this configuration.
    config.configured = false;
    kithost::configureScreen(1, config);
    EXPECT_EQ(XcfgGraphics(1), 0);
    EXPECT_EQ(XcfgSetupScreen(ddxInfo[1], 0, 0), 1);
    EXPECT_EQ(ddxInfo[1]->width, 800);
    EXPECT_EQ(ddxInfo[1]->bitsPerPixel, 32);
    EXPECT_EQ(ddxInfo[1]->videoRamKB, 8192);
}

TEST_F(Kit, TextRestoreProgramsTheStandardTextMode)
{
    simhw::Board &board = kithost::plugBoard(2);
    qorOutb(0x3C2, 0x23);
    // A word written to the sequencer's index port carries the index in its low byte and the data
    // in its high byte: 0x20 goes to register 1, which blanks the screen. The restore thus starts
    // from a state it has to undo.
    qorOutw(0x3C4, 0x2001);
    vgaSetText(kithost::screen(0));
    EXPECT_EQ(board.misc(), vgatext::kMisc);
    for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(board.seq(i), vgatext::kSeq[i]);
    // The cast makes a failure print the register as a number; a uint8_t would be streamed as a
    // character.
    for (uint8_t i = 0; i < 0x19; ++i) EXPECT_EQ(board.crtc(i), vgatext::kCrtc[i]) << int(i);
    for (uint8_t i = 0; i < 9; ++i) EXPECT_EQ(board.gfx(i), vgatext::kGfx[i]);
    for (uint8_t i = 0; i < 0x15; ++i) EXPECT_EQ(board.attr(i), vgatext::kAttr[i]);
    EXPECT_TRUE(board.videoEnabled());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(board.misuse().empty()) << board.misuse().front();
}

TEST_F(Kit, ScreenSetupMapsTheFrameBufferOfABoard)
{
    simhw::Board &board = kithost::plugBoard(2);
    ddxScreenInfoPtr info = ddxInfo[0];
    XcfgSetupScreen(info, 0, 0);
    // Set after XcfgSetupScreen, so this base stands whatever the setup stores in the record.
    info->fbMapBase = 0xD8000000;
    ASSERT_EQ(pgcScreenInitSetup(kithost::screen(0), 0x4B10000, 1024, 768, nullptr, 0), 1);
    EXPECT_EQ(info->fbMemory, board.vram());
    info->fbMapBase = 0x10000000; // not a board's memory
    EXPECT_EQ(pgcScreenInitSetup(kithost::screen(0), 0x4B10000, 1024, 768, nullptr, 0), 0);
}

// A driver's drawing operations for windows, recording what the kit asks of them.
struct RecordedOps {
    // The operations are plain function pointers with no context argument, so the log has to be
    // static, and a test must clear it before use.
    static inline std::vector<std::string> calls;
    static void validateGC(GCPtr gc, unsigned long changes, DrawablePtr)
    {
        calls.push_back("validate " + std::to_string(changes));
        gc->fgPixel = 7; // a validation may patch the GC
    }
    static void copyArea(DrawablePtr, DrawablePtr, GCPtr, int nbox, DDXPointPtr, BoxPtr, int, uint32_t)
    {
        calls.push_back("copy " + std::to_string(nbox));
    }
    static void solidBox(DrawablePtr, int nbox, BoxPtr, int, uint32_t, uint32_t pixel)
    {
        calls.push_back("fill " + std::to_string(nbox) + " in " + std::to_string(pixel));
    }
    static const ddxDrawOpsRec *validateDrawable(DrawablePtr)
    {
        // Both tables are static because callers keep pointers into them, and the test expects a
        // second call to return the same gcOps address.
        static GCOps gcOps{};
        static const ddxDrawOpsRec ops = {DDX_DRAW_OPS_VERSION, 0, &gcOps, validateGC, copyArea, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, solidBox, nullptr, nullptr, nullptr, nullptr,
                                          nullptr};
        return &ops;
    }
};

TEST_F(Kit, WindowsDrawThroughTheScreensOperations)
{
    // Installed before the GC is constructed, because the GC already carries the driver's
    // operations before its first validate().
    ddxInfo[0]->validateDrawable = RecordedOps::validateDrawable;
    RecordedOps::calls.clear();
    DrawableRec window{};
    window.type = DRAWABLE_WINDOW;
    window.depth = 8;
    window.bitsPerPixel = 8;
    window.width = 100;
    window.height = 50;
    window.pScreen = kithost::screen(0);
    window.serialNumber = 42;
    kithost::GC gc(&window);
    EXPECT_EQ(gc->ops, RecordedOps::validateDrawable(&window)->gcOps) << "the screen's shared operations";
    EXPECT_EQ(gc->pCompositeClip->extents.x2, 100);
    gc.validate(GCForeground);
    EXPECT_EQ(gc->serialNumber, 42u);
    EXPECT_EQ(gc.reduced().pixel, 0u) << "reduced before the driver's validation";

    xRectangle rect{0, 0, 10, 10};
    pgcPolyFillRect(&window, gc.get(), 1, &rect);
    pgcCopyArea(&window, &window, gc.get(), 0, 0, 5, 5, 20, 20);
    Pixmap pixmap(8, 8, 8);
    pgcCopyArea(&pixmap.drawable, &window, gc.get(), 0, 0, 5, 5, 20, 20); // a pixmap's pixels are the kit's to copy
    // GCForeground is 4. Constructing the GC logs no validation, the fill uses the 7 patched in by
    // validateGC, and the copy from the pixmap adds no second "copy 1".
    const std::vector<std::string> expected = {"validate 4", "fill 1 in 7", "copy 1"};
    EXPECT_EQ(RecordedOps::calls, expected);
}

TEST_F(Kit, ANewGenerationClosesTheOpenScreens)
{
    kithost::plugBoard(2);
    ASSERT_EQ(pgcScreenInitFinish(kithost::screen(0)), 1);
    kithost::newGeneration();
    EXPECT_EQ(kithost::steps(0).closeScreen, 1);
    kithost::newGeneration();
    EXPECT_EQ(kithost::steps(0).closeScreen, 1) << "a closed screen is not closed again";
}

Bool noCursor(ScreenPtr) { return 0; }
Bool realize(ScreenPtr, CursorPtr) { return 1; }

TEST_F(Kit, ScreenInitFinishSetsUpTheCursorAndKeepsTheSpriteOperations)
{
    kithost::plugBoard(2);
    ddxScreenInfoPtr info = ddxInfo[0];
    info->cursorInit = noCursor;
    // A cursorInit that returns 0 does not fail the screen: the result is still 1 and only a
    // message is logged.
    ASSERT_EQ(pgcScreenInitFinish(kithost::screen(0)), 1);
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{"screen 0: no hardware cursor\n"});
    pgcSpriteFuncRec funcs{realize, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(pgcCursorInitialize(kithost::screen(0), &funcs), 1);
    // The table's address is kept rather than a copy, so a caller's table must live as long as the
    // screen uses it.
    EXPECT_EQ(kithost::spriteFuncs(0), &funcs);
    EXPECT_EQ(kithost::steps(0).cursorInitialize, 1);
}

TEST_F(Kit, CreateOpsMakesAPatchableCopy)
{
    GCOps shared{};
    // A recognisable pointer in one slot shows that the contents are copied.
    shared.unused[0] = &shared;
    GCOps *copy = pgcCreateOps(&shared);
    ASSERT_NE(copy, &shared);
    EXPECT_EQ(copy->unused[0], &shared);
    Xfree(copy);
}

} // namespace
