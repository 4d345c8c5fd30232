#pragma once

// Test hooks of the OpenGL binding. The settings hold until the window layer is restarted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wgl/WglImage.h"
#include "platform/wgl/WglTypes.h"

// Replaces the pixel formats the display offers by these (indices 1 .. n in this order), for
// instance to offer 8-bit palette formats. A context for such a format draws with the display's
// closest RGBA format.
void wgl_set_pixel_formats(const std::vector<PIXELFORMATDESCRIPTOR>& formats);
// Goes back to the formats of the display.
void wgl_use_display_pixel_formats();
// While set, every wglMakeCurrent with a context fails.
void wgl_set_make_current_failure(bool fail);
// Whether EGL could be set up for the running backend.
bool wgl_available();
// How many frames have been completed (buffer swaps of a current window) since the window
// layer started; progress reports count frames with it.
std::uint64_t wgl_swap_count();
// Reads the current surface (what has been drawn since the last swap).
bool wgl_read_pixels(WglImage& image);
// The window whose surface is current (the one wgl_read_pixels reads); null when none is.
HWND wgl_current_window();
// Called with the window of every frame completed from now on, as its buffers are about to swap
// and its surface is current: wgl_read_pixels then reads that frame. Empty: none. Answers the
// observer it replaces.
std::function<void(HWND)> wgl_set_frame_observer(std::function<void(HWND)> observer);
// Reads the current surface and writes it as a PNG file.
bool wgl_write_png(const std::string& path);
