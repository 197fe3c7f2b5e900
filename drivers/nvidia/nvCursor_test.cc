// The hardware cursor as the kit's sprite layer drives it, read back from the
// board's cursor image, position and enable bit.
#include <deque>

#include "nv_test_support.h"

namespace {

using namespace nvtest;

// Drives the cursor through the function table handed to the sprite layer and checks the result on
// a simulated board: its registers, cursor image, scanned-out picture and log of writes. The
// HardwareCursor fixture starts a screen, fetches the table and owns the test's cursors, which it
// unrealizes before the screen is torn down. Tests that count writes clear the log first, so that
// it holds only the step being checked. The last suite uses a plain board fixture instead, because
// it makes cursor setup itself fail.
constexpr uint32_t kCursorPosition = 0x680300, kCursorImage = 0x71F800;

class HardwareCursor : public AcceleratedScreen {
protected:
    void SetUp() override
    {
        start(8);
        sprite = kithost::spriteFuncs(0);
        ASSERT_NE(sprite, nullptr);
    }
    void TearDown() override
    {
        for (TestCursor &c : cursors) {
            // With a higher count nvUnrealizeCursor would return without freeing the image, so
            // cursors that a test left shared are reset to one reference.
            c.cursor.refcnt = 1;
            // The framework runs TearDown even after a fatal failure in SetUp, so the table may
            // still be null here.
            if (sprite) sprite->UnrealizeCursor(screen, &c.cursor);
        }
        AcceleratedScreen::TearDown();
    }
    // A cursor the fixture keeps until the end of the test.
    TestCursor &makeCursor(int width, int height, uint16_t xhot = 0, uint16_t yhot = 0)
    {
        return cursors.emplace_back(width, height, xhot, yhot);
    }
    // A failed assertion leaves only this helper; the calling test carries on.
    void realize(TestCursor &c) { ASSERT_EQ(sprite->RealizeCursor(screen, &c.cursor), 1); }

