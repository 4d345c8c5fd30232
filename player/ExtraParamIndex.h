#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>

#include "player/XmlDom.h"

// The ExtraParam children of elements, by element and name, so that the page's parameter calls
// find one in the logarithm of an element's parameters instead of scanning its children. An
// element's entry is made by one scan of its children (the first parameter of each name, as the
// calls read them) and kept by the edits that the scene document makes: the edits that could
// change an element's parameters (an append below it, a "name" set on one of them, a removal)
// forget its entry, the next call scans again, and a parameter found is checked to be in place.
class CExtraParamIndex {
public:
    static constexpr const char* kElementName = "ExtraParam";

    // The first ExtraParam child of element named name; null when it has none.
    XmlNode Find(CXmlDom& dom, XmlNode element, const std::string& name);
    // The element's parameter of that name is now param (a new one, or one that replaced it).
    void Note(XmlNode element, const std::string& name, XmlNode param);
    // The element's children may have changed, or the element went: its entry is made again.
    void Forget(XmlNode element) { m_params.erase(element); }
    void Clear() { m_params.clear(); }
    // How many children the scans have looked at (diagnostics).
    std::size_t GetScanned() const { return m_scanned; }

private:
    using Names = std::map<std::string, XmlNode>;
    Names& Scan(CXmlDom& dom, XmlNode element);

    std::unordered_map<XmlNode, Names> m_params;
    std::size_t m_scanned = 0;
};
