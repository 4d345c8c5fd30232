#pragma once

#include <cstdint>
#include <vector>

// Pixels read back from a drawing surface: RGBA, 8 bits a channel, rows from the top.
struct WglImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
