#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "core/SceneElement.h"

class CEvent;

// A scene element that can own events: the scene and every scene object. An event has exactly
// one owner, the target it was added to; the scene also files its solids' events in an index
// that owns nothing (CScene::FileEvent).
class CEventTarget : public CSceneElement {
public:
    // The page-script calls of this target's key events that match the key; empty by default.
    virtual std::string GetKeyEventScript(int eventType, int virtualKey, int character);
    virtual CEvent* FindEvent(const char* name);
    // Takes the event over; a target that keeps no events lets it go.
    virtual void AddEvent(std::unique_ptr<CEvent> event);
    // Hands one of this target's events back to the caller; null when it is not one of them.
    virtual std::unique_ptr<CEvent> TakeEvent(CEvent* event);

    // One page-script call: args[0] is the handler (page code, used as written), then "(",
    // each further argument escaped inside double quotes, separated by commas, then ");".
    // n <= 0 or an empty handler gives the empty text.
    static std::string FormatScriptCall(const std::string* args, int n);
    static std::string FormatScriptCall(std::initializer_list<std::string> args);
};
