/*
 * Renders the printable ASCII codes of a font into memory and builds the kit's font record over
 * the result. Loading runs in two passes: the first renders each glyph and stores its image and
 * metrics, the second links the records by pointer and gathers the bounds and flags. The finished
 * record points into vectors owned by the same FontFile, so it is usable only while that object
 * lives. FreeType is needed only during loading and is released on return.
 */
#include "font_file.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace qorhost {

namespace {

constexpr uint32_t kFirstCode = 32, kLastCode = 126;

// Must be declared before any Face that uses it: locals are destroyed in reverse order, and
// FT_Done_FreeType also destroys the faces still open in the library.
struct Library {
    FT_Library handle = nullptr;
    ~Library() { if (handle) FT_Done_FreeType(handle); }
};

struct Face {
    FT_Face handle = nullptr;
    ~Face() { if (handle) FT_Done_Face(handle); }
};

// The rendered glyph as the kit keeps it: rows of 32-bit words, bit 0 the
// leftmost pixel (FreeType's monochrome rows start at the top bit of a byte).
std::vector<uint32_t> glyph_image(const FT_Bitmap &bitmap)
{
    // Rounds up to whole words: a width of 10 needs one word, 33 needs two. A glyph without
    // pixels, such as a space, gives an empty vector.
    const unsigned words = (bitmap.width + 31) / 32;
    std::vector<uint32_t> image(static_cast<size_t>(words) * bitmap.rows);
    // Pixel 9 of a row, for example, is read from byte 1 at bit 6 and stored in word 0 at bit 9.
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x)
            if ((bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1)
                image[y * words + x / 32] |= 1u << (x % 32);
    return image;
}

void widen(xCharInfo &min, xCharInfo &max, const xCharInfo &m)
{
    auto both = [](int16_t &lo, int16_t &hi, int16_t v) { lo = std::min(lo, v); hi = std::max(hi, v); };
    both(min.leftSideBearing, max.leftSideBearing, m.leftSideBearing);
    both(min.rightSideBearing, max.rightSideBearing, m.rightSideBearing);
    both(min.characterWidth, max.characterWidth, m.characterWidth);
    both(min.ascent, max.ascent, m.ascent);
    both(min.descent, max.descent, m.descent);
}

bool same_metrics(const xCharInfo &a, const xCharInfo &b)
{
    return a.leftSideBearing == b.leftSideBearing && a.rightSideBearing == b.rightSideBearing &&
           a.characterWidth == b.characterWidth && a.ascent == b.ascent && a.descent == b.descent;
}

} // namespace

std::unique_ptr<FontFile> FontFile::load(const std::string &path, int pixelSize, std::string &error)
{
    Library library;
    Face face;
    if (FT_Init_FreeType(&library.handle) || FT_New_Face(library.handle, path.c_str(), 0, &face.handle)) {
        error = "cannot read the font " + path;
        return nullptr;
    }
    // FreeType returns 0 for success. A width of 0 means the same as the height, and size 0
    // selects the first bitmap strike, which fails for a font that has none.
    const bool sized = pixelSize > 0 ? FT_Set_Pixel_Sizes(face.handle, 0, pixelSize) == 0
                                     : face.handle->num_fixed_sizes > 0 && FT_Select_Size(face.handle, 0) == 0;
    if (!sized) {
        error = "the font " + path + " has no size " + std::to_string(pixelSize);
        return nullptr;
    }
    std::unique_ptr<FontFile> file(new FontFile);
    FontInfoRec &info = file->font_.info;
    // FreeType gives these in 1/64 pixel, so the shift yields whole pixels. Its descender is
    // negative below the baseline, while the kit's descent is positive there: -320 becomes 5.
    info.fontAscent = static_cast<int32_t>(face.handle->size->metrics.ascender >> 6);
    info.fontDescent = static_cast<int32_t>(-face.handle->size->metrics.descender >> 6);
    for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
        if (FT_Load_Char(face.handle, code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO)) {
            error = "the font " + path + " cannot render the character '" + static_cast<char>(code) + "'";
            return nullptr;
        }
        const FT_GlyphSlot slot = face.handle->glyph;
        const FT_Bitmap &bitmap = slot->bitmap;
        const auto top = static_cast<int16_t>(slot->bitmap_top);
        // The right bearing is the left one plus the bitmap width, and the descent is the rows
        // left below the baseline: 14 rows with a top of 11 give 3. It is negative for a glyph
        // that ends above the baseline.
        const xCharInfo metrics{static_cast<int16_t>(slot->bitmap_left),
                                static_cast<int16_t>(slot->bitmap_left + static_cast<int>(bitmap.width)),
                                static_cast<int16_t>(slot->advance.x >> 6), top,
                                static_cast<int16_t>(static_cast<int>(bitmap.rows) - top), 0};
        file->images_.push_back(glyph_image(bitmap));
        file->glyphs_.push_back({metrics, nullptr});
    }
    bool overlap = false;
    info.minbounds = info.maxbounds = file->glyphs_.front().metrics;
    // Pointers are taken only now that `glyphs_` and `images_` have their final size, since
    // growing `glyphs_` would move the records that `table_` points to.
    for (size_t i = 0; i < file->glyphs_.size(); ++i) {
        CharInfoRec &glyph = file->glyphs_[i];
        glyph.bits = file->images_[i].empty() ? nullptr : file->images_[i].data();
        const xCharInfo &m = glyph.metrics;
        widen(info.minbounds, info.maxbounds, m);
        // A glyph counts as overlapping when its ink leaves its own advance width or the font's
        // ascent and descent.
        overlap = overlap || m.leftSideBearing < 0 || m.rightSideBearing > m.characterWidth ||
                  m.ascent > info.fontAscent || m.descent > info.fontDescent;
        file->table_.push_back(&glyph);
    }
    // A terminal font's glyphs all fill the same cell of the font's height.
    const bool terminal = same_metrics(info.minbounds, info.maxbounds) && info.maxbounds.leftSideBearing == 0 &&
               info.maxbounds.rightSideBearing == info.maxbounds.characterWidth &&
               info.maxbounds.ascent == info.fontAscent && info.maxbounds.descent == info.fontDescent;
    info.flags = (overlap ? 0u : uint32_t{FONT_NO_OVERLAP}) | (terminal ? uint32_t{FONT_TERMINAL} : 0u);
    file->font_.glyphs = file->table_.data();
    file->font_.firstCode = kFirstCode;
    // 126 - 32 + 1 gives 95 glyphs, and the glyph of a code sits at index code - 32, so 'A' (65)
    // is at 33.
    file->font_.numCodes = kLastCode - kFirstCode + 1;
    return file;
}

} // namespace qorhost
