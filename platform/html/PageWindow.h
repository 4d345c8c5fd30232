#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPageDocument;

// What runs a page's scripts: the browser's script engine. Timer ids are the engine's.
class CPageScriptHost {
public:
    virtual ~CPageScriptHost() = default;
    virtual bool RunScript(const std::string& code, std::string& error) = 0;
    // The id of the new timer; 0 when it could not be started.
    virtual std::int32_t StartTimer(const std::string& code, std::int32_t delayMs, bool repeat) = 0;
    virtual void StopTimer(std::int32_t id) = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

// The page window that a control talks to: scripts, timers with a language, the status line. It
// owns the page's document. Without a script host (tests), scripts and timers are only logged and
// timer ids count up from 1.
class CPageWindow {
public:
    CPageWindow();
    CPageWindow(const CPageWindow&) = delete;
    CPageWindow& operator=(const CPageWindow&) = delete;
    ~CPageWindow();

    CPageDocument& GetDocument() { return *m_document; }
    void SetScriptHost(CPageScriptHost* host) { m_host = host; }

    // language: empty for the page's default, else "javascript" or "jscript" in any case; any
    // other language is refused (false, or timer id 0) and logged as refused.
    bool ExecScript(const std::string& code, const std::string& language);
    std::int32_t SetTimeout(const std::string& code, long delayMs, const std::string& language);
    std::int32_t SetInterval(const std::string& code, long delayMs, const std::string& language);
    void ClearTimeout(std::int32_t id);
    void ClearInterval(std::int32_t id);
    void SetStatus(const std::string& text);
    const std::string& GetStatus() const { return m_status; }

    // Test-facing control surface: what the page was asked to do, one line each:
    // "execScript: CODE", "execScript failed: ERROR", "setTimeout ID MS: CODE",
    // "setInterval ID MS: CODE", "clearTimeout ID", "clearInterval ID", "status: TEXT",
    // "refused LANGUAGE: CODE".
    const std::vector<std::string>& GetLog() const { return m_log; }
    void ClearLog() { m_log.clear(); }
    // A page shown for hours would grow the log for ever: a browser with a window keeps none.
    void SetKeepLog(bool keep) { m_keepLog = keep; }

    static bool IsScriptLanguage(const std::string& language);

    // Expires when the window dies: the page's COM objects check it before every call.
    std::weak_ptr<const void> GetLifeToken() const { return m_life; }

private:
    void Log(std::string line)
    {
        if (m_keepLog)
            m_log.push_back(std::move(line));
    }
    std::int32_t StartTimer(const char* kind, const std::string& code, long delayMs, const std::string& language,
                            bool repeat);

    std::unique_ptr<CPageDocument> m_document;
    CPageScriptHost* m_host = nullptr;
    std::string m_status;
    std::vector<std::string> m_log;
    bool m_keepLog = true;
    std::int32_t m_nextTimerId = 1;
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
};
