#pragma once

#include <cstddef>

#include "browser/Browser.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/Paint.h"

// Paints the plug-in window once more and answers the share of its pixels that show a box (blue
// well above red, on the black background); -1 when no frame could be read.
inline double box_pixel_share(CBrowser& browser)
{
    HWND window = browser.GetPluginWindow(0);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    WglImage image;
    if (!wgl_read_pixels(image) || image.width <= 0 || image.height <= 0)
        return -1.0;
    std::size_t boxes = 0;
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const int r = image.rgba[i], b = image.rgba[i + 2];
        if (b > 48 && b > r + 24)
            ++boxes;
    }
    return double(boxes) / (double(image.width) * double(image.height));
}
