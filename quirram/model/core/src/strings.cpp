// The resource model's string table: message texts by string id.
#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "quirram/model/core/strings.h"

namespace quirram {

namespace {

constexpr platform::resources::StringEntry kStrings[] = {
    {101, "No error."},
    {102, "Bad parameter."},
    {103, "Wrong file type."},
    {104, "Bad checksum."},
    {105, "Item not found."},
    {106, "VESK_ERR_FILE_INFO"},
    {107, "System error."},
    {108, "Truncated."},
    {109, "Catalog is stale."},
    {110, "Wrong version."},
    {111, "Wrong format version."},
    {112, "VESK_ERR_NEW"},
    {113, "Write error."},
    {114, "Access denied."},
    {115, "Disk full."},
    {116, "VESK_ERR_DUPLICATE"},
    {117, "Not a VESK catalog."},
    {118, "Not a string resource file."},
    {119, "Not a type file."},
    {120, "Not a functional profile file."},
    {121, "Not a format file."},
    {122, "Type tree error."},
    {123, "Tree walk incomplete."},
    {124, "Bad sequence."},
    {125, "VESK_ERR_NOT_SELECTED"},
    {126, "No more nodes (tree walk complete)."},
    {127, "Internal error."},
    {128, "Not implemented."},
    {129, "String service failure."},
    {130, "Unknown error, code %d."},

    // Resource files, format-file records and the value formatter.
    {131, "Undetermined file type (wildcard)"},
    {132, "Catalog file"},
    {133, "Language file"},
    {134, "Type file"},
    {135, "Functional profiles file"},
    {136, "Format file"},
    {137, "Unknown file type"},
    {138, "Warning: String ^%u:%u can not be located for program ID %s: %s"},

    // Links, reportables and cross references.

    // Preferences.

    // Script modules.

    // Type trees.

    // Item types and functional profiles.

    // Resource file sets and the catalog.

    // Report files and the index page.
};
static_assert(platform::resources::uniqueIds(kStrings));

constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

const platform::resources::StringTable& ModelStrings() {
    return kTable;
}

std::string LoadString(uint32_t id) {
    return std::string(kTable.text(id));
}

}  // namespace quirram
