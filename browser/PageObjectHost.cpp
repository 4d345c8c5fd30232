#include "browser/PageContainer.h"
#include "browser/PageObjects.h"
#include "platform/html/PageElement.h"
#include "platform/html/PageCache.h"

struct CPageContainer::HostedObject {
};

CPageContainer::CPageContainer(BrowserConfig config) : m_config(std::move(config))
{
    m_window.SetScriptHost(this);
}

CPageContainer::~CPageContainer()
{
    // Controls go first: they hold the page objects and run in the browser's windows.
    m_objects.clear();
    if (html_page_cache() == m_cache.get())
        html_set_page_cache(nullptr);
    m_window.SetScriptHost(nullptr);
}


void CPageContainer::TakeObject(CPageElement& element)
{
    PageLog("object " + element.GetAttributeText("id") + ": " + element.GetAttributeText("classid"));
    PageLog("error: controls are not hosted yet");
}

bool CPageContainer::WriteSnapshot(const std::string& path, std::string& error)
{
    return m_browser && m_browser->WriteSnapshot(path, error);
}
