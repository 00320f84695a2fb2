// The resource editor host's string table.
#include "tamvel_strings.h"

#include "command_ids.h"

namespace tamvel {

namespace {

// Pairs each id from command_ids.h with its text: captions, error messages and command prompts
// together, so all of them share one number space. A new text needs its id there and one row here.
// Texts with %s, such as the one for the about caption, are stored unfilled. In the prompts the
// part behind the line feed may begin with a blank, and the prompt of ID_TRANSLATE has no second
// part at all, so code that splits a prompt has to cope with both.
constexpr platform::resources::StringEntry kStrings[] = {
    {IDS_OLE_INIT_FAILED,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_APP_TITLE, "Quenvar Talvo Resource Editor"},
    {IDS_ABOUT_FORMAT, "About %s..."},
    {IDS_REGISTRY_OPEN_FAILED, "Failed to open the registry key."},
    {IDS_SET_PATH_FAILED, "Failed to set the Mirabus Path."},
    {IDS_ERROR, "Error"},
    {IDS_MUST_BE_VESK_CAT, "Catalog file must be vesk.cat"},
    {IDS_OPEN_CATALOG, "Open Catalog"},
    {IDS_CATALOG_DETAILS_FAILED, "Failed to get the details of the selected catalog."},
    {IDS_NEW_FILE_SET_FAILED, "Failed to create a new resource file set."},
    {IDS_ADD_FOLDER_FAILED, "Failed to add a folder."},
    {IDS_REFRESH_FAILED, "Failed to refresh the catalog."},
    {IDS_SAVE_FAILED, "Failed to save."},
    {IDS_CATALOG_PROPERTIES_FAILED, "Failed to display properties of the catalog."},
    {IDS_NEW_RESOURCE_FAILED, "Failed to add a new resource."},
    {IDS_OPEN_RESOURCE_FAILED, "Failed to modify a resource."},
    {IDS_REMOVE_FILE_SET_FAILED, "Failed to remove the resource."},
    {IDS_DELETE_RESOURCE_FAILED, "Failed to delete a resource."},
    {IDS_COPY_FAILED, "Failed to copy a resource."},
    {IDS_PASTE_FAILED, "Failed to paste a resource."},
    {IDS_TRANSLATE_FAILED, "Failed to translate the resource."},
    {IDS_PROPERTIES_FAILED, "Failed to display the properties of the resource."},
    {IDS_SEARCH_FAILED, "Failed to search the specified resource."},
    {IDS_NEW_CATALOG, "New Catalog"},
    {IDS_CREATE_CATALOG_FAILED, "Failed to create the catalog in the specified folder."},
    {IDS_VALID_FOLDER, "Specify a valid folder."},
    {IDS_CREATE_QUESTION, "Specified file does not exist. Do you wish to create a new file?"},
    {IDS_RENAME_FAILED, "Failed to rename the resource."},
    {IDS_ACTIVE_SET, "Active set: %s"},
    // Command prompts: the message-pane text, then behind a line feed the tool tip.
    {ID_PROPERTIES_TOOLBAR, "Displays properties.\n Properties"},
    {ID_NEW_RESOURCE_TOOLBAR, "Creates a new resource.\n New Resource"},
    {ID_ADD_FOLDER, "Adds resource folder to this catalog.\n Add Resource folder"},
    {ID_NEW_FILE_SET, "Creates a new resource file set.\n New Resource File Set."},
    {ID_OPEN_CATALOG, "Opens an existing catalog.\n Open Catalog"},
    {ID_REMOVE, "Removes the selected resource.\n Remove Resource"},
    {ID_COPY, "Copies the selected resource.\n Copy Resource"},
    {ID_PASTE, "Pastes the copied resource.\n Paste Resource"},
    {ID_REMOVE_TOOLBAR, "Removes the selected item.\n Remove"},
    {ID_NEW_CATALOG, "Creates a new catalog.\n New Catalog"},
    {ID_RENAME, "Renames the selected resource.\n Rename Resource"},
    {ID_SEARCH, "Searches the specified item.\n Search"},
    {ID_REFRESH_CATALOG, "Refreshes the catalog.\n Refresh Catalog"},
    {ID_SAVE_ALL, "Saves the resource files.\n Save"},
    {ID_CATALOG_PROPERTIES, "Displays the catalog properties.\n Catalog Properties"},
    {ID_NEW, "Creates a new resource.\n New Resource"},
    {ID_OPEN, "Opens an existing resource.\n Open Resource"},
    {ID_TRANSLATE, "Translates the resource to the selected language."},
    {ID_PROPERTIES, "Displays properties.\n Properties"},
    {ID_HELP_FINDER, "Help.\n Help"},
    // The framework's standard prompts of its own commands.
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
};
// Two rows with the same id stop the build here. Without this check a lookup by id would be
// ambiguous, and one of the two texts could go unseen. It matters because message ids and command
// ids meet in this one table.
static_assert(platform::resources::uniqueIds(kStrings));
// Has to follow the array it is built from. Being constexpr, it is ready before any constructor of
// a static object runs, so texts can be loaded during start-up.
constexpr platform::resources::StringTable kTable{kStrings};

}  // namespace

// The one way from outside this unit to the table, which is private to it. The text comes back
// exactly as stored: %s is not replaced and a prompt is not split at its line feed, so both are
// left to the caller.
std::string LoadString(unsigned id) {
    // The explicit std::string gives the caller a copy of its own, which it may change or keep
    // without touching the table.
    return std::string(kTable.text(id));
}

}  // namespace tamvel
