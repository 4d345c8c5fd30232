#pragma once

#include <string>
#include <vector>

#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"

// A window class whose procedure records every message it gets, for tests of the window layer.
struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class MessageLog {
public:
    // Starts the headless window layer afresh and registers the logging class.
    static void Reset();
    static HWND Create(int x, int y, int width, int height, HWND parent = nullptr, DWORD style = WS_VISIBLE);
    static std::vector<LoggedMessage>& Messages();
    // The messages of one kind, in order.
    static std::vector<LoggedMessage> Only(UINT message);
    // The message numbers in order, leaving out the kinds given.
    static std::vector<UINT> Sequence(std::initializer_list<UINT> leaveOut = {});
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

inline std::vector<LoggedMessage>& MessageLog::Messages()
{
    static std::vector<LoggedMessage> messages;
    return messages;
}

inline LRESULT MessageLog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Messages().push_back({window, message, wParam, lParam});
    return DefWindowProc(window, message, wParam, lParam);
}

inline void MessageLog::Reset()
{
    headless_reset();
    Messages().clear();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &MessageLog::Proc;
    windowClass.lpszClassName = "LoggedWindow";
    RegisterClass(&windowClass);
}

inline HWND MessageLog::Create(int x, int y, int width, int height, HWND parent, DWORD style)
{
    if (parent != nullptr)
        style |= WS_CHILD;
    const HWND window = CreateWindow("LoggedWindow", "test", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    headless_pump();
    Messages().clear();
    return window;
}

inline std::vector<LoggedMessage> MessageLog::Only(UINT message)
{
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : Messages()) {
        if (m.message == message)
            out.push_back(m);
    }
    return out;
}

inline std::vector<UINT> MessageLog::Sequence(std::initializer_list<UINT> leaveOut)
{
    std::vector<UINT> out;
    for (const LoggedMessage& m : Messages()) {
        bool skip = false;
        for (UINT kind : leaveOut)
            skip = skip || kind == m.message;
        if (!skip)
            out.push_back(m.message);
    }
    return out;
}
