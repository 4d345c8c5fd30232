#include "browser/PageScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <duktape.h>

#include "platform/services/PageBudget.h"

namespace {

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
        const Clock::time_point now = m_page.Now();
        const std::optional<std::uint64_t> moment = m_page.m_host.PageClock();
        if (m_page.m_turnDepth > 0 && m_page.m_turnStarted) {
            m_page.m_deadline = now + m_page.m_turnLeft;
        } else if (moment && moment == m_page.m_momentClock) {
            m_page.m_deadline = now + m_page.m_momentLeft;
        } else {
            m_page.m_deadline = now + m_page.m_limit;
            m_page.m_turnStarted = m_page.m_turnDepth > 0;
        }
        m_page.m_halt = m_page.m_ended ? Halt::Ended : Halt::None;
        m_page.m_refusedGrowth = 0;
        if (m_page.m_deadlineSink)
            m_page.m_deadlineSink->store(
                std::chrono::duration_cast<std::chrono::nanoseconds>(m_page.m_deadline.time_since_epoch()).count());
    }
}

CPageScript::Entry::~Entry()
{
    if (--m_page.m_depth != 0)
        return;
    // A native's answer lives only while a script runs (one the engine refused stays until here);
    // swapped out, since an assignment would keep the texts' room.
    for (PageValue* answer : {&m_page.m_reply, &m_page.m_thrown}) {
        std::string().swap(answer->text);
        std::string().swap(answer->errorName);
        answer->type = PageValue::Type::Undefined;
    }
    // The turn's next entry, or the next at the same moment, goes on with what this one left.
    const Clock::duration left = std::max(Clock::duration::zero(), m_page.m_deadline - m_page.Now());
    if (m_page.m_turnStarted)
        m_page.m_turnLeft = left;
    m_page.m_momentClock = m_page.m_host.PageClock();
    m_page.m_momentLeft = left;
    if (m_page.m_deadlineSink)
        m_page.m_deadlineSink->store(0);
}

CPageScript::Turn::~Turn()
{
    if (--m_page.m_turnDepth == 0)
        m_page.m_turnStarted = false;
}

