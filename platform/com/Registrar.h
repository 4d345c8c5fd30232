#pragma once

// Applies a server's registry script to the registry file: load, change, write back. Any
// failure leaves the file as it was.

#include "platform/com/Registry.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Registrar {
public:
    explicit Registrar(std::string registryPath) : registry_(std::move(registryPath)) {}

    // %NAME% in the script becomes `value` (MODULE: the server's file).
    void AddReplacement(std::string name, std::string value) { replacements_.emplace_back(std::move(name), std::move(value)); }

    // Reads the registry file; false (with Error()) when it is unreadable or corrupt.
    bool Open();
    // Registers (or unregisters) the script in the tree read by Open.
    bool ApplyScript(std::string_view script, bool doRegister);
    RegistryKey& ClassesRoot() { return registry_.ClassesRoot(); }
    // Writes the tree back to the file.
    bool Commit();

    const std::string& Error() const { return error_; }

private:
    Registry registry_;
    std::vector<std::pair<std::string, std::string>> replacements_;
    std::string error_;
    bool open_ = false;
};
