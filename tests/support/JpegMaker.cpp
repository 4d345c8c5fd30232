/*
 * Builds small JPEG files in memory with libjpeg for image-loading tests: RGB images from a
 * per-pixel function or a single color, grey images, a progressive variant, and copies whose frame
 * header claims another size. All of them go through `encode`, which compresses a tightly packed
 * row-major buffer into a byte vector. `write_bytes` stores a result on disk.
 */
#include "support/JpegMaker.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

std::vector<unsigned char> encode(int width, int height, int components, const std::vector<unsigned char>& raw,
                                  int quality, bool progressive = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // libjpeg's standard error manager, which ends the process on a fatal error rather than
    // returning.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and fills in `size` when compression finishes. The bytes
    // are copied out and the buffer is freed with `free`.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline quantization tables.
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed with no padding: at width 4 with 3 components, row 2 starts at byte 24.
        JSAMPROW row = const_cast<unsigned char*>(raw.data()) + std::size_t(cinfo.next_scanline) * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(out, out + size);
    std::free(out);
    return bytes;
}

} // namespace

std::vector<unsigned char> jpeg_make_rgb(int width, int height, const std::function<JpegPixel(int, int)>& pixel,
                                         int quality)
{
    std::vector<unsigned char> raw(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The pixel function is called once per pixel, row by row.
            const JpegPixel p = pixel(x, y);
            unsigned char* d = &raw[(std::size_t(y) * width + x) * 3];
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
        }
    return encode(width, height, 3, raw, quality);
}

std::vector<unsigned char> jpeg_make_solid(int width, int height, JpegPixel color, int quality)
{
    return jpeg_make_rgb(width, height, [color](int, int) { return color; }, quality);
}

std::vector<unsigned char> jpeg_make_progressive(int width, int height, JpegPixel color)
{
    std::vector<unsigned char> raw(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < raw.size(); i += 3) {
        raw[i] = color.r;
        raw[i + 1] = color.g;
        raw[i + 2] = color.b;
    }
    // The progressive variant is always encoded at quality 95.
    return encode(width, height, 3, raw, 95, true);
}

std::vector<unsigned char> jpeg_make_grey(int width, int height, unsigned char level, int quality)
{
    // A single channel, encoded as greyscale.
    std::vector<unsigned char> raw(std::size_t(width) * height, level);
    return encode(width, height, 1, raw, quality);
}

std::vector<unsigned char> jpeg_declaring_size(std::vector<unsigned char> jpeg, int width, int height)
{
    // Stops at the first baseline frame marker FF C0. A file without one, such as a progressive
    // file, comes back unchanged.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            // After the marker come two length bytes and one precision byte, then height and width
            // as big-endian 16-bit values. A width of 300 is written as 0x01 0x2C.
            jpeg[i + 5] = (unsigned char)(height >> 8);
            jpeg[i + 6] = (unsigned char)height;
            jpeg[i + 7] = (unsigned char)(width >> 8);
            jpeg[i + 8] = (unsigned char)width;
            break;
        }
    return jpeg;
}

bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Answers true only when every byte was written and the file closed without error.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
