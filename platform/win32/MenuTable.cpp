/*
 * Keeps each menu's state in a map keyed by handle and owned through unique_ptr. The reference
 * from Add and the pointers from Find stay valid until that menu is erased.
 */
#include "platform/win32/MenuTable.h"

#include "platform/win32/Win32Constants.h"

CMenuState* CMenuTable::Find(HMENU menu)
{
    auto it = m_menus.find(menu);
    return it == m_menus.end() ? nullptr : it->second.get();
}

CMenuState& CMenuTable::Add(HMENU handle, HMENU owner)
{
    auto state = std::make_unique<CMenuState>();
    state->handle = handle;
    state->owner = owner;
    CMenuState& ref = *state;
    m_menus[handle] = std::move(state);
    return ref;
}

bool CMenuTable::Destroy(HMENU menu)
{
    CMenuState* state = Find(menu);
    if (state == nullptr)
        return false;
    // Popup handles are collected before the erase, because erasing frees the state that holds the
    // items.
    std::vector<HMENU> popups;
    for (const CMenuItem& item : state->items) {
        if (item.submenu != nullptr)
            popups.push_back(item.submenu);
    }
    m_menus.erase(menu);
    for (HMENU popup : popups)
        Destroy(popup);
    return true;
}

CMenuItem* CMenuTable::FindItem(HMENU menu, UINT item, bool byPosition)
{
    CMenuState* state = Find(menu);
    if (state == nullptr)
        return nullptr;
    if (byPosition)
        return item < state->items.size() ? &state->items[item] : nullptr;
    // The search is depth first, so a command inside an earlier popup is found before a later item
    // with the same id.
    for (CMenuItem& entry : state->items) {
        if (entry.type == MF_POPUP) {
            if (CMenuItem* inner = FindItem(entry.submenu, item, false))
                return inner;
        } else if (entry.type != MF_SEPARATOR && entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}
