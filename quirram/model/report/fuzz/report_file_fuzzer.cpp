// Fuzz target: placeholder rewritten below.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quirram/model/sets/report_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drf::ReadReportedItemsIn(std::string(reinterpret_cast<const char*>(data), size), nullptr);
    return 0;
}
