#include "browser/PageScript.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <duktape.h>

namespace {

constexpr const char* kPageKey = "\xff" "page";
constexpr const char* kTimersKey = "\xff" "timers";
constexpr const char* kMethodKey = "\xff" "method";

void fatal_handler(void*, const char* message)
{
    std::fprintf(stderr, "vantri-browser: script engine failure: %s\n", message ? message : "");
    std::abort();
}

// The names the browser gives code that is not a page file: a script the player runs, a timer's
// code text, a script of the browser's own. Errors in them have no line worth showing.
constexpr const char* kExecOrigin = "execScript";
constexpr const char* kTimerOrigin = "timer";
constexpr const char* kOwnOrigin = "page";
constexpr std::size_t kUncompiledLimit = std::size_t(16) << 20; // bytes of failed scripts kept
constexpr std::size_t kShownCodeLimit = 80;                     // characters of a caller's code shown

std::string string_property(duk_context* ctx, const char* name)
{
    duk_get_prop_string(ctx, -1, name);
    std::string value = duk_is_string(ctx, -1) || duk_is_number(ctx, -1) ? duk_safe_to_string(ctx, -1) : "";
    duk_pop(ctx);
    return value;
}

// A syntax error's message ends with "(line N)" or "(line N, more)": the place says the line.
std::string without_line(const std::string& message)
{
    const std::size_t at = message.rfind(" (line ");
    if (at == std::string::npos || message.back() != ')')
        return message;
    const std::size_t comma = message.find(", ", at);
    if (comma == std::string::npos)
        return message.substr(0, at);
    return message.substr(0, at) + " (" + message.substr(comma + 2);
}

// Whether code of this origin comes from a file of the page, whose lines are worth naming.
bool is_page_file(const std::string& origin)
{
    return !origin.empty() && origin != kExecOrigin && origin != kTimerOrigin && origin != kOwnOrigin;
}

// The first frame of an error's stack that is page code: the function the error happened in
// (empty for global code and a function without a name) and, in a file of the page, "file:line".
struct PageFrame {
    std::string function;
    std::string place;
};

PageFrame first_page_frame(const std::string& stack)
{
    std::size_t at = stack.find('\n');
    while (at != std::string::npos) {
        const std::size_t end = stack.find('\n', at + 1);
        const std::string line = stack.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        const std::size_t name = line.find("at ");
        const std::size_t open = line.find(" (", name);
        const std::size_t close = open == std::string::npos ? open : line.find(')', open);
        // The engine's and the browser's own frames are no page code: a page object's method that
        // threw, and the browser's script that called it.
        if (name == std::string::npos || close == std::string::npos || line.find(") internal") != std::string::npos ||
            line.find(") native") != std::string::npos)
            continue;
        const std::string where = line.substr(open + 2, close - open - 2);
        const std::size_t colon = where.rfind(':');
        const std::string file = where.substr(0, colon);
        if (file == kOwnOrigin)
            continue;
        PageFrame frame;
        frame.function = line.substr(name + 3, open - name - 3);
        if (frame.function == "global" || frame.function == "[anon]")
            frame.function.clear();
        if (colon != std::string::npos && is_page_file(file))
            frame.place = where;
        return frame;
    }
    return PageFrame();
}

// The code a caller ran, on one line and cut short.
// The code of a call with what does not change the call left out, blanks outside its strings and
// closing semicolons: one call written two ways (a control's one-shot and interval timers of one
// event) is one. Bounded as the shown code is.
std::string call_identity(const std::string& code)
{
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < code.size() && out.size() < kShownCodeLimit; ++i) {
        const char c = code[i];
        if (quote) {
            out += c;
            if (c == '\\' && i + 1 < code.size())
                out += code[++i];
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
            out += c;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ';')
        out.pop_back();
    return out;
}

std::string shown_code(const std::string& code)
{
    std::string out;
    for (char c : code) {
        if (out.size() >= kShownCodeLimit) {
            out += "...";
            break;
        }
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    }
    return out;
}

// [function] -> [its name, the file and the line of the page code that called the running native
// function]. Run as a safe call: what the engine throws (a getter of the page's, no memory) leaves
// through longjmp, so no C++ object lives here.
duk_ret_t push_function_naming(duk_context* ctx, void*)
{
    duk_get_prop_string(ctx, -1, "name");
    // -1 is the native function itself (setTimeout), -2 the page code that called it.
    duk_inspect_callstack_entry(ctx, -2);
    if (!duk_is_object(ctx, -1)) {
        duk_pop(ctx);
        duk_push_undefined(ctx);
        duk_push_undefined(ctx);
        return 3;
    }
    duk_get_prop_string(ctx, -1, "function");
    if (duk_is_object(ctx, -1))
        duk_get_prop_string(ctx, -1, "fileName");
    else
        duk_push_undefined(ctx);
    duk_remove(ctx, -2);                     // [function name entry file]
    duk_get_prop_string(ctx, -2, "lineNumber"); // [function name entry file line]
    duk_remove(ctx, -3);                     // [function name file line]
    return 3;
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

} // namespace

// The engine's execution-time check (see browser/CMakeLists.txt): the heap's user data is the page.
extern "C" int vt_script_timed_out(void* udata)
{
    return udata && static_cast<CPageScript*>(udata)->MustStop();
}

// The engine's hook before it raises an allocation it could not make (see browser/CMakeLists.txt).
extern "C" int vt_script_alloc_failed(void* udata)
{
    return udata && static_cast<CPageScript*>(udata)->StopForFailedAllocation();
}

CPageScript::Entry::Entry(CPageScript& page, bool host) : m_page(page)
{
    if (m_page.m_depth++ == 0) {
        m_page.m_hostEntry = host;
        m_page.m_deadline = std::chrono::steady_clock::now() + m_page.m_limit;
        m_page.m_halt = Halt::None;
        m_page.m_refusedGrowth = 0;
        if (m_page.m_deadlineSink)
            m_page.m_deadlineSink->store(
                std::chrono::duration_cast<std::chrono::nanoseconds>(m_page.m_deadline.time_since_epoch()).count());
    }
}

CPageScript::Entry::~Entry()
{
    if (--m_page.m_depth == 0 && m_page.m_deadlineSink)
        m_page.m_deadlineSink->store(0);
}

// --- the script heap

namespace {

// What every block of the script heap carries in front of the engine's bytes.
struct alignas(std::max_align_t) HeapBlock {
    std::size_t size;
};

} // namespace

void* CPageScript::HeapAlloc(void* udata, std::size_t size)
{
    return static_cast<CPageScript*>(udata)->Reallocate(nullptr, size);
}

void* CPageScript::HeapRealloc(void* udata, void* ptr, std::size_t size)
{
    return static_cast<CPageScript*>(udata)->Reallocate(ptr, size);
}

void CPageScript::HeapFree(void* udata, void* ptr)
{
    static_cast<CPageScript*>(udata)->Reallocate(ptr, 0);
}

void* CPageScript::Reallocate(void* ptr, std::size_t size)
{
    HeapBlock* block = ptr ? static_cast<HeapBlock*>(ptr) - 1 : nullptr;
    const std::size_t old = block ? block->size : 0;
    if (size == 0) {
        m_heapUsed -= old;
        std::free(block);
        return nullptr;
    }
    // The limit holds while the page's code runs; the browser's own few values around it are
    // always made, so that no engine call outside a protected one can fail.
    if (size > old && m_protectedDepth > 0 &&
        (size - old > m_heapLimit || m_heapUsed + (size - old) > m_heapLimit)) {
        if (m_depth > 0 && m_halt == Halt::None) {
            m_halt = Halt::Memory;
            m_refusedGrowth = size - old;
        }
        return nullptr;
    }
    if (size > SIZE_MAX - sizeof(HeapBlock))
        return nullptr;
    auto* grown = static_cast<HeapBlock*>(std::realloc(block, sizeof(HeapBlock) + size));
    if (!grown)
        return nullptr;
    m_heapUsed = m_heapUsed - old + size;
    grown->size = size;
    // The engine answers a refusal by collecting its garbage and asking again: when that makes
    // room, the script fits after all and goes on.
    if (m_halt == Halt::Memory && m_refusedGrowth != 0 && size > old && size - old >= m_refusedGrowth) {
        m_halt = Halt::None;
        m_refusedGrowth = 0;
    }
    return grown + 1;
}

template <class Call>
int CPageScript::Protected(Call call)
{
    ++m_protectedDepth;
    const int rc = call();
    --m_protectedDepth;
    return rc;
}

std::string CPageScript::MemoryLimitText(std::size_t bytes)
{
    const std::size_t mb = bytes >> 20;
    std::string amount = mb << 20 == bytes ? std::to_string(mb) + " MB" : std::to_string(bytes) + " bytes";
    return "a page script used more than " + amount + " of memory and was stopped";
}

bool CPageScript::MustStop()
{
    // Once stopped, the answer stays yes until the outermost entry returns, so that no catch or
    // finally in the script can carry on.
    if (m_depth == 0)
        return false;
    if (m_halt != Halt::None)
        return true;
    if (m_stopFlag && m_stopFlag->load() != 0) {
        m_haltSignal = m_stopFlag->load();
        m_halt = Halt::Signal;
    } else if (std::chrono::steady_clock::now() >= m_deadline) {
        m_halt = Halt::Limit;
    }
    return m_halt != Halt::None;
}

bool CPageScript::StopForFailedAllocation()
{
    if (m_depth == 0)
        return false;
    // The engine has collected its garbage and asked again: the refusal is final, and no later
    // allocation that fits takes the stop back.
    if (m_halt == Halt::None)
        m_halt = Halt::Memory;
    m_refusedGrowth = 0;
    return true;
}

std::string CPageScript::DurationText(std::chrono::milliseconds limit)
{
    long long ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string CPageScript::LimitText(std::chrono::milliseconds limit)
{
    return "a page script ran for more than " + DurationText(limit) + " and was stopped";
}

PageScriptFailure CPageScript::Failure(const char* caller, const std::string& code, const std::string& handler) const
{
    PageScriptFailure failure;
    switch (m_halt) {
    case Halt::Limit: failure.place = LimitText(m_limit); break;
    case Halt::Memory: failure.place = MemoryLimitText(m_heapLimit); break;
    case Halt::Signal:
        failure.place = std::string("a page script was stopped by ") + (m_haltSignal == SIGINT ? "SIGINT" : "SIGTERM");
        failure.byStopSignal = true;
        break;
    case Halt::None: break;
    }
    // A script stopped at a limit has no error of its own to say where it was: what ran is named.
    std::string function = m_halt == Halt::None ? std::string() : handler;
    if (m_halt == Halt::None) {
        duk_context* ctx = m_ctx;
        if (!duk_is_error(ctx, -1)) {
            failure.place = duk_safe_to_string(ctx, -1); // a thrown value that is not an error
        } else {
            const std::string name = string_property(ctx, "name");
            const std::string message = without_line(string_property(ctx, "message"));
            const std::string file = string_property(ctx, "fileName");
            const std::string line = string_property(ctx, "lineNumber");
            const PageFrame frame = first_page_frame(string_property(ctx, "stack"));
            function = frame.function;
            // The engine blames the first function with a file, which may be the browser's own
            // script around a page object: the page's frame below it says where.
            if (is_page_file(file) && !line.empty())
                failure.place = file + ":" + line + ": ";
            else if (!frame.place.empty())
                failure.place = frame.place + ": ";
            failure.place += name + ": " + message;
            // "identifier 'init' undefined"
            const std::size_t open = message.find('\'');
            const std::size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
            if (name == "ReferenceError" && close != std::string::npos)
                failure.followsUncompiled = MentionedByUncompiled(message.substr(open + 1, close - open - 1));
        }
    }
    failure.text = failure.place;
    if (caller || !function.empty()) {
        failure.text += " (";
        if (!function.empty())
            failure.text += "in " + function + (caller ? ", " : "");
        if (caller)
            failure.text += std::string("called by ") + caller + (code.empty() ? "" : ": " + shown_code(code));
        failure.text += ")";
    }
    // Each handler stopped at a limit is a failure of its own, told apart by what names it: a
    // second one stopped for the same reason is reported too; the same call is not.
    if (m_halt == Halt::Limit || m_halt == Halt::Memory) {
        if (!function.empty())
            failure.place += " in " + function;
        if (caller)
            failure.place += std::string(", called by ") + caller + ": " + call_identity(code);
    }
    return failure;
}

bool CPageScript::MentionedByUncompiled(const std::string& name) const
{
    if (name.empty())
        return false;
    for (const std::string& text : m_uncompiled)
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if ((at == 0 || !is_name_char(text[at - 1])) && (end == text.size() || !is_name_char(text[end])))
                return true;
        }
    return false;
}

CPageScript::CPageScript(CPageHost& host) : m_host(host)
{
    m_ctx = duk_create_heap(HeapAlloc, HeapRealloc, HeapFree, this, fatal_handler);
    if (!m_ctx)
        fatal_handler(nullptr, "out of memory");
    duk_context* ctx = m_ctx;
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, this);
    duk_put_prop_string(ctx, -2, kPageKey);
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, kTimersKey);
    duk_pop(ctx);

    duk_push_global_object(ctx);
    duk_push_c_function(ctx, JsAlert, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "alert");
    duk_push_c_function(ctx, JsSetTimeout, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "setTimeout");
    duk_push_c_function(ctx, JsSetInterval, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "setInterval");
    duk_push_c_function(ctx, JsClearTimer, 1);
    duk_put_prop_string(ctx, -2, "clearTimeout");
    duk_push_c_function(ctx, JsClearTimer, 1);
    duk_put_prop_string(ctx, -2, "clearInterval");
    duk_push_object(ctx);
    duk_push_c_function(ctx, JsConsoleLog, DUK_VARARGS);
    duk_put_prop_string(ctx, -2, "log");
    duk_put_prop_string(ctx, -2, "console");
    duk_push_global_object(ctx);
    duk_put_prop_string(ctx, -2, "window");
    duk_push_string(ctx, "status");
    duk_push_c_function(ctx, JsGetStatus, 0);
    duk_push_c_function(ctx, JsSetStatus, 1);
    duk_def_prop(ctx, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER);
    duk_pop(ctx);
}

