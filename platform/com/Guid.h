#pragma once

// GUID texts in the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/com/ComTypes.h"
#include "platform/text/Ascii.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace guid_detail {

// Reads `digits` hex digits at text[pos]; false on any other character.
constexpr bool read_hex(std::string_view text, std::size_t pos, int digits, std::uint64_t& out)
{
    out = 0;
    for (int i = 0; i < digits; ++i) {
        int v = ascii_hex_value(text[pos + std::size_t(i)]);
        if (v < 0)
            return false;
        out = (out << 4) | unsigned(v);
    }
    return true;
}

} // namespace guid_detail

// Parses exactly the braced form (hex digits of either case); anything else is no GUID. Usable
// in constant expressions, so that class ids are written once, as text.
constexpr std::optional<GUID> guid_from_string(std::string_view text)
{
    using guid_detail::read_hex;
    // {01234567-0123-0123-0123-012345678901}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID g{};
    std::uint64_t v = 0;
    if (!read_hex(text, 1, 8, v))
        return std::nullopt;
    g.Data1 = std::uint32_t(v);
    if (!read_hex(text, 10, 4, v))
        return std::nullopt;
    g.Data2 = std::uint16_t(v);
    if (!read_hex(text, 15, 4, v))
        return std::nullopt;
    g.Data3 = std::uint16_t(v);
    constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!read_hex(text, kBytePos[i], 2, v))
            return std::nullopt;
        g.Data4[i] = std::uint8_t(v);
    }
    return g;
}

// The braced form in upper-case hex, as the registry writes it.
std::string guid_to_string(const GUID& guid);

// The wide-character forms the Automation code calls. CLSIDFromString answers E_INVALIDARG
// for a text that is not a braced GUID; StringFromGUID2 returns the characters written with
// the terminator (39), or 0 when the buffer is too small.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