void CPageScript::StopForMemory()
{
    m_ended = true;
    if (m_depth > 0 && m_halt == Halt::None)
        m_halt = Halt::Ended;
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
    // always made, so that no engine call outside a protected one can fail. A page that has ended
    // gets nothing more: the engine's answer to the refusal stops the script before its next
    // instruction, whatever it would catch.
    if (size > old && m_protectedDepth > 0 &&
        (m_ended || size - old > m_heapLimit || m_heapUsed + (size - old) > m_heapLimit)) {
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
    if (m_ended) {
        m_halt = Halt::Ended;
    } else if (m_stopFlag && m_stopFlag->load() != 0) {
        m_haltSignal = m_stopFlag->load();
        m_halt = Halt::Signal;
    } else if (Now() >= m_deadline) {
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
    case Halt::Ended:
        // The page ends for want of memory, which is its one failure: the script is no other.
        failure.place = "a page script was stopped: the page ends, its memory ran short";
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

bool CPageScript::Evaluate(const std::string& code, const std::string& origin, long firstLine, const char* caller)
{
    if (m_ended) {
        // The page has ended: nothing of it runs any more.
        m_failure = PageScriptFailure();
        m_failure.text = m_failure.place = "a page script was not run: the page ended, its memory ran short";
        m_failure.byStopSignal = true;
        return false;
    }
    if (m_depth >= NESTING_LIMIT) {
        // Page code that runs itself again through a page object would go on until the engine's
        // own limits, each failure below made good by the call above it: it is said as it is.
        m_failure = PageScriptFailure();
        m_failure.place = "a page script re-entered the page's scripts more than " + std::to_string(NESTING_LIMIT) +
                          " levels deep and was stopped";
        m_failure.text = m_failure.place;
        if (caller) {
            m_failure.place += std::string(", called by ") + caller + ": " + call_identity(code);
            m_failure.text += std::string(" (called by ") + caller + ": " + shown_code(code) + ")";
        }
        m_failure.tooDeep = true;
        return false;
    }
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

// --- the native functions

CPageScript& CPageScript::Of(duk_context* ctx)
{
    // The heap's user data is the page: read without a push, so nothing here can fail.
    duk_memory_functions functions{};
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<CPageScript*>(functions.udata);
}

int CPageScript::Answer(duk_context* ctx, CPageScript& page, int answer)
{
    // Only members are read: a push or a throw leaves through longjmp with nothing to destroy.
    switch (answer) {
    case kReply:
        switch (page.m_reply.type) {
        case PageValue::Type::Undefined: return 0;
        case PageValue::Type::Null: duk_push_null(ctx); return 1;
        case PageValue::Type::Boolean: duk_push_boolean(ctx, page.m_reply.boolean); return 1;
        case PageValue::Type::Number: duk_push_number(ctx, page.m_reply.number); return 1;
        case PageValue::Type::String: duk_push_lstring(ctx, page.m_reply.text.data(), page.m_reply.text.size()); return 1;
        case PageValue::Type::Error: break;
        }
        return 0;
    case kThrow:
        // Without a C file and line, the error's place is the page code that made the call.
        duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", page.m_thrown.text.c_str());
        if (!page.m_thrown.errorName.empty()) {
            duk_push_string(ctx, page.m_thrown.errorName.c_str());
            duk_put_prop_string(ctx, -2, "name");
        }
        return duk_throw(ctx);
    default: return 0;
    }
}

int CPageScript::Failed(const char* call, const std::exception* what) noexcept
{
    try {
        if (what && dynamic_cast<const std::bad_alloc*>(what)) {
            // The page ends: the script stops where it stands, whatever it would catch.
            m_host.OnOutOfMemory(std::string("the memory ran out in ") + call);
            StopForMemory();
            m_thrown = PageValue::Error("", std::string(call) + ": the memory ran out");
        } else {
            m_thrown = PageValue::Error("", std::string(call) + ": " + (what ? what->what() : "it failed"));
        }
    } catch (...) {
        // Not even the text could be made: the error goes out without one.
        m_thrown.type = PageValue::Type::Error;
        m_thrown.text.clear();
        m_thrown.errorName.clear();
        StopForMemory();
    }
    return kThrow;
}

// Runs a work half, turning every exception it lets out into its failure (it lets none out as a
// rule: this is the edge that no exception passes).
#define VT_NATIVE_WORK(call, body)                                                                                     \
    try {                                                                                                              \
        body                                                                                                           \
    } catch (const std::exception& e) {                                                                                \
        return Failed(call, &e);                                                                                       \
    } catch (...) {                                                                                                    \
        return Failed(call, nullptr);                                                                                  \
    }

std::string CPageScript::ArgumentsText(duk_context* ctx)
{
    // The arguments are strings already (the entry coerced them): read without engine calls that
    // could fail.
    std::string text;
    const duk_idx_t n = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < n; ++i) {
        if (i > 0)
            text += ' ';
        duk_size_t length = 0;
        const char* chars = duk_get_lstring(ctx, i, &length);
        if (chars)
            text.append(chars, length);
    }
    return text;
}

int CPageScript::Print(duk_context* ctx, bool alert) noexcept
{
    VT_NATIVE_WORK(alert ? "alert" : "console.log", {
        const std::string text = ArgumentsText(ctx);
        if (alert)
            m_host.OnAlert(text);
        else
            m_host.OnConsole(text);
        return kNothing;
    })
}

int CPageScript::JsAlert(duk_context* ctx)
{
    for (duk_idx_t i = 0, n = duk_get_top(ctx); i < n; ++i)
        duk_safe_to_string(ctx, i);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.Print(ctx, true));
}

int CPageScript::JsConsoleLog(duk_context* ctx)
{
    for (duk_idx_t i = 0, n = duk_get_top(ctx); i < n; ++i)
        duk_safe_to_string(ctx, i);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.Print(ctx, false));
}

int CPageScript::GetStatus() noexcept
{
    VT_NATIVE_WORK("window.status", {
        m_reply = PageValue::String(m_status);
        return kReply;
    })
}

int CPageScript::JsGetStatus(duk_context* ctx)
{
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.GetStatus());
}

int CPageScript::SetStatus(duk_context* ctx) noexcept
{
    VT_NATIVE_WORK("window.status", {
        duk_size_t length = 0;
        const char* chars = duk_get_lstring(ctx, 0, &length);
        m_status.assign(chars ? chars : "", chars ? length : 0);
        m_host.OnStatus(m_status);
        return kNothing;
    })
}

int CPageScript::JsSetStatus(duk_context* ctx)
{
    duk_safe_to_string(ctx, 0);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.SetStatus(ctx));
}

