/*
 * Keeps the system cursor handles and the current cursor in the window system's input state.
 * LoadCursor makes one handle per accepted id on first request and hands back that same handle
 * afterwards. SetCursor stores the new handle, and on a change also records it with the dialogs
 * and tells the backend its id. win32_cursor_id turns a handle back into that id by scanning the
 * stored ids.
 */
#include "platform/win32/Cursor.h"

#include "platform/win32/WindowSystem.h"

namespace {

constexpr UINT kSystemCursors[] = {32512, 32513, 32514, 32515, 32649, 32650};

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // Only a null module with an integer resource id is accepted; a string name gives null.
    if (instance != nullptr || name == nullptr || !IS_INTRESOURCE(name))
        return nullptr;
    const UINT id = UINT(reinterpret_cast<std::uintptr_t>(name));
    bool known = false;
    for (UINT systemId : kSystemCursors)
        known = known || systemId == id;
    if (!known)
        return nullptr;
    CWindowSystem& system = CWindowSystem::Get();
    // The slot is kept per id, so later calls with the same id return the handle made the first
    // time.
    HCURSOR& cursor = system.Input().systemCursors[id];
    if (cursor == nullptr)
        cursor = system.NewHandle<HCURSOR>();
    return cursor;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CWindowSystem& system = CWindowSystem::Get();
    const HCURSOR previous = system.Input().cursor;
    system.Input().cursor = cursor;
    // Setting the cursor it already has changes nothing else: nothing is recorded and the backend
    // is not called.
    if (cursor != previous) {
        CUserDialogs::Record(system.Dialogs().cursors, cursor);
        system.Backend().CursorNative(win32_cursor_id(cursor));
    }
    return previous;
}

HCURSOR GetCursor()
{
    return CWindowSystem::Get().Input().cursor;
}

UINT win32_cursor_id(HCURSOR cursor)
{
    if (cursor == nullptr)
        return 0;
    // A linear scan; a handle that LoadCursor did not give out gets 0.
    for (const auto& [id, handle] : CWindowSystem::Get().Input().systemCursors) {
        if (handle == cursor)
            return id;
    }
    return 0;
}
