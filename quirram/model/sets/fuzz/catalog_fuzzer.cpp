// Fuzz target: a catalog file of any content opened and walked into sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "quirram/model/sets/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder for the whole run, removed when the fuzzer exits.
    struct Folder {
        Folder() {
            char pattern[] = "/tmp/catalog-fuzz-XXXXXX";
            if (::mkdtemp(pattern) == nullptr) {
                std::abort();
            }
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        std::string path;
    };
    static Folder dir;
    const std::string& folder = dir.path;
    {
        std::ofstream out(folder + "/vesk.cat", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    drf::CCatalog catalog;
    std::string err;
    catalog.Open(folder, 1, &err);
    for (auto& entry : catalog.GetSets()) {
        catalog.FindSet(entry.first);
        entry.second.GetReportFolder();
    }
    return 0;
}