namespace {

// [handler] -> [] with the handler filed in the stash's timers under the id udata points to. Run
// as a safe call from C++: what the engine throws (no memory) stays inside the call.
duk_ret_t file_timer_handler(duk_context* ctx, void* udata)
{
    const auto id = *static_cast<const std::int32_t*>(udata);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_dup(ctx, -3);
    duk_put_prop_index(ctx, -2, duk_uarridx_t(id));
    duk_pop_3(ctx);
    return 0;
}

// [] -> [] with the stash's entry of the timer id udata points to gone; a safe call as above.
duk_ret_t forget_timer_handler(duk_context* ctx, void* udata)
{
    const auto id = *static_cast<const std::int32_t*>(udata);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTimersKey);
    duk_del_prop_index(ctx, -1, duk_uarridx_t(id));
    duk_pop_2(ctx);
    return 0;
}

// A function's name kept to name it in failures: at most so many characters, with the length of
// the whole when it was cut.
std::string kept_name(const char* name, std::size_t length)
{
    if (length <= CPageScript::HANDLER_NAME_LIMIT)
        return std::string(name, length);
    std::size_t cut = CPageScript::HANDLER_NAME_LIMIT;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return std::string(name, cut) + "... (" + std::to_string(length) + " characters)";
}

} // namespace

std::string CPageScript::TimerHandlerName(duk_context* ctx)
{
    // [name file line], as push_function_naming left them.
    duk_size_t length = 0;
    const char* chars = duk_is_string(ctx, -3) ? duk_get_lstring(ctx, -3, &length) : nullptr;
    if (chars && length > 0)
        return kept_name(chars, length);
    std::string name = "a function without a name";
    const char* file = duk_is_string(ctx, -2) ? duk_get_string(ctx, -2) : nullptr;
    const long line = duk_is_number(ctx, -1) ? long(duk_get_number(ctx, -1)) : 0;
    if (file && is_page_file(file) && line > 0)
        name += ", set at " + kept_name(file, std::strlen(file)) + ":" + std::to_string(line);
    return name;
}

int CPageScript::StartTimer(duk_context* ctx, bool repeat, double delayMs, bool function) noexcept
{
    const char* call = repeat ? "setInterval" : "setTimeout";
    VT_NATIVE_WORK(call, {
        if (m_timers.size() >= TIMER_LIMIT) {
            m_thrown = PageValue::Error("", std::string(call) + ": the page has " + std::to_string(TIMER_LIMIT) +
                                                " timers, the most it may");
            return kThrow;
        }
        Timer timer;
        timer.repeat = repeat;
        timer.period = ClampDelay(delayMs);
        if (function)
            timer.handler = TimerHandlerName(ctx);
        if (!timer.charge.Resize(TIMER_COST + timer.handler.size())) {
            m_thrown = PageValue::Error("", std::string(call) + ": " + CPageBudget::Get().RefusalText());
            return kThrow;
        }
        // Ids start again at 1 after the largest; one still in use is passed over.
        std::int32_t id = m_nextTimerId;
        while (m_timers.count(id))
            id = id == INT32_MAX ? 1 : id + 1;
        auto placed = m_timers.emplace(id, std::move(timer)).first;
        // The handler (argument 0) is the engine's to keep: filed under the id in a safe call.
        duk_dup(ctx, 0);
        if (duk_safe_call(ctx, file_timer_handler, &id, 1, 1) != DUK_EXEC_SUCCESS) {
            duk_pop(ctx);
            m_timers.erase(placed);
            m_thrown = PageValue::Error("", std::string(call) + ": the page's scripts have no room for the timer");
            return kThrow;
        }
        duk_pop(ctx);
        m_nextTimerId = id == INT32_MAX ? 1 : id + 1;
        m_host.StartPageTimer(id, placed->second.period, repeat);
        if (!m_timerSinks.empty() && m_timerSinks.back())
            m_timerSinks.back()(id);
        m_reply = PageValue::Number(id);
        return kReply;
    })
}

int CPageScript::JsSetTimeout(duk_context* ctx)
{
    return SetTimer(ctx, false);
}

int CPageScript::JsSetInterval(duk_context* ctx)
{
    return SetTimer(ctx, true);
}

