// libFuzzer entry: any bytes as a format file over the standard type file, or (when they start
// with '<') as a type file under the standard format file, are compiled, bound and used: every
// format formats and unformats a few values without a crash or a leak.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fennick/fennick.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"
#include "platform/fuzz/work_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path gFolder;

bool holdsPointer(int32_t kind) {
    return kind != FMT_INT && kind != FMT_REAL && kind != FMT_DISCRETE && kind != FMT_NONE;
}

void use(uint32_t file, int32_t spec) {
    int32_t kind = 0;
    if (FmtGetFormatType(file, spec, &kind) != FMT_OK) {
        return;
    }
    std::vector<unsigned char> raw(4096);
    for (unsigned char fill : {0x00, 0xFF, 0x41}) {
        std::fill(raw.begin(), raw.end(), fill);
        FmtValue value{};
        if (FmtFormat(file, spec, raw.data(), &value, nullptr) == FMT_OK && holdsPointer(kind)) {
            FmtFree(value.text);
        }
    }
    if (kind == FMT_BINARY) {
        return;
    }
    for (const char* text : {"0", "-1.5", "abc, 2"}) {
        std::string copy = text;
        FmtValue value{};
        if (holdsPointer(kind)) {
            value.text = copy.data();
        } else {
            value.i = 1;
        }
        FmtUnFormat(file, spec, &value, raw.data(), static_cast<int32_t>(raw.size()), nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = platform::fuzz::WorkFolder("fennick-format-fuzz");
    platform::fuzz::CopySamples(MIRABUS_SAMPLES_DIR, "Types", gFolder);
    FmtSetCatalogDirectory((gFolder / "Types").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Names taken in turn: an open file of the same paths would be reused.
    static unsigned serial = 0;
    const std::string name = "in" + std::to_string(serial++ % 2);
    const bool isTypes = size > 0 && data[0] == '<';
    const std::string path = isTypes ? (gFolder / "Types/standard/stdtypes.fmt").string()
                                     : (gFolder / (name + ".fmt")).string();
    const std::string types = isTypes ? (gFolder / (name + ".typ")).string()
                                      : (gFolder / "Types/standard/stdtypes.typ").string();
    if (!platform::fuzz::WriteInput(isTypes ? types : path, data, size)) {
        return 0;
    }
    uint32_t file = 0;
    if (FmtOpenFormatFile(path.c_str(), types.c_str(), &file) == FMT_OK) {
        int32_t position = -1;
        char name[FMT_MAX_NAME];
        int32_t standard = 0;
        for (int n = 0; n < 64 && FmtGetNextSpecName(file, &position, name, &standard) == FMT_OK;
             ++n) {
            int32_t spec = 0;
            if (FmtGetFormatSpecByName(file, name, &spec) == FMT_OK) {
                use(file, spec);
            }
        }
        FmtCloseFormatFile(file);
    }
    return 0;
}
