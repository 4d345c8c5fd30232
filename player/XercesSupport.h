#pragma once

#include <new>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

// Text conversion between Xerces-C's UTF-16 strings and the UTF-8 texts of the rest of the player,
// and a guard that keeps Xerces exceptions inside the scene document.

using XercesString = std::basic_string<XMLCh>;

// Malformed sequences become U+FFFD; a null text converts to the empty text.
std::string xerces_to_utf8(const XMLCh* text);
XercesString xerces_from_utf8(std::string_view text);

// Runs f and answers its result, or fallback when Xerces (or the allocator) throws.
template <class T, class F>
T xerces_guarded(T fallback, F&& f) noexcept
{
    try {
        return f();
    } catch (const XERCES_CPP_NAMESPACE::DOMException&) {
    } catch (const XERCES_CPP_NAMESPACE::XMLException&) {
    } catch (const XERCES_CPP_NAMESPACE::OutOfMemoryException&) {
    } catch (const XERCES_CPP_NAMESPACE::SAXException&) {
    } catch (const std::bad_alloc&) {
    }
    return fallback;
}
