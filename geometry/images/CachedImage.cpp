#include "geometry/images/CachedImage.h"

#include <atomic>

#include "geometry/images/JpegImage.h"

namespace {

std::uint64_t next_serial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

} // namespace

CCachedImage::CCachedImage() : m_serial(next_serial()) {}

CCachedImage::~CCachedImage() = default;

bool CCachedImage::Decode(const std::string& file)
{
    return jpeg_load_file(file, m_width, m_height, m_components, m_pixels) == JPEG_DECODED;
}
