#pragma once

#include <cstdint>

// The Unicode code point of a Windows-1252 byte. The five bytes that the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows
// converts them.
std::uint32_t cp1252_to_unicode(unsigned char c);
