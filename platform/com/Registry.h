#pragma once

// The file-backed registry: the HKEY_CLASSES_ROOT tree in which servers register their classes
// and containers look them up. The file is a registry script under a first line naming the
// format. It lives at VANTRI_REGISTRY when set, else in the user's configuration folder; never
// in a system-wide place.

#include "platform/com/ComTypes.h"
#include "platform/com/RegistryKey.h"

#include <optional>
#include <string>

constexpr const char* kRegistryFileHeader = "VantriRegistry 1";
// A registry file larger than this is not read: it cannot be one that servers wrote.
constexpr std::size_t kRegistryFileMaxBytes = 16u << 20;

// VANTRI_REGISTRY, else $XDG_CONFIG_HOME/vantri/registry, else ~/.config/vantri/registry;
// empty when no user folder is known.
std::string registry_default_path();

class Registry {
public:
    explicit Registry(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Reads the file. A missing file is an empty registry; an unreadable or corrupt one is an
    // error (the message in `error`) and leaves the tree empty, so that nothing is written over it.
    bool Load(std::string& error);
    // Writes the tree: to a new file beside the old one, then renamed over it, so that a reader
    // sees either the old registry or the new one. Creates the folder (owner only) when missing.
    bool Save(std::string& error) const;

    RegistryKey& ClassesRoot() { return root_; }
    const RegistryKey& ClassesRoot() const { return root_; }

    // The text value `name` (empty: the default value) of a key path; none when either is missing.
    std::optional<std::string> QueryString(std::string_view keyPath, std::string_view name = {}) const;

private:
    std::string path_;
    RegistryKey root_{"HKEY_CLASSES_ROOT"};
};

// The file of the in-process server registered for a class (CLSID\{...}\InprocServer32).
std::optional<std::string> registry_inproc_server(const Registry& registry, const CLSID& clsid);
