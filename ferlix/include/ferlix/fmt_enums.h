// The enumerations that the engine's classes share: base types, kinds and scopes.
#pragma once

#include <cstdint>

/// Base type of a field, numbered as the access library's type tree numbers its nodes.
enum eNVTType : int32_t {
    NVT_NONE = 0,
    NVT_CHAR = 1,
    NVT_UCHAR = 2,
    NVT_SHORT = 3,  // one byte
    NVT_USHORT = 4,
    NVT_LONG = 5,  // two bytes
    NVT_ULONG = 6,
    NVT_ENUM = 7,
    NVT_ARRAY = 8,
    NVT_STRUCT = 9,
    NVT_UNION = 10,
    NVT_BITF = 11,
    NVT_FLOAT = 12,
    NVT_QUAD = 13,  // 32-bit integer
    NVT_UQUAD = 15,
    NVT_DOUBLE = 16,
};

/// The kind of a format spec.
enum iFmtType : int32_t {
    FMT_NONE = 0,
    FMT_INT = 1,
    FMT_REAL = 2,
    FMT_DISCRETE = 3,
    FMT_STRING = 4,
    FMT_TEXT = 5,
    FMT_RAW = 6,
    FMT_RAW_HEX = 7,
    FMT_BINARY = 8,
    FMT_STRUCTURED_STRING = 9,
    FMT_STRUCTURED_HEX_STRING = 10,
    FMT_RAW_HEX_PACKED = 11,
    FMT_UINT_TEXT = 13,
    FMT_FLOAT_TEXT = 14,
};

/// The scope of a resource file set (also the selector words of format files); 255 is none.
enum ProgramIdMode : int32_t {
    PIDM_STANDARD = 0,
    PIDM_DEVICE_CLASS = 1,
    PIDM_DEVICE_CLASS_SUB_CLASS = 2,
    PIDM_MANUFACTURER = 3,
    PIDM_MANUFACTURER_DEVICE_CLASS = 4,
    PIDM_MANUFACTURER_DEVICE_CLASS_SUB_CLASS = 5,
    PIDM_MANUFACTURER_DEVICE_CLASS_SUB_CLASS_MODEL = 6,
    PIDM_NONE = 255,
};
