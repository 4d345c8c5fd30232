/*
 * Declares the registry's owned copies of menu items and strings, held per module handle in
 * ordered maps.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/Resource.h"

// The registered modules and copies of their resources.
class CResourceRegistry {
public:
    // Owning copy of MenuResourceItem, with its text held as a std::string instead of a caller
    // pointer.
    struct MenuItem {
        UINT option;
        UINT id;
        std::string text;
    };

    struct Module {
        std::string name;
        // Menu id to its flat item list, in the order given, with MF_POPUP and MF_END still
        // marking levels.
        std::map<UINT, std::vector<MenuItem>> menus;
        std::map<UINT, std::string> strings;
    };

    HINSTANCE Register(HINSTANCE newHandle, const std::string& name, std::span<const MenuResource> menus,
                       std::span<const StringResource> strings);
    const Module* Find(HINSTANCE module) const;
    HINSTANCE FindByName(const std::string& name) const;

private:
    std::map<HINSTANCE, Module> m_modules;
};