int CPageScript::SetTimer(duk_context* ctx, bool repeat)
{
    if (duk_get_top(ctx) < 1)
        return 0;
    // What may run page code (a valueOf, a toString) or fail runs here, before the work.
    const double delay = duk_get_top(ctx) >= 2 ? duk_to_number(ctx, 1) : 0.0;
    duk_set_top(ctx, 1);
    const bool function = duk_is_function(ctx, 0);
    if (function) {
        duk_require_stack(ctx, 8);
        duk_dup(ctx, 0);
        if (duk_safe_call(ctx, push_function_naming, nullptr, 1, 3) != DUK_EXEC_SUCCESS) {
            duk_pop_3(ctx);
            duk_push_string(ctx, "a function");
            duk_push_undefined(ctx);
            duk_push_undefined(ctx);
        }
    } else {
        duk_to_string(ctx, 0);
    }
    duk_require_stack(ctx, 8);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.StartTimer(ctx, repeat, delay, function));
}

void CPageScript::StopTimer(std::int32_t id)
{
    if (m_timers.erase(id) == 0)
        return;
    m_host.StopPageTimer(id);
    duk_safe_call(m_ctx, forget_timer_handler, &id, 0, 0);
}

int CPageScript::ClearTimer(double v) noexcept
{
    VT_NATIVE_WORK("clearTimeout", {
        if (std::isfinite(v) && v >= 1 && v <= INT32_MAX)
            StopTimer(std::int32_t(v));
        return kNothing;
    })
}

int CPageScript::JsClearTimer(duk_context* ctx)
{
    const double id = duk_to_number(ctx, 0);
    duk_require_stack(ctx, 8);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.ClearTimer(id));
}

void CPageScript::FireTimer(std::int32_t id)
{
    const auto timer = m_timers.find(id);
    if (timer == m_timers.end() || m_ended)
        return;
    const bool repeat = timer->second.repeat;
    // A page may run so many callbacks in a second of its clock; a tick past them waits for the
    // next second, so that a page setting timers without end cannot hold the browser's loop.
    const std::uint64_t now = m_host.PageClock().value_or(0);
    if (now / 1000 != m_callbackSecond) {
        m_callbackSecond = now / 1000;
        m_callbacksThisSecond = 0;
    }
    if (m_callbackLimit != 0 && m_callbacksThisSecond >= m_callbackLimit) {
        timer->second.deferred = true;
        ++m_deferredTicks;
        m_host.StartPageTimer(id, std::int32_t(1000 - now % 1000), repeat);
        return;
    }
    ++m_callbacksThisSecond;
    if (std::exchange(timer->second.deferred, false) && repeat)
        m_host.StartPageTimer(id, timer->second.period, true); // on at its own period again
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
    // The arguments as the method takes them: texts coerced here, where page code may run.
    const duk_idx_t n = duk_get_top(ctx);
    for (duk_idx_t i = 0; i < n; ++i)
        if (!duk_is_undefined(ctx, i) && !duk_is_null(ctx, i) && !duk_is_boolean(ctx, i) && !duk_is_number(ctx, i))
            duk_safe_to_string(ctx, i);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kMethodKey);
    const duk_uint_t index = duk_get_uint(ctx, -1);
    duk_pop_2(ctx);
    duk_require_stack(ctx, 8);
    CPageScript& page = Of(ctx);
    return Answer(ctx, page, page.CallObjectMethod(ctx, index));
}

int CPageScript::CallObjectMethod(duk_context* ctx, unsigned index) noexcept
{
    VT_NATIVE_WORK("a page object's method", {
        const duk_idx_t n = duk_get_top(ctx);
        std::vector<PageValue> args;
        args.reserve(std::size_t(n));
        for (duk_idx_t i = 0; i < n; ++i) {
            if (duk_is_undefined(ctx, i)) {
                args.push_back(PageValue());
            } else if (duk_is_null(ctx, i)) {
                args.push_back(PageValue::Null());
            } else if (duk_is_boolean(ctx, i)) {
                args.push_back(PageValue::Bool(duk_get_boolean(ctx, i)));
            } else if (duk_is_number(ctx, i)) {
                args.push_back(PageValue::Number(duk_get_number(ctx, i)));
            } else {
                duk_size_t length = 0;
                const char* chars = duk_get_lstring(ctx, i, &length);
                args.push_back(PageValue::String(std::string(chars ? chars : "", chars ? length : 0)));
            }
        }
        if (index >= m_methods.size())
            return kNothing;
        // A copy: the method may define further objects.
        PageMethod method = m_methods[index];
        PageValue r = method(args);
        if (r.type == PageValue::Type::Error) {
            m_thrown = std::move(r);
            return kThrow;
        }
        m_reply = std::move(r);
        return kReply;
    })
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
