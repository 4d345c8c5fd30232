/*
 * Implements the menu calls over CMenuTable, the window system's table of menu states. LoadMenu
 * turns a module's flat list of resource items into nested menus with build_level, which walks the
 * list once through a shared position and recurses for each popup. Queries and changes address
 * items through find_item, either by position in one menu or by command across the menu and its
 * popups. TrackPopupMenu takes the choice from the backend or from the scripted dialogs state,
 * checks it against the menu, records it, and then answers it or posts WM_COMMAND.
 */
#include "platform/win32/Menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/win32/Message.h"
#include "platform/win32/WindowSystem.h"

namespace {

// Resource menus nest a few levels at most; deeper tables are taken as malformed.
constexpr int kMaximumDepth = 16;
// Only these option bits are copied into an item's state; the type is kept separately in
// CMenuItem::type.
constexpr UINT kStateBits = MF_CHECKED | MF_GRAYED | MF_DISABLED;

// Builds one level from items[pos...]; false when the table ends before the level does.
bool build_level(CWindowSystem& system, HMENU menu, const std::vector<CResourceRegistry::MenuItem>& items,
                 std::size_t& pos, int depth, bool topLevel)
{
    // Stops the recursion on a table whose popups never end.
    if (depth > kMaximumDepth)
        return false;
    while (pos < items.size()) {
        // pos is shared with the recursive calls, so after a popup's level returns it points past
        // that popup's items.
        const CResourceRegistry::MenuItem& source = items[pos++];
        CMenuItem item;
        item.text = source.text;
        item.state = source.option & kStateBits;
        if ((source.option & MF_POPUP) != 0) {
            item.type = MF_POPUP;
            // The popup is registered with this menu as its owner before its items are built, so
            // destroying the parent also removes the popup.
            item.submenu = system.NewHandle<HMENU>();
            system.Menus().Add(item.submenu, menu);
            system.Menus().Find(menu)->items.push_back(item);
            if (!build_level(system, item.submenu, items, pos, depth + 1, false))
                return false;
        } else if ((source.option & MF_SEPARATOR) != 0 || (source.id == 0 && source.text.empty())) {
            item.type = MF_SEPARATOR;
            system.Menus().Find(menu)->items.push_back(item);
        } else {
            item.type = MF_STRING;
            item.id = source.id;
            system.Menus().Find(menu)->items.push_back(item);
        }
        // MF_END marks the last item of a level. For the items P(popup), A, B(MF_END), C(MF_END):
        // A and B go into P, B's end returns to the top level, and C ends that level.
        if ((source.option & MF_END) != 0)
            return true;
    }
    // Running out of items is accepted only at the top level, whose last item need not carry
    // MF_END.
    return topLevel;
}

std::optional<UINT> resource_id(LPCSTR name)
{
    if (name == nullptr)
        return std::nullopt;
    // Integer names made by MAKEINTRESOURCE are used as the id directly.
    if (IS_INTRESOURCE(name))
        return UINT(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] != '#')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long id = std::strtoul(name + 1, &end, 10);
    // "#12" gives 12, while "#", "#12a" and "#70000" are refused.
    if (end == name + 1 || *end != '\0' || id > 0xffff)
        return std::nullopt;
    return UINT(id);
}

CMenuItem* find_item(HMENU menu, UINT item, UINT flags)
{
    return CWindowSystem::Get().Menus().FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
}

// Whether the command is an item that the user could choose in the menu.
bool choosable(HMENU menu, UINT command)
{
    // Command 0 means the menu was dismissed, so it is never an item to choose.
    if (command == 0)
        return false;
    const CMenuItem* item = CWindowSystem::Get().Menus().FindItem(menu, command, false);
    // The item is searched by command across the menu and its popups; grayed or disabled items are
    // refused.
    return item != nullptr && (item->state & (MF_GRAYED | MF_DISABLED)) == 0;
}

} // namespace

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    CWindowSystem& system = CWindowSystem::Get();
    const CResourceRegistry::Module* module = system.Resources().Find(instance);
    const std::optional<UINT> id = resource_id(name);
    if (module == nullptr || !id)
        return nullptr;
    auto resource = module->menus.find(*id);
    if (resource == module->menus.end())
        return nullptr;
    // The new menu is added before building so that build_level can append to it. On failure it is
    // destroyed together with every popup already made.
    const HMENU menu = system.NewHandle<HMENU>();
    system.Menus().Add(menu, nullptr);
    std::size_t pos = 0;
    if (!build_level(system, menu, resource->second, pos, 0, true)) {
        system.Menus().Destroy(menu);
        return nullptr;
    }
    return menu;
}

