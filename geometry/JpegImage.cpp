#include "geometry/JpegImage.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "geometry/JpegTrace.h"
#include "geometry/QemLimits.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void on_fatal_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a truncated stream, extraneous bytes) are not worth a message.
void on_message(j_common_ptr) {}

struct DecodeRequest {
    // Declared sizes; a width of 0 asks for the image's own size with 3 bytes a pixel.
    int width = 0;
    int height = 0;
    int step = 0;
    // Results.
    unsigned char* pixels = nullptr;
    int outWidth = 0;
    int outHeight = 0;
    int outComponents = 0;
    // The file loader reports its progress through jpeg_trace.
    bool trace = false;
};

// Kept free of objects with destructors: libjpeg leaves a fatal error through longjmp.
int decode(const unsigned char* data, std::size_t n, DecodeRequest* req)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    unsigned char* volatile buffer = nullptr;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_fatal_error;
    err.pub.output_message = on_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] buffer;
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(n));
    jpeg_read_header(&cinfo, TRUE);
    if (std::int64_t(cinfo.image_width) * cinfo.image_height > QEM_MAX_JPEG_PIXELS) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const int components = cinfo.output_components;
    const bool declared = req->width > 0;
    const std::int64_t width = declared ? req->width : cinfo.output_width;
    const std::int64_t height = declared ? req->height : cinfo.output_height;
    const std::int64_t step = declared ? req->step : components;
    const std::int64_t size = width * height * step;
    if (size <= 0 || size > QEM_MAX_IMAGE_BYTES) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    buffer = new (std::nothrow) unsigned char[std::size_t(size)]();
    if (!buffer) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    const JDIMENSION rowLength = cinfo.output_width * JDIMENSION(components);
    if (req->trace) {
        char line[160];
        std::snprintf(line, sizeof line, "before buffer width = %d, height = %d, nbComponents = %d, row_stride = %d",
                      int(cinfo.output_width), int(cinfo.output_height), components, int(rowLength));
        jpeg_trace(line);
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, rowLength, 1);
    if (req->trace)
        jpeg_trace("after imagePtr");

    const std::int64_t limit = width * height;
    std::int64_t stored = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        if (components != 3)
            continue; // other layouts (CMYK) are read through and leave the buffer zero
        const unsigned char* in = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width && stored < limit; ++x, ++stored)
            std::memcpy(buffer + stored * step, in + 3 * x, 3);
        if (stored >= limit)
            break; // nothing more would be stored
    }
    if (req->trace) {
        jpeg_trace("before if (cinfo.src->bytes_in_buffer)");
        jpeg_trace("before jpeg_finish_decompress");
    }
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    req->outWidth = int(width);
    req->outHeight = int(height);
    req->outComponents = int(step);
    jpeg_destroy_decompress(&cinfo);
    req->pixels = buffer;
    return 1;
}

} // namespace

int jpeg_load_file(const std::string& path, int& width, int& height, int& components,
                   std::unique_ptr<unsigned char[]>& pixels)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    std::size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (std::int64_t(data.size() + got) > QEM_MAX_IMAGE_BYTES) {
            tooLarge = true;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || tooLarge || data.empty())
        return 0;
    DecodeRequest req;
    req.trace = true;
    if (!decode(data.data(), data.size(), &req))
        return 0;
    pixels.reset(req.pixels);
    width = req.outWidth;
    height = req.outHeight;
    components = req.outComponents;
    jpeg_trace("before return 1");
    return 1;
}

int jpeg_decode_memory(const unsigned char* data, std::size_t n, std::unique_ptr<unsigned char[]>& pixels,
                       int width, int height, int step)
{
    if (width < 1 || height < 1 || step < 1 || width > QEM_MAX_IMAGE_SIDE || height > QEM_MAX_IMAGE_SIDE ||
        std::int64_t(width) * height * step > QEM_MAX_IMAGE_BYTES)
        return 0;
    if (n == 0)
        return 0;
    DecodeRequest req;
    req.width = width;
    req.height = height;
    req.step = step;
    if (!decode(data, n, &req))
        return 0;
    pixels.reset(req.pixels);
    return 1;
}