CPageScript::~CPageScript()
{
    duk_destroy_heap(m_ctx);
}

CPageScript& CPageScript::Of(duk_context* ctx)
{
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kPageKey);
    auto* page = static_cast<CPageScript*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return *page;
}

bool CPageScript::Evaluate(const std::string& code, const std::string& origin, long firstLine, const char* caller)
{
    Entry entry(*this, caller != nullptr);
    duk_context* ctx = m_ctx;
    duk_push_string(ctx, origin.c_str());
    bool ok;
    if (firstLine > 1) {
        // The engine counts lines from the start of the text: lines before it make them the file's.
        std::string placed(std::size_t(firstLine - 1), '\n');
        placed += code;
        ok = Protected([&] { return duk_pcompile_lstring_filename(ctx, 0, placed.data(), placed.size()); }) == 0;
    } else {
        ok = Protected([&] { return duk_pcompile_lstring_filename(ctx, 0, code.data(), code.size()); }) == 0;
    }
    const bool compiled = ok;
    if (ok)
        ok = Protected([&] { return duk_pcall(ctx, 0); }) == 0;
    if (!ok) {
        m_failure = Failure(caller, code,
                            !caller && is_page_file(origin) ? "the script at " + origin + ":" + std::to_string(firstLine)
                                                            : std::string());
        // The names a page script that did not compile would have defined are missing from now on.
        if (!compiled && !caller && m_halt == Halt::None && m_uncompiledBytes + code.size() <= kUncompiledLimit) {
            m_uncompiled.push_back(code);
            m_uncompiledBytes += code.size();
        }
    }
    duk_pop(ctx);
    return ok;
}

