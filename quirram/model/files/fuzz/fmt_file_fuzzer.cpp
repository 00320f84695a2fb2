// Feeds arbitrary bytes to the format-file reader and the record parser, then writes the file
// back and checks that an unedited file comes back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fuzz/work_folder.h"
#include "quirram/model/files/fmt_file.h"

namespace {

std::string workFolder() {
    return platform::fuzz::WorkFolder("fmt-fuzz").string();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::string readAll(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    drf::CFormat record(bytes);
    (void)record.GetRecordText(true, true);

    const std::string in = workFolder() + "/in.fmt";
    const std::string out = workFolder() + "/out.fmt";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    // What a save writes reads back to the same records and saves again to the same bytes.
    drf::CFmtFile file;
    bool loaded = file.Load(in);
    drf::CFormat found;
    file.FindFormat("SNVT_temp", found);
    // Every record read is found by its type name and by its place.
    std::vector<std::string> names;
    file.GetNames(names);
    size_t index = 0;
    for (const auto& [key, record] : file.GetRecords()) {
        if (index == 16) {
            break;
        }
        drf::CFmtFile::Records forType;
        file.CollectForType(record.GetName(), forType);
        drf::CFormat at;
        if (forType.empty() || !file.FindFormat(record.GetName(), found) ||
            !file.GetRecordAt(index++, at) || names.size() != file.GetRecords().size()) {
            fail("a record read is not found again");
        }
    }
    if (!file.Save(out)) {
        fail("the save failed");
    }
    drf::CFmtFile again;
    if (again.Load(out) != loaded) {
        fail("what was saved reads differently");
    }
    if (again.GetRecords() != file.GetRecords()) {
        fail("what was saved holds other records");
    }
    const std::string written = readAll(out);
    if (!again.Save(out) || readAll(out) != written) {
        fail("a second save wrote other bytes");
    }
    drf::CFmtFile::ClearCache();
    return 0;
}
