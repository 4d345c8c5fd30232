#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "geometry/images/ImageBudget.h"

// JPEG decoding with libjpeg. Pixel buffers are zero-filled, rows top first, the first three bytes
// of a pixel red, green, blue. Greyscale images are converted to RGB. A fatal decoder error fails
// only the image in hand: the functions return 0 and the process goes on. Data that end before the
// last row (a truncated file) fail the image too, rather than giving rows of nothing. Every buffer is
// charged to the image budget; an image it cannot afford is refused with JPEG_OVER_BUDGET.

constexpr int JPEG_DECODED = 1;
constexpr int JPEG_FAILED = 0;       // the data cannot be decoded
constexpr int JPEG_OVER_BUDGET = -1; // refused by the image budget
constexpr int JPEG_BAD_SIZE = -2;    // declared sizes out of the caps, nothing decoded

// Decodes a JPEG file: width, height and components (3 for colour and greyscale images) are the
// image's own; pixels is a new buffer of width x height x components bytes. JPEG_DECODED, or
// JPEG_FAILED when the file cannot be opened or decoded, or JPEG_OVER_BUDGET.
int jpeg_load_file(const std::string& path, int& width, int& height, int& components, ImagePixels& pixels);

// Decodes the n bytes at data into a new buffer of width x height x step bytes, the caller's
// declared sizes: consecutive pixels of the image fill it in order, step bytes apart, and at most
// width x height pixels are stored (a smaller image leaves the rest zero). A step below 3 keeps the
// first step bytes of each pixel (red for 1). JPEG_DECODED, JPEG_FAILED when decoding fails,
// JPEG_BAD_SIZE when a declared size is below 1 or past the image caps, or JPEG_OVER_BUDGET.
int jpeg_decode_memory(const unsigned char* data, std::size_t n, ImagePixels& pixels, int width, int height,
                       int step);
