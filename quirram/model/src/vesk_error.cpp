// A result code of the device resource file access library and its message.
#include "quirram/model/vesk_error.h"

#include "platform/base/format.h"
#include "quirram/model/running_report.h"

namespace drf {

namespace {

const int32_t kLastKnownCode = 28;
const uint32_t kFirstMessageId = 101;
const uint32_t kUnknownMessageId = 130;

}  // namespace

std::string CVeskError::GetText(int32_t code) {
    if (code >= 0 && code <= kLastKnownCode) {
        return quirram::LoadString(kFirstMessageId + static_cast<uint32_t>(code));
    }
    return platform::base::format(quirram::LoadString(kUnknownMessageId), code);
}

std::string CVeskError::GetText() const {
    return GetText(code_);
}

}  // namespace drf
