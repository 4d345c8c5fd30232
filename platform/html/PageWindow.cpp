/*
 * Carries out what a control asks of its page window. Scripts and timers in an accepted language
 * are passed to the script host when one is set, status text is kept and forwarded, and every
 * request is logged. Without a host the window hands out its own timer ids.
 */
#include "platform/html/PageWindow.h"

#include "platform/html/PageDocument.h"
#include "platform/text/Ascii.h"

CPageWindow::CPageWindow() : m_document(std::make_unique<CPageDocument>(*this)) {}

CPageWindow::~CPageWindow() = default;

bool CPageWindow::IsScriptLanguage(const std::string& language)
{
    // An empty language stands for the page's default and is accepted.
    return language.empty() || ascii_equal_ignoring_case(language, "javascript") ||
           ascii_equal_ignoring_case(language, "jscript");
}

bool CPageWindow::ExecScript(const std::string& code, const std::string& language)
{
    if (!IsScriptLanguage(language)) {
        Log("refused " + language + ": " + code);
        return false;
    }
    Log("execScript: " + code);
    // Without a host the script counts as run.
    if (!m_host)
        return true;
    std::string error;
    if (m_host->RunScript(code, error))
        return true;
    Log("execScript failed: " + error);
    return false;
}

std::int32_t CPageWindow::StartTimer(const char* kind, const std::string& code, long delayMs,
                                     const std::string& language, bool repeat)
{
    if (!IsScriptLanguage(language)) {
        Log("refused " + language + ": " + code);
        return 0;
    }
    // Delays are clamped to 0..INT32_MAX: -5 becomes 0, and a value past INT32_MAX becomes
    // INT32_MAX.
    std::int32_t delay = delayMs < 0 ? 0 : delayMs > INT32_MAX ? INT32_MAX : std::int32_t(delayMs);
    std::int32_t id = 0;
    if (m_host) {
        id = m_host->StartTimer(code, delay, repeat);
    } else {
        id = m_nextTimerId;
        // Local ids wrap from INT32_MAX back to 1, so 0, the refusal id, is never handed out.
        m_nextTimerId = m_nextTimerId == INT32_MAX ? 1 : m_nextTimerId + 1;
    }
    // The log line carries the id even when the host answered 0 for a timer it could not start.
    Log(std::string(kind) + " " + std::to_string(id) + " " + std::to_string(delay) + ": " + code);
    return id;
}

std::int32_t CPageWindow::SetTimeout(const std::string& code, long delayMs, const std::string& language)
{
    return StartTimer("setTimeout", code, delayMs, language, false);
}

std::int32_t CPageWindow::SetInterval(const std::string& code, long delayMs, const std::string& language)
{
    return StartTimer("setInterval", code, delayMs, language, true);
}

void CPageWindow::ClearTimeout(std::int32_t id)
{
    Log("clearTimeout " + std::to_string(id));
    if (m_host)
        m_host->StopTimer(id);
}

void CPageWindow::ClearInterval(std::int32_t id)
{
    Log("clearInterval " + std::to_string(id));
    if (m_host)
        m_host->StopTimer(id);
}

void CPageWindow::SetStatus(const std::string& text)
{
    m_status = text;
    Log("status: " + text);
    if (m_host)
        m_host->SetStatus(text);
}
