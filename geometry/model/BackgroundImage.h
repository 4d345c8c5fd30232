#pragma once

#include <memory>

#include "geometry/images/ImageBudget.h"

// The background image of a binary model (BGIM chunk): the decoded pixels with the sizes the chunk
// declares.
class CBackgroundImage {
public:
    CBackgroundImage(int word, int width, int height, int components, ImagePixels pixels);
    CBackgroundImage(const CBackgroundImage&) = delete;
    CBackgroundImage& operator=(const CBackgroundImage&) = delete;
    virtual ~CBackgroundImage();

    int GetWord() const { return m_word; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetComponents() const { return m_components; }
    // width x height x components bytes, rows top first.
    const unsigned char* GetPixels() const { return m_pixels.get(); }

private:
    int m_word;
    int m_width;
    int m_height;
    int m_components;
    ImagePixels m_pixels;
};
