/*
 * Checks that the buffer holds exactly width×height×4 bytes, then writes it through libpng's
 * simplified API with a stride of width×4.
 */
#include "platform/wgl/Snapshot.h"

#include <png.h>

bool snapshot_write_png(const std::string& path, const WglImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    const bool written =
        png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), png_int_32(image.width * 4), nullptr) != 0;
    // Releases whatever libpng allocated in png, whether or not the write succeeded.
    png_image_free(&png);
    return written;
}
