// Program ID value of the converter.
#include "brindo/program_id.h"

#include <cstring>

#include "platform/base/program_id_text.h"

namespace brindo {

CProgramId::CProgramId(const uint8_t* bytes) {
    if (bytes != nullptr) {
        std::memcpy(bytes_.data(), bytes, bytes_.size());
    }
}

std::string CProgramId::ColonText() const {
    return platform::base::programIdColonText(bytes_);
}

}  // namespace brindo
