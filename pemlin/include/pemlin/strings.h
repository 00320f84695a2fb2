// The usage-hint editor's string table: messages, prompts and the program's titles.
#pragma once

#include <cstdint>
#include <string>

#include "platform/resources.h"

namespace pemlin {

/// Ids of the table's texts.
enum StringId : uint32_t {
    kIdsOleInitFailed = 100,
    kIdsDocTemplate = 128,
    kIdsFailedLoadingSystem = 130,  ///< "Failed loading %s: %s (%s)"
    kIdsFailedLoading = 131,        ///< "Failed loading %s: %s"
    kIdsNoResources = 132,
    kIdsOrphanHints = 133,
    kIdsFileMissing = 134,
    kIdsInsertImage = 32780,
    kIdsInsertCdata = 32781,
    kIdsInsertParagraph = 32782,
    kIdsInsertBold = 32783,
    kIdsInsertItalics = 32784,
    kIdsInsertUnderlined = 32785,
    kIdsInsertHyperlink = 32786,
    kIdsAppTitle = 57344,
};

const platform::resources::StringTable& stringTable();

/// The text of id as a string ("" for an unknown id).
std::string loadString(uint32_t id);

/// The program's name and version as the control block and the about box name them.
inline constexpr const char* kProgramName = "Usage Hint Editor";
inline constexpr const char* kProgramVersion = "4.40.08";

}  // namespace pemlin
