#include "browser/PageContainer.h"

#include <new>

#include "browser/PageObjects.h"
#include "browser/PageParser.h"
#include "browser/SourceCheck.h"
#include "platform/html/HtmlXml.h"
#include "platform/html/PageDocument.h"
#include "platform/html/XmlIsland.h"
#include "platform/text/Ascii.h"
#include "platform/win32/UserDialogs.h"
#include "platform/win32/WindowSystem.h"

namespace {

constexpr std::size_t kPageLimit = 16u << 20;   // bytes of a page file
constexpr std::size_t kScriptLimit = 16u << 20; // bytes of one script file

} // namespace

std::string page_js_string(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            // U+2028 and U+2029 end a line inside a JavaScript literal.
            if (c == '\xe2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
                out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::uint32_t page_color(const std::string& text)
{
    // "#RRGGBB", as the control reads it; anything else is a browser's default, white.
    if (text.size() != 7 || text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return 0xffffffu;
    return std::uint32_t(std::stoul(text.substr(1), nullptr, 16));
}

bool browser_is_page_file(const std::string& source)
{
    std::string s = ascii_lower(source);
    auto ends = [&](const std::string& tail) {
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends(".html") || ends(".xhtml") || ends(".htm");
}

void CPageContainer::PageLog(const std::string& line)
{
    if (m_config.keepLog)
        m_pageLog.push_back(line);
    if (m_config.logSink)
        m_config.logSink("page: " + line);
    if (line.compare(0, 7, "error: ") == 0)
        m_errors.Add(line.substr(7));
}

void CPageContainer::SetReadyState(const std::string& state)
{
    m_window.GetDocument().SetReadyState(state);
    PageLog("readyState: " + state);
}

bool CPageContainer::ResolveUrl(const std::string& url, std::string& path, std::string& why) const
{
    CUrlResolver resolver(m_config.baseFolder);
    std::string absolute;
    return resolver.Resolve(url, path, absolute, &why);
}

std::size_t CPageContainer::GetErrorCount() const
{
    // A held box is about a file whose error the page has counted already.
    const CUserDialogs& dialogs = CWindowSystem::Instance().Dialogs();
    const auto& boxes = dialogs.messageBoxes;
    std::size_t shown = dialogs.shownBoxesPastRecord - m_shownPastRecordBefore;
    for (std::size_t i = m_boxesBefore; i < boxes.size(); ++i)
        shown += !boxes[i].held;
    return m_errors.Count() + shown;
}

bool CPageContainer::Open(const std::string& pagePath, std::string& error)
{
    m_pagePath = pagePath;
    m_config.baseFolder = folder_of(pagePath);
    m_config.pageScript.clear();
    CXmlPlatform xml;
    if (!xml.IsReady()) {
        error = "the XML parser is not available";
        return false;
    }
    std::string text, why;
    if (!html_read_regular_file(pagePath, kPageLimit, text, why)) {
        error = "cannot read the page: " + why;
        return false;
    }
    HtmlXmlDocumentPtr page = page_parse(text, pagePath, error);
    if (!page)
        return false;

    m_browser = std::make_unique<CBrowser>(m_config);
    // Where no instance is, a snapshot shows the page's own colour, as the page's bgColor gives it.
    m_browser->SetPageColor([this] { return page_color(m_window.GetDocument().GetBgColor()); });
    // An embed's source that arrives and cannot be shown is an error of the page, as one that
    // cannot be found is.
    m_browser->SetLoadFailureReporter([this](const std::string& message) { PageLog("error: " + message); });
    if (!m_browser->Open(error))
        return false;
    // Opening the browser may have started the window system afresh, which forgets earlier boxes.
    m_boxesBefore = CWindowSystem::Instance().Dialogs().messageBoxes.size();
    m_shownPastRecordBefore = CWindowSystem::Instance().Dialogs().shownBoxesPastRecord;
    CPageDocument& document = m_window.GetDocument();
    document.SetResolver([this](const std::string& url, std::string& path, std::string& reason) {
        // The page's own cache copies are readable too: the control downloads a scene source
        // there and loads the copy into a data island, as a browser's XML parser reads its cache.
        if (m_cache && m_cache->Holds(url)) {
            path = url;
            // The control is silent about a scene source that does not parse (its island keeps
            // the parse error), so the page says it, naming the source as the script gave it.
            auto name = m_cacheNames.find(url);
            std::string why = browser_check_source(url, name != m_cacheNames.end() ? name->second : url);
            if (!why.empty())
                PageLog("error: " + why);
            return true;
        }
        return ResolveUrl(url, path, reason);
    });
    m_cache = std::make_unique<CPageCache>([this](const std::string& url, std::string& path, std::string& reason) {
        return ResolveUrl(url, path, reason);
    });
    html_set_page_cache(m_cache.get());
    DefineDocument();
    SetReadyState("loading");

    // The elements in document order; each is taken when its end tag is reached (an object
    // after its parameters, a script with its text), as a browser meets them while parsing.
    try {
        // The page's loading is one turn: its scripts share one time limit.
        CPageScript::Turn turn(m_browser->GetPage());
        page_take_elements(*page, document, *this);
    } catch (const std::bad_alloc&) {
        m_browser->EndForMemory("the memory ran out while the page loaded");
    }
    SetReadyState("complete");
    return true;
}

void CPageContainer::DefineDocument()
{
    CPageDocument& document = m_window.GetDocument();
    m_browser->GetPage().DefineObject(
        "__vantriPage",
        {{"readyState", [&document](const std::vector<PageValue>&) { return PageValue::String(document.GetReadyState()); }},
         {"bgColor", [&document](const std::vector<PageValue>&) { return PageValue::String(document.GetBgColor()); }},
         {"setBgColor",
          [&document](const std::vector<PageValue>& args) {
              if (!args.empty() && args[0].type == PageValue::Type::String)
                  document.SetBgColor(args[0].text);
              return PageValue();
          }}});
    std::string error;
    if (!m_browser->RunScript("var document = {};\n"
                              "var __vantriElements = {};\n"
                              "Object.defineProperty(document, 'readyState', {get: function () {\n"
                              "  return __vantriPage.readyState(); }});\n"
                              "Object.defineProperty(document, 'bgColor', {get: function () {\n"
                              "  return __vantriPage.bgColor(); }, set: function (v) { __vantriPage.setBgColor(String(v)); }});\n"
                              "document.getElementById = function (id) {\n"
                              "  var e = __vantriElements[id]; return e === undefined ? null : e; };\n",
                              &error))
        PageLog("error: " + error);
}

void CPageContainer::TakeEmbed(CPageElement& element)
{
    if (m_browser->CheckHeap())
        return; // the page has ended: nothing more of it is taken
    std::string src = element.GetAttributeText("src");
    std::string id = element.GetAttributeText("id");
    std::string jsName = !id.empty() ? id : m_embedCount == 0 ? "player" : "player" + std::to_string(m_embedCount + 1);
    ++m_embedCount;
    PageLog("embed " + jsName + ": " + src);
    std::string error;
    if (src.empty()) {
        PageLog("error: an embed without src plays nothing");
        return;
    }
    if (m_browser->Embed(src, element.GetAttributes(), jsName, error) < 0) {
        PageLog("error: " + error);
        return;
    }
    if (!id.empty())
        m_browser->RunScript("__vantriElements[" + page_js_string(id) + "] = this[" + page_js_string(jsName) + "];");
}

void CPageContainer::TakeIsland(CPageElement& element, const std::string& inlineText, bool hasInline)
{
    if (m_browser->CheckHeap())
        return; // the page has ended: nothing more of it is taken
    std::string id = element.GetAttributeText("id");
    PageLog("island " + id);
    if (!page_load_island(element, inlineText, hasInline)) {
        const XmlParseError& e = element.AsIsland()->GetXmlDocument().GetParseError();
        // What the page's budget cannot afford is an error of the page: the island stays empty.
        if (e.errorCode == XML_ERROR_MEMORY) {
            PageLog("error: the island " + id + (e.url.empty() ? std::string() : " (" + e.url + ")") + ": " + e.reason);
            return;
        }
        // Not fatal: whoever reads the island sees its parseError, as in a browser.
        PageLog("island " + id + (e.line > 0 ? " line " + std::to_string(e.line) : std::string()) + ": " + e.reason);
    }
}

void CPageContainer::TakeScript(CPageElement& element, const std::string& inlineText, long firstLine)
{
    if (m_browser->CheckHeap())
        return; // the page has ended: nothing more of it is taken
    std::string language = element.GetAttributeText("language");
    std::string type = ascii_lower(element.GetAttributeText("type"));
    if (!CPageWindow::IsScriptLanguage(language) ||
        !(type.empty() || type == "text/javascript" || type == "application/javascript")) {
        PageLog("error: a script in another language is not run");
        return;
    }
    std::string code = inlineText, src;
    // Errors name the script's file and line: the page's, or the file a src names as written.
    std::string file = m_pagePath;
    long line = firstLine;
    if (element.GetAttribute("src", src)) {
        std::string path, why;
        if (!ResolveUrl(src, path, why) || !html_read_regular_file(path, kScriptLimit, code, why, src)) {
            PageLog("error: cannot load the script " + src + ": " + why);
            return;
        }
        file = src;
        line = 1;
    }
    m_browser->RunPageScript(code, file, line);
}

bool CPageContainer::RunScript(const std::string& code, std::string& error)
{
    // Code a control runs in the page (its handlers, its scene's onLoad): the control does not
    // run it again, so a failure is reported at once, as a timer's is.
    if (!m_browser)
        return false;
    CPageScript& script = m_browser->GetPage();
    const bool ok = script.Exec(code, nullptr, &error, "a control");
    m_browser->GetRuntime().PopFrame(0);
    if (!ok)
        m_browser->OnScriptFailure(script.GetFailure());
    return ok;
}

std::int32_t CPageContainer::StartTimer(const std::string& code, std::int32_t delayMs, bool repeat)
{
    if (!m_browser)
        return 0;
    std::int32_t id = 0;
    std::string call = std::string(repeat ? "setInterval(" : "setTimeout(") + page_js_string(code) + ", " +
                       std::to_string(delayMs) + ");";
    CPageScript& script = m_browser->GetPage();
    // A timer the page refused (its timers at their limit, a setTimeout of the page's own that
    // failed) is a failure of the page's scripts, said as any other.
    if (!script.Exec(call, [&id](std::int32_t started) { id = started; }, nullptr, "a control"))
        m_browser->OnScriptFailure(script.GetFailure());
    return id;
}

void CPageContainer::StopTimer(std::int32_t id)
{
    if (m_browser && id > 0)
        m_browser->RunScript("clearTimeout(" + std::to_string(id) + ");");
}

void CPageContainer::SetStatus(const std::string& text)
{
    if (m_browser)
        m_browser->RunScript("window.status = " + page_js_string(text) + ";");
}
