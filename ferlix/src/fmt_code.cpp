// Result codes of the formatter engine, their messages and the access-library status mapping.
#include "ferlix/fmt_code.h"

#include <cctype>

#include "ferlix/fmt_messages.h"

// Turns engine result codes into message ids and texts, folds access-library statuses into the
// same codes, and converts language codes to and from integer keys. The table is indexed by the
// code itself, so its order is fixed: code 0 gives 1126 and code 9 gives 1140. A negative code or
// one past the table gets the general id.
unsigned GetCodeMessageId(int32_t code) {
    static constexpr unsigned kIds[] = {1126, 1113, 1114, 1115, 1116, 1117, 1118, 1119, 1120,
                                        1140, 1121, 1122, 1123, 1124, 1125, 1128, 1129, 1127};
    if (code >= 0 && code < static_cast<int32_t>(std::size(kIds))) {
        return kIds[code];
    }
    return fmtMsg::kTranslatingError;
}

unsigned GetUnformatDetailId(int32_t code) {
    switch (code) {
        case FMT_INCOMPATIBLE_SPEC:
            return 1131;
        case FMT_STRING_EXCEEDS:
            return 1132;
        case FMT_ILLEGAL_DATA_ON_UNFORMAT:
            return 1129;
        case FMT_NO_UNFORMAT:
            return 1127;
        case FMT_EXCEEDS_SIZE:
            return 1133;
        case FMT_ILLEGAL_ENUM:
            return 1141;
        case FMT_NON_UNIQUE_ENUM:
            return 1142;
        case FMT_RAW_INPUT_TOO_SHORT:
            return 1143;
        default:
            return 1134;
    }
}

// An error already in code wins over the status. Past that check code is 0, so a status outside
// the range also returns 0.
int32_t MapVeskStatus(int32_t code, int32_t status) {
    if (code != 0) {
        return code;
    }
    // The access library's statuses run 1..28. 10, 22 and 25 are successes of their calls;
    // 27 ("Not implemented.") and 28 ("String service failure.") are failures like the others.
    if (status < 1 || status > 28) {
        return code;
    }
    if (status == 10 || status == 22 || status == 25) {
        return FMT_OK;
    }
    return FMT_RESOURCE_FILE_ERROR + status;
}

// Puts the first letter in the top byte and leaves the lowest byte zero: "ENU" gives 0x656E7500.
// Text shorter than three letters, or null, fills up with zeros, since the pointer stops at the
// terminator.
uint32_t PackLanguageKey(const char* text) {
    uint32_t key = 0;
    for (int i = 0; i < 3; ++i) {
        unsigned char c = 0;
        if (text != nullptr && text[0] != '\0') {
            c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(*text++)));
        }
        key |= static_cast<uint32_t>(c) << (24 - 8 * i);
    }
    return key;
}

// The buffer needs room for four chars.
void UnpackLanguageKey(uint32_t key, char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    buffer[0] = static_cast<char>((key >> 24) & 0xFF);
    buffer[1] = static_cast<char>((key >> 16) & 0xFF);
    buffer[2] = static_cast<char>((key >> 8) & 0xFF);
    buffer[3] = '\0';
}

std::string GetCodeMessage(int32_t code) {
    return ferlix::GetMessageText(GetCodeMessageId(code));
}
