#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geometry/ImageBudget.h"

// A decoded image shared through the image cache under the URL it was requested by. Its reference
// count counts the holders (environment maps, particle systems and emitters): a holder takes the
// reference that Acquire gave for it or adds its own, and gives it back with Release. The cache
// frees entries that no holder keeps.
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
    void AddRef() { ++m_refCount; }
    // Never below 0 (an image that no cache holds may be handed around uncounted).
    void Release()
    {
        if (m_refCount > 0)
            --m_refCount;
    }

private:
    int m_refCount = 0;
    ImagePixels m_pixels;
    int m_components = 0;
    int m_height = 0;
    int m_width = 0;
    std::string m_name;
    std::uint64_t m_serial;
};
