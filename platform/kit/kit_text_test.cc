// The kit's text: the font's glyphs drawn for poly and image text.
#include <gtest/gtest.h>

#include "kit_host.h"
#include "kit_test_pixmap.h"

namespace {

TEST(GCOperations, TextLooksUpTheFontsGlyphs)
{
    static const uint32_t bar[] = {1, 1};
    CharInfoRec glyph{{0, 1, 2, 2, 0, 0}, bar};
    CharInfoPtr table[] = {&glyph, &glyph};
    FontRec font{};
    font.info.fontAscent = 2;
    font.glyphs = table;
    font.firstCode = 'a';
    font.numCodes = 2;
    Pixmap target(6, 2, 8);
    GCRec gc = solidGC();
    gc.font = &font;
    char text[] = "abz"; // 'z' has no glyph
    EXPECT_EQ(miPolyText8(&target.drawable, &gc, 0, 2, 3, text), 4);
    EXPECT_EQ(target.picture(0), (Picture{"#.#...", "#.#..."}));
}

} // namespace
