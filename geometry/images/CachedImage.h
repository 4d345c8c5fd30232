#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "geometry/images/ImageBudget.h"

class CImageRef;

// A decoded image shared through the image cache under the URL it was requested by. Its reference
// count counts the holders (environment maps, particle systems and emitters), each of which keeps
// a CImageRef; the cache frees entries that no holder keeps before it decodes the next image.
class CCachedImage {
public:
    CCachedImage();
    CCachedImage(const CCachedImage&) = delete;
    CCachedImage& operator=(const CCachedImage&) = delete;
    virtual ~CCachedImage();

    // Decodes a local JPEG file into this entry; false when it cannot be opened or decoded or the
    // image budget cannot afford it.
    bool Decode(const std::string& file);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetComponents() const { return m_components; }
    // Rows top first, components bytes a pixel.
    const unsigned char* GetPixels() const { return m_pixels.get(); }
    const std::string& GetName() const { return m_name; }
    int GetRefCount() const { return m_refCount; }
    // Different for every image of the process, even one that takes the place of a freed one.
    std::uint64_t GetSerial() const { return m_serial; }

    void SetName(const std::string& name) { m_name = name; }

private:
    friend class CImageRef;

    int m_refCount = 0;
    ImagePixels m_pixels;
    int m_components = 0;
    int m_height = 0;
    int m_width = 0;
    std::string m_name;
    std::uint64_t m_serial;
};

// One counted reference to a cached image: a copy adds one, and the reference goes back when its
// holder is destroyed, reassigned or reset. Only holders change the count.
class CImageRef {
public:
    CImageRef() = default;
    // Adds a reference to image (none for null).
    explicit CImageRef(CCachedImage* image) : m_image(image)
    {
        if (m_image)
            ++m_image->m_refCount;
    }
    CImageRef(const CImageRef& other) : CImageRef(other.m_image) {}
    CImageRef(CImageRef&& other) noexcept : m_image(other.m_image) { other.m_image = nullptr; }
    CImageRef& operator=(CImageRef other) noexcept
    {
        std::swap(m_image, other.m_image);
        return *this;
    }
    ~CImageRef() { reset(); }

    void reset()
    {
        if (m_image)
            --m_image->m_refCount;
        m_image = nullptr;
    }
    CCachedImage* get() const { return m_image; }
    CCachedImage* operator->() const { return m_image; }
    explicit operator bool() const { return m_image != nullptr; }
    friend bool operator==(const CImageRef& a, const CImageRef& b) { return a.m_image == b.m_image; }

private:
    CCachedImage* m_image = nullptr;
};
