#pragma once

// A registry script: the text form in which a server describes its keys under
// HKEY_CLASSES_ROOT, and in which the registry file itself is kept.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {...} = s 'Vantri player object'
//           {
//               InprocServer32 = s '%MODULE%'
//               val ThreadingModel = s 'Apartment'
//           }
//       }
//   }
//
// Names are bare words or quoted with single quotes (a doubled quote stands for one); a value is
// `s` (text) or `d` (number). `NoRemove` keeps a key when unregistering, `ForceRemove` deletes
// it with everything under it before registering, `Delete` deletes it when registering.

#include "platform/com/RegistryKey.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct RegistryScriptKey {
    std::string name;
    bool noRemove = false;
    bool forceRemove = false;
    bool deleteKey = false;
    std::optional<RegistryValue> defaultValue;
    std::vector<RegistryValue> values; // `val` lines
    std::vector<RegistryScriptKey> subkeys;
};

struct RegistryScript {
    std::vector<RegistryScriptKey> keys; // under HKEY_CLASSES_ROOT
};

// Nesting deeper than this is refused: a script is short, a registry file is read from disk.
constexpr int kRegistryScriptMaxDepth = 64;

// Parses a script; on failure `error` says what and on which line.
std::optional<RegistryScript> parse_registry_script(std::string_view text, std::string& error);

// Replaces each %NAME% by its text, with single quotes doubled so that the text stays one quoted
// value; "%%" is one percent sign. An unknown name is an error.
std::optional<std::string> expand_registry_script(std::string_view text,
                                                  const std::vector<std::pair<std::string, std::string>>& variables,
                                                  std::string& error);

// Applies the script to the tree under HKEY_CLASSES_ROOT.
void registry_script_register(RegistryKey& root, const RegistryScript& script);
// Removes what the script registered: keys marked NoRemove stay (their listed values and
// subkeys go); a key of the script is removed with what it holds once none of its subkeys is
// left over from elsewhere, except a ForceRemove key, which is removed whole. The shared roots
// (CLSID, Interface, TypeLib, AppID) are never removed.
void registry_script_unregister(RegistryKey& root, const RegistryScript& script);

// The tree written back as a script, every name quoted.
std::string format_registry_script(const RegistryKey& root);
