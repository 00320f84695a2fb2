// The table of item kinds.
#include "quirram/model/sets/report_types.h"

#include "quirram/model/files/rsc_file.h"

namespace drf {

namespace {

// Ties each item kind to its report types, report file name, titles and source file in one
// constant table, which both lookups scan from the top, giving a pointer into it or null.
constexpr ItemKindInfo kKinds[] = {
    {kNvtItem, kReportNvts, kReportNvt, "nvs.xml", "Network Variables", kFileType,
     "network variable"},
    {kCptItem, kReportCpts, kReportCpt, "cps.xml", "Configuration Properties", kFileType,
     "configuration property"},
    {kEnumItem, kReportEnums, kReportEnum, "enums.xml", "Enumerations", kFileType, "enumeration"},
    {kFptItem, kReportFpts, kReportFpt, "fps.xml", "Functional Profiles", kFileProfiles,
     "functional profile"},
};

}  // namespace

const ItemKindInfo* FindItemKind(uint32_t kind) {
    for (const ItemKindInfo& info : kKinds) {
        if (info.kind == kind) {
            return &info;
        }
    }
    return nullptr;
}

const ItemKindInfo* FindItemKindByReportType(int32_t reportType) {
    for (const ItemKindInfo& info : kKinds) {
        // The whole-kind type and the one-item type lead to the same row: kReportNvts and
        // kReportNvt both find the kNvtItem entry.
        if (info.all == reportType || info.one == reportType) {
            return &info;
        }
    }
    return nullptr;
}

}  // namespace drf
