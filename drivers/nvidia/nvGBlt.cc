// Text through the engine: each glyph's 1-bit image goes through the glyph
// methods of bitmapObj, which expand set bits (and, opaque, clear ones) inside
// a clip rectangle, once for every clip box the text touches.
#include <algorithm>
#include <cstdlib>

#include "nvRegs.h"

namespace {

// One set of glyph methods (byte offsets in bitmapObj).
struct GlyphMethods {
    uint32_t clipTopLeft, clipBottomRight, colours;
    uint32_t colourWords;
    uint32_t sourceSize, glyphSize, position, data;
};
constexpr GlyphMethods kTransparent = {0xFE8, 0xFEC, 0xFF0, 1, 0xFF4, 0xFF8, 0xFFC, 0x1000};
constexpr GlyphMethods kOpaque = {0x13E4, 0x13E8, 0x13EC, 2, 0x13F4, 0x13F8, 0x13FC, 0x1400};

// Word `word` of row `row` of a glyph's image, whose rows hold (right - left
// bearing) pixels in 32-bit words; rows and words beyond the image count as 0.
uint32_t imageWord(const CharInfoRec &glyph, int row, int word)
{
    const xCharInfo &m = glyph.metrics;
    const int width = std::max(0, m.rightSideBearing - m.leftSideBearing);
    const int height = std::max(0, m.ascent + m.descent);
    const int wordsPerRow = (width + 31) / 32;
    if (!glyph.bits || row >= height || word >= wordsPerRow) return 0;
    return glyph.bits[row * wordsPerRow + word];
}

// Sends a glyph of w x h pixels at (x, y). Narrow glyphs are packed: four
// 8-pixel rows or two 16-pixel rows to a data word; wider ones go row by row.
void uploadGlyph(NvHwRec *hw, const GlyphMethods &methods, const CharInfoRec &glyph, int x, int y, int w, int h)
{
    NvWindow object = hw->bitmapObj;
    const int rowsPerWord = w <= 8 ? 4 : w <= 16 ? 2 : 1;
    const uint32_t bitsPerRow = 32 / rowsPerWord;
    const int wordsPerRow = rowsPerWord > 1 ? 1 : (w + 31) / 32;
    const int layoutHeight = (h + rowsPerWord - 1) / rowsPerWord * rowsPerWord;
    const int layoutWidth = rowsPerWord > 1 ? static_cast<int>(bitsPerRow) : wordsPerRow * 32;
    nvWaitFifo(hw, object, 3);
    nvWr32(object, methods.sourceSize, nvPack(layoutHeight, layoutWidth));
    nvWr32(object, methods.glyphSize, nvPack(h, w));
    nvWr32(object, methods.position, nvPack(y, x));
    const uint32_t rowMask = bitsPerRow == 32 ? ~0u : (1u << bitsPerRow) - 1;
    for (int row = 0; row < h; row += rowsPerWord)
        for (int word = 0; word < wordsPerRow; ++word) {
            uint32_t data = 0;
            for (int r = 0; r < rowsPerWord; ++r)
                data |= (imageWord(glyph, row + r, word) & rowMask) << (r * bitsPerRow);
            nvWaitFifo(hw, object, 1);
            nvWr32(object, methods.data, data);
        }
}

// What a text operation draws: image text paints its background, fixed
// metrics place every glyph in the font's largest cell.
struct TextKind {
    bool image, fixed;
};

// The box the text covers on the screen: the background of image text, the
// ink of poly text; glyphs are clipped to it and to each clip box.
BoxRec textBox(const TextKind &kind, GCPtr gc, int x0, int y0, unsigned int n, CharInfoPtr *glyphs)
{
    const FontInfoRec &font = gc->font->info;
    auto box = [](int x1, int y1, int x2, int y2) {
        return BoxRec{static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                      static_cast<int16_t>(y2)};
    };
    if (kind.fixed) {
        const int left = x0 + font.maxbounds.leftSideBearing;
        return box(left, y0 - font.fontAscent, left + static_cast<int>(n) * font.maxbounds.characterWidth + 1,
                   y0 + font.fontDescent + 1);
    }
    ExtentInfoRec extents;
    QueryGlyphExtents(gc->font, glyphs, n, &extents);
    if (!kind.image)
        return box(x0 + extents.overallLeft, y0 - extents.overallAscent, x0 + extents.overallRight,
                   y0 + extents.overallDescent);
    const int left = x0 + std::min(0, extents.overallWidth);
    return box(left, y0 - font.fontAscent, left + std::abs(extents.overallWidth), y0 + font.fontDescent);
}

bool intersect(const BoxRec &a, const BoxRec &b, BoxRec *out)
{
    *out = {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    return out->x1 < out->x2 && out->y1 < out->y2;
}

void drawGlyphs(NvHwRec *hw, const TextKind &kind, const GlyphMethods &methods, const FontInfoRec &font, int x0,
                int y0, unsigned int n, CharInfoPtr *glyphs)
{
    const int cellWidth = font.maxbounds.characterWidth, cellHeight = font.fontAscent + font.fontDescent;
    int x = x0;
    for (unsigned int i = 0; i < n; ++i) {
        const xCharInfo &m = glyphs[i]->metrics;
        if (kind.fixed)
            uploadGlyph(hw, methods, *glyphs[i], x0 + font.maxbounds.leftSideBearing + static_cast<int>(i) * cellWidth,
                        y0 - font.fontAscent, cellWidth, cellHeight);
        else
            uploadGlyph(hw, methods, *glyphs[i], x + m.leftSideBearing, y0 - m.ascent,
                        m.rightSideBearing - m.leftSideBearing, m.ascent + m.descent);
        x += m.characterWidth;
    }
}

// Image text ignores the GC's function and fill style (it is drawn as copies),
// so only poly text in a solid fill is drawn in the GC's function.
void drawText(const TextKind &kind, DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs,
              void *glyphBase)
{
    // The kit allows a GC without a font; without one, or without glyphs, there is nothing to draw.
    if (!gc->font || !n || !glyphs) return;
    if (gc->fillStyle != FillSolid) {
        (kind.image ? miImageGlyphBlt : miPolyGlyphBlt)(pDraw, gc, x, y, n, glyphs, glyphBase);
        return;
    }
    const FontInfoRec &font = gc->font->info;
    if (kind.fixed && font.maxbounds.characterWidth == 0 && font.fontAscent + font.fontDescent == 0) return;
    const int x0 = x + pDraw->x, y0 = y + pDraw->y;
    const BoxRec box = textBox(kind, gc, x0, y0, n, glyphs);
    ScreenPtr pScreen = pDraw->pScreen;
    NvHwRec *hw = nvHwOf(pScreen);
    const int function = kind.image ? int{GXcopy} : int{gc->alu};
    const bool opaque = kind.image && kind.fixed;
    const GlyphMethods &methods = opaque ? kOpaque : kTransparent;

    // Without a composite clip (the kit allows that) the drawable's box is the clip.
    const RegionRec drawableBox{{pDraw->x, pDraw->y, static_cast<int16_t>(pDraw->x + pDraw->width),
                                 static_cast<int16_t>(pDraw->y + pDraw->height)},
                                0, nullptr};
    const RegionRec &clip = gc->pCompositeClip ? *gc->pCompositeClip : drawableBox;
    const BoxRec *clipBoxes = clip.rects ? clip.rects : &clip.extents;
    const int clipCount = clip.rects ? clip.numRects : 1;
    for (int c = 0; c < clipCount; ++c) {
        BoxRec part;
        if (!intersect(box, clipBoxes[c], &part)) continue;
        if (kind.image && !kind.fixed) {
            RivaSetRopSolid(pScreen, GXcopy);
            nvColourRect(hw, gc->bgPixel, part.x1, part.y1, part.x2 - part.x1, part.y2 - part.y1);
        }
        RivaSetRopSolid(pScreen, function);
        nvWaitFifo(hw, hw->bitmapObj, 2 + methods.colourWords);
        nvWr32(hw->bitmapObj, methods.clipTopLeft, nvPack(part.y1, part.x1));
        nvWr32(hw->bitmapObj, methods.clipBottomRight, nvPack(part.y2, part.x2));
        if (opaque) nvWr32(hw->bitmapObj, methods.colours, gc->bgPixel | rivaOpaqueMonochrome);
        nvWr32(hw->bitmapObj, methods.colours + 4 * (methods.colourWords - 1), gc->fgPixel);
        drawGlyphs(hw, kind, methods, font, x0, y0, n, glyphs);
    }
    nvWaitIdle(hw);
}

} // namespace

void nvImageGlyphBltNonTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    drawText({true, false}, pDraw, gc, x, y, n, glyphs, base);
}

void nvPolyGlyphBltNonTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    drawText({false, false}, pDraw, gc, x, y, n, glyphs, base);
}

void nvPolyGlyphBltTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    drawText({false, true}, pDraw, gc, x, y, n, glyphs, base);
}

void nvImageGlyphBltTE(DrawablePtr pDraw, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    drawText({true, true}, pDraw, gc, x, y, n, glyphs, base);
}
