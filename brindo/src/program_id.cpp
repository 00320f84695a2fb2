// Program ID value of the converter.
#include "brindo/program_id.h"

#include <cstdio>
#include <cstring>

namespace brindo {

CProgramId::CProgramId(const uint8_t* bytes) {
    if (bytes != nullptr) {
        std::memcpy(bytes_.data(), bytes, bytes_.size());
    }
}

std::string CProgramId::ColonText() const {
    char text[24];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", bytes_[0],
                  bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7]);
    return text;
}

}  // namespace brindo
