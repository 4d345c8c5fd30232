#include "player/ExtraParamIndex.h"

CExtraParamIndex::Names& CExtraParamIndex::Scan(CXmlDom& dom, XmlNode element)
{
    Names& names = m_params[element];
    names.clear();
    for (XmlNode child = dom.GetFirstChild(element); child; child = dom.GetNextSibling(child)) {
        ++m_scanned;
        if (!dom.IsElement(child) || dom.GetName(child) != kElementName)
            continue;
        std::string name;
        dom.GetAttribute(child, "name", name);
        names.try_emplace(std::move(name), child); // the first of a name answers
    }
    return names;
}

XmlNode CExtraParamIndex::Find(CXmlDom& dom, XmlNode element, const std::string& name)
{
    if (!element)
        return nullptr;
    auto entry = m_params.find(element);
    Names& names = entry != m_params.end() ? entry->second : Scan(dom, element);
    auto found = names.find(name);
    if (found == names.end())
        return nullptr;
    // Still its child, and still of that name; else the children changed behind the index.
    std::string now;
    dom.GetAttribute(found->second, "name", now);
    if (dom.GetParent(found->second) == element && now == name)
        return found->second;
    Names& again = Scan(dom, element);
    found = again.find(name);
    return found == again.end() ? nullptr : found->second;
}

void CExtraParamIndex::Note(XmlNode element, const std::string& name, XmlNode param)
{
    auto entry = m_params.find(element);
    if (entry != m_params.end())
        entry->second[name] = param;
}
