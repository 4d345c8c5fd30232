#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WindowState.h"

// The window classes and windows of the process, with their parent and z-order relations.
class CWindowTable {
public:
    // The class atom; 0 when a class of that name (case ignored) exists already.
    ATOM AddClass(const CWindowClass& windowClass);
    bool RemoveClass(const std::string& name);
    const CWindowClass* FindClass(const std::string& name) const;

    CWindowState* Find(HWND window);
    CWindowState& Add(std::unique_ptr<CWindowState> window);
    // Forgets the window (its children must be gone already).
    void Remove(HWND window);
    void Clear();

    const std::vector<HWND>& TopLevels() const { return m_topLevels; }
    // Every window, parents before their children, bottom of the z-order first. The list is the
    // table's own, valid until the next call: the message loop asks for it on every turn and
    // should not allocate for it.
    const std::vector<HWND>& AllInPaintOrder() const;
    // Whether the window and all its ancestors are shown.
    bool IsShown(HWND window);
    // The top-level window that holds the window (the window itself for a top-level one).
    HWND TopLevelOf(HWND window);
    // Whether `inner` is `outer` or one of its descendants.
    bool IsWithin(HWND inner, HWND outer);
    // Screen position of the window's client origin as the window rectangles give it.
    POINT ClientOrigin(HWND window);
    // The deepest shown window whose client area holds the screen point, topmost first.
    HWND WindowAt(POINT screen);

private:
    HWND WindowAtWithin(const std::vector<HWND>& siblings, POINT screen);

    std::map<std::string, CWindowClass> m_classes;
    std::map<HWND, std::unique_ptr<CWindowState>> m_windows;
    std::vector<HWND> m_topLevels;
    mutable std::vector<HWND> m_paintOrder;
    mutable std::vector<HWND> m_paintPending;
    ATOM m_nextAtom = 0xC000;
};

std::string win32_lower(const std::string& text);
