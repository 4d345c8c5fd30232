#include "geometry/images/JpegImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "geometry/images/JpegTrace.h"
#include "geometry/model/QemLimits.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // While pixels are being decoded, running out of data is fatal: libjpeg would go on with rows
    // of nothing, for as many rows as the header claims.
    bool endIsFatal;
};

[[noreturn]] void on_fatal_error(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void on_emit(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // The data ran out (JWRN_JPEG_EOF) or a marker came before the scan was complete
    // (JWRN_HIT_MARKER): both mean a truncated image.
    const int code = err->pub.msg_code;
    if (level < 0 && err->endIsFatal && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        std::longjmp(err->jump, 1);
    // Other warnings (extraneous bytes, a missing end marker after the last row) are not worth a
    // message.
}

struct DecodeRequest {
    // Declared sizes; a width of 0 asks for the image's own size with 3 bytes a pixel.
    int width = 0;
    int height = 0;
    int step = 0;
    // Results.
    unsigned char* pixels = nullptr; // its bytes charged to the image budget
    std::int64_t bytes = 0;
    bool overBudget = false;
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

    std::int64_t volatile charged = 0;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_fatal_error;
    err.pub.emit_message = on_emit;
    err.endIsFatal = false;
    if (setjmp(err.jump)) {
        // The work arrays did not fit in the memory the budget left (the decoder has no files to
        // spill them to, and counts its other blocks against the same amount): the budget
        // refused the image, as it refuses pixels that do not fit.
        if (err.pub.msg_code == JERR_NO_BACKING_STORE || err.pub.msg_code == JERR_OUT_OF_MEMORY)
            req->overBudget = true;
        jpeg_destroy_decompress(&cinfo);
        delete[] buffer;
        CImageBudget::Get().Release(charged);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg's own work arrays (a progressive image keeps every coefficient of the image) stay
    // within what the budget has left.
    const std::int64_t left = CImageBudget::Get().GetLimit() - CImageBudget::Get().GetUsed();
    cinfo.mem->max_memory_to_use = long(std::max<std::int64_t>(left, std::int64_t(4) << 20));
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(n));
    jpeg_read_header(&cinfo, TRUE);
    if (std::int64_t(cinfo.image_width) * cinfo.image_height > QEM_MAX_JPEG_PIXELS) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_RGB;
    err.endIsFatal = true;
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
    if (!CImageBudget::Get().Reserve(size)) {
        jpeg_destroy_decompress(&cinfo);
        req->overBudget = true;
        return 0;
    }
    charged = size;
    // Not zero-filled here: a header that claims far more rows than the data hold fails on the
    // first rows, and should not cost a pass over the whole buffer first. Each pixel is written
    // whole below and what stays unwritten is zeroed at the end.
    buffer = new (std::nothrow) unsigned char[std::size_t(size)];
    if (!buffer) {
        jpeg_destroy_decompress(&cinfo);
        CImageBudget::Get().Release(size);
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
    // A declared step below 3 keeps what fits of each pixel; it never writes past the buffer.
    const std::size_t kept = std::size_t(step < 3 ? step : 3);
    std::int64_t stored = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
        if (components != 3)
            continue; // other layouts (CMYK) are read through and leave the buffer zero
        const unsigned char* in = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width && stored < limit; ++x, ++stored) {
            unsigned char* out = buffer + stored * step;
            std::memcpy(out, in + 3 * x, kept);
            std::memset(out + kept, 0, std::size_t(step) - kept);
        }
        if (stored >= limit)
            break; // nothing more would be stored
    }
    err.endIsFatal = false;
    std::memset(buffer + stored * step, 0, std::size_t(size - stored * step));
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
    req->bytes = size;
    return 1;
}

} // namespace

int jpeg_load_file(const std::string& path, int& width, int& height, int& components, ImagePixels& pixels)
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
        return req.overBudget ? JPEG_OVER_BUDGET : JPEG_FAILED;
    pixels = image_pixels_adopt(req.pixels, req.bytes);
    width = req.outWidth;
    height = req.outHeight;
    components = req.outComponents;
    jpeg_trace("before return 1");
    return JPEG_DECODED;
}

int jpeg_decode_memory(const unsigned char* data, std::size_t n, ImagePixels& pixels, int width, int height,
                       int step)
{
    if (width < 1 || height < 1 || step < 1 || width > QEM_MAX_IMAGE_SIDE || height > QEM_MAX_IMAGE_SIDE ||
        std::int64_t(width) * height * step > QEM_MAX_IMAGE_BYTES)
        return JPEG_BAD_SIZE;
    if (n == 0)
        return JPEG_FAILED;
    DecodeRequest req;
    req.width = width;
    req.height = height;
    req.step = step;
    if (!decode(data, n, &req))
        return req.overBudget ? JPEG_OVER_BUDGET : JPEG_FAILED;
    pixels = image_pixels_adopt(req.pixels, req.bytes);
    return JPEG_DECODED;
}