    pgcSpriteFuncPtr sprite = nullptr;
    // A deque keeps references to earlier elements valid when one is added at the end, and tests
    // hold the references that makeCursor returns.
    std::deque<TestCursor> cursors;
};

TEST_F(HardwareCursor, ModeProgrammingLeavesItHidden)
{
    EXPECT_FALSE(board->cursorShown());
    EXPECT_EQ(hw->cursorCtrl, 0xFCu);
}

// A mode switch without a pan leaves the extended registers locked; the
// cursor must show all the same, and the registers end locked again.
TEST_F(HardwareCursor, ShowsAfterAModeSetWithoutAPan)
{
    TestCursor &block = makeCursor(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) block.set(block.mask, x, y), block.set(block.source, x, y);
    realize(block);
    nvSetGraphics(screen, &info->mode);
    // Without this precondition the test would pass even if ShowHideCursor did not unlock the
    // registers itself.
    ASSERT_FALSE(board->extendedUnlocked());
    sprite->SetCursor(screen, &block.cursor, 100, 40);
    EXPECT_TRUE(board->cursorShown());
    EXPECT_EQ(hw->cursorCtrl & 1, 1u);
    // The block is 4 pixels wide and high with no hot spot, so placed at 100, 40 its far corner is
    // 103, 43.
    EXPECT_EQ(board->scanOut().at(103, 43), (kitimage::Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(board->extendedUnlocked());
    EXPECT_EQ(ShowHideCursor(screen, 0), 1);
    EXPECT_FALSE(board->cursorShown());
}

TEST_F(HardwareCursor, RealizedImageKeepsMaskedPixelsOfTheTopLeft)
{
    TestCursor &arrow = makeCursor(16, 16);
    for (int i = 0; i < 16; ++i) {
        arrow.set(arrow.mask, i, i); // the diagonal shows, every second pixel in the foreground
        if (i % 2 == 0) arrow.set(arrow.source, i, i);
    }
    arrow.set(arrow.source, 5, 0); // a source bit without its mask bit stays transparent
    realize(arrow);
    ASSERT_NE(arrow.image(), nullptr);
    EXPECT_EQ(arrow.image()->fgColour, 0xFFFF);
    EXPECT_EQ(arrow.image()->bgColour, 0x8000);
    int foreground = 0, background = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint16_t pixel = arrow.image()->pixels[y * 32 + x];
            if (x != y || x >= 16) {
                EXPECT_EQ(pixel, 0x0000) << x << ", " << y;
                continue;
            }
            foreground += pixel == 0xFFFF;
            background += pixel == 0x8000;
        }
    // Of the 16 diagonal pixels, the 8 even ones have a source bit and the 8 odd ones have only
    // their mask bit.
    EXPECT_EQ(foreground, 8);
    EXPECT_EQ(background, 8);
}

TEST_F(HardwareCursor, LargerCursorsAreCutTo32By32)
{
    TestCursor &big = makeCursor(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) big.set(big.mask, x, y), big.set(big.source, x, y);
    // 0xF800 is the smallest component that gives 31 and 0x07FF the largest that gives 0, so the
    // expected colour also pins down truncation instead of rounding.
    big.colours(0xF800, 0x07FF, 0x0000, 0, 0, 0);
    realize(big);
    const uint16_t colour = 0x8000 | 0x1F << 10 | 0x00 << 5 | 0x00;
    for (uint16_t pixel : big.image()->pixels) EXPECT_EQ(pixel, colour);
}

TEST_F(HardwareCursor, SetLoadsShowsAndPlacesTheImage)
{
    TestCursor &cross = makeCursor(8, 8, 5, 5);
    for (int i = 0; i < 8; ++i) cross.set(cross.mask, i, 3), cross.set(cross.mask, 3, i), cross.set(cross.source, i, 3);
    realize(cross);
    board->clearWrites();
    ASSERT_EQ(sprite->SetCursor(screen, &cross.cursor, 0, 0), 1);
    EXPECT_TRUE(board->cursorShown());
    // Hot spot 5, 5 at position 0, 0 puts the corner at -5, -5, and each 16-bit half holds -5 as
    // 0xFFFB.
    EXPECT_EQ(board->reg(kCursorPosition), 0xFFFBFFFBu);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_EQ(board->cursorPixel(x, y), cross.image()->pixels[y * 32 + x]) << x << ", " << y;
    // The image is written while the cursor is hidden, in address order.
    const long firstImage = positionOf(*board, mmio(kCursorImage, board->reg(kCursorImage)));
    // 0xFD is written once in the whole sequence: the load restores the hidden state it found, and
    // only the last step of RivaLoadCursor sets bit 0.
    const long shown = positionOf(*board, {Space::Crtc, 0x31, 0xFD});
    EXPECT_LT(positionOf(*board, {Space::Crtc, 0x31, 0xFC}), firstImage);
    EXPECT_GT(shown, positionOf(*board, mmio(kCursorImage + 0x7FC, board->reg(kCursorImage + 0x7FC))));
    // A word from the middle of the image; loading the image twice would make this 2.
    EXPECT_EQ(countWrites(*board, kCursorImage + 0x400), 1);
    expectNoMisuse();
}

struct MoveCase {
    const char *name;
    int x, y;
    uint16_t xhot, yhot;
    int16_t originX, originY;
    bool lineDoubled;
    int16_t cursorX, cursorY;
};

void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name; }

// HardwareCursor is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in the test base class a second time.
class CursorMoves : public HardwareCursor, public testing::WithParamInterface<MoveCase> {};

TEST_P(CursorMoves, PlaceTheImageOnTheVisibleScreen)
{
    const MoveCase &c = GetParam();
    TestCursor &cursor = makeCursor(16, 16, c.xhot, c.yhot);
    realize(cursor);
    // A move needs a current cursor and uses the hot spot stored by the last set, so the set comes
    // first. The origin and scan mode change afterwards, leaving MoveCursor alone to pick them up.
    ASSERT_EQ(sprite->SetCursor(screen, &cursor.cursor, 0, 0), 1);
    info->originX = c.originX;
    info->originY = c.originY;
    info->mode.scanMode = c.lineDoubled ? DDX_MODE_LINE_DOUBLED : 0;
    board->clearWrites();
    sprite->MoveCursor(screen, c.x, c.y);
    EXPECT_EQ(board->cursorX(), c.cursorX);
    EXPECT_EQ(board->cursorY(), c.cursorY);
    EXPECT_EQ(board->writes().size(), 1u) << "a move is one register write";
    EXPECT_TRUE(board->cursorShown());
}

// The last case fixes the order of steps: (1 - 3) * 2 is -4, whereas doubling before taking off
// the hot spot would give -1.
INSTANTIATE_TEST_SUITE_P(Cases, CursorMoves, testing::Values(
    MoveCase{"hot_spot_left_of_the_screen", 0, 0, 5, 5, 0, 0, false, -5, -5},
    MoveCase{"inside", 300, 200, 2, 7, 0, 0, false, 298, 193},
    MoveCase{"panned", 300, 200, 0, 0, 100, 50, false, 200, 150},
    MoveCase{"line_doubled", 10, 100, 0, 0, 0, 0, true, 10, 200},
    MoveCase{"line_doubled_above", 10, 1, 0, 3, 0, 0, true, 10, -4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HardwareCursor, NoCursorHidesItAndStopsTheMoves)
{
    TestCursor &cursor = makeCursor(16, 16);
    realize(cursor);
    sprite->SetCursor(screen, &cursor.cursor, 10, 10);
    ASSERT_TRUE(board->cursorShown());
    sprite->SetCursor(screen, nullptr, 10, 10);
    EXPECT_FALSE(board->cursorShown());
    board->clearWrites();
    sprite->MoveCursor(screen, 50, 50);
    EXPECT_TRUE(board->writes().empty());
    sprite->SetCursor(screen, &cursor.cursor, 50, 60);
    EXPECT_TRUE(board->cursorShown());
    // The move to 50, 50 was dropped while no cursor was set, so this position can only come from
    // the new set.
    EXPECT_EQ(board->cursorY(), 60);
}

TEST_F(HardwareCursor, RecolourReloadsOnlyTheCurrentCursorsChangedColours)
{
    TestCursor &current = makeCursor(8, 8), &other = makeCursor(8, 8);
    current.set(current.mask, 0, 0);
    current.set(current.source, 0, 0);
    // Mask without source makes pixel 1 a background pixel beside the foreground pixel 0, so both
    // colours can be read back from the board.
    current.set(current.mask, 1, 0);
    realize(current);
    realize(other);
    sprite->SetCursor(screen, &current.cursor, 0, 0);

    board->clearWrites();
    // These colours differ from those in the realized image, so only the comparison with the
    // current cursor prevents a reload.
    other.colours(0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(sprite->RecolorCursor(screen, &other.cursor, 1), 1);
    EXPECT_EQ(sprite->RecolorCursor(screen, nullptr, 1), 1);
    EXPECT_TRUE(board->writes().empty()) << "not the screen's cursor";

    EXPECT_EQ(sprite->RecolorCursor(screen, &current.cursor, 1), 1);
    EXPECT_EQ(countWrites(*board, kCursorImage), 0) << "same colours, nothing to load";
    EXPECT_TRUE(board->cursorShown());

    current.colours(0x0000, 0xFFFF, 0x0000, 0x0000, 0x0000, 0xFFFF);
    EXPECT_EQ(sprite->RecolorCursor(screen, &current.cursor, 1), 1);
    // Full green gives 0x8000 | 31 << 5, and full blue below gives 0x8000 | 31.
    EXPECT_EQ(board->cursorPixel(0, 0), 0x83E0);
    EXPECT_EQ(board->cursorPixel(1, 0), 0x801F);
    EXPECT_TRUE(board->cursorShown());

    // With displayed 0 the cursor is hidden before any colours are compared.
    EXPECT_EQ(sprite->RecolorCursor(screen, &current.cursor, 0), 1);
    EXPECT_FALSE(board->cursorShown());
    expectNoMisuse();
}

TEST_F(HardwareCursor, SharedCursorsAreNeitherRealizedAgainNorFreed)
{
    TestCursor &cursor = makeCursor(8, 8);
    realize(cursor);
    NvCursorImage *image = cursor.image();
    // Two references mark the cursor as shared. Realizing it again must not allocate over the
    // image, and unrealizing it must not free what the other user still shows.
    cursor.cursor.refcnt = 2;
    EXPECT_EQ(sprite->RealizeCursor(screen, &cursor.cursor), 1);
    EXPECT_EQ(cursor.image(), image);
    EXPECT_EQ(sprite->UnrealizeCursor(screen, &cursor.cursor), 1);
    EXPECT_EQ(cursor.image(), image);
    cursor.cursor.refcnt = 1;
    EXPECT_EQ(sprite->UnrealizeCursor(screen, &cursor.cursor), 1);
    EXPECT_EQ(cursor.image(), nullptr);
}

TEST_F(HardwareCursor, ASharedCursorWithoutAnImageHereStaysHidden)
{
    TestCursor &cursor = makeCursor(8, 8);
    // Shared before it was ever realized here, so realizing reports success without building an
    // image.
    cursor.cursor.refcnt = 2;
    ASSERT_EQ(sprite->RealizeCursor(screen, &cursor.cursor), 1);
    ASSERT_EQ(cursor.image(), nullptr);
    EXPECT_EQ(sprite->SetCursor(screen, &cursor.cursor, 10, 10), 1);
    EXPECT_FALSE(board->cursorShown());
    // Changed colours would lead to a rebuild, so this reaches the null image unless
    // nvRecolorCursor checks for it first.
    cursor.colours(0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    EXPECT_EQ(sprite->RecolorCursor(screen, &cursor.cursor, 1), 1);
    EXPECT_FALSE(board->cursorShown());
    expectNoMisuse();
}

TEST_F(HardwareCursor, ARealizeWithoutMemoryFails)
{
    TestCursor &cursor = makeCursor(8, 8);
    kithost::config().failAllocationsOfSize = sizeof(NvCursorImage);
    EXPECT_EQ(sprite->RealizeCursor(screen, &cursor.cursor), 0);
    EXPECT_EQ(cursor.image(), nullptr);
}

TEST_F(HardwareCursor, ShowHideReportsThePreviousState)
{
    // The return value is the state before each call, hence 0, then 1 when shown again, then 1
    // when hidden.
    EXPECT_EQ(ShowHideCursor(screen, 1), 0);
    EXPECT_EQ(ShowHideCursor(screen, 1), 1);
    EXPECT_EQ(ShowHideCursor(screen, 0), 1);
    EXPECT_EQ(hw->cursorCtrl, 0xFCu) << "the other bits are kept";
    EXPECT_EQ(lastWrite(*board, Space::Crtc, 0x31), 0xFCu);
}

// Leaving graphics, for a switch to the console or at the server's end, takes the pointer away.
TEST_F(HardwareCursor, TheConsoleIsLeftWithoutThePointer)
{
    // Closing comes last because it ends the screen, while a released display can be acquired
    // again for the next pass.
    const struct {
        const char *name;
        void (*leave)(ScreenPtr);
    } ways[] = {{"release", ddxReleaseDisplay}, {"close", [](ScreenPtr s) { s->CloseScreen(0, s); }}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        TestCursor &cursor = makeCursor(16, 16);
        realize(cursor);
        ddxAcquireDisplay(screen);
        ASSERT_EQ(sprite->SetCursor(screen, &cursor.cursor, 10, 10), 1);
        // The check after leaving means something only if the cursor was visible before.
        ASSERT_TRUE(board->cursorShown());
        way.leave(screen);
        EXPECT_FALSE(board->cursorShown());
        EXPECT_EQ(hw->cursorCtrl & 1, 0u) << "the kept value follows the register";
    }
    expectNoMisuse();
}

struct InitFailure {
    const char *name;
    kithost::HostConfig config;
};

void PrintTo(const InitFailure &c, std::ostream *os) { *os << c.name; }

kithost::HostConfig withoutCursorSlot()
{
    kithost::HostConfig config;
    config.privateIndexLimit = 3; // the entry's two slots and the screen's
    return config;
}
kithost::HostConfig withoutCursorRecord()
{
    kithost::HostConfig config;
    config.failAllocationsOfSize = sizeof(NvCursorScreenRec);
    return config;
}
kithost::HostConfig withoutSpriteLayer()
{
    kithost::HostConfig config;
    config.failCursorInitialize = true;
    return config;
}

// HardwareCursor would not do as the base, since its SetUp insists on a registered function table
// and these cases end without one.
class CursorInitFailures : public BoardTest, public testing::WithParamInterface<InitFailure> {};

TEST_P(CursorInitFailures, LeaveTheScreenWithoutAHardwareCursor)
{
    // The limits must be in place before QVTXnvidiaInit, during which the cursor setup fails.
    kithost::reset(GetParam().config);
    nvResetModuleState();
    noBanner = 1;
    kithost::plugBoard(2);
    ScreenPtr screen = kithost::screen(0);
    // The driver still starts: losing the hardware cursor costs one log line, not the screen.
    ASSERT_EQ(QVTXnvidiaInit(0, screen, 0, nullptr), 1);
    EXPECT_EQ(kithost::errorLog(), std::vector<std::string>{"screen 0: no hardware cursor\n"});
    EXPECT_EQ(kithost::spriteFuncs(0), nullptr);
    // nvCursorInitialize replaces CloseScreen only after its last step that can fail, so the
    // driver's own handler is still outermost.
    EXPECT_EQ(screen->CloseScreen, nvCloseScreen) << "no cursor layer to unwind";
}

// One case for each failing return of nvCursorInitialize, in the order the function reaches them.
INSTANTIATE_TEST_SUITE_P(Cases, CursorInitFailures, testing::Values(
    InitFailure{"no_slot", withoutCursorSlot()}, InitFailure{"no_record", withoutCursorRecord()},
    InitFailure{"no_sprite_layer", withoutSpriteLayer()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
