#pragma once

#include <cstdint>

// The host window as the view receives it, field for field as the browser describes it.
struct WindowRecord {
    void* window = nullptr; // the window handle
    std::int32_t x = 0;     // origin in the page
    std::int32_t y = 0;
    std::uint32_t width = 0; // pixels
    std::uint32_t height = 0;
    std::uint16_t clipTop = 0;
    std::uint16_t clipLeft = 0;
    std::uint16_t clipBottom = 0;
    std::uint16_t clipRight = 0;
};
