#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <iterator>
#include <string>
#include <vector>

// A model file that breaks the format: a count or length past the end of the data, an index out of
// range, a declared size beyond its cap. Thrown by the chunk readers and caught by the reader,
// which then keeps an empty model.
class QemFormatError : public std::runtime_error {
public:
    explicit QemFormatError(const std::string& what) : std::runtime_error(what) {}
};

// A 4-byte chunk tag as one big-endian word, so tags compare as integers.
constexpr std::uint32_t qem_tag(const char (&t)[5])
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

std::string qem_tag_text(std::uint32_t tag);

// Big-endian reading over the chunk data of one file. Every read is checked against the bytes
// left; reading past the end throws QemFormatError, so the end of the data ends every loop.
class CQemStream {
public:
    CQemStream(const unsigned char* data, std::int64_t size) : m_data(data), m_size(size) {}

    std::int64_t Left() const { return m_size - m_pos; }
    std::int64_t Position() const { return m_pos; }
    const unsigned char* Cursor() const { return m_data + m_pos; }

    // Throws unless n bytes (n >= 0) remain.
    void Require(std::int64_t n, const char* what) const
    {
        if (n < 0 || n > Left())
            throw QemFormatError(std::string(what) + " runs past the end of the data");
    }
    // Throws unless count elements of size bytes each remain; 64-bit arithmetic, counts below 0
    // are malformed.
    void RequireCount(std::int64_t count, std::int64_t size, const char* what) const
    {
        if (count < 0)
            throw QemFormatError(std::string("negative count in ") + what);
        if (count > Left() / size)
            throw QemFormatError(std::string(what) + " runs past the end of the data");
    }

    std::uint32_t ReadTag() { return ReadWord("tag"); }
    std::int32_t ReadInt() { return std::int32_t(ReadWord("int")); }
    float ReadFloat()
    {
        std::uint32_t w = ReadWord("float");
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    unsigned char ReadByte()
    {
        Require(1, "byte");
        return m_data[m_pos++];
    }
    void ReadFloats(float* out, std::int64_t n, const char* what);
    void ReadInts(int* out, std::int64_t n, const char* what);
    // Replace the vector's contents by the next n values, without clearing new storage first.
    void ReadFloatVector(std::vector<float>& out, std::int64_t n, const char* what);
    void ReadIntVector(std::vector<int>& out, std::int64_t n, const char* what);
    // Append the next n values (the caller reserves the room).
    void AppendFloats(std::vector<float>& out, std::int64_t n, const char* what);
    void AppendInts(std::vector<int>& out, std::int64_t n, const char* what);
    void ReadBytes(unsigned char* out, std::int64_t n, const char* what);
    // Skips n bytes; a negative length or one past the end is malformed.
    void Skip(std::int64_t n, const char* what);

private:
    std::uint32_t ReadWord(const char* what)
    {
        Require(4, what);
        const unsigned char* p = m_data + m_pos;
        m_pos += 4;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
               std::uint32_t(p[3]);
    }

    const unsigned char* m_data;
    std::int64_t m_size;
    std::int64_t m_pos = 0;
};
