#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/PageValue.h"

struct duk_hthread;

// What the page's scripts need from the browser: the log (alerts, console), and page timers on
// the window layer's clock.
class CPageHost {
public:
    virtual ~CPageHost() = default;
    virtual void OnAlert(const std::string& text) = 0;
    virtual void OnConsole(const std::string& text) = 0;
    virtual void OnScriptError(const std::string& text) = 0;
    // The page set its status line (window.status).
    virtual void OnStatus(const std::string& text) = 0;
    // Starts (or restarts) page timer id; the browser calls CPageScript::FireTimer (id) when due.
    virtual void StartPageTimer(std::int32_t id, std::int32_t delayMs, bool repeat) = 0;
    virtual void StopPageTimer(std::int32_t id) = 0;
};

// A method of a page object, given its arguments.
using PageMethod = std::function<PageValue(const std::vector<PageValue>& args)>;

// The page's JavaScript in duktape: the page script, the scripts the plug-in runs, alert,
// console.log, window.status, setTimeout, setInterval, clearTimeout, clearInterval, and page
// objects whose methods the browser answers (the players).
class CPageScript {
public:
    explicit CPageScript(CPageHost& host);
    CPageScript(const CPageScript&) = delete;
    CPageScript& operator=(const CPageScript&) = delete;
    ~CPageScript();

    // Runs page code; false when it did not compile or threw, with the error's text in *error.
    bool Run(const std::string& code, const std::string& origin, std::string* error = nullptr);
    // Runs code as the peer's execScript: the id every setTimeout or setInterval returns while
    // it runs goes to timerIdSink.
    bool Exec(const std::string& code, const std::function<void(std::int32_t)>& timerIdSink,
              std::string* error = nullptr);
    // A page timer came due.
    void FireTimer(std::int32_t id);

    // A global object with the named methods.
    void DefineObject(const std::string& name, const std::vector<std::pair<std::string, PageMethod>>& methods);
    bool HasGlobalFunction(const std::string& name);
    // The value of a global variable as text (tests).
    std::string GetGlobalText(const std::string& name);
    int GetActiveTimerCount() const { return int(m_timers.size()); }

    // The delay a page gives, as whole milliseconds in 0 .. 2^31-1 (NaN and negatives: 0).
    static std::int32_t ClampDelay(double ms);

private:
    struct Timer {
        std::int32_t id;
        bool repeat;
    };

    static int JsAlert(duk_hthread* ctx);
    static int JsConsoleLog(duk_hthread* ctx);
    static int JsGetStatus(duk_hthread* ctx);
    static int JsSetStatus(duk_hthread* ctx);
    static int JsSetTimeout(duk_hthread* ctx);
    static int JsSetInterval(duk_hthread* ctx);
    static int JsClearTimer(duk_hthread* ctx);
    static int JsObjectMethod(duk_hthread* ctx);
    static CPageScript& Of(duk_hthread* ctx);

    int StartTimer(duk_hthread* ctx, bool repeat);
    void StopTimer(std::int32_t id);
    std::string ArgumentsText(duk_hthread* ctx);

    CPageHost& m_host;
    duk_hthread* m_ctx;
    std::vector<Timer> m_timers;
    std::int32_t m_nextTimerId = 1;
    std::vector<std::function<void(std::int32_t)>> m_timerSinks;
    std::vector<PageMethod> m_methods;
    std::string m_status;
};
