// Result codes of the formatter engine, their messages and the access-library status mapping.
#pragma once

#include <cstdint>
#include <string>

#include "ferlix/export.h"

/// The result of every formatter operation that can fail; 0 is success. Codes 202 + s carry a
/// failed access-library status s, so the type holds any 32-bit value, not only the names.
enum iFmtCode : int32_t {
    FMT_OK = 0,
    FMT_FORMAT_NOT_FOUND = 1,
    FMT_NOT_SUPPORTED = 2,
    FMT_BAD_LOCALE_DATA = 3,
    FMT_TYPE_NOT_FOUND = 4,
    FMT_INVALID_TYPE_FILE = 5,
    FMT_ENUM_SCOPE_NOT_FOUND = 6,
    FMT_ENTRY_NOT_FOUND = 7,
    FMT_FIELD_NOT_FOUND = 8,
    FMT_INCOMPATIBLE_SPEC = 9,
    FMT_FORMAT_FILE_NOT_FOUND = 10,
    FMT_ILLEGAL_STRING = 11,
    FMT_STRING_EXCEEDS = 12,
    FMT_SPEC_NOT_FOUND = 13,
    FMT_COMPILE_FAILED = 14,
    FMT_ILLEGAL_DATA_ON_FORMAT = 15,
    FMT_ILLEGAL_DATA_ON_UNFORMAT = 16,
    FMT_NO_UNFORMAT = 17,
    FMT_EXCEEDS_SIZE = 18,
    FMT_ILLEGAL_ENUM = 19,
    FMT_TOO_MANY_FIELDS = 20,
    FMT_NO_RESOURCES = 21,
    FMT_INVALID_BUILTIN_TYPE = 22,
    FMT_NOT_BUILTIN_SPEC = 23,
    FMT_INVALID_PROPERTY_SET = 24,
    FMT_INVALID_BASE_TYPE = 25,
    FMT_NO_FORMAT = 26,
    FMT_INVALID_DEFAULT_TYPE = 27,
    FMT_UNKNOWN_ERROR = 28,
    FMT_NOT_IN_CATALOG = 29,
    FMT_CATALOG_NOT_OPENED = 30,
    FMT_ENUM_NOT_FOUND = 31,
    FMT_TYPE_FILE_NOT_OPENED = 32,
    FMT_NOT_V2_TYPE_NAME = 33,
    FMT_INVALID_PARAMETER = 34,
    FMT_INVALID_BITFIELD_SIZE = 35,
    FMT_INVALID_BITFIELD_OFFSET = 36,
    FMT_NON_UNIQUE_ENUM = 37,
    FMT_RAW_INPUT_TOO_SHORT = 38,
    FMT_ALREADY_EXISTS = 40,
    FMT_NO_LOCALE_TEXT = 41,
    FMT_CATALOG_NOT_FOUND = 200,
    FMT_INVALID_PROGRAM_ID = 201,
    FMT_RESOURCE_FILE_ERROR = 202,
    FMT_SETTINGS_READ_ONLY = 227,
};

/// String-table ids of the engine's texts that more than one part of the engine uses.
namespace fmtMsg {
inline constexpr unsigned kBaseName = 103;
inline constexpr unsigned kTranslatingError = 1130;
inline constexpr unsigned kInvalidDataValue = 1157;  // "Invalid data value: '%ld', range is ..."
inline constexpr unsigned kFieldQuoted = 1158;       // " Field: '%s'"
inline constexpr unsigned kFieldLong = 1159;         // " Field: %s Data: %ld"
inline constexpr unsigned kDataLong = 1160;          // " Data: %ld"
inline constexpr unsigned kFieldFloat = 1161;        // " Field: %s Data: %f"
inline constexpr unsigned kDataFloat = 1162;         // " Data: %f"
inline constexpr unsigned kFieldText = 1163;         // " Field: %s Data: "
inline constexpr unsigned kDataText = 1164;          // " Data: "
}  // namespace fmtMsg

/// The string id of the message of a code: codes 0..17 have their own, every other code 1130.
FERLIX_API unsigned GetCodeMessageId(int32_t code);

/// The string id of the first part of the detail line that a failed unformat traces.
FERLIX_API unsigned GetUnformatDetailId(int32_t code);

/// Folds an access-library status into a code: a non-zero code is kept; statuses 10, 22 and 25
/// count as success; a status outside 1..26 keeps the code; any other status s gives 202 + s.
FERLIX_API int32_t MapVeskStatus(int32_t code, int32_t status);

/// Packs the first three characters of a language code, lower-cased, into bits 31..8 of a key.
/// Characters missing from a shorter text count as 0.
FERLIX_API uint32_t PackLanguageKey(const char* text);

/// Unpacks a language key into three characters and a NUL; buffer holds at least 4 bytes.
FERLIX_API void UnpackLanguageKey(uint32_t key, char* buffer);

/// The message text of a code in the current language module.
FERLIX_API std::string GetCodeMessage(int32_t code);
