// The converter's string table.
#include "string_table.h"

namespace brindo {
namespace {

// Maps numbers to the texts the program shows and hands the finished table out through one
// function. Code asks for a text by its number, so an id must keep its meaning while the wording
// may change. The ids have gaps, 132 follows 101, so a position in the array says nothing about an
// id. Placeholders are filled in order by the caller: text 176 gets a noun, a path, the set's text
// and a reason. In a label, & marks the access key, so "C&onvert" answers to Alt+O.
constexpr platform::resources::StringEntry kStrings[] = {
    {101, "&About Brindo..."},
    {132, "Failure opening VESK catalog %s"},
    {133, "Failure refreshing VESK catalog %s"},
    {134, "Failure closing VESK catalog %s"},
    {135, "Failure querying details from VESK catalog %s"},
    {136, "Failure collecting file %u, category %d, from catalog"},
    {137, "Resource File Set to be converted:"},
    {139, "Current file version"},
    {140, "New file version"},
    {141, "Convert &Functional Profiles File"},
    {142, "Convert &Type File"},
    {143, "Convert &Language Resource Files"},
    {144, "Replace existing resource file set with &new version"},
    {145, "Output folder"},
    {146, "&Browse..."},
    {147, "C&onvert"},
    {148, "E&xit"},
    {149, "Latest version"},
    {150, "Failure querying supported format versions for file type %d in catalog %s"},
    {151, "Failure to recognize desired version: %s is not a number"},
    {152, "No %s file present to convert."},
    {153, "Failure creating folder %s: %s"},
    {154, "Failure copying file %s to %s: %s"},
    {155, "Failure removing file %s: %s"},
    {156, "Failure converting file %s to version %u"},
    {157, "Failure restoring original file %s from backup %s: %s"},
    {158, "An output folder must be specified"},
    {159,
     "The output folder %s is already registered within the device resource file catalog. "
     "This would result in both the original and the converted file set to join the "
     "catalog; specify an output folder that is not governed by the resource file catalog "
     "for the converted resource files to be placed in."},
    {160,
     "File %s already exists. Click Yes to continue and overwrite the existing file, or "
     "click No to abort the conversion at this point."},
    {161, "Ok."},
    {162, "Converting files of set %s..."},
    {163, "Conversion complete. Original resource files copied to backup folder."},
    {164, "Conversion complete."},
    {165, "Conversion failed."},
    {166, "Select the output folder..."},
    {168, "Number of languages"},
    {169, "File set location"},
    {170, "&Purge deleted functional profiles"},
    {171, "P&urge deleted types"},
    {172, "Pu&rge deleted string resources"},
    {173, "Fail to purge deleted records from resource file %s using temporary output file %s"},
    {174, "The key that opens standard resources for writing could not be created: %s"},
    {175, "The registry cannot be read: %s"},
    {176, "Cannot read the %s file %s of resource file set %s: %s"},
    {177, "Other files that cannot be read: %u."},
    {178,
     "Another program is converting the files in %s. Convert the resource file set %s again "
     "when it is done."},
};

}  // namespace

// Stops the build when two entries share an id, say a new text entered as a second 176, since a
// number must lead to one text.
static_assert(platform::resources::uniqueIds(kStrings));
// Built at compile time, so it is ready before any code runs, static initialisers in other files
// included.
constexpr platform::resources::StringTable kStringTable{kStrings};

// The reference is to a constant that lives as long as the program, so callers may keep it and
// have nothing to free.
const platform::resources::StringTable& stringTable() {
    return kStringTable;
}

}  // namespace brindo
