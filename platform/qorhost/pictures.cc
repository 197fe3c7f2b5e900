/*
 * Draws one test image twice, through the screen's driver and through the kit's software, and
 * returns both results as RGB pictures. The palette is loaded before any drawing, and the same
 * palette converts the software pixmap to colours. The pointer comes last: the board shows it as a
 * cursor, while the reference has it composed in.
 */
#include "pictures.h"

namespace qorhost {

namespace {

kitimage::Palette test_palette()
{
    kitimage::Palette palette{};
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = palette_colour(i);
        palette[i] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }
    return palette;
}

// The driver takes palette colours of 8 bits a component.
void load_palette(ScreenPtr screen, ddxScreenInfoPtr info, const kitimage::Palette &palette)
{
    // Other depths need no palette load, and a driver may leave setColor null.
    if (info->bitsPerPixel != 8 || !info->setColor)
        return;
    for (int i = 0; i < 256; ++i)
        info->setColor(screen, i, palette[i].r, palette[i].g, palette[i].b);
}

} // namespace

Pictures draw_pictures(simhw::Board &board, ScreenPtr screen, const TestImageFonts &fonts, const std::string &caption)
{
    ddxScreenInfoPtr info = ddxInfoOfScreen(screen);
    const int bpp = info->bitsPerPixel, width = info->width, height = info->height;
    const kitimage::Palette palette = test_palette();
    load_palette(screen, info, palette);

    kithost::Pixmap reference(screen, width, height, bpp);
    // Copying the pixmap's drawable gives the window the same geometry; it then drops the pixel
    // pointer, so the window does not refer to the pixmap's memory.
    DrawableRec window = *reference.drawable();
    window.type = DRAWABLE_WINDOW;
    window.bits = nullptr;
    window.bytesPerLine = 0;
    window.serialNumber = 1;
    {
        kithost::GC gc(&window);
        draw_test_image(&window, gc, fonts, caption);
    }
    {
        kithost::GC gc(reference.drawable());
        // Replaces the operations the GC was created with, so this pass draws in software.
        gc->ops = software_ops();
        draw_test_image(reference.drawable(), gc, fonts, caption);
    }
    TestCursor cursor;
    const DDXPointRec pointer = pointer_position(width, height);
    pgcSpriteFuncPtr sprite = kithost::spriteFuncs(screen->myNum);
    const bool shown = sprite && sprite->RealizeCursor(screen, cursor.get()) &&
                       sprite->SetCursor(screen, cursor.get(), pointer.x, pointer.y);

    // The scan-out must be taken before UnrealizeCursor, while the cursor is still up.
    Pictures pictures{board.scanOut(), reference.image(palette)};
    const CursorBits &bits = cursor.get()->bits;
    // Subtracting the hotspot puts that pixel of the cursor at the pointer position. This happens
    // even if the driver showed no cursor, so a missing one appears as a difference.
    kitimage::composeCursor(pictures.reference, *cursor.get(), pointer.x - bits.xhot, pointer.y - bits.yhot);
    if (shown)
        sprite->UnrealizeCursor(screen, cursor.get());
    return pictures;
}

} // namespace qorhost
