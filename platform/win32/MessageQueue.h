#pragma once

#include <deque>
#include <optional>

#include "platform/win32/Win32Types.h"

// Posted messages of the one user-interface thread, and the quit request.
class CMessageQueue {
public:
    void Post(const MSG& message) { m_messages.push_back(message); }
    // Translated characters go right after the key message that made them.
    void PostFront(const MSG& message) { m_messages.push_front(message); }
    // The first message that passes the filters (null window: any; min = max = 0: any message).
    std::optional<MSG> Take(HWND window, UINT minMessage, UINT maxMessage, bool remove);
    void DropFor(HWND window);
    void Clear();
    bool Empty() const { return m_messages.empty(); }

    void RequestQuit(int code)
    {
        m_quit = true;
        m_quitCode = code;
    }
    bool QuitRequested() const { return m_quit; }
    int QuitCode() const { return m_quitCode; }
    void ClearQuit() { m_quit = false; }

private:
    std::deque<MSG> m_messages;
    bool m_quit = false;
    int m_quitCode = 0;
};

// Whether a message number passes a Get/PeekMessage range (0, 0 passes all).
inline bool win32_message_in_range(UINT message, UINT minMessage, UINT maxMessage)
{
    return (minMessage == 0 && maxMessage == 0) || (message >= minMessage && message <= maxMessage);
}
