#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/Browser.h"
#include "browser/ErrorList.h"
#include "browser/PageParser.h"
#include "platform/html/PageCache.h"
#include "platform/html/PageWindow.h"

class CPageElement;

// vantri-browser playing a page file: a well-formed XHTML document whose <embed> elements host
// the plug-in, whose <object classid="clsid:..."> elements host controls found through the
// registry, whose <xml id=...> elements are data islands and whose <script> elements run in
// document order. The page objects (window, document, elements, islands, download cache) are
// those of platform/html; the page's scripts and timers are the browser's.
class CPageContainer : public CPageScriptHost, private CPageParts {
public:
    // config.baseFolder is ignored: the page's folder is the base.
    explicit CPageContainer(BrowserConfig config);
    CPageContainer(const CPageContainer&) = delete;
    CPageContainer& operator=(const CPageContainer&) = delete;
    ~CPageContainer() override;

    // Reads the page and plays it: readyState "loading" while its elements are taken in document
    // order, "complete" once every one and every script is in. False with the reason in error when
    // the page cannot be read or is not well-formed XHTML; an element that fails (a refused source,
    // an unknown control, a failing script) is reported in the log and the page goes on.
    bool Open(const std::string& pagePath, std::string& error);

    bool Run(int ms) { return m_browser->Run(ms); }
    // The last frame of the last embed or control, as a PNG file.
    bool WriteSnapshot(const std::string& path, std::string& error);

    CBrowser& GetBrowser() { return *m_browser; }
    CPageWindow& GetPageWindow() { return m_window; }
    // What the page did that a test looks at: "readyState: STATE", "embed ID: SRC",
    // "object ID: CLSID", "island ID", "error: TEXT", and the page window's own log. Kept only
    // when the browser keeps its log (the log sink has every line).
    const std::vector<std::string>& GetPageLog() const { return m_pageLog; }
    // How many elements or downloads of the page failed ("error: " lines) and how many message
    // boxes its controls showed (each says that something could not be shown), leaving out those
    // held because the page said the same; each fails the run.
    std::size_t GetErrorCount() const;

    // CPageScriptHost: the page objects' scripts and timers run in the browser's script engine.
    bool RunScript(const std::string& code, std::string& error) override;
    std::int32_t StartTimer(const std::string& code, std::int32_t delayMs, bool repeat) override;
    void StopTimer(std::int32_t id) override;
    void SetStatus(const std::string& text) override;

private:
    struct HostedObject;

    void PageLog(const std::string& line);
    void SetReadyState(const std::string& state);
    void DefineDocument();
    // CPageParts: the page's parts, as the parser meets them.
    void TakeEmbed(CPageElement& element) override;
    void TakeIsland(CPageElement& element, const std::string& inlineText, bool hasInline) override;
    void TakeScript(CPageElement& element, const std::string& inlineText, long firstLine) override;
    void TakeObject(CPageElement& element) override;
    bool ResolveUrl(const std::string& url, std::string& path, std::string& why) const;

    BrowserConfig m_config;
    CPageWindow m_window;
    std::unique_ptr<CPageCache> m_cache;
    std::unique_ptr<CBrowser> m_browser;
    std::vector<std::unique_ptr<HostedObject>> m_objects; // before the browser goes
    std::vector<std::string> m_pageLog;
    std::string m_pagePath;
    int m_embedCount = 0;
    std::map<std::string, std::string> m_cacheNames; // cache copy -> the URL a control asked for
    CErrorList m_errors; // the "error: " lines
    std::size_t m_boxesBefore = 0; // message boxes of the process shown before the page opened
    std::size_t m_shownPastRecordBefore = 0; // of them, shown past the window layer's record
};

// The colour a page's bgColor text gives (0xRRGGBB): white unless it is "#RRGGBB".
std::uint32_t page_color(const std::string& text);
// Whether a SOURCE names a page file (".html", ".xhtml", ".htm", any case).
bool browser_is_page_file(const std::string& source);
