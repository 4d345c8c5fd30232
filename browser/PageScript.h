#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/PageValue.h"
#include "platform/services/PageCharge.h"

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
    // The page's scripts re-entered themselves past NESTING_LIMIT (through a page object that ran
    // page code again): no retry of the script makes that good.
    bool tooDeep = false;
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
    // Memory ran out while the page's scripts asked for something (`where` says what): the
    // page ends, as the host documents.
    virtual void OnOutOfMemory(const std::string& where) { (void)where; }
    // The page's clock in milliseconds (the window layer's: virtual time headless); none: the page
    // has no clock of its own, and every entry into its scripts is a moment of its own.
    virtual std::optional<std::uint64_t> PageClock() { return std::nullopt; }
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
    // How many entries into the page's JavaScript may be running inside one another: page code
    // that calls a page object which runs page code again (a replaced setTimeout that a scene's
    // timer event makes run its handler, which updates the event) past this is not run, a failure
    // of its own ("a page script re-entered the page's scripts more than 64 levels deep ...").
    static constexpr int NESTING_LIMIT = 64;
    // How many timers a page may have set and not yet seen end; past it, setTimeout and
    // setInterval throw ("setTimeout: the page has 100000 timers, the most it may").
    static constexpr std::size_t TIMER_LIMIT = 100000;

    // How long the page's JavaScript may run in real time before the script running is stopped
    // with an error naming the limit. The limit is the page's, not each entry's: entries from the
    // browser (a page script, a handler, a timer) at one moment of the page's clock (timers due
    // together, headless), or within one turn (Turn: the page's loading), share it; the clock
    // starts with the first of them and runs while any of them runs.
    void SetLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // The clock of the time limit (tests give one that counts instead); by default steady_clock.
    using Clock = std::chrono::steady_clock;
    void SetClock(std::function<Clock::time_point()> now) { m_now = std::move(now); }
    // A stretch of the browser's work that is one moment for the page however long it takes (the
    // whole of the page's loading): the entries into the page's JavaScript while it lives share
    // one time limit. Turns may nest; the outermost counts.
    class Turn {
    public:
        explicit Turn(CPageScript& page) : m_page(page) { ++m_page.m_turnDepth; }
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        CPageScript& m_page;
    };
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

    // What a timer costs the page's budget beside its function's name: its record here, the
    // window layer's and the engine's. A timer that the budget cannot afford is not started
    // ("setTimeout: the page would hold more than the 256 MB a page may").
    static constexpr std::size_t TIMER_COST = 256;
    // How many characters of a timer's function name it keeps to name the function in failures.
    static constexpr std::size_t HANDLER_NAME_LIMIT = 80;
    // How many timer callbacks the page may run in one second of its clock; a timer that comes
    // due past it waits for the next second (an interval then goes on at its period). 0: no bound.
    static constexpr std::size_t CALLBACK_LIMIT = 100000;
    void SetCallbackLimit(std::size_t perSecond) { m_callbackLimit = perSecond; }
    // How many timer ticks waited for a later second so far (tests and diagnostics).
    std::size_t GetDeferredTicks() const { return m_deferredTicks; }

    // The page ends for want of memory: the script running stops before its next instruction (no
    // catch takes it), and no script of the page runs any more.
    void StopForMemory();

