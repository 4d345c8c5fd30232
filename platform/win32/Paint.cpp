/*
 * Keeps each window's update region as one bounding rectangle in its CWindowState, with an erase
 * flag and a count of BeginPaint calls. InvalidateRect grows the rectangle, and ValidateRect
 * clears it only when fully covered. BeginPaint reads and clears the region before handing out a
 * device context. win32_send_paint compares the BeginPaint count before and after WM_PAINT,
 * validating windows whose handler never began a paint.
 */
#include "platform/win32/Paint.h"

#include <algorithm>

#include "platform/win32/Gdi.h"
#include "platform/win32/Message.h"
#include "platform/win32/WindowSystem.h"

namespace {

void invalidate_one(CWindowState& state, const RECT* rect, bool erase)
{
    // The client rectangle is the window size at origin 0,0; for example {-10,-10,50,50} in a
    // 100x80 window is clipped to {0,0,50,50}.
    const RECT client{0, 0, state.rect.right - state.rect.left, state.rect.bottom - state.rect.top};
    RECT area = rect ? *rect : client;
    area.left = std::max(area.left, client.left);
    area.top = std::max(area.top, client.top);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    // An empty or fully outside area changes nothing, not even the erase flag.
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    // Two areas merge into their bounding box: {0,0,10,10} and {50,50,60,60} become {0,0,60,60}.
    if (state.hasUpdate) {
        state.update.left = std::min(state.update.left, area.left);
        state.update.top = std::min(state.update.top, area.top);
        state.update.right = std::max(state.update.right, area.right);
        state.update.bottom = std::max(state.update.bottom, area.bottom);
    } else {
        state.update = area;
        state.hasUpdate = true;
    }
    // Once asked for, erasing stays asked for until the region is validated.
    state.eraseBackground = state.eraseBackground || erase;
}

} // namespace

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    CWindowTable& windows = CWindowSystem::Get().Windows();
    if (window == nullptr) {
        // A null window invalidates the whole client area of each top-level window and answers
        // TRUE.
        for (HWND top : windows.TopLevels())
            invalidate_one(*windows.Find(top), nullptr, erase != FALSE);
        return TRUE;
    }
    CWindowState* state = windows.Find(window);
    if (state == nullptr)
        return FALSE;
    invalidate_one(*state, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    CWindowState* state = CWindowSystem::Get().Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    // Partial validation cannot shrink a bounding rectangle, so a rect that does not cover it
    // leaves the region and the erase flag as they were.
    if (rect == nullptr || (rect->left <= state->update.left && rect->top <= state->update.top &&
                            rect->right >= state->update.right && rect->bottom >= state->update.bottom)) {
        state->hasUpdate = false;
        state->update = {};
        state->eraseBackground = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL)
{
    CWindowState* state = CWindowSystem::Get().Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    // Without an update region the rectangle is zeroed; the erase argument is ignored.
    if (rect != nullptr)
        *rect = state->hasUpdate ? state->update : RECT{};
    return state->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    if (state->hasUpdate && system.Windows().IsShown(window))
        win32_send_paint(window);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr || paint == nullptr)
        return nullptr;
    // Counting here lets win32_send_paint tell whether the WM_PAINT handler painted.
    ++state->beginPaints;
    // The erase flag and rectangle are read before ValidateRect clears them.
    const bool erase = state->hasUpdate && state->eraseBackground;
    paint->rcPaint = state->hasUpdate ? state->update : RECT{};
    ValidateRect(window, nullptr);
    const HDC dc = GetDC(window);
    paint->hdc = dc;
    paint->fErase = FALSE;
    if (erase)
        paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

LRESULT win32_send_paint(HWND window)
{
    CWindowTable& windows = CWindowSystem::Get().Windows();
    CWindowState* state = windows.Find(window);
    if (state == nullptr)
        return 0;
    // The window is found again after SendMessage because the handler may have destroyed it, which
    // would leave the earlier pointer dangling.
    const unsigned before = state->beginPaints;
    const LRESULT result = SendMessage(window, WM_PAINT, 0, 0);
    state = windows.Find(window);
    if (state != nullptr && state->beginPaints == before)
        ValidateRect(window, nullptr);
    return result;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint == nullptr)
        return FALSE;
    // Releases the context BeginPaint got; the window argument is not used.
    CWindowSystem::Get().Gdi().RemoveContext(paint->hdc);
    return TRUE;
}
