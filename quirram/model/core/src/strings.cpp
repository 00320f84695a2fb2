// The resource model's string table: message texts by string id.
#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "quirram/model/core/strings.h"

namespace quirram {

namespace {

// Holds the message texts and finds them by number, as a copy or as a view. Callers get the raw
// text: placeholders such as %s or %u are filled by whoever formats it, so their order and types
// must stay in step with the arguments given there. CVeskError::GetText adds a known result code
// to 101, so code 0 gives "No error." and code 4 gives id 105, "Item not found." The entries from
// 101 on must therefore keep the order of the codes, and 130 must keep its one placeholder for the
// code.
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
    {247, "Warning: No format definition was found in %s to match type %s."},
    {249,
     "Warning: Format %s cannot be used with type %s (and test data that is %u bytes of 0x00): %s"},

    // Preferences.

    // Script modules.

    // Type trees.
    {205, "signed char"},
    {206, "unsigned char"},
    {207, "signed short"},
    {208, "unsigned short"},
    {209, "signed long"},
    {210, "unsigned long"},
    {211, "enum"},
    {212, "array"},
    {213, "struct"},
    {214, "union"},
    {215, "reference"},
    {216, "bitfield"},
    {217, "float"},
    {218, "s32_type"},
    {232, "%s: minimum value (%lld) exceeds maximum value (%lld)"},
    {233, "%s: minimum value (%f) exceeds maximum value (%f)"},
    {254, "Warning: Fail to resolved reference for enumeration %s to %u:%u: No such referee."},
    {255, "Warning: Fail to resolve reference for %s to %u:%u: no such referee"},
    {256, "Warning: Cannot format %s.%s: %s (now using alternative formatting policy)"},
    {259,
     "Warning: %s has a suspicious maximum value of %.14G. This value looks like it could have "
     "remained unedited following a previous change of the numeric type for this datum."},
    {262,
     "Warning: %s has a suspicious minimum value of %.14G. This value looks like it could have "
     "remained unedited following a previous change of the numeric type for this datum."},
    {263, "double float"},
    {264, "unsigned quad"},
    {265, "signed int64"},
    {266, "unsigned int64"},

    // Item types and functional profiles.
    {251,
     "Warning: Cannot resolve 'applies to' information: %s::%s applies to NV with index %u, no "
     "such NV found"},
    {252,
     "Warning: Functional profile %s uses key %d, without using inheritance. Consider inheriting "
     "rather than overriding, or adjust the FPT key to a value >= 20000."},
    {253,
     "Warning: Functional profile %s uses key %s and inheritance. You cannot inherit from a UFPT; "
     "consider correcting the inheritance preference, or indicate the correct SFPT to inherit "
     "from by setting the key to < 20000."},
    {260,
     "Warning: Functional profile member %s::%s implements a configuration propery %s, which is "
     "of an inheriting type, applying to the entire profile. However, the functional profile does "
     "not implement a principal NV from which this CP could inherit its type. "},
    {261,
     "Warning: Standard functional profile %s specifies key %d, which is within the range of FPT "
     "keys defined for user-defined profiles. Consider correcting the key to < 20000."},

    // Resource file sets and the catalog.
    {257, "Warning: Set %s attempts to reference an item from a higher scope (%u). This "
          "reference cannot be resolved!"},
    {258, "Warning: No match for %s %u:%u (selector:index), for program set %s: %s"},

    // Report files and the index page.
    {242, "Note an empty file with supplementary usage hints has been created for you, consider "
          "providing useful additional notes in %s"},
};
// Entries are grouped by subject and not sorted by id, so a number used twice is easy to overlook;
// this stops the build when that happens. Before adding a text, look for its id in all the groups.
static_assert(platform::resources::uniqueIds(kStrings));

// Built at compile time, so it is ready before any code runs, and other static objects may ask for
// texts while they are being set up.
constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

// The table has internal linkage, so this is the way to it from other source files. The reference
// stays valid for the whole run and gives read access only.
const platform::resources::StringTable& ModelStrings() {
    return kTable;
}

// Makes a string of the caller's own, which can be changed or kept. The text is not formatted: id
// 130 comes back with its %d still in it, and CVeskError::GetText passes it through format with
// the code.
std::string LoadString(uint32_t id) {
    return std::string(kTable.text(id));
}

// For callers that only read the text: no std::string is built here. Use the view with its length,
// as a string_view does not promise a closing null byte.
std::string_view LoadStringView(uint32_t id) {
    return kTable.text(id);
}

}  // namespace quirram
