// Fuzz target: the item count read back from a report file of any content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quirram/model/report/report_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quirram::CountReportedItemsIn(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
