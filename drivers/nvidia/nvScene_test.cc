// Whole scenes on every chip generation at 8, 16 and 32 bits per pixel: drawn
// through the driver's operations on a simulated board, read back as the
// board's monitor shows it, and held pixel for pixel against the kit's
// software drawing of the same requests into a pixmap of the same format.
#include "nv_test_support.h"

namespace {

using namespace nvtest;

struct SceneCase {
    const char *name;
    uint16_t deviceId;
    int bitsPerPixel;
};

void PrintTo(const SceneCase &c, std::ostream *os) { *os << c.name; }

const SceneCase kScenes[] = {
    {"tnt_8", 0x0020, 8},        {"tnt_16", 0x0020, 16},        {"tnt_32", 0x0020, 32},
    {"tnt2_8", 0x0028, 8},       {"tnt2_16", 0x0028, 16},       {"tnt2_32", 0x0028, 32},
    {"geforce_8", 0x0100, 8},    {"geforce_16", 0x0100, 16},    {"geforce_32", 0x0100, 32},
    {"geforce2_8", 0x0150, 8},   {"geforce2_16", 0x0150, 16},   {"geforce2_32", 0x0150, 32},
    {"geforce3_8", 0x0200, 8},   {"geforce3_16", 0x0200, 16},   {"geforce3_32", 0x0200, 32},
};

constexpr int kWidth = 640, kHeight = 480;
constexpr ddxModeRec kMode{25175, 640, 656, 752, 800, 480, 490, 492, 525, 0, 0, 0};

// Where one request is drawn: the screen's window on the board (through the
// driver) or the reference pixmap (through the kit's software).
struct Target {
    DrawablePtr drawable;
    kithost::GC &gc;
    bool board;
};

class Scene : public BoardTest, public testing::WithParamInterface<SceneCase> {
protected:
    void SetUp() override
    {
        const SceneCase &c = GetParam();
        kithost::ScreenConfig screenConfig;
        screenConfig.width = kWidth;
        screenConfig.height = kHeight;
        screenConfig.bitsPerPixel = c.bitsPerPixel;
        screenConfig.mode = kMode;
        board = startScreen(c.deviceId, screenConfig);
        ASSERT_NE(board, nullptr);
        screen = kithost::screen(0);
        const uint8_t depth = depthOf(c.bitsPerPixel);
        window = {DRAWABLE_WINDOW, depth, static_cast<uint8_t>(c.bitsPerPixel), 0, 0, kWidth, kHeight, screen, 1, nullptr, 0};
        reference = std::make_unique<kithost::Pixmap>(screen, kWidth, kHeight, c.bitsPerPixel);
        boardGc = std::make_unique<kithost::GC>(&window);
        softGc = std::make_unique<kithost::GC>(reference->drawable());
        boardClip = boardGc->get()->pCompositeClip;
        softClip = softGc->get()->pCompositeClip;
        planes = pgcAllPlanes[depth];
        if (c.bitsPerPixel == 8) loadPalette();
    }

    void TearDown() override
    {
        boardGc.reset();
        softGc.reset();
        BoardTest::TearDown();
    }

    // A ramp of colours through the driver's palette operation (8-bit components).
    void loadPalette()
    {
        for (int i = 0; i < 256; ++i) {
            const kitimage::Rgb colour{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91 + 7),
                                       static_cast<uint8_t>(255 - i)};
            ddxInfo[0]->setColor(screen, i, colour.r, colour.g, colour.b);
            palette[i] = colour;
        }
    }

    // A pixel value of the screen's depth, different for each n.
    uint32_t colour(uint32_t n) const
    {
        uint32_t v = n * 0x9E3779B9u;
        return (v ^ v >> 15) & planes;
    }

    // Sets the GC state on both GCs and validates them, then draws the request on both targets.
    template <typename Draw>
    void draw(int alu, uint32_t planemask, uint32_t fg, uint32_t bg, Draw request, RegionPtr clip = nullptr,
              FontPtr font = nullptr)
    {
        for (Target target : {Target{&window, *boardGc, true}, Target{reference->drawable(), *softGc, false}}) {
            GCPtr gc = target.gc.get();
            gc->alu = static_cast<uint8_t>(alu);
            gc->planemask = planemask;
            gc->fgPixel = fg;
            gc->bgPixel = bg;
            gc->font = font;
            gc->pCompositeClip = clip ? clip : (target.board ? boardClip : softClip);
            target.gc.validate(GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFont);
            request(target);
        }
    }

    void fillRect(int alu, uint32_t planemask, uint32_t fg, xRectangle rect)
    {
        draw(alu, planemask, fg, 0, [&](Target t) { t.gc->ops->PolyFillRect(t.drawable, t.gc.get(), 1, &rect); });
    }

    void copyArea(int alu, uint32_t planemask, int x, int y, int w, int h, int dx, int dy)
    {
        draw(alu, planemask, 0, 0, [&](Target t) {
            t.gc->ops->CopyArea(t.drawable, t.drawable, t.gc.get(), x, y, w, h, x + dx, y + dy);
        });
    }

    void expectSamePicture(const kitimage::RgbImage &expected)
    {
        EXPECT_EQ(kitimage::describeDifference(board->scanOut(), expected), "");
    }

    simhw::Board *board = nullptr;
    ScreenPtr screen = nullptr;
    DrawableRec window{};
    std::unique_ptr<kithost::Pixmap> reference;
    std::unique_ptr<kithost::GC> boardGc, softGc;
    RegionPtr boardClip = nullptr, softClip = nullptr; // the GCs' own: the whole drawable
    uint32_t planes = 0;
    kitimage::Palette palette{};
};

