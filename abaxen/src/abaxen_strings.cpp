// The calculator's string table.
#include "abaxen_strings.h"

namespace abaxen {

namespace {

// Keeps the user-visible texts in one compile-time table that both functions below read: Strings()
// hands out the table itself, LoadString() a copy of one text. Texts with %d or %s are patterns
// that still need their arguments, in the order shown.
constexpr platform::resources::StringEntry kStrings[] = {
    {IDS_OLE_INIT_FAILED,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_ABOUTBOX, "&About Abaxen..."},
    {IDS_NOT_FOUND, "<Enter Number [Decimal]>"},
    {IDS_DEFAULT_MANUFACTURER, "0"},
    {IDS_DEFAULT_DEVICE_CLASS, "00.00"},
    {IDS_DEFAULT_USAGE, "0"},
    {IDS_DEFAULT_CHANNEL_TYPE, "0"},
    {IDS_DATA_FILE_VERSION, "Data File Version: "},
    {IDS_OUT_OF_RANGE, "Out of range: The value should be in between %d and %d"},
    {IDS_DEFAULT_MODEL, "0"},
    {IDS_CATEGORY_ALL, "ALL"},
    {IDS_PROFILES_BY_NAME, "Profiles by Name"},
    {IDS_PROFILES_BY_NUMBER, "Profiles by Number"},
    {IDS_CATEGORY_SEPARATOR, "------------------------------"},
    {IDS_DEVICE_CLASS_ENTRY, "%s (%s)"},
};
// Two rows with one id stop the build here, since a lookup by id could answer with only one of
// them.
static_assert(platform::resources::uniqueIds(kStrings));
constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

const platform::resources::StringTable& Strings() {
    return kTable;
}

std::string LoadString(unsigned id) {
    return std::string(kTable.text(id));
}

}  // namespace abaxen
