/*
 * Holds a background image's declared sizes and word, taking ownership of the decoded pixels by
 * move.
 */
#include "geometry/model/BackgroundImage.h"

#include <utility>

CBackgroundImage::CBackgroundImage(int word, int width, int height, int components, ImagePixels pixels)
    : m_word(word), m_width(width), m_height(height), m_components(components), m_pixels(std::move(pixels))
{
}

CBackgroundImage::~CBackgroundImage() = default;
