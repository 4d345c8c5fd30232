#pragma once

// What the window layer keeps for one window class and one window.

#include <map>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct CWindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
};

struct CWindowState {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // bottom of the z-order first
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    RECT rect{};   // client area, relative to the parent's client area (the screen for top-level windows)
    std::string title;
    bool visible = false;
    std::map<std::string, HANDLE> props; // keyed by the lower-case name: property names ignore case
    bool hasUpdate = false;               // the update region, kept as its bounding rectangle
    RECT update{};
    bool eraseBackground = false;
    unsigned beginPaints = 0; // BeginPaint calls so far: tells whether a WM_PAINT handler validated
    bool destroying = false;
};
