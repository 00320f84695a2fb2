// libFuzzer entry: values from the network (raw bytes) and texts from the user go through every
// format of the sample format files, formatted and unformatted, without a crash or a leak.
//
// Input: two bytes pick the format, one byte the call and its options, the rest is the value.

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

struct Spec {
    uint32_t file;
    int32_t handle;
    int32_t kind;
};

std::vector<Spec> gSpecs;
fs::path gFolder;

// Every format of the file and every field of a structured one.
void collectSpecs(uint32_t file) {
    int32_t position = -1;
    char name[FMT_MAX_NAME];
    int32_t standard = 0;
    while (FmtGetNextSpecName(file, &position, name, &standard) == FMT_OK) {
        int32_t spec = 0;
        if (FmtGetFormatSpecByName(file, name, &spec) != FMT_OK) {
            continue;
        }
        int32_t kind = 0;
        FmtGetFormatType(file, spec, &kind);
        gSpecs.push_back({file, spec, kind});
        std::vector<char> fields(FMT_LIST_SLOT * 64);
        int32_t count = 64;
        if (FmtGetFieldNameList(file, spec, fields.data(), &count) != FMT_OK) {
            continue;
        }
        for (int32_t i = 0; i < std::min(count, 64); ++i) {
            int32_t field = 0;
            if (FmtGetFieldSpec(file, &fields[FMT_LIST_SLOT * i], spec, &field) == FMT_OK &&
                FmtGetFormatType(file, field, &kind) == FMT_OK) {
                gSpecs.push_back({file, field, kind});
            }
        }
    }
}

void add(uint32_t file, int32_t spec) {
    int32_t kind = 0;
    if (spec != 0 && FmtGetFormatType(file, spec, &kind) == FMT_OK) {
        gSpecs.push_back({file, spec, kind});
    }
}

// The built-in kinds over the first types of the file and over plain sizes, and the structured
// defaults of those types.
void collectBuiltIns(uint32_t file, const std::string& typePath) {
    const int32_t kinds[] = {FMT_INT,
                             FMT_REAL,
                             FMT_DISCRETE,
                             FMT_STRING,
                             FMT_TEXT,
                             FMT_RAW,
                             FMT_RAW_HEX,
                             FMT_BINARY,
                             FMT_STRUCTURED_STRING,
                             FMT_STRUCTURED_HEX_STRING,
                             FMT_RAW_HEX_PACKED,
                             FMT_UINT_TEXT,
                             FMT_FLOAT_TEXT};
    for (int32_t kind : kinds) {
        for (int32_t size : {1, 2, 4, 8, 31}) {
            add(0, FmtGetBuiltInSpec(0, kind, 0, size));
            add(0, FmtGetBuiltInSpecArray(0, kind, size));
        }
    }
    int32_t position = -1;
    int32_t typeIndex = 0;
    int32_t standard = 0;
    for (int n = 0; n < 24 && FmtGetNextIndex(file, &position, &typeIndex, &standard) == FMT_OK;
         ++n) {
        for (int32_t kind : kinds) {
            add(0, FmtGetBuiltInSpec(file, kind, static_cast<int16_t>(typeIndex), 0));
        }
        for (int32_t kind : {FMT_STRUCTURED_STRING, FMT_STRUCTURED_HEX_STRING}) {
            int32_t spec = 0;
            if (FmtGetDefaultSpecByIndex(typePath.c_str(), static_cast<int16_t>(typeIndex), &spec,
                                         kind, 1) == FMT_OK) {
                add(0, spec);
            }
        }
    }
}

bool holdsPointer(int32_t kind) {
    return kind != FMT_INT && kind != FMT_REAL && kind != FMT_DISCRETE && kind != FMT_NONE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = platform::fuzz::WorkFolder("fennick-values-fuzz");
    platform::fuzz::CopySamples(MIRABUS_SAMPLES_DIR, "Types", gFolder);
    FmtSetCatalogDirectory((gFolder / "Types").c_str());
    for (const char* name : {"standard/stdtypes", "tessaro/tessaro"}) {
        const std::string base = (gFolder / "Types" / name).string();
        uint32_t file = 0;
        if (FmtOpenFormatFile((base + ".fmt").c_str(), (base + ".typ").c_str(), &file) == FMT_OK) {
            collectSpecs(file);
            collectBuiltIns(file, base + ".typ");
        }
    }
    if (gSpecs.empty()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const Spec& spec = gSpecs[(data[0] | data[1] << 8) % gSpecs.size()];
    const uint8_t how = data[2];
    const std::string payload(reinterpret_cast<const char*>(data + 3), size - 3);
    // Precision -1..17 now and then, else the format's own.
    FmtFormatOptions options{0, static_cast<int32_t>(how >> 3) - 1};
    const FmtFormatOptions* chosen = (how & 4) != 0 ? &options : nullptr;

    // Raw data is never shorter than the longest type.
    std::vector<unsigned char> raw(std::max<size_t>(payload.size(), 4096), 0);
    std::copy(payload.begin(), payload.end(), raw.begin());
    FmtValue value{};
    if ((how & 3) == 0) {
        if (FmtFormat(spec.file, spec.handle, raw.data(), &value, chosen) == FMT_OK &&
            holdsPointer(spec.kind)) {
            FmtFree(value.text);
        }
        return 0;
    }
    // Unformat: the payload is the text, the bytes or the value itself.
    std::vector<unsigned char> bytes(raw);
    std::string text = payload;
    if (spec.kind == FMT_BINARY) {
        value.bytes = bytes.data();
    } else if (holdsPointer(spec.kind)) {
        value.text = text.data();
    } else {
        std::copy_n(raw.begin(), sizeof value.i, reinterpret_cast<unsigned char*>(&value.i));
    }
    std::vector<unsigned char> out(4096);
    const int32_t length = (how & 3) == 3 ? static_cast<int32_t>(how >> 3) : 4096;
    if ((how & 3) == 2) {
        FmtUnFormat2(spec.file, spec.handle, &value, out.data(), length, chosen, 0);
    } else {
        FmtUnFormat(spec.file, spec.handle, &value, out.data(), length, chosen);
    }
    return 0;
}
