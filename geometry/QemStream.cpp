#include "geometry/QemStream.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "the byte swaps assume a little-endian host");

namespace {

// Copies n big-endian 4-byte words into out (floats or ints) in host order.
void swap_words(const unsigned char* in, void* out, std::int64_t n)
{
    unsigned char* dst = static_cast<unsigned char*>(out);
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(dst + 4 * i, &w, 4);
    }
}

} // namespace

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
    if (n > 0)
        std::memcpy(out, m_data + m_pos, std::size_t(n));
    m_pos += n;
}

void CQemStream::Skip(std::int64_t n, const char* what)
{
    if (n < 0)
        throw QemFormatError(std::string("negative length in ") + what);
    Require(n, what);
    m_pos += n;
}
