/*
 * Converts between Xerces UTF-16 strings and UTF-8, mapping a null text to the empty one.
 */
#include "player/XercesSupport.h"

#include "platform/text/Utf8.h"

std::string xerces_to_utf8(const XMLCh* text)
{
    return text ? utf8_from_utf16(text) : std::string();
}

XercesString xerces_from_utf8(std::string_view text)
{
    return utf16_from_utf8(text);
}
