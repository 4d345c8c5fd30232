#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/PageValue.h"

struct duk_hthread;

// A page script that failed, as the user is told of it.
struct PageScriptFailure {
    // Where and what ("scene.js:3: TypeError: ..."), the function it happened in and what called
    // it ("(in onTick, called by a timer: onTick("s","t");)").
    std::string text;
    // Where and what alone: failures with the same place are one failure met again.
    std::string place;
    // A ReferenceError for a name that a page script which did not compile mentions: it follows
    // from that script's failure.
    bool followsUncompiled = false;
    // The run's stop signal cut the script short: the run ends as asked, and the page did not fail.
    bool byStopSignal = false;
};

// What the page's scripts need from the browser: the log (alerts, console), and page timers on
// the window layer's clock.
class CPageHost {
public:
    virtual ~CPageHost() = default;
    virtual void OnAlert(const std::string& text) = 0;
    virtual void OnConsole(const std::string& text) = 0;
    virtual void OnScriptError(const std::string& text) = 0;
    // A timer's code failed.
    virtual void OnScriptFailure(const PageScriptFailure& failure) { OnScriptError(failure.text); }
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

    // Runs page code; false when it did not compile or threw, with the failure's text in *error
    // (GetFailure has all of it). origin names the code in errors (its file) and firstLine is the
    // line of that file where the code starts.
    bool Run(const std::string& code, const std::string& origin, std::string* error = nullptr, long firstLine = 1);
    // Runs code as the peer's execScript: the id every setTimeout or setInterval returns while
    // it runs goes to timerIdSink. caller names who ran it in the failure's text.
    bool Exec(const std::string& code, const std::function<void(std::int32_t)>& timerIdSink,
              std::string* error = nullptr, const char* caller = "the player");
    // The last failure of Run or Exec.
    const PageScriptFailure& GetFailure() const { return m_failure; }
    // A page timer came due.
    void FireTimer(std::int32_t id);

    // A global object with the named methods.
    void DefineObject(const std::string& name, const std::vector<std::pair<std::string, PageMethod>>& methods);
    // The value of a global variable as text (tests).
    std::string GetGlobalText(const std::string& name);
    int GetActiveTimerCount() const { return int(m_timers.size()); }
    // How many timers a page may have set and not yet seen end; past it, setTimeout and
    // setInterval throw ("setTimeout: the page has 100000 timers, the most it may").
    static constexpr std::size_t TIMER_LIMIT = 100000;

    // How long one entry into the page's JavaScript (a page script, a handler, a timer) may run in
    // real time before it is stopped with an error naming the limit.
    void SetLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // How many bytes the page's script heap may hold. An allocation past it is refused and the
    // script that asked is stopped as with the time limit ("a page script used more than 256 MB
    // of memory and was stopped"): native string work that a script starts stays bounded too.
    void SetMemoryLimit(std::size_t bytes) { m_heapLimit = bytes; }
    std::size_t GetHeapUse() const { return m_heapUsed; }
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t(256) << 20;
    // "a page script used more than 256 MB of memory and was stopped" for the limit given.
    static std::string MemoryLimitText(std::size_t bytes);
    // A signal number that, once non-zero, stops a running script at once (the browser's stop
    // signal flag); null: none.
    void SetStopFlag(const std::atomic<int>* flag) { m_stopFlag = flag; }
    // Where the outermost running entry's deadline is published for a watchdog on another
    // thread (steady-clock nanoseconds; 0 while no script runs); null: nowhere.
    void SetDeadlineSink(std::atomic<std::int64_t>* sink) { m_deadlineSink = sink; }
    // Whether the script running now was entered with code that the plug-in or a control gave
    // (Exec), rather than by the page's own scripts or timers.
    bool RunsHostScript() const { return m_depth > 0 && m_hostEntry; }
    // Whether the running script must stop (its limit passed or the stop flag set); the engine
    // asks every so many instructions and then unwinds the script.
    bool MustStop();
    // The engine could not make an allocation even after collecting its garbage, and is about
    // to raise it as an error: true when a script runs, which then stops for its memory before
    // it executes another instruction, so that no catch or finally takes the refusal.
    bool StopForFailedAllocation();
    // "a page script ran for more than 10 s and was stopped" for the limit given.
    static std::string LimitText(std::chrono::milliseconds limit);
    // "10 s", "200 ms": a limit as these texts give it.
    static std::string DurationText(std::chrono::milliseconds limit);

