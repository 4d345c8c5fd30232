#pragma once

#include <string>

#include "core/events/Event.h"

// A mouse or key action of the user.
class CUserEvent : public CEvent {
public:
    CUserEvent();
    ~CUserEvent() override;

    std::string GetAttribute(const std::string& name) override;

    // A name of the event type table (any case) sets the code; anything else leaves it.
    void SetEventType(const char* text);
    // A key name of the table sets its virtual-key code; any other text makes a character key that
    // matches the first character of the text.
    void SetKey(const char* text);
    const std::string& GetKeyText() const { return m_keyText; }
    bool IsCharKey() const { return m_isCharKey != 0; }
    int GetKeyCode() const { return m_keyCode; }
    // Whether a typed key matches this event's key.
    bool MatchesKey(int virtualKey, int character) const;

private:
    unsigned char m_isCharKey = 0;
    int m_keyCode = -1;
    std::string m_keyText;
};
