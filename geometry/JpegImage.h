#pragma once

#include <cstddef>
#include <memory>
#include <string>

// JPEG decoding with libjpeg. Pixel buffers are zero-filled, rows top first, the first three bytes
// of a pixel red, green, blue. Greyscale images are converted to RGB. A fatal decoder error fails
// only the image in hand: the functions return 0 and the process goes on.

// Decodes a JPEG file: width, height and components (3 for colour and greyscale images) are the
// image's own; pixels is a new buffer of width x height x components bytes. 1 on success, 0 when
// the file cannot be opened or decoded.
int jpeg_load_file(const std::string& path, int& width, int& height, int& components,
                   std::unique_ptr<unsigned char[]>& pixels);

// Decodes the n bytes at data into a new buffer of width x height x step bytes, the caller's
// declared sizes: consecutive pixels of the image fill it in order, step bytes apart, and at most
// width x height pixels are stored (a smaller image leaves the rest zero). 1 on success, 0 when
// decoding fails or the declared sizes exceed the image caps.
int jpeg_decode_memory(const unsigned char* data, std::size_t n, std::unique_ptr<unsigned char[]>& pixels,
                       int width, int height, int step);
