// The automation class's registration under HKEY_CLASSES_ROOT: written at each start and on
// "Regserver", removed on "Unregserver".
#pragma once

#include <string>

namespace abaxen {

constexpr const char* kProgId = "Abaxen.Abaxen";
constexpr const char* kClassId = "{6B1E2A4C-93D5-4F08-A7C1-5E3D9B20F47A}";
constexpr const char* kClassDescription = "Quenvar Standard Program ID Calculator";

/// Writes the eight entries, each the default text of a key created when missing; an entry
/// that cannot be written is skipped. `programPath` goes into LocalServer32. False when an
/// entry failed, with the registry's reason of the first failure in *why (when given).
bool RegisterServer(const std::string& programPath, std::string* why = nullptr);

/// Deletes the class key's subkeys, the class key, the ProgID's CLSID key and the ProgID key,
/// in this order, going on after failures. False when a key that exists could not be deleted,
/// with the registry's reason of the first failure in *why (when given).
bool UnregisterServer(std::string* why = nullptr);

}  // namespace abaxen
