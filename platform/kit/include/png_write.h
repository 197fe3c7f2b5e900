// PNG files of pictures (a board's scan-out, a software rendering), written
// through libpng, for a person to look at what a test or a host compared.
#pragma once

#include <string>

#include "rgb_image.h"

namespace kitimage {

// Writes the image as an 8-bit RGB PNG file at `path`, replacing any file
// there. On failure returns false and says why in `error`.
bool writePng(const RgbImage &image, const std::string &path, std::string *error);

} // namespace kitimage
