// The usage-hint editor's string table.
#include "pemlin/strings.h"

namespace pemlin {
namespace {

// Holds the program's message texts by id, fixed at compile time, and hands them out as a whole
// table or as a string copy of one entry. Several texts are format patterns: the number, order and
// types of their placeholders must match what the callers pass. LoadXmlFile, for example, fills
// kIdsFailedLoading with a path and a reason, so "a.xml" and "no access" give "Failed loading
// a.xml: no access".
constexpr platform::resources::StringEntry kStrings[] = {
    {kIdsOleInitFailed,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {kIdsDocTemplate,
     "Quenvar Resource Report Usage Hint Editor\nusage.xml\nUsage Hint Files(*.xml)\n.xml\n\n"},
    {kIdsFailedLoadingSystem, "Failed loading %s: %s (%s)"},
    {kIdsFailedLoading, "Failed loading %s: %s"},
    {kIdsNoResources,
     "No resources were found in folder %s. \r\nThe usage hints in %s have nothing they can "
     "apply to.\r\nYou may proceed editing the existing usage hints, but you may not create new "
     "hints.\r\nIt is recommended you re-open the hints, using a valid resource report "
     "location."},
    {kIdsOrphanHints,
     "The usage hint file %s contains %d hints that do not relate to any reported resource found "
     "in folder %s.\r\nYou are advised to remove those orphan hints, or to link their content "
     "with the appropriate report resource."},
    {kIdsFileMissing, "%s cannot be loaded: File doesn't exist."},
    {kIdsInsertImage, "Insert a link to an external image"},
    {kIdsInsertCdata, "Insert CDATA section"},
    {kIdsInsertParagraph, "Insert a new paragraph"},
    {kIdsInsertBold, "Insert text using bold typeface"},
    {kIdsInsertItalics, "Insert text using italics typeface"},
    {kIdsInsertUnderlined, "Insert underlined text"},
    {kIdsInsertHyperlink, "Insert an empty hyperlink"},
    {kIdsAppTitle, "Quenvar Resource Report Usage Hint Editor"},
};
// Two entries with the same id stop the build here.
static_assert(platform::resources::uniqueIds(kStrings));
constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

// The table has static storage, so the reference stays valid as long as the program runs.
const platform::resources::StringTable& stringTable() {
    return kTable;
}

std::string loadString(uint32_t id) {
    return std::string(kTable.text(id));
}

}  // namespace pemlin
