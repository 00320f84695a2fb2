// Reading and writing one field of a raw value: byte order, widths and bitfields.
#pragma once

#include <cstdint>
#include <string>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_type.h"

namespace ferlix {

/// Copies n bytes; with swap set, destination byte i receives source byte n-1-i. n <= 0 copies
/// nothing.
void CopyRawBytes(const unsigned char* src, unsigned char* dst, int32_t n, bool swap);

/// The low 8 bits of value when not signed; 0 for size 0; else value with the bits from `size`
/// upward all set (bit size-1 set) or all cleared.
int32_t SignExtendBitfield(bool isSigned, int32_t value, int size);

/// "name[12]": name and index, true when a number follows the first "["; false and both left
/// untouched when the text has no "[" or no number follows it.
bool ParseIndexedName(const std::string& text, std::string* name, int32_t* index);

/// Inline: every value read or written asks it, often twice.
inline int32_t BaseTypeSize(eNVTType type) {
    switch (type) {
        case NVT_CHAR:
        case NVT_UCHAR:
        case NVT_SHORT:
        case NVT_USHORT:
        case NVT_ENUM:
        case NVT_BITF:
            return 1;
        case NVT_LONG:
        case NVT_ULONG:
            return 2;
        case NVT_ARRAY:
        case NVT_STRUCT:
        case NVT_UNION:
        case NVT_FLOAT:
        case NVT_QUAD:
        case NVT_UQUAD:
            return 4;
        case NVT_DOUBLE:
            return 8;
        default:
            return 0;
    }
}
bool IsSignedBaseType(eNVTType type);
/// "CHAR" .. "DOUBLE", or null for a base type without a name.
const char* BaseTypeName(eNVTType type);
/// True for FLOAT and DOUBLE.
bool IsFloatBaseType(eNVTType type);

/// Number of raw bytes a field of this type occupies at its offset (1 for bitfields).
int32_t FieldWidth(const fmtType& t);

/// Checks that the field lies inside a raw value of len bytes (18 when not, also for a null
/// pointer) and that a bitfield fits its byte (35 bad size, 36 bad offset).
iFmtCode CheckFieldPlace(const fmtType& t, const unsigned char* raw, int32_t len);

/// Reads an integer field (every base type but FLOAT, DOUBLE and the aggregates, which give
/// 9). UQUAD comes back as its 32-bit pattern.
iFmtCode ReadRawInt(const fmtType& t, const unsigned char* raw, int32_t len, int32_t* out);
/// Reads a FLOAT or DOUBLE field (others give 9).
iFmtCode ReadRawReal(const fmtType& t, const unsigned char* raw, int32_t len, double* out);
/// Writes an integer field; a bitfield keeps the other bits of its byte.
iFmtCode WriteRawInt(const fmtType& t, unsigned char* raw, int32_t len, int32_t value);
/// WriteRawInt with the field's base type already read (type is t's base type).
iFmtCode WriteRawInt(const fmtType& t, eNVTType type, unsigned char* raw, int32_t len,
                     int32_t value);
/// Writes a FLOAT (narrowed) or DOUBLE field.
iFmtCode WriteRawReal(const fmtType& t, unsigned char* raw, int32_t len, double value);
/// WriteRawReal with the field's base type already read (type is t's base type).
iFmtCode WriteRawReal(const fmtType& t, eNVTType type, unsigned char* raw, int32_t len,
                      double value);

}  // namespace ferlix
