// libFuzzer entry: the value formatter reads raw values, byte texts and hex texts of any content
// through the sample formats, and the standard formats over type files of any content (input
// starting with '<'), without a crash or a leak.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fuzz/work_folder.h"
#include "quirram/model/files/fmt_file.h"
#include "quirram/model/files/formatter.h"

namespace {

namespace fs = std::filesystem;

fs::path gFolder;
std::string gFormats;
std::string gTypes;
std::vector<std::string> gNames;

// Raw bytes in a buffer of exactly their size, so that a read past them shows.
void formatExact(CFormatter& formatter, const std::string& name, const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size + (size == 0 ? 1 : 0)]);
    std::copy(data, data + size, exact.get());
    std::string out;
    std::string err;
    formatter.Format(name, 0, size, exact.get(), out, &err);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = platform::fuzz::WorkFolder("quirram-formatter-fuzz");
    platform::fuzz::CopySamples(fs::path(MIRABUS_SAMPLES_DIR) / "Types", "standard", gFolder);
    gFormats = (gFolder / "standard/stdtypes.fmt").string();
    gTypes = (gFolder / "standard/stdtypes.typ").string();
    drf::CFmtFile file;
    if (!file.Load(gFormats)) {
        std::abort();
    }
    for (const auto& [key, record] : file.GetRecords()) {
        gNames.push_back(record.GetName());
        gNames.push_back(record.GetFullName());
    }
    if (gNames.empty()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '<') {
        // Names taken in turn: an open file of the same paths would be reused.
        static unsigned serial = 0;
        const std::string types =
            (gFolder / ("in" + std::to_string(serial++ % 2) + ".typ")).string();
        if (!platform::fuzz::WriteInput(types, data, size)) {
            return 0;
        }
        CFormatter formatter(gFormats, types);
        const uint8_t raw[] = {0x80, 0x01, 0xFF, 0x7F};
        for (const std::string& name : gNames) {
            formatExact(formatter, name, raw, sizeof raw);
        }
        return 0;
    }
    if (size < 2) {
        return 0;
    }
    static CFormatter formatter(gFormats, gTypes);
    const std::string& name = gNames[data[0] % gNames.size()];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string out;
    std::string err;
    switch (data[1] % 4) {
        case 0:
            formatExact(formatter, name, data + 2, size - 2);
            break;
        case 1:
            formatter.FormatHex(name, 0, text, out, &err);
            break;
        case 2:
            formatter.FormatTokens(name, 0, text, data[1] / 4 % 17, out, " ,", &err);
            break;
        default:
            formatter.FormatTokens(name, 0, text, 0, out, ";", &err);
            break;
    }
    return 0;
}
