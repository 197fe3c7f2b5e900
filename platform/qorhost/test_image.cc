/*
 * Draws a fixed picture through the operations of the GC it is given, so the same requests can run
 * on different implementations. Each step sets the GC with use, which validates it, and then
 * issues its request; colours pass through pixel_of to suit the target's pixel size. Positions are
 * fractions of the target's size, except for the text, which has fixed distances from the left and
 * bottom edges. The order of steps is part of the picture, since later boxes and copies work on
 * pixels drawn before.
 */
#include "test_image.h"

#include <array>
#include <vector>

namespace qorhost {

namespace {

constexpr uint32_t kBackground = 0x203060, kWhite = 0xFFFFFF, kBlack = 0x000000, kYellow = 0xFFE040;
constexpr std::array<uint32_t, 8> kBars = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                           0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

// Request structures hold 16-bit coordinates and sizes; the cast does not clamp, so values must
// already be in range.
int16_t s16(int v) { return static_cast<int16_t>(v); }
uint16_t u16(int v) { return static_cast<uint16_t>(v); }

// Sets what the next requests draw with and hands the change to the screen.
void use(kithost::GC &gc, int alu, uint32_t planemask, uint32_t fg, uint32_t bg, FontPtr font = nullptr)
{
    gc->alu = static_cast<uint8_t>(alu);
    gc->planemask = planemask;
    gc->fgPixel = fg;
    gc->bgPixel = bg;
    gc->font = font;
    // The mask names exactly the five fields set above; a field added there needs its bit here.
    gc.validate(GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFont);
}

void fill(DrawablePtr target, kithost::GC &gc, int x, int y, int w, int h)
{
    xRectangle box{s16(x), s16(y), u16(w), u16(h)};
    gc->ops->PolyFillRect(target, gc.get(), 1, &box);
}

} // namespace

uint32_t pixel_of(uint32_t rgb, int bitsPerPixel)
{
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    switch (bitsPerPixel) {
    // Keeps the top 3, 3 and 2 bits. 0x203060 gives 1, 1 and 1, so 32 + 4 + 1 = 37.
    case 8: return (r >> 5) << 5 | (g >> 5) << 2 | b >> 6;
    // Keeps 5, 6 and 5 bits: 0x203060 gives 4, 12 and 12, which is 0x218C.
    case 16: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default: return rgb & 0xFFFFFF;
    }
}

uint32_t palette_colour(int index)
{
    // Multiplying before dividing stretches the levels to the full 0 to 255. Index 37 gives 36, 36
    // and 85, and pixel_of turns that colour back into 37, as it does for every index from 0 to
    // 255.
    const uint32_t r = (index >> 5 & 7) * 255 / 7, g = (index >> 2 & 7) * 255 / 7, b = (index & 3) * 255 / 3;
    return r << 16 | g << 8 | b;
}

GCOps *software_ops()
{
    // The entries are positional and must follow the field order of GCOps. The table is static and
    // shared by all callers, so it must not be freed.
    static GCOps ops = {pgcFillSpans,    pgcSetSpans,     pgcPutImage,   pgcCopyArea,     pgcCopyPlane,
                        pgcPolyPoint,    miZeroLine,      miPolySegment, miPolyRectangle, miPolyArc,
                        miFillPolygon,   pgcPolyFillRect, miPolyFillArc, miPolyText8,     miPolyText16,
                        miImageText8,    miImageText16,   miImageGlyphBlt, miPolyGlyphBlt, pgcPushPixels,
                        {nullptr, nullptr}};
    return &ops;
}

void draw_test_image(DrawablePtr target, kithost::GC &gc, const TestImageFonts &fonts, const std::string &caption)
{
    const int bpp = target->bitsPerPixel, w = target->width, h = target->height;
    const uint32_t all = pgcAllPlanes[target->depth];
    auto pixel = [bpp](uint32_t rgb) { return pixel_of(rgb, bpp); };

    use(gc, GXcopy, all, pixel(kBackground), 0);
    fill(target, gc, 0, 0, w, h);
    // Integer division: if the width is no multiple of 8, a strip of background remains at the
    // right.
    const int barWidth = w / 8, barHeight = h / 3;
    for (int i = 0; i < 8; ++i) {
        use(gc, GXcopy, all, pixel(kBars[i]), 0);
        fill(target, gc, i * barWidth, 0, barWidth, barHeight);
    }
    const int steps = 16, stepWidth = w / steps;
    for (int i = 0; i < steps; ++i) {
        // Equal components from 0x000000 at step 0 to 0xFFFFFF at step 15.
        use(gc, GXcopy, all, pixel(0x111111u * static_cast<uint32_t>(i)), 0);
        fill(target, gc, i * stepWidth, barHeight, stepWidth, h / 12);
    }
    // Every drawing function, half of them in part of the planes, over the bars.
    const int boxWidth = w / 16, boxTop = barHeight / 3;
    // One column for each of the 16 functions. On an 800 pixel wide target a column is 50 wide and
    // its box 25, starting 12 in, so function 3 begins at x = 162. Odd functions get the plane
    // mask.
    for (int alu = GXclear; alu <= GXset; ++alu) {
        use(gc, alu, alu % 2 ? all & 0x00F0F0F0 : all, pixel(0x5AA53C), 0);
        fill(target, gc, alu * boxWidth + boxWidth / 4, boxTop, boxWidth / 2, barHeight / 3);
    }
    // Overlapping copies down and right, then up and left.
    use(gc, GXcopy, all, 0, 0);
    // At 800x600 this puts a 200x100 piece at (100,300). The second copy moves that piece to
    // (50,275), over part of itself, so it depends on the first; the third shifts a 200x150 piece
    // by 25 and 18 over itself.
    gc->ops->CopyArea(target, target, gc.get(), 0, 0, w / 4, h / 6, w / 8, h / 2);
    gc->ops->CopyArea(target, target, gc.get(), w / 8, h / 2, w / 4, h / 6, w / 16, h / 2 - h / 24);
    gc->ops->CopyArea(target, target, gc.get(), w / 2, 0, w / 4, h / 4, w / 2 + w / 32, h / 32);

    std::string text = caption;
    use(gc, GXcopy, all, pixel(kWhite), pixel(kBlack), fonts.terminal);
    gc->ops->ImageText8(target, gc.get(), 16, h - 24, static_cast<int>(text.size()), text.data());
    text = "zelconfig: the window system works";
    use(gc, GXcopy, all, pixel(kYellow), pixel(kBlack), fonts.proportional);
    gc->ops->PolyText8(target, gc.get(), 16, h - 64, static_cast<int>(text.size()), text.data());
}

TestCursor::TestCursor()
{
    constexpr int kSize = 32, kStride = 4; // rows padded to 32 bits
    source_.assign(kSize * kStride, 0);
    mask_.assign(kSize * kStride, 0);
    // The leftmost pixel is the lowest bit of its byte: x = 10, y = 2 is bit 2 of byte 9.
    auto set = [](std::vector<uint8_t> &bits, int x, int y) { bits[y * kStride + x / 8] |= uint8_t(1 << (x % 8)); };
    // A white body in a black outline, 20 rows tall.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x <= y / 2 + 1; ++x) {
            set(mask_, x, y);
            // Row 10 has mask pixels 0 to 6 and source pixels 1 to 5, which leaves 0 and 6 as
            // outline. Rows 0, 1 and 19 are outline only.
            if (x > 0 && x < y / 2 + 1 && y > 1 && y < 19)
                set(source_, x, y);
        }
    // The record points into the two vectors, which is why the class cannot be copied.
    cursor_.bits = {source_.data(), mask_.data(), kSize, kSize, 0, 0};
    cursor_.foreRed = cursor_.foreGreen = cursor_.foreBlue = 0xFFFF;
    cursor_.refcnt = 1;
}

DDXPointRec pointer_position(int width, int height)
{
    return {s16(width / 2), s16(height / 2)};
}

} // namespace qorhost