TEST_P(Scene, DrawsAsTheSoftwareDoes)
{
    // Background and bands of colour for the later requests to work on.
    fillRect(GXcopy, ~0u, colour(1), {0, 0, kWidth, kHeight});
    for (int band = 0; band < 10; ++band)
        fillRect(GXcopy, ~0u, colour(10 + band), {static_cast<int16_t>(band * 64 + 5), 0, 40, kHeight});
    fillRect(GXxor, ~0u, colour(30), {0, 200, kWidth, 50});

    // The sixteen functions on boxes, in all planes and in part of them.
    const uint32_t partial = planes & 0xA5C3E1F0;
    for (int alu = 0; alu < 16; ++alu)
        for (int row = 0; row < 2; ++row)
            fillRect(alu, row ? partial : ~0u, colour(40 + alu),
                     {static_cast<int16_t>(8 + alu * 39), static_cast<int16_t>(20 + row * 40), 33, 30});

    // Overlapping copies in the four directions, a diagonal one, one through a
    // function and one that keeps some planes.
    copyArea(GXcopy, ~0u, 100, 120, 150, 70, 9, 0);
    copyArea(GXcopy, ~0u, 100, 120, 150, 70, -13, 0);
    copyArea(GXcopy, ~0u, 300, 110, 120, 90, 0, 7);
    copyArea(GXcopy, ~0u, 300, 110, 120, 90, 0, -11);
    copyArea(GXcopy, ~0u, 450, 100, 100, 100, 5, 6);
    copyArea(GXxor, ~0u, 20, 0, 200, 60, 40, 130);
    copyArea(GXcopy, partial, 400, 0, 120, 60, -30, 140);

    // Text in proportional fonts over two clip boxes: image text, then poly
    // text through a function, each straddling the boxes' border.
    TestFont font({{0, 3, 4, 9, 2, 0},  {1, 7, 8, 11, 3, 0},  {0, 12, 13, 8, 0, 0}, {2, 15, 16, 10, 3, 0},
                   {0, 20, 21, 11, 2, 0}, {1, 26, 28, 7, 3, 0}, {0, 5, 6, 4, 1, 0},  {0, 9, 9, 11, 3, 0}},
                  11, 3, FONT_NO_OVERLAP);
    BoxRec clipBoxes[] = {{40, 300, 200, 370}, {200, 320, 420, 360}};
    RegionRec clip{{40, 300, 420, 370}, 2, clipBoxes};
    std::vector<CharInfoPtr> text = font.text("01234567012345670123");
    const auto n = static_cast<unsigned>(text.size());
    draw(GXcopy, ~0u, colour(60), colour(61), [&](Target t) {
        (t.board ? nvImageGlyphBltNonTE : miImageGlyphBlt)(t.drawable, t.gc.get(), 60, 335, n, text.data(), nullptr);
    }, &clip, &font.font);
    draw(GXxor, ~0u, colour(62), colour(63), [&](Target t) {
        (t.board ? nvPolyGlyphBltNonTE : miPolyGlyphBlt)(t.drawable, t.gc.get(), 50, 352, n, text.data(), nullptr);
    }, &clip, &font.font);

    // Terminal text as a client sends it: through the GC's image-text
    // operation, which the driver's validation gives to the engine, and the
    // opaque fixed-metrics variant over the same two boxes.
    const xCharInfo cell{0, 10, 10, 12, 4, 0};
    TestFont terminal(std::vector<xCharInfo>(6, cell), 12, 4, FONT_NO_OVERLAP | FONT_TERMINAL);
    terminal.font.info.maxbounds = cell;
    std::vector<CharInfoPtr> codes;
    for (CharInfoRec &glyph : terminal.glyphs) codes.push_back(&glyph);
    terminal.font.glyphs = codes.data();
    terminal.font.firstCode = '0';
    terminal.font.numCodes = static_cast<uint32_t>(codes.size());
    char line[] = "0123450123454321";
    draw(GXxor, ~0u, colour(64), colour(65), [&](Target t) {
        t.gc->ops->ImageText8(t.drawable, t.gc.get(), 130, 318, static_cast<int>(sizeof line - 1), line);
    }, &clip, &terminal.font);
    std::vector<CharInfoPtr> cells = terminal.text("543210");
    draw(GXcopy, ~0u, colour(66), colour(67), [&](Target t) {
        (t.board ? nvImageGlyphBltTE : miImageGlyphBlt)(t.drawable, t.gc.get(), 170, 366, 6, cells.data(), nullptr);
    }, &clip, &terminal.font);

    // The cursor, its hot spot placing the image across the top right corner.
    TestCursor cursor(24, 20, 6, 4);
    cursor.colours(0xFFFF, 0x8000, 0x1234, 0x0800, 0xF000, 0x7FFF);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            if ((x + y) % 3) cursor.set(cursor.mask, x, y);
            if (x % 4 < 2) cursor.set(cursor.source, x, y);
        }
    pgcSpriteFuncPtr sprite = kithost::spriteFuncs(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->RealizeCursor(screen, &cursor.cursor), 1);
    sprite->SetCursor(screen, &cursor.cursor, kWidth - 10, 2);

    kitimage::RgbImage expected = reference->image(palette);
    kitimage::composeCursor(expected, cursor.cursor, kWidth - 10 - 6, 2 - 4);
    expectSamePicture(expected);
    EXPECT_GT(countWrites(*board, kBitmapObj + 0x1000), 0) << "transparent glyphs went to the engine";
    EXPECT_GT(countWrites(*board, kBitmapObj + 0x1400), 0) << "opaque glyphs went to the engine";
    sprite->UnrealizeCursor(screen, &cursor.cursor);
}

INSTANTIATE_TEST_SUITE_P(Boards, Scene, testing::ValuesIn(kScenes), [](const auto &info) { return std::string(info.param.name); });

} // namespace
