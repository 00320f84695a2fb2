// Feeds arbitrary bodies to the frame decoder; what decodes must encode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::com::detail;
    Message m;
    if (decode(std::span(data, size), &m)) {
        std::vector<uint8_t> again = encode(m);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
    }
    return 0;
}