bool CPageScript::Run(const std::string& code, const std::string& origin, std::string* error, long firstLine)
{
    const bool ok = Evaluate(code, origin, firstLine, nullptr);
    if (!ok && error)
        *error = m_failure.text;
    return ok;
}

bool CPageScript::Exec(const std::string& code, const std::function<void(std::int32_t)>& timerIdSink,
                       std::string* error, const char* caller)
{
    m_timerSinks.push_back(timerIdSink);
    const bool ok = Evaluate(code, kExecOrigin, 1, caller);
    m_timerSinks.pop_back();
    if (!ok && error)
        *error = m_failure.text;
    return ok;
}

std::int32_t CPageScript::ClampDelay(double ms)
{
    if (!(ms > 0.0))
        return 0;
    if (ms >= 2147483647.0)
        return 2147483647;
    return std::int32_t(ms);
}

std::string CPageScript::ArgumentsText(duk_context* ctx)
{
    std::string text;
    duk_idx_t n = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < n; ++i) {
        if (i > 0)
            text += ' ';
        text += duk_safe_to_string(ctx, i);
    }
    return text;
}

int CPageScript::JsAlert(duk_context* ctx)
{
    CPageScript& page = Of(ctx);
    page.m_host.OnAlert(page.ArgumentsText(ctx));
    return 0;
}

