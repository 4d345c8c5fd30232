#pragma once

#include <cstdint>

// The decompressed size cap the model fuzz target loads with: a few of the reader's 256 KiB
// pieces beyond the largest seed, small enough that inputs passing it stay quick.
constexpr std::int64_t QEM_FUZZ_MAX_FILE_SIZE = std::int64_t(2) << 20;
