/*
 * Keeps posted messages in a deque searched front to back, so Take finds the oldest message that
 * passes the window and range filters and, when removing, erases only that one.
 */
#include "platform/win32/MessageQueue.h"

#include <algorithm>

std::optional<MSG> CMessageQueue::Take(HWND window, UINT minMessage, UINT maxMessage, bool remove)
{
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (window != nullptr && it->hwnd != window)
            continue;
        if (!win32_message_in_range(it->message, minMessage, maxMessage))
            continue;
        // Copied before erase, which invalidates the iterator.
        MSG message = *it;
        if (remove)
            m_messages.erase(it);
        return message;
    }
    return std::nullopt;
}

void CMessageQueue::DropFor(HWND window)
{
    std::erase_if(m_messages, [&](const MSG& m) { return m.hwnd == window; });
}

void CMessageQueue::Clear()
{
    m_messages.clear();
    // Clearing also forgets a pending quit request and its code.
    m_quit = false;
    m_quitCode = 0;
}