int CPageScript::JsConsoleLog(duk_context* ctx)
{
    CPageScript& page = Of(ctx);
    page.m_host.OnConsole(page.ArgumentsText(ctx));
    return 0;
}

int CPageScript::JsGetStatus(duk_context* ctx)
{
    const std::string& status = Of(ctx).m_status;
    duk_push_lstring(ctx, status.data(), status.size());
    return 1;
}

int CPageScript::JsSetStatus(duk_context* ctx)
{
    CPageScript& page = Of(ctx);
    page.m_status = duk_safe_to_string(ctx, 0);
    page.m_host.OnStatus(page.m_status);
    return 0;
}

int CPageScript::StartTimer(duk_context* ctx, bool repeat)
{
    if (duk_get_top(ctx) < 1)
        return 0;
    std::int32_t delay = ClampDelay(duk_get_top(ctx) >= 2 ? duk_to_number(ctx, 1) : 0.0);
    const bool function = duk_is_function(ctx, 0);
    if (!function)
        duk_to_string(ctx, 0);
    // Ids start again at 1 after the largest; one still in use is passed over.
    std::int32_t id = m_nextTimerId;
    while (m_timers.count(id))
        id = id == INT32_MAX ? 1 : id + 1;
    m_nextTimerId = id == INT32_MAX ? 1 : id + 1;
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_dup(ctx, 0);
    duk_put_prop_index(ctx, -2, duk_uarridx_t(id));
    duk_pop_2(ctx);
    m_timers.emplace(id, Timer{repeat, function ? TimerHandlerName(ctx) : std::string()});
    m_host.StartPageTimer(id, delay, repeat);
    if (!m_timerSinks.empty() && m_timerSinks.back())
        m_timerSinks.back()(id);
    duk_push_int(ctx, id);
    return 1;
}

