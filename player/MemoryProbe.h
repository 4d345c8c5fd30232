#pragma once

#include <cstdint>

// Whether `bytes` more memory can be had now: asked of the C library and given back at once.
// Libraries that end the process when an allocation fails (the graphics library compiling
// display lists) are asked for memory only after this answered true for what they will take.
// Always true in a build with the address sanitizer, which ends the process itself rather than
// fail an allocation, and for 0 bytes.
bool memory_probe(std::int64_t bytes);
