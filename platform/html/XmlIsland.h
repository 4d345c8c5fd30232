#pragma once

#include <string_view>

#include "platform/html/PageElement.h"
#include "platform/html/XmlDomDocument.h"

// The page's XML data island (tag "XML"): its XMLDocument is a DOM document that loads through
// the page's resolver, so it reads only files under the page folder.
class CXmlIsland : public CPageElement {
public:
    explicit CXmlIsland(CPageDocument& document);
    ~CXmlIsland() override;

    CXmlDomDocument& GetXmlDocument() { return m_xml; }
    // The island's inline text, as the page holds it between its tags.
    bool LoadInline(std::string_view text) { return m_xml.LoadXml(text); }

    CXmlIsland* AsIsland() override { return this; }

private:
    CXmlDomDocument m_xml;
};