private:
    enum class Halt { None, Limit, Memory, Signal, Ended };
    // One entry from the browser into the page's JavaScript: the outermost starts the clock, or,
    // within a turn, goes on with what the turn's entries left of it.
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
        bool repeat = false;
        std::int32_t period = 0; // the delay the page gave, clamped
        bool deferred = false;   // its tick waits for the next second of the page's clock
        // What names a function the timer calls in its failures: the function's name, else where
        // the page set the timer. Empty for code texts, which name themselves.
        std::string handler;
        CPageCharge charge; // the page's budget, while the timer lasts
    };
    // What a native function's work answers its engine-side entry.
    enum NativeAnswer { kNothing = 0, kReply = 1, kThrow = -1 };

    // The script heap's allocator: every block carries its size, so that the heap's use is known
    // and held to the limit while the page's code runs.
    static void* HeapAlloc(void* udata, std::size_t size);
    static void* HeapRealloc(void* udata, void* ptr, std::size_t size);
    static void HeapFree(void* udata, void* ptr);
    void* Reallocate(void* ptr, std::size_t size);
    // Runs a protected engine call (compile or call) with the heap limit in force.
    template <class Call>
    int Protected(Call call);

    // The native functions of the page. Each has two halves. The entry (Js...) is what the engine
    // calls: it does the engine work that may run page code or fail (coercing arguments, pushing
    // the answer, throwing), which leaves through longjmp, while no C++ object lives in it. The
    // work (noexcept) is C++: it reads what the entry prepared without any engine call that can
    // fail, catches every exception, and leaves its answer in m_reply or m_thrown, members that
    // outlive a longjmp. So no exception crosses the engine's frames and no destructor is skipped.
    static int JsAlert(duk_hthread* ctx);
    static int JsConsoleLog(duk_hthread* ctx);
    static int JsGetStatus(duk_hthread* ctx);
    static int JsSetStatus(duk_hthread* ctx);
    static int JsSetTimeout(duk_hthread* ctx);
    static int JsSetInterval(duk_hthread* ctx);
    static int JsClearTimer(duk_hthread* ctx);
    static int JsObjectMethod(duk_hthread* ctx);
    static CPageScript& Of(duk_hthread* ctx);
    // The engine side of an answer: pushes m_reply (kReply), throws m_thrown (kThrow) or nothing.
    static int Answer(duk_hthread* ctx, CPageScript& page, int answer);
    // The work halves.
    int Print(duk_hthread* ctx, bool alert) noexcept;
    int GetStatus() noexcept;
    int SetStatus(duk_hthread* ctx) noexcept;
    // setTimeout (repeat false) and setInterval, their arguments coerced, the handler's naming on
    // top of the stack for a function: throws, starting nothing, past TIMER_LIMIT or the budget.
    static int SetTimer(duk_hthread* ctx, bool repeat);
    int StartTimer(duk_hthread* ctx, bool repeat, double delay, bool function) noexcept;
    int ClearTimer(double id) noexcept;
    // Calls the page object's method number index with the arguments on the stack.
    int CallObjectMethod(duk_hthread* ctx, unsigned index) noexcept;
    // An exception a work half caught: out of memory ends the page (the host hears of it), any
    // other is thrown in the page as an error of the call.
    int Failed(const char* call, const std::exception* what) noexcept;
    void StopTimer(std::int32_t id);
    std::string ArgumentsText(duk_hthread* ctx);
    // Compiles and runs code; the failure, if any, is m_failure, with caller and code saying
    // what called it (none for the page's own scripts).
    bool Evaluate(const std::string& code, const std::string& origin, long firstLine, const char* caller);
    // The error of a failed call on top of the stack, or why the script was stopped. handler names
    // what was running when nothing else does (a timer's function, a page script's place).
    PageScriptFailure Failure(const char* caller, const std::string& code, const std::string& handler = {}) const;
    // What names the function a timer is being set with, from its naming on top of the stack (the
    // function's name, and the file and line of the page code that set the timer).
    static std::string TimerHandlerName(duk_hthread* ctx);
    // Whether a page script that did not compile mentions the name.
    bool MentionedByUncompiled(const std::string& name) const;

    CPageHost& m_host;
    duk_hthread* m_ctx;
    std::unordered_map<std::int32_t, Timer> m_timers; // by id
    std::int32_t m_nextTimerId = 1;
    std::vector<std::function<void(std::int32_t)>> m_timerSinks;
    std::vector<PageMethod> m_methods;
    PageValue m_reply;  // what a native's work answers, until its entry pushes it
    PageValue m_thrown; // the error a native's work answered, until its entry throws it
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
    std::function<Clock::time_point()> m_now;
    Clock::time_point Now() const { return m_now ? m_now() : Clock::now(); }
    int m_turnDepth = 0;
    bool m_turnStarted = false; // an entry of the turn has started its clock
    Clock::duration m_turnLeft{}; // of the limit, once an entry of the turn has ended
    // The moment of the page's clock the last entry ended at, and what it left of the limit.
    std::optional<std::uint64_t> m_momentClock;
    Clock::duration m_momentLeft{};
    bool m_ended = false; // the page ended for want of memory
    std::size_t m_callbackLimit = CALLBACK_LIMIT;
    std::uint64_t m_callbackSecond = 0;
    std::size_t m_callbacksThisSecond = 0;
    std::size_t m_deferredTicks = 0;
    Halt m_halt = Halt::None;
    std::size_t m_refusedGrowth = 0; // the refused growth that set Halt::Memory, until one fits
    int m_haltSignal = 0;
};
