// Reading and writing one field of a raw value: byte order, widths and bitfields.
#include "raw_field.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ferlix {
namespace {

// The n bytes of a field as a number: with the byte swap flag the first byte is the most
// significant (as CopyRawBytes into the original's little-endian host gives it), else the last.
// Decoded explicitly, so the result does not depend on this machine's byte order.
uint64_t ReadWide(const fmtType& t, const unsigned char* raw, int n) {
    const unsigned char* b = raw + t.GetOffset();
    uint64_t v = 0;
    if (t.GetByteSwapFlag()) {
        // Bytes 12 34 (hex) give 0x1234 here and 0x3412 in the other branch.
        for (int i = 0; i < n; ++i) {
            v = (v << 8) | b[i];
        }
    } else {
        for (int i = n - 1; i >= 0; --i) {
            v = (v << 8) | b[i];
        }
    }
    return v;
}

// Mirror of ReadWide: takes v apart from its low byte up, so bits beyond the n bytes are dropped.
// Neither of the two checks bounds; their callers run CheckPlace first.
void WriteWide(const fmtType& t, unsigned char* raw, int n, uint64_t v) {
    unsigned char* b = raw + t.GetOffset();
    if (t.GetByteSwapFlag()) {
        for (int i = n - 1; i >= 0; --i) {
            b[i] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            b[i] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
    }
}

}  // namespace

// With swap set, the two ranges must not overlap: reversing in place would overwrite the first
// half before the second half had read it.
void CopyRawBytes(const unsigned char* src, unsigned char* dst, int32_t n, bool swap) {
    if (n <= 0 || src == nullptr || dst == nullptr) {
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = swap ? src[n - 1 - i] : src[i];
    }
}

int32_t SignExtendBitfield(bool isSigned, int32_t value, int size) {
    uint32_t v = static_cast<uint32_t>(value) & 0xFFu;
    if (!isSigned) {
        return static_cast<int32_t>(v);
    }
    // Must come before the shift by size - 1 below, which would be negative.
    if (size <= 0) {
        return 0;
    }
    // Shifting a 32-bit number by 32 or more is undefined, so such sizes leave before the mask is
    // built.
    if (size >= 32) {
        return static_cast<int32_t>(v);
    }
    // Size 3 gives high = 0xFFFFFFF8: value 5 (binary 101) has bit 2 set and becomes -3, while
    // value 3 (011) stays 3.
    uint32_t high = ~((1u << size) - 1u);
    if (v & (1u << (size - 1))) {
        return static_cast<int32_t>(v | high);
    }
    return static_cast<int32_t>(v & ~high);
}

// Nothing after the number is looked at, so "Month[12" is taken like "Month[12]". strtol also
// accepts leading blanks and a sign, which makes negative indexes possible.
bool ParseIndexedName(const std::string& text, std::string* name, int32_t* index) {
    std::size_t open = text.find('[');
    if (open == std::string::npos) {
        return false;
    }
    const char* digits = text.c_str() + open + 1;
    char* end = nullptr;
    long v = std::strtol(digits, &end, 10);
    // end == digits means strtol found no number. The range test keeps the cast to int32_t below
    // from changing the value where long is wider.
    if (end == digits || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    if (name != nullptr) {
        *name = text.substr(0, open);
    }
    if (index != nullptr) {
        *index = static_cast<int32_t>(v);
    }
    return true;
}

// True for whatever is not one of the four unsigned types, so also for ENUM, BITF, the floats and
// the aggregates. For a bitfield the sign that counts in reading is GetBfSigned.
bool IsSignedBaseType(eNVTType type) {
    return !(type == NVT_UCHAR || type == NVT_USHORT || type == NVT_ULONG || type == NVT_UQUAD);
}

// The table is indexed by the enumerator's number, so its order must follow eNVTType; the null
// entries at 0 and 14 hold the places of numbers without a name.
const char* BaseTypeName(eNVTType type) {
    static constexpr const char* kNames[] = {nullptr, "CHAR", "UCHAR", "SHORT",  "USHORT", "LONG",
                                             "ULONG", "ENUM", "ARRAY", "STRUCT", "UNION",  "BITF",
                                             "FLOAT", "QUAD", nullptr, "UQUAD",  "DOUBLE"};
    if (type < 0 || type >= static_cast<int32_t>(std::size(kNames))) {
        return nullptr;
    }
    return kNames[type];
}

bool IsFloatBaseType(eNVTType type) {
    return type == NVT_FLOAT || type == NVT_DOUBLE;
}

int32_t FieldWidth(const fmtType& t) {
    return BaseTypeSize(t.GetBaseType());
}

namespace {

// CheckFieldPlace for a base type its caller has read already (reading it is a virtual call).
iFmtCode CheckPlace(const fmtType& t, eNVTType type, const unsigned char* raw, int32_t len) {
    // Bitfield faults are reported ahead of a bad position, even when raw is null. Size 5 at
    // offset 3 just fits; at offset 4 it would end at bit 9 and is refused.
    if (type == NVT_BITF) {
        if (t.GetBfSize() > 8) {
            return FMT_INVALID_BITFIELD_SIZE;
        }
        if (t.GetBfOffset() + t.GetBfSize() > 8) {
            return FMT_INVALID_BITFIELD_OFFSET;
        }
    }
    // Added in 64 bits, so an offset near INT32_MAX cannot wrap and pass. A LONG at offset 6 ends
    // at 8: accepted for len 8, refused for len 7.
    int64_t end = int64_t{t.GetOffset()} + BaseTypeSize(type);
    if (raw == nullptr || t.GetOffset() < 0 || end > len) {
        return FMT_EXCEEDS_SIZE;
    }
    return FMT_OK;
}

}  // namespace

iFmtCode CheckFieldPlace(const fmtType& t, const unsigned char* raw, int32_t len) {
    return CheckPlace(t, t.GetBaseType(), raw, len);
}

// Settles the type, then the place, and only then touches raw. *out is written on success alone,
// and out may be null when just the code is wanted.
iFmtCode ReadRawInt(const fmtType& t, const unsigned char* raw, int32_t len, int32_t* out) {
    eNVTType type = t.GetBaseType();
    switch (type) {
        case NVT_CHAR:
        case NVT_UCHAR:
        case NVT_SHORT:
        case NVT_USHORT:
        case NVT_ENUM:
        case NVT_BITF:
        case NVT_LONG:
        case NVT_ULONG:
        case NVT_QUAD:
        case NVT_UQUAD:
            break;
        default:
            return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = CheckPlace(t, type, raw, len); rc != FMT_OK) {
        return rc;
    }
    unsigned char byte = raw[t.GetOffset()];
    int32_t v = 0;
    switch (type) {
        // SHORT and ENUM are one byte wide here, like CHAR, in step with BaseTypeSize. Byte 0xFF
        // gives -1 in this group and 255 in the next.
        case NVT_CHAR:
        case NVT_SHORT:
        case NVT_ENUM:
            v = static_cast<int8_t>(byte);
            break;
        case NVT_UCHAR:
        case NVT_USHORT:
            v = byte;
            break;
        case NVT_LONG:
            // The narrowing cast brings in the sign: 0xFFFE reads as -2 here and as 65534 for
            // ULONG.
            v = static_cast<int16_t>(ReadWide(t, raw, 2));
            break;
        case NVT_ULONG:
            v = static_cast<uint16_t>(ReadWide(t, raw, 2));
            break;
        case NVT_QUAD:
        case NVT_UQUAD:
            v = static_cast<int32_t>(static_cast<uint32_t>(ReadWide(t, raw, 4)));
            break;
        case NVT_BITF: {
            int size = t.GetBfSize();
            // Bit offsets count from the most significant bit. Byte 0x6C with offset 1 and size 3:
            // shifted left it is 0xD8, then right by 5 it is 6, which is -2 when signed.
            uint32_t shifted = (static_cast<uint32_t>(byte) << t.GetBfOffset()) & 0xFFu;
            // Size 0 shifts all 8 bits out and gives 0.
            shifted >>= (8 - size);
            v = SignExtendBitfield(t.GetBfSigned(), static_cast<int32_t>(shifted), size);
            break;
        }
        default:
            break;
    }
    if (out != nullptr) {
        *out = v;
    }
    return FMT_OK;
}

iFmtCode ReadRawReal(const fmtType& t, const unsigned char* raw, int32_t len, double* out) {
    eNVTType type = t.GetBaseType();
    if (!IsFloatBaseType(type)) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = CheckPlace(t, type, raw, len); rc != FMT_OK) {
        return rc;
    }
    double v = 0;
    if (type == NVT_FLOAT) {
        v = std::bit_cast<float>(static_cast<uint32_t>(ReadWide(t, raw, 4)));
    } else {
        v = std::bit_cast<double>(ReadWide(t, raw, 8));
    }
    if (out != nullptr) {
        *out = v;
    }
    return FMT_OK;
}

iFmtCode WriteRawInt(const fmtType& t, unsigned char* raw, int32_t len, int32_t value) {
    return WriteRawInt(t, t.GetBaseType(), raw, len, value);
}

iFmtCode WriteRawInt(const fmtType& t, eNVTType type, unsigned char* raw, int32_t len,
                     int32_t value) {
    // Width 0 catches types BaseTypeSize does not know; the aggregates have width 4 there, so they
    // must be named to be refused.
    if (BaseTypeSize(type) == 0 || IsFloatBaseType(type) || type == NVT_ARRAY ||
        type == NVT_STRUCT || type == NVT_UNION) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = CheckPlace(t, type, raw, len); rc != FMT_OK) {
        return rc;
    }
    unsigned char* at = raw + t.GetOffset();
    uint32_t u = static_cast<uint32_t>(value);
    switch (type) {
        case NVT_LONG:
        case NVT_ULONG:
            WriteWide(t, raw, 2, u & 0xFFFFu);
            break;
        case NVT_QUAD:
        case NVT_UQUAD:
            WriteWide(t, raw, 4, u);
            break;
        case NVT_BITF: {
            int size = t.GetBfSize();
            // An empty bitfield has no bits to set: the byte stays as it is and the call still
            // succeeds.
            if (size == 0) {
                break;
            }
            // The same bits ReadRawInt takes: offset 1 and size 3 give shift 4 and mask 0x70.
            // Value 9 does not fit three bits and is stored as 1.
            int shift = 8 - t.GetBfOffset() - size;
            uint32_t mask = ((1u << size) - 1u) << shift;
            *at = static_cast<unsigned char>((*at & ~mask) | ((u << shift) & mask));
            break;
        }
        // One-byte types keep the low byte without a range check: 300 is stored as 44.
        default:
            *at = static_cast<unsigned char>(u & 0xFFu);
            break;
    }
    return FMT_OK;
}

iFmtCode WriteRawReal(const fmtType& t, unsigned char* raw, int32_t len, double value) {
    return WriteRawReal(t, t.GetBaseType(), raw, len, value);
}

iFmtCode WriteRawReal(const fmtType& t, eNVTType type, unsigned char* raw, int32_t len,
                      double value) {
    if (!IsFloatBaseType(type)) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = CheckPlace(t, type, raw, len); rc != FMT_OK) {
        return rc;
    }
    if (type == NVT_FLOAT) {
        // A finite value beyond the float range has no float to become.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
            // Returned before any byte is written, so raw keeps its old content. Infinities and
            // NaN pass the test and are stored.
            return FMT_ILLEGAL_DATA_ON_UNFORMAT;
        }
        WriteWide(t, raw, 4, std::bit_cast<uint32_t>(static_cast<float>(value)));
    } else {
        WriteWide(t, raw, 8, std::bit_cast<uint64_t>(value));
    }
    return FMT_OK;
}

}  // namespace ferlix
