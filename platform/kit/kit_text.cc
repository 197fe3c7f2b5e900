// The kit's text: the glyphs of a GC's font drawn for poly and image text.
#include <algorithm>
#include <vector>

#include "kit_gc.h"

using namespace kitdraw;

namespace {

CharInfoPtr glyphOf(FontPtr font, uint32_t code)
{
    if (!font || !font->glyphs || code < font->firstCode || code - font->firstCode >= font->numCodes) return nullptr;
    return font->glyphs[code - font->firstCode];
}

// The font's glyphs for the codes; codes without a glyph are left out.
template <typename Code>
std::vector<CharInfoPtr> glyphsOf(FontPtr font, int n, const Code *codes)
{
    std::vector<CharInfoPtr> glyphs;
    for (int i = 0; i < n; ++i) {
        uint32_t code = sizeof(Code) == 1 ? static_cast<uint8_t>(codes[i]) : static_cast<uint32_t>(codes[i]);
        if (CharInfoPtr glyph = glyphOf(font, code)) glyphs.push_back(glyph);
    }
    return glyphs;
}

using GlyphBlt = void (*)(DrawablePtr, GCPtr, int, int, unsigned int, CharInfoPtr *, void *);

// Draws the codes' glyphs through the GC's glyph operation (or the kit's);
// returns the x after the last glyph.
template <typename Code>
int drawText(DrawablePtr dst, GCPtr gc, int x, int y, int n, const Code *codes, bool image)
{
    std::vector<CharInfoPtr> glyphs = glyphsOf(gc->font, n, codes);
    GlyphBlt own = gc->ops ? (image ? gc->ops->ImageGlyphBlt : gc->ops->PolyGlyphBlt) : nullptr;
    GlyphBlt draw = own ? own : image ? miImageGlyphBlt : miPolyGlyphBlt;
    draw(dst, gc, x, y, static_cast<unsigned>(glyphs.size()), glyphs.data(), nullptr);
    for (CharInfoPtr glyph : glyphs) x += glyph->metrics.characterWidth;
    return x;
}

uint32_t glyphWidth(const CharInfoRec &glyph)
{
    int width = glyph.metrics.rightSideBearing - glyph.metrics.leftSideBearing;
    return width > 0 ? static_cast<uint32_t>(width) : 0;
}

bool glyphBit(const CharInfoRec &glyph, int row, int column)
{
    uint32_t wordsPerRow = (glyphWidth(glyph) + 31) / 32;
    return (glyph.bits[row * wordsPerRow + column / 32] >> (column % 32)) & 1;
}

// Draws the set bits of each glyph at a running x from (x0, y0) in screen coordinates.
void drawGlyphs(DrawablePtr dst, GCPtr gc, int x0, int y0, unsigned int n, CharInfoPtr *glyphs, int alu)
{
    Surface s = surfaceOf(dst);
    for (unsigned int i = 0; i < n; ++i) {
        const CharInfoRec &glyph = *glyphs[i];
        const xCharInfo &m = glyph.metrics;
        for (int row = 0; glyph.bits && row < m.ascent + m.descent; ++row)
            for (int column = 0; column < static_cast<int>(glyphWidth(glyph)); ++column) {
                int x = x0 + m.leftSideBearing + column, y = y0 - m.ascent + row;
                if (glyphBit(glyph, row, column) && clipContains(gc->pCompositeClip, x, y))
                    drawPixel(s, x, y, alu, gc->planemask, gc->fgPixel);
            }
        x0 += m.characterWidth;
    }
}

} // namespace

int miPolyText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { return drawText(dst, gc, x, y, n, chars, false); }

int miPolyText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { return drawText(dst, gc, x, y, n, chars, false); }

void miImageText8(DrawablePtr dst, GCPtr gc, int x, int y, int n, char *chars) { drawText(dst, gc, x, y, n, chars, true); }

void miImageText16(DrawablePtr dst, GCPtr gc, int x, int y, int n, uint16_t *chars) { drawText(dst, gc, x, y, n, chars, true); }

void miPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    drawGlyphs(dst, gc, x + dst->x, y + dst->y, n, glyphs, gc->alu);
}

// Image text: the background box of the string in the background pixel, then
// the glyphs in the foreground, both as copies whatever the GC's function.
void miImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *)
{
    ExtentInfoRec extents;
    QueryGlyphExtents(gc->font, glyphs, n, &extents);
    int x0 = x + dst->x, y0 = y + dst->y;
    int left = x0 + std::min(0, extents.overallWidth), right = x0 + std::max(0, extents.overallWidth);
    Surface s = surfaceOf(dst);
    for (int py = y0 - extents.fontAscent; py < y0 + extents.fontDescent; ++py)
        for (int px = left; px < right; ++px)
            if (clipContains(gc->pCompositeClip, px, py)) drawPixel(s, px, py, GXcopy, gc->planemask, gc->bgPixel);
    drawGlyphs(dst, gc, x0, y0, n, glyphs, GXcopy);
}

void pgcPolyGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miPolyGlyphBlt(dst, gc, x, y, n, glyphs, base);
}

void pgcImageGlyphBlt(DrawablePtr dst, GCPtr gc, int x, int y, unsigned int n, CharInfoPtr *glyphs, void *base)
{
    miImageGlyphBlt(dst, gc, x, y, n, glyphs, base);
}
