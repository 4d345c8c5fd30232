/*
 * Finds, creates and removes subkeys and values on one registry key, each by linear search with
 * ASCII case ignored, and walks backslash-separated key paths over them. Subkeys are held by
 * unique_ptr in insertion order, so removing one destroys its whole subtree, and pointers to other
 * keys stay valid as the vector grows. FindPath and CreatePath share one walker and differ only in
 * whether a missing part ends the walk or is created.
 */
#include "platform/com/RegistryKey.h"

#include <algorithm>

#include "platform/text/Ascii.h"

namespace {

// Calls `step` with each non-empty part of a backslash-separated path; stops when it answers null.
template <class Key, class Step>
Key* walk(Key* key, std::string_view path, Step step)
{
    while (key && !path.empty()) {
        std::size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
        if (!part.empty())
            key = step(key, part);
    }
    return key;
}

} // namespace

bool registry_names_equal(std::string_view a, std::string_view b)
{
    return ascii_equal_ignoring_case(a, b);
}

RegistryKey* RegistryKey::Find(std::string_view name)
{
    for (auto& k : subkeys_)
        if (registry_names_equal(k->name_, name))
            return k.get();
    return nullptr;
}

const RegistryKey* RegistryKey::Find(std::string_view name) const
{
    // Reuses the non-const search; the pointer goes back as const, so nothing changes through it.
    return const_cast<RegistryKey*>(this)->Find(name);
}

RegistryKey& RegistryKey::Create(std::string_view name)
{
    // An existing key is returned unchanged and keeps the case it was first created with:
    // Create("clsid") after Create("CLSID") returns CLSID.
    if (RegistryKey* k = Find(name))
        return *k;
    subkeys_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    return *subkeys_.back();
}

bool RegistryKey::Remove(std::string_view name)
{
    auto it = std::find_if(subkeys_.begin(), subkeys_.end(),
                           [&](const auto& k) { return registry_names_equal(k->name_, name); });
    if (it == subkeys_.end())
        return false;
    // Erasing the unique_ptr destroys the key and every key below it.
    subkeys_.erase(it);
    return true;
}

void RegistryKey::SetValue(std::string_view name, std::string data, RegistryValueType type)
{
    for (auto& v : values_) {
        // An existing name gets new data and type in place, keeping its position and its
        // first-written case.
        if (registry_names_equal(v.name, name)) {
            v.data = std::move(data);
            v.type = type;
            return;
        }
    }
    values_.push_back({std::string(name), type, std::move(data)});
}

const RegistryValue* RegistryKey::Value(std::string_view name) const
{
    for (const auto& v : values_)
        if (registry_names_equal(v.name, name))
            return &v;
    return nullptr;
}

bool RegistryKey::RemoveValue(std::string_view name)
{
    auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& v) { return registry_names_equal(v.name, name); });
    if (it == values_.end())
        return false;
    values_.erase(it);
    return true;
}

RegistryKey* RegistryKey::FindPath(std::string_view path)
{
    // A missing part makes Find answer null, which stops the walk and makes the whole lookup null.
    return walk(this, path, [](RegistryKey* k, std::string_view part) { return k->Find(part); });
}

const RegistryKey* RegistryKey::FindPath(std::string_view path) const
{
    return const_cast<RegistryKey*>(this)->FindPath(path);
}

RegistryKey& RegistryKey::CreatePath(std::string_view path)
{
    // Create never answers null, so the dereference holds; an empty path returns this key.
    return *walk(this, path, [](RegistryKey* k, std::string_view part) { return &k->Create(part); });
}
