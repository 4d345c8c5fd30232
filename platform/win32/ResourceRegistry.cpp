/*
 * Stores copies of each module's menus and strings keyed by handle, with lookup by name done by
 * scanning.
 */
#include "platform/win32/ResourceRegistry.h"

HINSTANCE CResourceRegistry::Register(HINSTANCE newHandle, const std::string& name, std::span<const MenuResource> menus,
                                      std::span<const StringResource> strings)
{
    // A known name keeps its handle, so handles already given out stay valid, and the offered new
    // handle goes unused.
    HINSTANCE handle = FindByName(name);
    if (handle == nullptr)
        handle = newHandle;
    // A fresh Module replaces the old one whole, so resources left out of a new registration are
    // gone.
    Module module;
    module.name = name;
    for (const MenuResource& menu : menus) {
        // Menus that share an id append their items to one list.
        std::vector<MenuItem>& items = module.menus[menu.id];
        for (const MenuResourceItem& item : menu.items)
            items.push_back({item.option, item.id, item.text ? item.text : ""});
    }
    for (const StringResource& text : strings)
        module.strings[text.id] = text.text ? text.text : "";
    m_modules[handle] = std::move(module);
    return handle;
}

const CResourceRegistry::Module* CResourceRegistry::Find(HINSTANCE module) const
{
    auto it = m_modules.find(module);
    return it == m_modules.end() ? nullptr : &it->second;
}

HINSTANCE CResourceRegistry::FindByName(const std::string& name) const
{
    // Linear in the number of modules; names stay unique because Register reuses a known name's
    // handle.
    for (const auto& [handle, module] : m_modules) {
        if (module.name == name)
            return handle;
    }
    return nullptr;
}
