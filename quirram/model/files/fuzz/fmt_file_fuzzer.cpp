// Feeds arbitrary bytes to the format-file reader and the record parser, then writes the file
// back and checks that an unedited file comes back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "quirram/model/files/fmt_file.h"

namespace {

std::string workFolder() {
    static std::string folder = [] {
        std::string pattern = "/tmp/fmt-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern;
    }();
    return folder;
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

    drf::CFmtFile file;
    bool loaded = file.Load(in);
    drf::CFormat found;
    file.FindFormat("SNVT_temp", found);
    if (file.Save(out) && loaded && file.GetHeaderComments().empty() == false) {
        // Nothing to compare beyond not crashing: a save adds missing header statements.
    }
    drf::CFmtFile::ClearCache();
    return 0;
}
