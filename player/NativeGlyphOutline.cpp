#include "player/NativeGlyphOutline.h"

#include <cstring>

#include "platform/win32/GlyphOutline.h"

namespace {

double fixed_value(const FIXED& f)
{
    return double(f.value) + double(f.fract) / 65536.0;
}

GlyphOutline::Vertex vertex(const POINTFX& p)
{
    return {fixed_value(p.x), fixed_value(p.y)};
}

bool read_records(const unsigned char* data, std::size_t size, GlyphOutline& outline)
{
    std::size_t offset = 0;
    while (offset < size) {
        TTPOLYGONHEADER header;
        if (size - offset < sizeof header)
            return false;
        std::memcpy(&header, data + offset, sizeof header);
        if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof header || header.cb > size - offset)
            return false;
        const std::size_t end = offset + header.cb;
        std::size_t at = offset + sizeof header;
        GlyphOutline::Contour& contour = outline.contours.emplace_back();
        contour.start = vertex(header.pfxStart);
        while (at < end) {
            WORD head[2];
            if (end - at < sizeof head)
                return false;
            std::memcpy(head, data + at, sizeof head);
            const WORD type = head[0], count = head[1];
            at += sizeof head;
            if (count == 0 || (end - at) / sizeof(POINTFX) < count)
                return false;
            if (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE)
                return false;
            GlyphOutline::Run& run = contour.runs.emplace_back();
            run.spline = type == TT_PRIM_QSPLINE;
            run.points.resize(count);
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, data + at + i * sizeof(POINTFX), sizeof p);
                run.points[i] = vertex(p);
            }
            at += std::size_t(count) * sizeof(POINTFX);
        }
        offset = end;
    }
    return !outline.contours.empty();
}

} // namespace

bool glyph_outline_from_native(const unsigned char* data, std::size_t size, GlyphOutline& outline)
{
    outline.contours.clear();
    if (data && read_records(data, size, outline))
        return true;
    outline.contours.clear();
    return false;
}