HMENU CreatePopupMenu()
{
    CWindowSystem& system = CWindowSystem::Get();
    const HMENU menu = system.NewHandle<HMENU>();
    system.Menus().Add(menu, nullptr);
    return menu;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text)
{
    CMenuTable& menus = CWindowSystem::Get().Menus();
    CMenuState* state = menus.Find(menu);
    if (state == nullptr)
        return FALSE;
    CMenuItem entry;
    // A null text is stored as an empty string.
    entry.text = text ? text : "";
    entry.state = flags & kStateBits;
    if ((flags & MF_POPUP) != 0) {
        CMenuState* popup = menus.Find(reinterpret_cast<HMENU>(item));
        // The popup is refused when it is unknown, already owned, or the menu itself.
        if (popup == nullptr || popup->owner != nullptr || popup->handle == menu)
            return FALSE;
        // Ownership moves to this menu, so DestroyMenu on this menu also destroys the popup.
        popup->owner = menu;
        entry.type = MF_POPUP;
        entry.submenu = popup->handle;
    } else if ((flags & MF_SEPARATOR) != 0) {
        entry.type = MF_SEPARATOR;
    } else {
        entry.type = MF_STRING;
        // For string items, the item value is the command id.
        entry.id = UINT(item);
    }
    menus.Find(menu)->items.push_back(entry);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu)
{
    return CWindowSystem::Get().Menus().Destroy(menu) ? TRUE : FALSE;
}

BOOL IsMenu(HMENU menu)
{
    return CWindowSystem::Get().Menus().Find(menu) != nullptr ? TRUE : FALSE;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    // A negative position would wrap to a large UINT, so it is refused first.
    if (position < 0)
        return nullptr;
    const CMenuItem* item = find_item(menu, UINT(position), MF_BYPOSITION);
    return item != nullptr && item->type == MF_POPUP ? item->submenu : nullptr;
}

int GetMenuItemCount(HMENU menu)
{
    const CMenuState* state = CWindowSystem::Get().Menus().Find(menu);
    return state ? int(state->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    if (position < 0)
        return UINT(-1);
    const CMenuItem* item = find_item(menu, UINT(position), MF_BYPOSITION);
    return item != nullptr && item->type != MF_POPUP ? item->id : UINT(-1);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const CMenuItem* entry = find_item(menu, item, flags);
    if (entry == nullptr)
        return UINT(-1);
    // Popups and separators add their type bit to the state bits.
    return entry->state | (entry->type == MF_STRING ? 0 : entry->type);
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferMax, UINT flags)
{
    const CMenuItem* entry = find_item(menu, item, flags);
    if (entry == nullptr)
        return 0;
    // Without a buffer, the full text length is answered.
    if (buffer == nullptr || bufferMax <= 0)
        return int(entry->text.size());
    // The text is cut to leave room for the terminator: "Open" with bufferMax 3 copies "Op" and
    // answers 2.
    const std::size_t length = std::min(entry->text.size(), std::size_t(bufferMax - 1));
    std::memcpy(buffer, entry->text.data(), length);
    buffer[length] = '\0';
    return int(length);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    CMenuItem* entry = find_item(menu, item, flags);
    if (entry == nullptr)
        return DWORD(-1);
    const DWORD previous = entry->state & MF_CHECKED;
    // Only the check bit changes; a flags value without MF_CHECKED clears it.
    entry->state = (entry->state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    CMenuItem* entry = find_item(menu, item, flags);
    if (entry == nullptr)
        return -1;
    // Answers the previous grayed and disabled bits, which are 0 when the item was enabled.
    const BOOL previous = BOOL(entry->state & (MF_GRAYED | MF_DISABLED));
    entry->state = (entry->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    CWindowSystem& system = CWindowSystem::Get();
    if (system.Menus().Find(menu) == nullptr || system.Windows().Find(owner) == nullptr)
        return FALSE;
    CUserDialogs& dialogs = system.Dialogs();
    UINT command = 0;
    std::optional<UINT> shown;
    // The native popup is shown only when no choice is scripted. If the backend gives no answer,
    // the scripted menuChoice is used.
    if (!dialogs.menuScripted)
        shown = system.Backend().TrackPopupNative(menu, POINT{x, y}, owner);
    command = shown ? *shown : dialogs.menuChoice;
    // A command that is 0, unknown or disabled becomes 0, which counts as dismissed.
    if (!choosable(menu, command))
        command = 0;
    // Every call that passes the handle checks is recorded with its final command.
    CUserDialogs::Record(system.Dialogs().popups, RecordedPopupMenu{menu, POINT{x, y}, owner, flags, command});
    if ((flags & TPM_RETURNCMD) != 0)
        return BOOL(command);
    // Without TPM_RETURNCMD, a real choice is posted to the owner rather than sent. A dismissal
    // posts nothing and still answers TRUE.
    if (command != 0)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(int(command), 0), 0);
    return TRUE;
}
