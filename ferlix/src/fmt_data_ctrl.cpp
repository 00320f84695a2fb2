// The request block of one format, unformat or XML call: raw value in, text or value out.
#include "ferlix/fmt_data_ctrl.h"

#include <cstring>

#include "raw_field.h"
#include "xml_text.h"

// Builds the XML output of a request and holds the text helpers around it. AddXMLField escapes a
// name and a value, wraps them with the type name in one FIELD element and hands that to
// AddXMLToString, which appends it to the request's buffer. SplitText and ReplaceText work on
// plain strings and share no state with the rest.
fmtDataCtrl::fmtDataCtrl() = default;
fmtDataCtrl::~fmtDataCtrl() = default;

void fmtDataCtrl::ReserveOutput() {
    output_.reserve(32);
}

// The buffer must already hold terminated text, because its length is measured anew on each call.
// Room is checked before anything is written, so a failed call leaves the earlier text intact.
iFmtCode fmtDataCtrl::AddXMLToString(const char* text) {
    if (xml_ == nullptr) {
        return FMT_EXCEEDS_SIZE;
    }
    std::size_t have = std::strlen(xml_);
    std::size_t add = text != nullptr ? std::strlen(text) : 0;
    if (xmlMax_ < 0 || have + add > static_cast<std::size_t>(xmlMax_)) {
        return FMT_EXCEEDS_SIZE;
    }
    if (add > 0) {
        std::memcpy(xml_ + have, text, add);
    }
    xml_[have + add] = '\0';
    return FMT_OK;
}

namespace ferlix {

// Quotes pass unchanged, so the result suits element content but not attribute values.
iFmtCode EscapeXMLText(const char* text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return FMT_EXCEEDS_SIZE;
    }
    int used = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const char* piece = nullptr;
        char single[2] = {*p, '\0'};
        switch (*p) {
            case '>':
                piece = "&gt;";
                break;
            case '<':
                piece = "&lt;";
                break;
            case '&':
                piece = "&amp;";
                break;
            default:
                piece = single;
                break;
        }
        int n = static_cast<int>(std::strlen(piece));
        // An entity is written whole or not at all: with size 5, "a&b" stops after "a", as "&amp;"
        // no longer fits beside the terminator.
        if (used + n > size - 1) {
            buffer[used] = '\0';
            buffer[size - 1] = '\0';
            return FMT_EXCEEDS_SIZE;
        }
        std::memcpy(buffer + used, piece, static_cast<std::size_t>(n));
        used += n;
    }
    buffer[used] = '\0';
    return FMT_OK;
}

iFmtCode AddXMLField(fmtDataCtrl& request, const std::string& fieldName, eNVTType baseType,
                     const char* value) {
    // Limits an escaped value to 255 chars; a longer one fails before the request is touched.
    char escaped[256];
    if (iFmtCode rc = EscapeXMLText(value, escaped, sizeof escaped); rc != FMT_OK) {
        return rc;
    }
    const char* typeName = BaseTypeName(baseType);
    if (typeName == nullptr) {
        return FMT_TYPE_NOT_FOUND;
    }
    // Field names come from format files: escape them too.
    std::string name = fieldName.empty() ? std::string("value") : fieldName;
    // Five chars is the longest escape, "&amp;", so this call cannot run out of room and its
    // result needs no check.
    std::string nameEscaped(name.size() * 5 + 1, '\0');
    EscapeXMLText(name.c_str(), nameEscaped.data(), static_cast<int>(nameEscaped.size()));
    nameEscaped.resize(std::strlen(nameEscaped.c_str()));

    std::string field = "<FIELD><NAME>" + nameEscaped + "</NAME><TYPE>" + typeName +
                        "</TYPE><VALUE>" + escaped + "</VALUE></FIELD>";
    return request.AddXMLToString(field.c_str());
}

// Runs of delimiters yield no empty pieces: ",a,,b" split at "," appends "a" and "b" to whatever
// out already holds.
void SplitText(const std::string& text, const std::string& delimiters,
               std::vector<std::string>* out) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = text.find_first_not_of(delimiters, i);
        if (start == std::string::npos) {
            break;
        }
        std::size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out->push_back(text.substr(start, end - start));
        i = end;
    }
}

void ReplaceText(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) {
        return;
    }
    std::size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        // Skipping the inserted text keeps a replacement that contains the search text from being
        // matched again without end.
        pos += replacement.size();
    }
}

}  // namespace ferlix