std::string CPageScript::TimerHandlerName(duk_context* ctx)
{
    duk_dup(ctx, 0);
    if (duk_safe_call(ctx, push_function_naming, nullptr, 1, 3) != DUK_EXEC_SUCCESS) {
        duk_pop_3(ctx);
        return "a function";
    }
    std::string name = duk_is_string(ctx, -3) ? duk_get_string(ctx, -3) : "";
    const std::string file = duk_is_string(ctx, -2) ? duk_get_string(ctx, -2) : "";
    const long line = duk_is_number(ctx, -1) ? long(duk_get_number(ctx, -1)) : 0;
    duk_pop_3(ctx);
    if (!name.empty())
        return name;
    name = "a function without a name";
    if (is_page_file(file) && line > 0)
        name += ", set at " + file + ":" + std::to_string(line);
    return name;
}

int CPageScript::SetTimer(duk_context* ctx, bool repeat)
{
    CPageScript& page = Of(ctx);
    // Thrown from here, where no C++ object lives: the engine leaves through longjmp.
    if (page.m_timers.size() >= TIMER_LIMIT)
        return duk_error(ctx, DUK_ERR_ERROR, "%s: the page has %lu timers, the most it may",
                         repeat ? "setInterval" : "setTimeout", static_cast<unsigned long>(TIMER_LIMIT));
    return page.StartTimer(ctx, repeat);
}

int CPageScript::JsSetTimeout(duk_context* ctx)
{
    return SetTimer(ctx, false);
}

int CPageScript::JsSetInterval(duk_context* ctx)
{
    return SetTimer(ctx, true);
}

void CPageScript::StopTimer(std::int32_t id)
{
    if (m_timers.erase(id) == 0)
        return;
    m_host.StopPageTimer(id);
    duk_context* ctx = m_ctx;
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_del_prop_index(ctx, -1, duk_uarridx_t(id));
    duk_pop_2(ctx);
}

int CPageScript::JsClearTimer(duk_context* ctx)
{
    double v = duk_to_number(ctx, 0);
    if (std::isfinite(v) && v >= 1 && v <= INT32_MAX)
        Of(ctx).StopTimer(std::int32_t(v));
    return 0;
}

