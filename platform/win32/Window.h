#pragma once

// Window classes, windows, window procedures and subclassing, window properties and geometry.

#include "platform/win32/Win32Constants.h"

ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);

// Creates the window, sends WM_CREATE (an answer of -1 destroys it again and gives null) and
// WM_SIZE, and shows it when the style has WS_VISIBLE. A child (WS_CHILD) needs a valid parent;
// its position is relative to the parent's client area. Windows have no frame: the window
// rectangle is the client rectangle.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY; then the window's timers, queued
// messages, focus and capture go, and its handle becomes invalid.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
// SW_HIDE hides, anything else shows. Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
HWND GetParent(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int bufferMax);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
HWND WindowFromPoint(POINT screen);

// GWLP_WNDPROC (subclassing: answers the procedure that was replaced), GWLP_USERDATA, GWLP_ID,
// GWLP_HINSTANCE, GWL_STYLE, GWL_EXSTYLE. 0 for an unknown slot or window.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND window, int index);
// Calls a window procedure kept from subclassing (a null procedure answers 0).
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window, WM_PAINT validates it, WM_ERASEBKGND
// answers 1, WM_SETCURSOR sets the class cursor, WM_RBUTTONUP (and the menu key, Shift+F10)
// sends WM_CONTEXTMENU, a child passes WM_CONTEXTMENU, WM_MOUSEWHEEL and WM_SETCURSOR to its
// parent first.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window properties; names ignore case.
BOOL SetProp(HWND window, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND window, LPCSTR name);
HANDLE RemoveProp(HWND window, LPCSTR name);

