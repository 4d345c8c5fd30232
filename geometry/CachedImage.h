#pragma once

#include <memory>
#include <string>

// A decoded image shared through the image cache under the URL it was requested by.
class CCachedImage {
public:
    CCachedImage();
    CCachedImage(const CCachedImage&) = delete;
    CCachedImage& operator=(const CCachedImage&) = delete;
    virtual ~CCachedImage();

    // Decodes a local JPEG file into this entry; false when it cannot be opened or decoded.
    bool Decode(const std::string& file);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetComponents() const { return m_components; }
    // Rows top first, components bytes a pixel.
    const unsigned char* GetPixels() const { return m_pixels.get(); }
    const std::string& GetName() const { return m_name; }
    int GetRefCount() const { return m_refCount; }

    void SetName(const std::string& name) { m_name = name; }
    void AddRef() { ++m_refCount; }

private:
    int m_refCount = 0;
    std::unique_ptr<unsigned char[]> m_pixels;
    int m_components = 0;
    int m_height = 0;
    int m_width = 0;
    std::string m_name;
};
