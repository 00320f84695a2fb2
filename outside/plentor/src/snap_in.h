// Report snap-ins as the control finds them in the registry, and one report run through one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plentor {

/// One registered snap-in: its key name under the snap-ins key, its "Name" and its "Server"
/// (the ProgID the control creates).
struct SnapIn {
    std::string key;
    std::string name;
    std::string server;
};

/// Every subkey of HKLM "SOFTWARE\Mirabus\Tamvel\SnapIns" with a text "Server", in key order.
/// A key without it (one that only holds another program's values) is skipped.
std::vector<SnapIn> registeredSnapIns();

/// The report type of an item type of the tree: 0 whole catalog, 1 whole set, 2-5 a kind of a
/// set, 6-8 and 100 one item.
int32_t reportTypeOf(int16_t itemType);

/// Creates the snap-in in process by its ProgID, gives it `languages` and calls its Report
/// (dispatch id 4) with the type, the catalog folder, the set and the item. The call returns
/// when the snap-in's wizard closes. False with `*err` when the object cannot be created or
/// the call fails.
bool runReport(const SnapIn& snapIn, int32_t typeId, const std::string& catalogFolder,
               const std::string& setName, const std::string& item, const std::string& languages,
               std::string* err);

}  // namespace plentor
