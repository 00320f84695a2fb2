// The calculator's string table: ids and their texts.
#pragma once

#include <string>

#include "platform/resources.h"

namespace abaxen {

enum StringId : unsigned {
    IDS_OLE_INIT_FAILED = 100,
    IDS_ABOUTBOX = 101,
    IDS_NOT_FOUND = 102,
    IDS_DEFAULT_MANUFACTURER = 103,
    IDS_DEFAULT_DEVICE_CLASS = 104,
    IDS_DEFAULT_USAGE = 105,
    IDS_DEFAULT_CHANNEL_TYPE = 106,
    IDS_DATA_FILE_VERSION = 107,
    IDS_OUT_OF_RANGE = 108,
    IDS_DEFAULT_MODEL = 109,
    IDS_CATEGORY_ALL = 110,
    IDS_PROFILES_BY_NAME = 111,
    IDS_PROFILES_BY_NUMBER = 112,
    IDS_CATEGORY_SEPARATOR = 113,
    IDS_DEVICE_CLASS_ENTRY = 114,
};

/// The calculator's string table.
const platform::resources::StringTable& Strings();

/// The text of a string id; the empty text for an unknown id.
std::string LoadString(unsigned id);

}  // namespace abaxen
