// The report wizard's string table: its page texts, titles, job descriptions, prompts and
// launch messages by string id.
#include "quirram/wizard/strings.h"

#include "platform/resources.h"
#include "quirram/model/core/strings.h"

namespace quirram {

namespace {

// Holds the wizard's texts by id and answers lookups for them. LoadText searches this table first
// and passes other ids on to LoadString, while WizardStrings gives out the table itself. The %s
// places are filled by the callers in the order they stand: BuildTitle passes one value for 180 to
// 185 and 189, but item and then set for 186 to 188 and 190. A text whose places change in number
// or order therefore needs its caller changed too. In the file filters, a bar separates each
// description from its patterns and two bars end the list.
constexpr platform::resources::StringEntry kStrings[] = {
    // Pages.
    {139, "Welcome"},
    {140,
     "Welcome to the %s, version %s.\r\n\r\nThis wizard reports %s. Choose the folder that the "
     "report is written to. A report that will be placed on a web server can be prepared for "
     "hosting: name the server it will be found on."},
    {141, "Report &output location:"},
    {142, "Show &all options"},
    {143, "Cannot launch %s: %s"},
    {147, "Resources Reports"},
    {148,
     "Each resource file set is reported locally, into the output location, or refers to a "
     "report that exists elsewhere (remote). A set can also be excluded from the report. The "
     "location of standard sets (scopes 0 to 2) is %s and cannot be changed."},
    {149, "Resource File Set"},
    {150, "&Exclude this file set from the report"},
    {151, "Generate &local report"},
    {152, "Refer to &remote report"},
    {154, "Report Language Selection"},
    {155,
     "Reports are always written in English. For the language string resources, list the "
     "preferred languages in order of priority; US English need not be listed."},
    {156, "Known"},
    {157, "Preferred"},
    {158, "&Up"},
    {159, "&Down"},
    {160, "Support Files Preferences"},
    {161,
     "The report's templates can be referenced across the Internet or copied locally. Local "
     "copies may be outdated, but they need no connection."},
    {162, "Link to &%s"},
    {163, "Specif&y templates"},
    {164, "Specify templates location:"},
    {165, "Dependencies Handling"},
    {166,
     "A resource that the report refers to may lie outside the report's scope. It can be "
     "reported as well; a set that was explicitly excluded is never included this way."},
    {167, "&Automatically report referenced resources"},
    {168, "Server and Transformation"},
    {169,
     "Name the report's start page (\"index.html\" by default, \"default.html\" for some web "
     "servers) and the XSLT stylesheet it uses first. The browse buttons only find local files."},
    {170, "Report start page name:"},
    {171, "Initial XSLT transformation stylesheet:"},
    {172, "Finish"},
    {173, "Press Next to start the report. The system's default browser is used to view it."},
    {174, "&Launch browser upon completion"},
    {178, " Report Location "},
    {179, "Report Output Location"},

    // Titles of a request.
    {180, "resource catalog %s/vesk.cat and all its content"},
    {181, "resource file set %s and all its content"},
    {182, "network variable types in resource file set %s"},
    {183, "configuration property types in resource file set %s"},
    {184, "functional profile templates in resource file set %s"},
    {185, "enumeration types in resource file set %s"},
    {186, "network variable %s of resource file set %s"},
    {187, "configuration property %s of resource file set %s"},
    {188, "functional profile %s of resource file set %s"},
    {189, "device implementation %s"},
    {190, "resource %s of %s"},
    {191, "Specify Templates Folder"},
    {192, "HTML Files (*htm; *html)|*.htm;*html|All Files (*.*)|*.*||"},
    {193,
     "XSL Stylesheet Files (*xsl; *xslt)|*.xsl;*xslt|XML Files (*.xml)|*.xml|All Files "
     "(*.*)|*.*||"},

    // Jobs.
    {194, "entire VESK catalog of %s"},
    {195, "resource file set %s"},
    {196, "all network variable types of resource file set %s"},
    {197, "all configuration property types of resource file set %s"},
    {198, "all functional profiles of resource file set %s"},
    {199, "all enumeration types of resource file set %s"},
    {200, "network variable type %s of resource file set %s"},
    {201, "configuration property type %s of resource file set %s"},
    {202, "functional profile %s of resource file set %s"},
    {203, "device %s"},
    {204, "enumeration type %s of resource file set %s"},
    {219,
     "Reporting %s failed.\r\nReason given: %s\r\rYou may abort reporting altogether, ignore the "
     "failure and continue reporting the remaining parts, or fix the problem and retry."},
    {220,
     "Loading %s failed.\r\nReason given: %s\r\rYou may abort loading altogether, ignore the "
     "failure and continue loading the remaining parts, or fix the problem and retry."},
    {222,
     "Resolving dependencies and references for %s failed.\r\nReason given: %s\r\rYou may abort "
     "altogether, ignore the failure and continue with the remaining parts, or fix the problem "
     "and retry."},

    // Progress and launches.
    {223, "Report Generator Progress"},
    {224,
     "Please be patient whilst the report is being generated.\r\nThis might take a moment to "
     "complete.\r\nWhen completed, click Finish to conclude."},
    {225, "Please be patient and wait for the report generator to complete."},
    {226, "File not found"},
    {227, "Access denied"},
    {228, "Bad file type association"},
    {229, "DDE transaction failure"},
    {230, "Lack of resources"},
    {231, "Cannot launch the default browser for the root index file (%s)\r\nReason given: %s"},
    // Our own: the browser is not started on a start page that is no page of the output folder.
    {300, "The start page name is not a file name ending in .htm or .html"},
    {241, "Prepare locally generated files for &hosting"},
    {250, "Launch &Usage Hint Editor"},
};
// Stops the build when two rows share an id, as happens when a row is copied and its number is
// kept. The eye can miss this, since the rows are not in ascending order throughout: 300 stands
// before 241 and 250. The check sees this table alone and says nothing about ids that LoadString
// also knows.
static_assert(platform::resources::uniqueIds(kStrings));
// Built at compile time, so static initialisers in other files can already ask for texts.
constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

// The reference stays valid for as long as the program or library is loaded. A lookup made
// directly on this table does not fall back to LoadString, so callers that may hold an id from
// elsewhere go through LoadText.
const platform::resources::StringTable& WizardStrings() {
    return kTable;
}

// This table has precedence: an id that exists both here and behind LoadString gets the text from
// here. For example, 172 gives "Finish" at once, while 144 has no row and is passed on. A new row
// can thus hide a text that callers got from LoadString before.
std::string LoadText(uint32_t id) {
    // Asking for the id first keeps a missing row apart from a row with an empty text, which would
    // be returned as it is.
    if (kTable.contains(id)) {
        // The caller gets a string of its own and may change it without touching the table.
        return std::string(kTable.text(id));
    }
    return LoadString(id);
}

}  // namespace quirram