void CPageScript::FireTimer(std::int32_t id)
{
    const auto timer = m_timers.find(id);
    if (timer == m_timers.end())
        return;
    const bool repeat = timer->second.repeat;
    const std::string handler = timer->second.handler;
    Entry entry(*this);
    duk_context* ctx = m_ctx;
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_get_prop_index(ctx, -1, duk_uarridx_t(id));
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
    if (!repeat)
        StopTimer(id);
    int rc;
    std::string code;
    if (duk_is_function(ctx, -1)) {
        rc = Protected([&] { return duk_pcall(ctx, 0); });
    } else {
        code = duk_safe_to_string(ctx, -1);
        duk_pop(ctx);
        duk_push_string(ctx, kTimerOrigin);
        rc = Protected([&] { return duk_pcompile_lstring_filename(ctx, 0, code.data(), code.size()); });
        if (rc == 0)
            rc = Protected([&] { return duk_pcall(ctx, 0); });
    }
    const bool runaway = rc != 0 && (m_halt == Halt::Limit || m_halt == Halt::Memory);
    if (rc != 0) {
        m_failure = Failure("a timer", code, handler);
        m_host.OnScriptFailure(m_failure);
    }
    duk_pop(ctx);
    // A handler stopped at a limit would only be stopped again at every later tick, each time
    // after the whole of the limit: its timer goes, as a browser stops a page's runaway script.
    if (runaway && repeat)
        StopTimer(id);
}

// --- page objects

void CPageScript::DefineObject(const std::string& name, const std::vector<std::pair<std::string, PageMethod>>& methods)
{
    duk_context* ctx = m_ctx;
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    for (const auto& [methodName, method] : methods) {
        duk_push_c_function(ctx, JsObjectMethod, DUK_VARARGS);
        duk_push_uint(ctx, duk_uint_t(m_methods.size()));
        duk_put_prop_string(ctx, -2, kMethodKey);
        duk_put_prop_string(ctx, -2, methodName.c_str());
        m_methods.push_back(method);
    }
    duk_put_prop_string(ctx, -2, name.c_str());
    duk_pop(ctx);
}

int CPageScript::JsObjectMethod(duk_context* ctx)
{
    CPageScript& page = Of(ctx);
    const int pushed = page.CallObjectMethod(ctx);
    if (pushed >= 0)
        return pushed;
    // Thrown from here, where no C++ object lives: the engine leaves through longjmp. The texts
    // stay in the page until the next error replaces them. Without a C file and line, the error's
    // place is the page code that made the call.
    duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", page.m_thrown.text.c_str());
    if (!page.m_thrown.errorName.empty()) {
        duk_push_string(ctx, page.m_thrown.errorName.c_str());
        duk_put_prop_string(ctx, -2, "name");
    }
    return duk_throw(ctx);
}

int CPageScript::CallObjectMethod(duk_context* ctx)
{
    duk_idx_t n = duk_get_top(ctx);
    std::vector<PageValue> args;
    for (duk_idx_t i = 0; i < n; ++i) {
        if (duk_is_undefined(ctx, i))
            args.push_back(PageValue());
        else if (duk_is_null(ctx, i))
            args.push_back(PageValue::Null());
        else if (duk_is_boolean(ctx, i))
            args.push_back(PageValue::Bool(duk_get_boolean(ctx, i)));
        else if (duk_is_number(ctx, i))
            args.push_back(PageValue::Number(duk_get_number(ctx, i)));
        else
            args.push_back(PageValue::String(duk_safe_to_string(ctx, i)));
    }
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kMethodKey);
    duk_uint_t index = duk_get_uint(ctx, -1);
    duk_pop_2(ctx);
    if (index >= m_methods.size())
        return 0;
    // A copy: the method may define further objects.
    PageMethod method = m_methods[index];
    PageValue r = method(args);
    switch (r.type) {
    case PageValue::Type::Undefined: return 0;
    case PageValue::Type::Null: duk_push_null(ctx); break;
    case PageValue::Type::Boolean: duk_push_boolean(ctx, r.boolean); break;
    case PageValue::Type::Number: duk_push_number(ctx, r.number); break;
    case PageValue::Type::String: duk_push_lstring(ctx, r.text.data(), r.text.size()); break;
    case PageValue::Type::Error: m_thrown = std::move(r); return -1;
    }
    return 1;
}

std::string CPageScript::GetGlobalText(const std::string& name)
{
    Entry entry(*this); // the value's toString is the page's code
    duk_context* ctx = m_ctx;
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, name.c_str());
    std::string text = duk_safe_to_string(ctx, -1);
    duk_pop_2(ctx);
    return text;
}
