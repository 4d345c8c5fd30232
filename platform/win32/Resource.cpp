/*
 * Thin entry points over the window system's CResourceRegistry: registering offers a fresh handle,
 * which the registry keeps only for a new name, and lookups go by name or by handle.
 */
#include "platform/win32/Resource.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/WindowSystem.h"

HINSTANCE win32_register_module(const std::string& name, std::span<const MenuResource> menus,
                                std::span<const StringResource> strings)
{
    CWindowSystem& system = CWindowSystem::Instance();
    return system.Resources().Register(system.NewHandle<HINSTANCE>(), name, menus, strings);
}

HMODULE GetModuleHandle(LPCSTR name)
{
    // A null name answers null.
    if (name == nullptr)
        return nullptr;
    return CWindowSystem::Instance().Resources().FindByName(name);
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    const CResourceRegistry::Module* module = CWindowSystem::Instance().Resources().Find(instance);
    if (module == nullptr || buffer == nullptr || bufferMax <= 0)
        return 0;
    auto it = module->strings.find(id);
    if (it == module->strings.end()) {
        // A missing id still empties the buffer; a missing module or a size of 0 or less leaves
        // the buffer untouched.
        buffer[0] = '\0';
        return 0;
    }
    // Example: a 10-character string with bufferMax 5 copies 4 characters and the terminator,
    // answering 4.
    const std::size_t length = std::min(it->second.size(), std::size_t(bufferMax - 1));
    std::memcpy(buffer, it->second.data(), length);
    buffer[length] = '\0';
    return int(length);
}
