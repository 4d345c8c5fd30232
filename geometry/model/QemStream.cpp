/*
 * Bulk big-endian reads for CQemStream, plus text for chunk tags. Each method checks its length
 * against the bytes left, through RequireCount or Require, before touching memory, and only then
 * advances m_pos by exactly the bytes it used. Raw buffers are filled through swap_words. Vectors
 * are filled through BigEndianIterator, whose random-access distance lets assign and insert size
 * the result and copy in one pass.
 */
#include "geometry/model/QemStream.h"

#include "platform/memory/MemoryHint.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "the byte swaps assume a little-endian host");

namespace {

// Copies n big-endian 4-byte words into out (floats or ints) in host order.
void swap_words(const unsigned char* in, void* out, std::int64_t n)
{
    // The words are copied with memcpy because the input may sit at any byte offset, and memcpy
    // also avoids reading floats through an int pointer.
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        // Bytes 00 00 00 01 load as 0x01000000 on this host, and the swap turns them into 1.
        w = __builtin_bswap32(w);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

// Big-endian 4-byte values of type T at a byte position, as a random-access range, so that a
// vector can be filled in one pass.
template <class T>
class BigEndianIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    explicit BigEndianIterator(const unsigned char* p) : m_p(p) {}
    // Dereferencing decodes a copy (reference is T), so nothing ever points into the raw data as a
    // T.
    T operator*() const
    {
        std::uint32_t w;
        std::memcpy(&w, m_p, 4);
        w = __builtin_bswap32(w);
        T v;
        std::memcpy(&v, &w, 4);
        return v;
    }
    T operator[](difference_type i) const { return *(*this + i); }
    BigEndianIterator& operator++() { m_p += 4; return *this; }
    BigEndianIterator operator++(int) { BigEndianIterator t = *this; m_p += 4; return t; }
    BigEndianIterator& operator--() { m_p -= 4; return *this; }
    BigEndianIterator operator--(int) { BigEndianIterator t = *this; m_p -= 4; return t; }
    BigEndianIterator& operator+=(difference_type n) { m_p += 4 * n; return *this; }
    BigEndianIterator& operator-=(difference_type n) { m_p -= 4 * n; return *this; }
    BigEndianIterator operator+(difference_type n) const { return BigEndianIterator(m_p + 4 * n); }
    friend BigEndianIterator operator+(difference_type n, BigEndianIterator it) { return it + n; }
    BigEndianIterator operator-(difference_type n) const { return BigEndianIterator(m_p - 4 * n); }
    // The byte distance divided by 4 gives the element count, which lets vector::assign and insert
    // allocate once for the whole range.
    difference_type operator-(const BigEndianIterator& o) const { return (m_p - o.m_p) / 4; }
    bool operator==(const BigEndianIterator& o) const { return m_p == o.m_p; }
    auto operator<=>(const BigEndianIterator& o) const { return m_p <=> o.m_p; }

private:
    const unsigned char* m_p;
};

} // namespace

// The high byte comes first, matching qem_tag, so qem_tag("COON") prints as "COON". Any byte
// outside printable ASCII, such as 0x00, prints as '?'.
std::string qem_tag_text(std::uint32_t tag)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char c = (tag >> shift) & 0xff;
        s += (c >= 32 && c < 127) ? char(c) : '?';
    }
    return s;
}

void CQemStream::ReadFloats(float* out, std::int64_t n, const char* what)
{
    // RequireCount compares n with Left()/4 rather than 4*n with Left(), so a huge n cannot
    // overflow. With 10 bytes left, n = 3 throws because 10/4 = 2.
    RequireCount(n, 4, what);
    static_assert(sizeof(float) == sizeof(std::uint32_t));
    swap_words(m_data + m_pos, out, n);
    m_pos += 4 * n;
}

void CQemStream::ReadInts(int* out, std::int64_t n, const char* what)
{
    RequireCount(n, 4, what);
    static_assert(sizeof(int) == sizeof(std::uint32_t));
    swap_words(m_data + m_pos, out, n);
    m_pos += 4 * n;
}

void CQemStream::ReadBytes(unsigned char* out, std::int64_t n, const char* what)
{
    Require(n, what);
    // With n = 0 nothing is copied, so out need not point at any storage.
    if (n > 0)
        std::memcpy(out, m_data + m_pos, std::size_t(n));
    m_pos += n;
}

void CQemStream::Skip(std::int64_t n, const char* what)
{
    // This check comes first so a negative length gets its own message instead of Require's
    // generic past-the-end one.
    if (n < 0)
        throw QemFormatError(std::string("negative length in ") + what);
    Require(n, what);
    m_pos += n;
}

void CQemStream::ReadFloatVector(std::vector<float>& out, std::int64_t n, const char* what)
{
    RequireCount(n, 4, what);
    const unsigned char* p = m_data + m_pos;
    memory_reserve_huge(out, std::size_t(n));
    // All n values are replaced in one pass, and the checked count bounds the read at p + 4*n.
    out.assign(BigEndianIterator<float>(p), BigEndianIterator<float>(p + 4 * n));
    m_pos += 4 * n;
}

void CQemStream::ReadIntVector(std::vector<int>& out, std::int64_t n, const char* what)
{
    RequireCount(n, 4, what);
    const unsigned char* p = m_data + m_pos;
    memory_reserve_huge(out, std::size_t(n));
    out.assign(BigEndianIterator<int>(p), BigEndianIterator<int>(p + 4 * n));
    m_pos += 4 * n;
}

void CQemStream::AppendFloats(std::vector<float>& out, std::int64_t n, const char* what)
{
    RequireCount(n, 4, what);
    const unsigned char* p = m_data + m_pos;
    // The values are appended after any existing contents; if the caller did not reserve room,
    // insert may reallocate.
    out.insert(out.end(), BigEndianIterator<float>(p), BigEndianIterator<float>(p + 4 * n));
    m_pos += 4 * n;
}

void CQemStream::AppendInts(std::vector<int>& out, std::int64_t n, const char* what)
{
    RequireCount(n, 4, what);
    const unsigned char* p = m_data + m_pos;
    out.insert(out.end(), BigEndianIterator<int>(p), BigEndianIterator<int>(p + 4 * n));
    m_pos += 4 * n;
}
