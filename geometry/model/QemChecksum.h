#pragma once

#include <cstdint>

// The sixteen mixing constants of the model file checksum. They are odd and chosen so that, for
// each of the sixteen position classes, the 256 byte values give 256 different products: changing
// any single byte of a file changes its sum.
extern const std::uint32_t QEM_CHECKSUM_TABLE[16];

// XOR over positions p of b * T[(b ^ p) & 15], b the byte at p, products modulo 2^32.
std::uint32_t qem_checksum(std::int64_t n, const unsigned char* bytes);
// The same sum carried on over n more bytes that start at file position `offset`.
std::uint32_t qem_checksum_update(std::uint32_t sum, std::int64_t offset, std::int64_t n, const unsigned char* bytes);
