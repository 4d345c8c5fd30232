#pragma once

#include <string>

#include "platform/wgl/WglImage.h"

// Writes the image as an RGBA PNG file; false when the image is empty or the file cannot be
// written.
bool snapshot_write_png(const std::string& path, const WglImage& image);
