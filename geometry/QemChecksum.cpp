#include "geometry/QemChecksum.h"

const std::uint32_t QEM_CHECKSUM_TABLE[16] = {
    0x6a09e667u, 0xbb67ae85u, 0x3c6ef373u, 0xa54ff53bu, 0x510e527fu, 0x9b05688du, 0x1f83d9abu, 0x5be0cd19u,
    0xcbbb9d5du, 0x629a292bu, 0x9159015bu, 0x152fecd9u, 0x67332667u, 0x8eb44a87u, 0xdb0c2e0du, 0x47b5481du,
};

std::uint32_t qem_checksum(std::int64_t n, const unsigned char* bytes)
{
    const std::uint32_t* T = QEM_CHECKSUM_TABLE;
    std::uint32_t sum = 0;
    std::int64_t p = 0;
    // Sixteen bytes at a time: the position class of each lane is fixed.
    for (; p + 16 <= n; p += 16) {
        const unsigned char* b = bytes + p;
        for (int k = 0; k < 16; ++k)
            sum ^= std::uint32_t(b[k]) * T[(b[k] ^ k) & 15];
    }
    for (; p < n; ++p) {
        const std::uint32_t b = bytes[p];
        sum ^= b * T[(b ^ std::uint32_t(p)) & 15];
    }
    return sum;
}
