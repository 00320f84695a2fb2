// Report type ids of a request and the four kinds of item a resource file set reports.
#pragma once

#include <cstdint>

namespace drf {

/// What a report request or job asks for.
enum ReportTypeId : int32_t {
    kReportCatalog = 0,
    kReportSet = 1,
    kReportNvts = 2,
    kReportCpts = 3,
    kReportFpts = 4,
    kReportEnums = 5,
    kReportNvt = 6,
    kReportCpt = 7,
    kReportFpt = 8,
    kReportDevice = 9,
    kReportEnum = 100,
    /// Not a request: marks in a set's loaded-items registry that its formatter is bound.
    kFormatterBound = 101,
};

/// The kinds of item, numbered as references name them.
enum ItemKind : uint32_t {
    kNvtItem = 1,
    kCptItem = 2,
    kEnumItem = 3,
    kFptItem = 4,
};

/// What differs between the kinds: report types, report file, title, resource file kind.
struct ItemKindInfo {
    ItemKind kind;
    ReportTypeId all;
    ReportTypeId one;
    const char* fileName;
    const char* title;
    /// The kind of the resource file that holds the items (type or profile file).
    uint32_t fileKind;
    /// How a reference names the kind in messages.
    const char* word;
};

/// The row of a kind 1..4; null for any other.
const ItemKindInfo* FindItemKind(uint32_t kind);
/// The kind whose whole-kind or one-item report type this is; null for any other type.
const ItemKindInfo* FindItemKindByReportType(int32_t reportType);

/// The kinds in the order a whole set reports them (nvs, cps, enums, fps).
inline constexpr ItemKind kReportOrder[] = {kNvtItem, kCptItem, kEnumItem, kFptItem};

}  // namespace drf
