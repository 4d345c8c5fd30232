#pragma once

#include <cstddef>

// A growable byte buffer whose new bytes are not zero-filled: a decompressed file is written over
// completely, so clearing it first would only cost time.
class CByteBuffer {
public:
    CByteBuffer() = default;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    CByteBuffer(CByteBuffer&& other) noexcept;
    CByteBuffer& operator=(CByteBuffer&& other) noexcept;
    ~CByteBuffer();

    unsigned char* Data() { return m_data; }
    const unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }

    // Keeps the first Size() bytes and no more: bytes written past Size() are kept only once a
    // Resize has taken them in. Throws std::bad_alloc when no memory is left.
    void Reserve(std::size_t capacity);
    // The bytes beyond the old size are left as they are.
    void Resize(std::size_t size);
    void Assign(const unsigned char* bytes, std::size_t n);
    void Release();

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_mapped = false; // mapped on its own rather than taken from the heap
};
