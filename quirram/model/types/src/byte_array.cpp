// Byte values of configuration properties and profile members in reports.
#include "quirram/model/types/byte_array.h"

#include <algorithm>

#include "dorvan/dorvan.h"
#include "platform/base/format.h"
#include "quirram/model/core/package.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"

namespace drf {

namespace {

constexpr uint32_t kCannotFormat = 256;

// Accepts the ASCII range from space to tilde only, so a tab, a line break or any byte of a
// multi-byte UTF-8 character makes the text unprintable. Empty text passes; WriteXmlValue tests
// for that separately.
bool isPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u <= 0x7E;
    });
}

}  // namespace

// Replaces the content with a copy of the input; null or a zero length leaves it empty. With
// `release` the caller gives up the buffer, which is freed after the copy, and also when the
// length is 0.
void CByteArray::Assign(uint8_t* bytes, size_t length, bool release) {
    bytes_.clear();
    if (bytes != nullptr && length > 0) {
        bytes_.assign(bytes, bytes + length);
    }
    if (bytes != nullptr && release) {
        VeskFreeByteArray(bytes);
    }
}

void CByteArray::WriteScriptLiteral(serpa::CFile::CSegment& segment, const std::string& prefix,
                                    const std::string& suffix) const {
    auto chunk = [this](size_t from, size_t count) {
        std::string text = "b'";
        for (size_t i = from; i < from + count && i < bytes_.size(); ++i) {
            text += platform::base::format("\\x%02x", bytes_[i]);
        }
        return text + "'";
    };
    // The 5 columns are the b, the two quotes and room for the two characters of a continuation.
    // Each byte then needs four columns, as in \x1f, so 40 free columns hold 10 bytes.
    const int free = segment.GetFreeWidth() - static_cast<int>(prefix.size() + 5);
    // A comma suffix means the literal stands inside a call, where Python joins neighbouring
    // literals across lines by itself. Elsewhere each broken line needs a backslash.
    const std::string continuation = suffix == "," ? "" : " \\";
    const size_t count = bytes_.size();
    if (count == 0 || free >= 4 * static_cast<int>(count)) {
        segment.PrintText(0, prefix + chunk(0, count) + suffix);
        return;
    }
    size_t perLine = 0;
    size_t from = 0;
    if (free >= 16) {
        // Here free is below four times the count, so at least one byte is left for the loop,
        // which writes the suffix. With 40 free columns, 25 bytes go out as 10, 10 and 5.
        perLine = static_cast<size_t>(free / 4);
        segment.PrintText(0, prefix + chunk(0, perLine) + continuation);
        from = perLine;
    } else {
        // The prefix alone on its line; outside a call it needs the continuation to go on.
        int width = free + static_cast<int>(prefix.size());
        // At least one byte a line, or the loop below would not advance.
        perLine = width >= 4 ? static_cast<size_t>(width / 4) : 1;
        std::string alone = prefix;
        while (!continuation.empty() && !alone.empty() && alone.back() == ' ') {
            alone.pop_back();
        }
        segment.PrintText(0, alone + continuation);
    }
    segment.Indent(+1);
    for (; from < count; from += perLine) {
        bool last = from + perLine >= count;
        segment.PrintText(0, chunk(from, perLine) + (last ? suffix : continuation));
    }
    segment.Indent(-1);
}

std::string CByteArray::GetCompactText() const {
    // Two upper-case digits a byte, as "%02X" writes them.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes_.size() * 2);
    for (uint8_t b : bytes_) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    std::string compact;
    CPackage(hex).Compact(compact);
    return compact;
}

void CByteArray::WriteXmlValue(const char* formatName, const std::string& elementName,
                               xml::CElement& parent, CFormatter* formatter,
                               const char* displayName) const {
    // Without bytes or without a formatter no element is added at all, not even one with the
    // compact text.
    if (bytes_.empty() || formatter == nullptr) {
        return;
    }
    // The formatted text is the element's value unless it is empty or unprintable.
    std::string value;
    if (formatName != nullptr && *formatName != '\0') {
        // The value goes with its length: a spec whose type is longer reads it as padded.
        std::string failure;
        if (!formatter->Format(formatName, 0, bytes_.size(), bytes_.data(), value, &failure)) {
            quirram::LogId(1, kCannotFormat, displayName != nullptr ? displayName : formatName,
                           elementName, failure);
            // Drops whatever the failed call left in the value, so that the compact text is used
            // below.
            value.clear();
        } else if (!isPrintable(value)) {
            value.clear();
        }
    }
    if (value.empty()) {
        value = GetCompactText();
    }
    parent.AddChild(elementName, value);
}

}  // namespace drf
