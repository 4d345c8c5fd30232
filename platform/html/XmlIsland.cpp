/*
 * Builds the page's XML island and makes its DOM document resolve every URL it loads through the
 * page's own Resolve.
 */
#include "platform/html/XmlIsland.h"

#include "platform/html/PageDocument.h"

CXmlIsland::CXmlIsland(CPageDocument& document) : CPageElement(document, "XML")
{
    CPageDocument* page = &document;
    m_xml.SetResolver([page](const std::string& url, std::string& path, std::string& why) {
        return page->Resolve(url, path, why);
    });
}

CXmlIsland::~CXmlIsland() = default;
