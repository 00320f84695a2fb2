// Declarative registration: a tree of keys and string values under HKEY_CLASSES_ROOT that a
// server writes when it registers and removes again, exactly, when it unregisters.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/types.h"

namespace platform::com {

/// How a key behaves at registration and removal:
/// - Normal: created when missing; at removal its declared values go, then the key itself
///   when nothing else is left in it.
/// - NoRemove: created when missing, never removed; its declared subkeys are.
/// - ForceRemove: deleted with everything in it before it is written, and deleted whole at
///   removal.
enum class KeyFlag { Normal, NoRemove, ForceRemove };

/// One key of a registration script. Names and data may hold `%NAME%` variables (see
/// Substitutions); "%%" stands for one '%'. A key name may not hold '\'.
struct RegKey {
    explicit RegKey(std::string keyName) : name(std::move(keyName)) {}

    RegKey& noRemove() {
        flag = KeyFlag::NoRemove;
        return *this;
    }
    RegKey& forceRemove() {
        flag = KeyFlag::ForceRemove;
        return *this;
    }
    /// The key's default string value.
    RegKey& value(std::string data) {
        defaultValue = std::move(data);
        return *this;
    }
    /// A named string value.
    RegKey& value(std::string valueName, std::string data) {
        values.emplace_back(std::move(valueName), std::move(data));
        return *this;
    }
    RegKey& key(RegKey sub) {
        subkeys.push_back(std::move(sub));
        return *this;
    }

    std::string name;
    KeyFlag flag = KeyFlag::Normal;
    std::optional<std::string> defaultValue;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<RegKey> subkeys;
};

/// Values of the `%NAME%` variables, e.g. {"MODULE", "/usr/lib/x.so"}.
using Substitutions = std::vector<std::pair<std::string, std::string>>;

/// Writes the script's keys under HKEY_CLASSES_ROOT. E_INVALIDARG (nothing written) for an
/// unknown variable or a bad key name. When a write fails, what was written is removed again
/// and the result is SELFREG_E_CLASS.
HRESULT registerScript(std::span<const RegKey> script, const Substitutions& vars);
/// Removes what the script declares (see KeyFlag); keys and values that are not there are no
/// failure. SELFREG_E_CLASS when a deletion fails, E_INVALIDARG as for registerScript.
HRESULT unregisterScript(std::span<const RegKey> script, const Substitutions& vars);

}  // namespace platform::com
