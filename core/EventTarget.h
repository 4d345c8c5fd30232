#pragma once

#include <initializer_list>
#include <string>

#include "core/SceneElement.h"

class CEvent;

// A scene element that can own events: the scene and every scene object.
class CEventTarget : public CSceneElement {
public:
    virtual void RemoveEvent(CEvent* event);
    // The page-script calls of this target's key events that match the key; empty by default.
    virtual std::string GetKeyEventScript(int eventType, int virtualKey, int character);
    virtual CEvent* FindEvent(const char* name);
    virtual void AddEvent(CEvent* event);

    // One page-script call: args[0] is the handler (page code, used as written), then "(",
    // each further argument escaped inside double quotes, separated by commas, then ");".
    // n <= 0 or an empty handler gives the empty text.
    static std::string FormatScriptCall(const std::string* args, int n);
    static std::string FormatScriptCall(std::initializer_list<std::string> args);
};
