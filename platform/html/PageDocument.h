#pragma once

#include <memory>
#include <string>

#include "platform/html/PageElement.h"
#include "platform/html/PageUrlResolver.h"

class CPageWindow;

// The page's document: its ready state, background colour, window and element tree (rooted in
// an "HTML" element that always exists).
class CPageDocument {
public:
    explicit CPageDocument(CPageWindow& window);
    CPageDocument(const CPageDocument&) = delete;
    CPageDocument& operator=(const CPageDocument&) = delete;
    ~CPageDocument();

    CPageWindow& GetParentWindow() const { return m_window; }
    CPageElement& GetDocumentElement() const { return *m_root; }

    // "loading" until the page and its scripts are in, then "complete".
    const std::string& GetReadyState() const { return m_readyState; }
    void SetReadyState(std::string state) { m_readyState = std::move(state); }
    const std::string& GetBgColor() const { return m_bgColor; }
    void SetBgColor(std::string color) { m_bgColor = std::move(color); }

    // The first element in document order whose id attribute is id (exact); null when none.
    CPageElement* GetElementById(const std::string& id) const;

    // Files the page reads (islands' src and load, downloads) go through the resolver; without
    // one every URL is refused.
    void SetResolver(PageUrlResolver resolver) { m_resolver = std::move(resolver); }
    bool Resolve(const std::string& url, std::string& path, std::string& why) const;

private:
    CPageWindow& m_window;
    std::string m_readyState = "loading";
    std::string m_bgColor;
    PageUrlResolver m_resolver;
    std::unique_ptr<CPageElement> m_root; // last: elements refer to the document while they die
};
