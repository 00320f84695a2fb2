// Fuzz target: a report file of any content found in the report folder of a set, read back by
// a one-item report of its kind, which then completes the kind or not and writes the file anew.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/fuzz/work_folder.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/sets/catalog.h"
#include "quirram/model/sets/report_file.h"

namespace {

struct Request {
    drf::ItemKind kind;
    int32_t reportType;
    const char* item;
};

// One item of each kind of the sample set "hollen".
constexpr Request kRequests[] = {
    {drf::kNvtItem, drf::kReportNvt, "UNVT_flowRate"},
    {drf::kCptItem, drf::kReportCpt, "UCPT_pumpMode"},
    {drf::kEnumItem, drf::kReportEnum, "valve_mode_t"},
    {drf::kFptItem, drf::kReportFpt, "UFPT_pump"},
};

const std::filesystem::path& Work() {
    static const std::filesystem::path work = [] {
        std::filesystem::path folder = platform::fuzz::WorkFolder("report-file-fuzz");
        platform::fuzz::CopySamples(MIRABUS_SAMPLES_DIR, "Types", folder);
        // Checking every display format compiles it: slow, and not what is fuzzed here.
        std::filesystem::remove(folder / "Types/hollen/hollen.fmt");
        return folder;
    }();
    return work;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const Request& request = kRequests[data[0] % 4];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    drf::ReadReportedItemsIn(bytes, nullptr);

    // A catalog of its own each time: references leave links in the sets they reach.
    drf::CCatalog catalog((Work() / "Types").string(), 1);
    drf::CSet* set = catalog.FindSetBySimpleName((Work() / "Types/hollen/hollen").string());
    if (set == nullptr) {
        return 0;
    }
    CPersist preferences;
    preferences.SetOutputFolder((Work() / "out").string());
    preferences.SetTargetPlatform("xml");
    std::string err;
    set->ApplyReportOptions(catalog, preferences, &err);
    const drf::ItemKindInfo* info = drf::FindItemKind(request.kind);
    std::filesystem::create_directories(set->GetReportFolder());
    const std::string file = set->GetReportFolder() + "/" + info->fileName;
    platform::fuzz::WriteInput(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    set->SelectKind(request.reportType, true);
    set->Load(catalog, request.reportType, request.item, &err);
    set->Prepare(catalog);
    uint32_t loaded = 0;
    set->ResolveReferences(catalog, loaded, &err);
    set->ReportKind(request.kind, 1, &err);
    return 0;
}
