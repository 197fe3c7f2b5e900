// A font file (a PCF bitmap font or an outline font) rendered once through
// FreeType into the kit's font record: one 1-bit glyph per printable ASCII
// code, with the metrics the X server would report. Used by qorhost to
// draw the test image's text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ddxkit.h"

namespace qorhost {

class FontFile {
public:
    // `pixelSize` 0 takes a bitmap font's own size. Null and `error` set when
    // the file cannot be read or rendered.
    static std::unique_ptr<FontFile> load(const std::string &path, int pixelSize, std::string &error);

    FontPtr font() { return &font_; }

private:
    FontFile() = default;
    FontRec font_{};
    std::vector<CharInfoRec> glyphs_;
    std::vector<CharInfoPtr> table_;
    std::vector<std::vector<uint32_t>> images_;
};

} // namespace qorhost
