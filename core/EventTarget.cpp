#include "core/EventTarget.h"

#include "core/events/Event.h"
#include "core/ScriptText.h"

std::string CEventTarget::GetKeyEventScript(int, int, int)
{
    return std::string();
}

CEvent* CEventTarget::FindEvent(const char*)
{
    return nullptr;
}

void CEventTarget::AddEvent(std::unique_ptr<CEvent>) {}

std::unique_ptr<CEvent> CEventTarget::TakeEvent(CEvent*)
{
    return nullptr;
}

std::string CEventTarget::FormatScriptCall(const std::string* args, int n)
{
    // An event without a handler makes no call.
    if (n <= 0 || !args || args[0].empty())
        return std::string();
    std::string out = args[0];
    out += '(';
    for (int i = 1; i < n; ++i) {
        if (i > 1)
            out += ',';
        out += '"';
        script_append_escaped(out, args[i]);
        out += '"';
    }
    out += ");";
    return out;
}

std::string CEventTarget::FormatScriptCall(std::initializer_list<std::string> args)
{
    return FormatScriptCall(args.begin(), int(args.size()));
}
