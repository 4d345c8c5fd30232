/*
 * Keeps classes by lower-cased name and windows by handle; z-order lives in the top-level list and
 * in each parent's children list, with later entries above earlier ones. The queries walk the
 * parent chain through Find, so a parent that is not in the table ends the chain as if the window
 * were top-level.
 */
#include "platform/win32/WindowTable.h"

#include <algorithm>

// Folds only ASCII A to Z; other bytes, UTF-8 included, stay as they are.
std::string win32_lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

ATOM CWindowTable::AddClass(const CWindowClass& windowClass)
{
    const std::string key = win32_lower(windowClass.name);
    if (key.empty() || m_classes.count(key) != 0)
        return 0;
    m_classes[key] = windowClass;
    // Atoms count up from 0xC000; once the counter reaches 0xFFFF every further class gets 0xFFFF,
    // so an atom is never 0, which is the failure answer.
    return m_nextAtom == 0xFFFF ? m_nextAtom : m_nextAtom++;
}

bool CWindowTable::RemoveClass(const std::string& name)
{
    return m_classes.erase(win32_lower(name)) != 0;
}

const CWindowClass* CWindowTable::FindClass(const std::string& name) const
{
    auto it = m_classes.find(win32_lower(name));
    return it == m_classes.end() ? nullptr : &it->second;
}

CWindowState* CWindowTable::Find(HWND window)
{
    if (window == nullptr)
        return nullptr;
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

CWindowState& CWindowTable::Add(std::unique_ptr<CWindowState> window)
{
    CWindowState& state = *window;
    // A null or unknown parent files the window as top-level; it is appended, so it starts above
    // its siblings.
    if (CWindowState* parent = Find(state.parent))
        parent->children.push_back(state.handle);
    else
        m_topLevels.push_back(state.handle);
    m_windows[state.handle] = std::move(window);
    return state;
}

void CWindowTable::Remove(HWND window)
{
    CWindowState* state = Find(window);
    if (state == nullptr)
        return;
    std::vector<HWND>& siblings = Find(state->parent) ? Find(state->parent)->children : m_topLevels;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    m_windows.erase(window);
}

void CWindowTable::Clear()
{
    m_windows.clear();
    m_topLevels.clear();
    // m_nextAtom is kept, so classes registered after a Clear get new atoms.
    m_classes.clear();
}

const std::vector<HWND>& CWindowTable::AllInPaintOrder() const
{
    m_paintOrder.clear();
    // Depth-first with an explicit stack, pushed in reverse so the bottom sibling pops first:
    // top-levels A, B with A's children a1, a2 give A, a1, a2, B.
    m_paintPending.assign(m_topLevels.rbegin(), m_topLevels.rend());
    while (!m_paintPending.empty()) {
        HWND window = m_paintPending.back();
        m_paintPending.pop_back();
        m_paintOrder.push_back(window);
        auto it = m_windows.find(window);
        if (it != m_windows.end())
            m_paintPending.insert(m_paintPending.end(), it->second->children.rbegin(), it->second->children.rend());
    }
    return m_paintOrder;
}

bool CWindowTable::IsShown(HWND window)
{
    for (CWindowState* state = Find(window); state != nullptr; state = Find(state->parent)) {
        if (!state->visible)
            return false;
    }
    // Without this an unknown handle would pass, since the loop never runs for it.
    return Find(window) != nullptr;
}

HWND CWindowTable::TopLevelOf(HWND window)
{
    CWindowState* state = Find(window);
    while (state != nullptr && Find(state->parent) != nullptr)
        state = Find(state->parent);
    return state ? state->handle : nullptr;
}

bool CWindowTable::IsWithin(HWND inner, HWND outer)
{
    if (outer == nullptr)
        return false;
    for (CWindowState* state = Find(inner); state != nullptr; state = Find(state->parent)) {
        if (state->handle == outer)
            return true;
    }
    return false;
}

POINT CWindowTable::ClientOrigin(HWND window)
{
    POINT origin{0, 0};
    // A top-level at (100, 50) holding a child at (10, 20) gives (110, 70); an unknown handle
    // gives (0, 0).
    for (CWindowState* state = Find(window); state != nullptr; state = Find(state->parent)) {
        origin.x += state->rect.left;
        origin.y += state->rect.top;
    }
    return origin;
}

HWND CWindowTable::WindowAt(POINT screen)
{
    return WindowAtWithin(m_topLevels, screen);
}

HWND CWindowTable::WindowAtWithin(const std::vector<HWND>& siblings, POINT screen)
{
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        CWindowState* state = Find(*it);
        if (state == nullptr || !state->visible)
            continue;
        const POINT origin = ClientOrigin(*it);
        const LONG width = state->rect.right - state->rect.left;
        const LONG height = state->rect.bottom - state->rect.top;
        // Right and bottom edges are outside; a hidden window hides its children from the search,
        // and children are only looked for inside their parent's area.
        if (screen.x < origin.x || screen.y < origin.y || screen.x >= origin.x + width || screen.y >= origin.y + height)
            continue;
        HWND inner = WindowAtWithin(state->children, screen);
        return inner ? inner : *it;
    }
    return nullptr;
}
