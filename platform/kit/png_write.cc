/*
 * Writes an RGB image to a PNG file through libpng's simplified interface, reporting failure as
 * false with a message that starts with the path.
 */
#include "png_write.h"

#include <png.h>

namespace kitimage {

// `error` must not be null; it is written only on failure.
bool writePng(const RgbImage &image, const std::string &path, std::string *error)
{
    if (image.width() <= 0 || image.height() <= 0) {
        *error = path + ": an empty image has no PNG form";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.data(), image.width() * 3, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

} // namespace kitimage
