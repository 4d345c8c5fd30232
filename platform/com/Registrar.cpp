/*
 * Drives a registration in three steps that must come in order: Open reads the registry file into
 * a tree, ApplyScript changes that tree, and Commit writes it back.
 */
#include "platform/com/Registrar.h"

#include "platform/com/RegistryScript.h"

bool Registrar::Open()
{
    open_ = registry_.Load(error_);
    return open_;
}

bool Registrar::ApplyScript(std::string_view script, bool doRegister)
{
    if (!open_) {
        error_ = "the registry is not open";
        return false;
    }
    std::string problem;
    // Replacements are made before parsing, so each %NAME% value is parsed as part of the script
    // text.
    auto text = expand_registry_script(script, replacements_, problem);
    if (!text) {
        error_ = "registry script: " + problem;
        return false;
    }
    auto parsed = parse_registry_script(*text, problem);
    if (!parsed) {
        error_ = "registry script: " + problem;
        return false;
    }
    if (doRegister)
        registry_script_register(registry_.ClassesRoot(), *parsed);
    else
        registry_script_unregister(registry_.ClassesRoot(), *parsed);
    return true;
}

bool Registrar::Commit()
{
    if (!open_) {
        error_ = "the registry is not open";
        return false;
    }
    return registry_.Save(error_);
}
