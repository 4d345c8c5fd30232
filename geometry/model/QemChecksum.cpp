#include "geometry/model/QemChecksum.h"

#include <array>

#include <immintrin.h>

const std::uint32_t QEM_CHECKSUM_TABLE[16] = {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef373u, 0xa54ff53bu, 0x510e527fu, 0x9b05688du, 0x1f83d9abu, 0x5be0cd19u,
    0xcbbb9d5du, 0x629a292bu, 0x9159015bu, 0x152fecd9u, 0x67332667u, 0x8eb44a87u, 0xdb0c2e0du, 0x47b5481du,
};

namespace {

// The term of every byte value in every position class (p & 15), so that the sum needs one lookup
// a byte.
using TermTable = std::array<std::array<std::uint32_t, 256>, 16>;

const TermTable& terms()
{
    static const TermTable table = [] {
        TermTable t{};
        for (std::uint32_t k = 0; k < 16; ++k)
            for (std::uint32_t b = 0; b < 256; ++b)
                t[k][b] = b * QEM_CHECKSUM_TABLE[(b ^ k) & 15];
        return t;
    }();
    return table;
}

// Sixteen bytes a step with 256-bit integer vectors: each byte widened to a 32-bit lane, its
// table entry picked by two permutes and a blend, multiplied and folded in with XOR.
__attribute__((target("avx2"))) std::uint32_t sum_blocks_avx2(const unsigned char* bytes, std::int64_t blocks)
{
    const __m256i tlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(QEM_CHECKSUM_TABLE));
    const __m256i thi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(QEM_CHECKSUM_TABLE + 8));
    const __m256i k0 = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i k1 = _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i m15 = _mm256_set1_epi32(15);
    const __m256i m8 = _mm256_set1_epi32(8);
    __m256i acc[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    const __m256i k[2] = {k0, k1};
    for (std::int64_t i = 0; i < blocks; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        const __m256i b[2] = {_mm256_cvtepu8_epi32(v), _mm256_cvtepu8_epi32(_mm_srli_si128(v, 8))};
        for (int h = 0; h < 2; ++h) {
            const __m256i idx = _mm256_and_si256(_mm256_xor_si256(b[h], k[h]), m15);
            const __m256i high = _mm256_cmpeq_epi32(_mm256_and_si256(idx, m8), m8);
            const __m256i t = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(tlo, idx),
                                                 _mm256_permutevar8x32_epi32(thi, idx), high);
            acc[h] = _mm256_xor_si256(acc[h], _mm256_mullo_epi32(b[h], t));
        }
    }
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_xor_si256(acc[0], acc[1]));
    std::uint32_t sum = 0;
    for (std::uint32_t lane : lanes)
        sum ^= lane;
    return sum;
}

std::uint32_t sum_blocks(const unsigned char* bytes, std::int64_t blocks)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return sum_blocks_avx2(bytes, blocks);
    const TermTable& t = terms();
    // Four sums, so that consecutive lookups do not wait on each other.
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (std::int64_t i = 0; i < blocks; ++i) {
        const unsigned char* b = bytes + 16 * i;
        s0 ^= t[0][b[0]] ^ t[4][b[4]] ^ t[8][b[8]] ^ t[12][b[12]];
        s1 ^= t[1][b[1]] ^ t[5][b[5]] ^ t[9][b[9]] ^ t[13][b[13]];
        s2 ^= t[2][b[2]] ^ t[6][b[6]] ^ t[10][b[10]] ^ t[14][b[14]];
        s3 ^= t[3][b[3]] ^ t[7][b[7]] ^ t[11][b[11]] ^ t[15][b[15]];
    }
    return s0 ^ s1 ^ s2 ^ s3;
}

} // namespace

std::uint32_t qem_checksum_update(std::uint32_t sum, std::int64_t offset, std::int64_t n, const unsigned char* bytes)
{
    const TermTable& t = terms();
    std::int64_t i = 0;
    // Up to the next position that is a multiple of 16.
    for (; i < n && ((offset + i) & 15) != 0; ++i)
        sum ^= t[std::size_t((offset + i) & 15)][bytes[i]];
    const std::int64_t blocks = (n - i) / 16;
    sum ^= sum_blocks(bytes + i, blocks);
    i += 16 * blocks;
    for (; i < n; ++i)
        sum ^= t[std::size_t((offset + i) & 15)][bytes[i]];
    return sum;
}

std::uint32_t qem_checksum(std::int64_t n, const unsigned char* bytes)
{
    return qem_checksum_update(0, 0, n, bytes);
}
