// Fuzz target: a report file and its usage hints of any content rendered to a page. The input
// is the report file, optionally followed by "\n--usage.xml--\n" and the hints file;
// "@TEMPLATES@" stands for the project's templates folder and "@OUT@" for the output folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/atomic_file.h"
#include "platform/fuzz/work_folder.h"
#include "quirram/model/report/report_page.h"

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const std::string& Folder() {
    static const std::string folder = platform::fuzz::WorkFolder("report-page-fuzz").string();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    input = ReplaceAll(input, "@TEMPLATES@", MIRABUS_SAMPLES_DIR "/templates");
    input = ReplaceAll(input, "@OUT@", Folder());
    const std::string separator = "\n--usage.xml--\n";
    const size_t split = input.find(separator);
    const std::string report = input.substr(0, split);
    const std::string usagePath = Folder() + "/usage.xml";
    ::unlink(usagePath.c_str());
    if (split != std::string::npos) {
        platform::base::writeFileAtomic(usagePath, input.substr(split + separator.size()));
    }
    platform::base::writeFileAtomic(Folder() + "/nvs.xml", report);
    std::string err;
    quirram::RenderReportPage(Folder() + "/nvs.xml", &err);
    return 0;
}
