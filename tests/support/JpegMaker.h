#pragma once

#include <functional>
#include <string>
#include <vector>

// JPEG payloads for tests, encoded with libjpeg.
struct JpegPixel {
    unsigned char r, g, b;
};

// A colour image (3 components) whose pixels come from the function.
std::vector<unsigned char> jpeg_make_rgb(int width, int height, const std::function<JpegPixel(int x, int y)>& pixel,
                                         int quality = 95);
// A uniform colour image.
std::vector<unsigned char> jpeg_make_solid(int width, int height, JpegPixel color, int quality = 95);
// A uniform colour image in progressive scans: its decoder keeps every coefficient of the image.
std::vector<unsigned char> jpeg_make_progressive(int width, int height, JpegPixel color);
// A greyscale image (1 component) of one level.
std::vector<unsigned char> jpeg_make_grey(int width, int height, unsigned char level, int quality = 95);

// The JPEG with the size in its frame header changed: its data stay those of the real image.
std::vector<unsigned char> jpeg_declaring_size(std::vector<unsigned char> jpeg, int width, int height);

// Writes bytes to a file; false on failure.
bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
