#include "geometry/CachedImage.h"

#include "geometry/JpegImage.h"

CCachedImage::CCachedImage() = default;

CCachedImage::~CCachedImage() = default;

bool CCachedImage::Decode(const std::string& file)
{
    return jpeg_load_file(file, m_width, m_height, m_components, m_pixels) != 0;
}
