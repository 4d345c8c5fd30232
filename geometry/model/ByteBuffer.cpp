/*
 * Manages an owned byte buffer that grows without zero-filling. Requests of 4 MiB or more are
 * first tried as a private anonymous mapping with a huge-page hint, falling back to the heap.
 * m_mapped records the source so Release frees it the matching way.
 */
#include "geometry/model/ByteBuffer.h"

#include <cstring>
#include <utility>

#include <sys/mman.h>

namespace {

// Buffers from this size on are mapped on their own, with the huge-page hint over all of them.
constexpr std::size_t MAP_AT_LEAST = std::size_t(4) << 20;

} // namespace

CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_mapped(std::exchange(other.m_mapped, false))
{
}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept
{
    if (this != &other) {
        // Frees this buffer's own storage before taking over the other's, so nothing leaks.
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

CByteBuffer::~CByteBuffer()
{
    Release();
}

void CByteBuffer::Reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    unsigned char* grown = nullptr;
    bool mapped = false;
    if (capacity >= MAP_AT_LEAST) {
        void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            madvise(p, capacity, MADV_HUGEPAGE);
            grown = static_cast<unsigned char*>(p);
            mapped = true;
        }
    }
    // A failed mapping, or a request below the threshold, falls back to the heap.
    if (!grown)
        grown = new unsigned char[capacity];
    if (m_size)
        std::memcpy(grown, m_data, m_size);
    // Release zeroes the size, so it is saved first and restored after.
    const std::size_t size = m_size;
    Release();
    m_data = grown;
    m_size = size;
    m_capacity = capacity;
    m_mapped = mapped;
}

void CByteBuffer::Resize(std::size_t size)
{
    Reserve(size);
    m_size = size;
}

void CByteBuffer::Assign(const unsigned char* bytes, std::size_t n)
{
    // Zeroing the size first keeps Reserve from copying the old bytes that are about to be
    // overwritten.
    m_size = 0;
    Reserve(n);
    if (n)
        std::memcpy(m_data, bytes, n);
    m_size = n;
}

void CByteBuffer::Release()
{
    // Storage must be returned the way it was obtained, munmap for mapped and delete[] for heap.
    if (m_mapped)
        munmap(m_data, m_capacity);
    else
        delete[] m_data;
    m_data = nullptr;
    m_mapped = false;
    m_size = m_capacity = 0;
}