    // The delay a page gives, as whole milliseconds in 0 .. 2^31-1 (NaN and negatives: 0).
    static std::int32_t ClampDelay(double ms);

private:
    enum class Halt { None, Limit, Memory, Signal };
    // One entry from the browser into the page's JavaScript: the outermost starts the clock.
    class Entry {
    public:
        // host: the entry runs code that the plug-in or a control gave (Exec).
        explicit Entry(CPageScript& page, bool host = false);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        CPageScript& m_page;
    };

    struct Timer {
        bool repeat;
        // What names a function the timer calls in its failures: the function's name, else where
        // the page set the timer. Empty for code texts, which name themselves.
        std::string handler;
    };

    // The script heap's allocator: every block carries its size, so that the heap's use is known
    // and held to the limit while the page's code runs.
    static void* HeapAlloc(void* udata, std::size_t size);
    static void* HeapRealloc(void* udata, void* ptr, std::size_t size);
    static void HeapFree(void* udata, void* ptr);
    void* Reallocate(void* ptr, std::size_t size);
    // Runs a protected engine call (compile or call) with the heap limit in force.
    template <class Call>
    int Protected(Call call);

    static int JsAlert(duk_hthread* ctx);
    static int JsConsoleLog(duk_hthread* ctx);
    static int JsGetStatus(duk_hthread* ctx);
    static int JsSetStatus(duk_hthread* ctx);
    static int JsSetTimeout(duk_hthread* ctx);
    static int JsSetInterval(duk_hthread* ctx);
    static int JsClearTimer(duk_hthread* ctx);
    static int JsObjectMethod(duk_hthread* ctx);
    // Calls the page object's method of the running native function: how many values it pushed,
    // or -1 when the method answered an error, kept in m_thrown for JsObjectMethod to throw.
    int CallObjectMethod(duk_hthread* ctx);
    static CPageScript& Of(duk_hthread* ctx);

    // setTimeout (repeat false) and setInterval: throws, starting nothing, past TIMER_LIMIT.
    static int SetTimer(duk_hthread* ctx, bool repeat);
    int StartTimer(duk_hthread* ctx, bool repeat);
    void StopTimer(std::int32_t id);
    std::string ArgumentsText(duk_hthread* ctx);
    // Compiles and runs code; the failure, if any, is m_failure, with caller and code saying
    // what called it (none for the page's own scripts).
    bool Evaluate(const std::string& code, const std::string& origin, long firstLine, const char* caller);
    // The error of a failed call on top of the stack, or why the script was stopped. handler names
    // what was running when nothing else does (a timer's function, a page script's place).
    PageScriptFailure Failure(const char* caller, const std::string& code, const std::string& handler = {}) const;
    // What names the function a timer is being set with (argument 0 of the running setTimeout or
    // setInterval).
    std::string TimerHandlerName(duk_hthread* ctx);
    // Whether a page script that did not compile mentions the name.
    bool MentionedByUncompiled(const std::string& name) const;

    CPageHost& m_host;
    duk_hthread* m_ctx;
    std::unordered_map<std::int32_t, Timer> m_timers; // by id
    std::int32_t m_nextTimerId = 1;
    std::vector<std::function<void(std::int32_t)>> m_timerSinks;
    std::vector<PageMethod> m_methods;
    PageValue m_thrown; // the error a method answered, until it is thrown
    std::string m_status;
    std::chrono::milliseconds m_limit{10000};
    const std::atomic<int>* m_stopFlag = nullptr;
    std::atomic<std::int64_t>* m_deadlineSink = nullptr;
    std::size_t m_heapLimit = DEFAULT_MEMORY_LIMIT;
    std::size_t m_heapUsed = 0;
    int m_protectedDepth = 0;
    int m_depth = 0;
    bool m_hostEntry = false; // of the outermost running entry
    PageScriptFailure m_failure;
    std::vector<std::string> m_uncompiled; // page scripts that did not compile
    std::size_t m_uncompiledBytes = 0;
    std::chrono::steady_clock::time_point m_deadline;
    Halt m_halt = Halt::None;
    std::size_t m_refusedGrowth = 0; // the refused growth that set Halt::Memory, until one fits
    int m_haltSignal = 0;
};
