/*
 * Converts GUIDs to the braced text and back for the wide-character calls, going through
 * guid_to_string and guid_from_string.
 */
#include "platform/com/Guid.h"

#include <cstdio>

std::string guid_to_string(const GUID& g)
{
    // The 38 characters and the terminator fit in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    if (!text)
        return E_INVALIDARG;
    std::string narrow;
    for (; *text; ++text) {
        // A non-ASCII character cannot be part of a GUID, and gathering stops once more than 38
        // characters are held, so an overlong text is refused early.
        if (*text > 0x7f || narrow.size() > 38)
            return E_INVALIDARG;
        narrow.push_back(char(*text));
    }
    auto g = guid_from_string(narrow);
    if (!g)
        return E_INVALIDARG;
    *clsid = *g;
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    std::string text = guid_to_string(guid);
    // Needs at least 39: the 38 characters plus the terminator.
    if (!buffer || size < int(text.size()) + 1)
        return 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        buffer[i] = OLECHAR(text[i]);
    buffer[text.size()] = 0;
    return int(text.size()) + 1;
}
