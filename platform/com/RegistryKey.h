#pragma once

// One key of the registry tree: named values and subkeys, both kept in the order they were
// first written. Names compare without regard to ASCII case, as the registry's do, and keep
// the case they were created with.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class RegistryValueType { String, Dword };

struct RegistryValue {
    std::string name; // empty: the key's default value
    RegistryValueType type = RegistryValueType::String;
    std::string data; // a Dword is kept as its decimal text
};

bool registry_names_equal(std::string_view a, std::string_view b);

class RegistryKey {
public:
    explicit RegistryKey(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    RegistryKey* Find(std::string_view name);
    const RegistryKey* Find(std::string_view name) const;
    // The subkey named so, created when missing.
    RegistryKey& Create(std::string_view name);
    // Removes the subkey with everything under it; false when there was none.
    bool Remove(std::string_view name);
    const std::vector<std::unique_ptr<RegistryKey>>& Subkeys() const { return subkeys_; }

    void SetValue(std::string_view name, std::string data, RegistryValueType type = RegistryValueType::String);
    const RegistryValue* Value(std::string_view name) const;
    bool RemoveValue(std::string_view name);
    const std::vector<RegistryValue>& Values() const { return values_; }

    // A key path below this one, parts separated by backslashes ("CLSID\\{...}\\InprocServer32").
    RegistryKey* FindPath(std::string_view path);
    const RegistryKey* FindPath(std::string_view path) const;
    RegistryKey& CreatePath(std::string_view path);

private:
    std::string name_;
    std::vector<RegistryValue> values_;
    std::vector<std::unique_ptr<RegistryKey>> subkeys_;
};
