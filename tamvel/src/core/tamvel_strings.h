// The resource editor host's string table.
#pragma once

#include <string>

#include "platform/resources.h"

namespace tamvel {

enum StringId : unsigned {
    IDS_OLE_INIT_FAILED = 100,
    IDS_APP_TITLE = 57344,
    IDS_ABOUT_FORMAT = 61459,
    IDS_REGISTRY_OPEN_FAILED = 61460,
    IDS_SET_PATH_FAILED = 61461,
    IDS_ERROR = 61462,
    IDS_MUST_BE_VESK_CAT = 61465,
    IDS_OPEN_CATALOG = 61466,
    IDS_CATALOG_DETAILS_FAILED = 61467,
    IDS_NEW_FILE_SET_FAILED = 61468,
    IDS_ADD_FOLDER_FAILED = 61469,
    IDS_REFRESH_FAILED = 61470,
    IDS_SAVE_FAILED = 61471,
    IDS_CATALOG_PROPERTIES_FAILED = 61472,
    IDS_NEW_RESOURCE_FAILED = 61473,
    IDS_OPEN_RESOURCE_FAILED = 61474,
    IDS_REMOVE_FILE_SET_FAILED = 61475,
    IDS_DELETE_RESOURCE_FAILED = 61476,
    IDS_COPY_FAILED = 61477,
    IDS_PASTE_FAILED = 61478,
    IDS_TRANSLATE_FAILED = 61479,
    IDS_PROPERTIES_FAILED = 61480,
    IDS_SEARCH_FAILED = 61481,
    IDS_NEW_CATALOG = 61482,
    IDS_CREATE_CATALOG_FAILED = 61483,
    IDS_VALID_FOLDER = 61485,
    IDS_CREATE_QUESTION = 61486,
    IDS_RENAME_FAILED = 61487,
    IDS_ACTIVE_SET = 61489,
};

/// The text of a string id from the host's table of messages and command prompts
/// ("prompt\n tool tip"); "" for an unknown one.
std::string LoadString(unsigned id);

}  // namespace tamvel
