// A result code of the device resource file access library and its message.
#include "quirram/model/core/vesk_error.h"

#include <type_traits>

#include <dorvan/dorvan.h>

#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"

namespace drf {

static_assert(std::is_same_v<VeskErrorCode, int32_t>, "codes travel as signed 32-bit values");

namespace {

const int32_t kLastKnownCode = VESK_ERR_STRING_SERVICE;
const uint32_t kFirstMessageId = 101;
const uint32_t kUnknownMessageId = 130;

}  // namespace

std::string CVeskError::GetText(int32_t code) {
    if (code == VESK_ERR_SYSTEM || code == VESK_ERR_BAD_CHECKSUM || code == VESK_ERR_DUPLICATE ||
        code == VESK_ERR_TYPE_TREE || code == VESK_ERR_WRONG_VERSION ||
        code == VESK_ERR_ACCESS_DENIED) {
        // The access library knows more of the call that just failed: the system's reason, the
        // record of a file it refused and what is wrong there, the version it found or what it
        // was refused.
        char text[256] = {};
        uint32_t length = sizeof text;
        if (VeskGetDRFAPIErrorString(code, text, &length) == VESK_OK && text[0] != '\0') {
            return text;
        }
    }
    if (code >= 0 && code <= kLastKnownCode) {
        return quirram::LoadString(kFirstMessageId + static_cast<uint32_t>(code));
    }
    return platform::base::format(quirram::LoadString(kUnknownMessageId), code);
}

std::string CVeskError::GetText() const {
    return GetText(code_);
}

}  // namespace drf
