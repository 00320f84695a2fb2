// Converter exceptions: their texts and how they show themselves.
#include "brindo/jov_exception.h"

#include <algorithm>
#include <cstring>

#include "brindo/vesk_api.h"

namespace brindo {

// Builds the text of a converter exception and hands it to a caller's buffer or a message box. The
// CBdoException constructors store message and number; GetText joins them with the component tag
// on demand, and both GetErrorMessage and ReportError go through it, so they show the same
// wording.
CJovException::CJovException(uint32_t componentCode) : component_(componentCode) {}

const char* CJovException::ComponentTag(uint32_t componentCode) {
    switch (componentCode) {
        case CBdoException::kComponent:
            return "BDO";
        default:
            return "???";
    }
}

std::string CJovException::GetText() const {
    std::string full = text_ + " [" + ComponentTag(component_);
    // Number 12 with text "Scan failed" gives "Scan failed [BDO#12]"; number 0 gives "Scan failed
    // [BDO]".
    if (number_ != 0) {
        full += "#" + std::to_string(number_);
    }
    return full + "]";
}

bool CJovException::GetErrorMessage(char* buffer, size_t size, unsigned* /*helpContext*/) const {
    if (buffer == nullptr || size == 0) {
        return true;
    }
    const std::string full = GetText();
    // One byte stays free for the terminating zero: size 8 copies at most 7 bytes.
    const size_t n = std::min(full.size(), size - 1);
    std::memcpy(buffer, full.data(), n);
    buffer[n] = '\0';
    return true;
}

int CJovException::ReportError(const MessageBoxFn& messageBox, int type,
                               unsigned /*messageId*/) const {
    return messageBox ? messageBox(GetText(), std::string(), type) : kIdOk;
}

CBdoException::CBdoException() : CJovException(kComponent) {}

CBdoException::CBdoException(int32_t errorNumber, std::string text) : CJovException(kComponent) {
    text_ = std::move(text);
    number_ = errorNumber;
}

CBdoException::CBdoException(int32_t errorNumber, int32_t resultCode, const std::string& text)
    : CJovException(kComponent) {
    // The result code appears only as the library's words; the bracketed number is errorNumber.
    text_ = text + ": " + LibraryText(resultCode);
    number_ = errorNumber;
}

std::string CBdoException::LibraryText(int32_t resultCode) {
    return VeskApi::Real().ErrorText(resultCode);
}

}  // namespace brindo
