/* The formatter's plain-function interface: format files and specs named by integer handles. */
#ifndef FENNICK_FENNICK_H
#define FENNICK_FENNICK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(FENNICK_BUILDING)
#define FENNICK_API __attribute__((visibility("default")))
#else
#define FENNICK_API
#endif

/* Every function that can fail returns a formatter result code, 0 meaning success.
 *
 * File handles are those of the format manager; file handle 0 names "no file". Spec handles
 * count up from 1 in each file's table; handles of the default table (file 0) are negative and
 * are found whatever file handle is given with them.
 *
 * Text buffers: where a function copies text into a caller buffer that has no size argument,
 * the buffer must hold the size named below. A text that does not fit is not copied: the
 * buffer receives the empty text and the result is 12. */

/* Paths and the catalog directory, with the terminating NUL (the platform's longest path). */
#define FMT_MAX_PATH 4096
/* Format names, field names and type names, with the NUL (the longest name a format file can
 * hold is 256 characters). */
#define FMT_MAX_NAME 257
/* Texts of spec properties 0, 9, 12 and 19, with the NUL. */
#define FMT_MAX_PROPERTY_TEXT 1024
/* One slot of a name list: name i occupies bytes FMT_LIST_SLOT * i .. FMT_LIST_SLOT * i + 127,
 * padded with NUL bytes; a name of 128 characters or more is cut to 127 and a NUL. */
#define FMT_LIST_SLOT 128

/* Only the second field is read: -1 or 0..17 becomes the format spec's precision, which it keeps
 * for later calls; other values are ignored. */
typedef struct FmtFormatOptions {
    int32_t reserved;
    int32_t precision;
} FmtFormatOptions;

/* The value slot of FmtFormat and FmtUnFormat. It is pointer-sized: string kinds, and BINARY,
 * keep a pointer in it; every other kind keeps its 4-byte value in the first bytes (an int32_t
 * for INT, a float for REAL, a boolean byte for DISCRETE). A caller may pass the address of a
 * FmtValue, of a char pointer or of a 4-byte scalar of the kind's type. */
typedef union FmtValue {
    char* text;
    unsigned char* bytes;
    int32_t i;
    float f;
    unsigned char b;
} FmtValue;

/* Receives every trace line that passes the trace mask; the first argument is always 0. */
typedef void (*FmtTraceCallback)(int level, const char* text);

/* Format files. A failed open sets *file to 0; it answers 14 for a format file that was read
 * and did not compile, 1 for one that could not be opened (its listing says why). */
FENNICK_API int32_t FmtOpenFormatFile(const char* formatPath, const char* typePath, uint32_t* file);
FENNICK_API int32_t FmtCloseFormatFile(uint32_t file);
FENNICK_API int32_t FmtVarselOpenFormatFile(const unsigned char* programId, int32_t scope,
                                            uint32_t* file);
/* buffer: FMT_MAX_PATH bytes. */
FENNICK_API int32_t FmtGetFormatFileName(uint32_t file, char* buffer);
/* typePath and formatPath: FMT_MAX_PATH bytes each (null skips one). */
FENNICK_API int32_t FmtVarselGetFilesByProgramId(const unsigned char* programId, int32_t* scope,
                                                 char* typePath, char* formatPath);
/* Not offered: both return 1. */
FENNICK_API int32_t FmtVarselGetFilesByTypeName(const char* typeName,
                                                const unsigned char* programId, int32_t* scope,
                                                char* typePath, char* formatPath);
FENNICK_API int32_t FmtVarselGetFilesByTypeIndex(int32_t typeIndex, int32_t isNvt,
                                                 const unsigned char* programId, int32_t* scope,
                                                 char* typePath, char* formatPath);

/* Specs of a format file. Every function that makes a spec sets its out handle to 0 first, so a
 * failure leaves 0 there; a null out handle gives 34 and keeps no spec. */
FENNICK_API int32_t FmtGetFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec);
FENNICK_API int32_t FmtGetNVTFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec);
FENNICK_API int32_t FmtGetCPTFormatSpecByIndex(uint32_t file, int32_t typeIndex, int32_t* spec);
FENNICK_API int32_t FmtGetFormatSpecByName(uint32_t file, const char* name, int32_t* spec);
FENNICK_API int32_t FmtGetFieldSpec(uint32_t file, const char* fieldName, int32_t spec,
                                    int32_t* fieldSpec);
FENNICK_API int32_t FmtCreateFormatSpec(uint32_t file, int32_t kind, int32_t* spec);
FENNICK_API int32_t FmtDeleteFormatSpec(uint32_t file, int32_t spec);
FENNICK_API int32_t FmtGetFormatType(uint32_t file, int32_t spec, int32_t* kind);
/* buffer: FMT_MAX_NAME bytes; an unknown spec gives 8. */
FENNICK_API int32_t FmtGetFieldName(uint32_t file, char* buffer, int32_t unused, int32_t spec);
/* list: *count slots of FMT_LIST_SLOT bytes; *count becomes the number of names. */
FENNICK_API int32_t FmtGetFieldNameList(uint32_t file, int32_t spec, char* list, int32_t* count);
FENNICK_API int32_t FmtGetEnumNameList(uint32_t file, int32_t spec, char* list, int32_t* count);

/* Built-in and default specs: the first three return the new (negative) handle, 0 on failure.
 * FmtGetBuiltInSpec with a file other than 0 and -1 builds on the file's type of typeIndex and
 * takes that type's size; size serves only without a file. */
FENNICK_API int32_t FmtGetBuiltInSpec(uint32_t file, int32_t kind, int16_t typeIndex, int32_t size);
FENNICK_API int32_t FmtGetBuiltInSpecByTypeName(const char* typeName, int32_t kind,
                                                int16_t typeIndex, int32_t size, int32_t unused);
FENNICK_API int32_t FmtGetBuiltInSpecArray(int32_t unused, int32_t kind, int32_t size);
FENNICK_API int32_t FmtGetFieldSpecBuiltIn(uint32_t file, const char* fieldName, int32_t spec,
                                           int32_t* fieldSpec, int32_t kind);
FENNICK_API int32_t FmtGetDefaultSpecByIndex(const char* typePath, int16_t typeIndex, int32_t* spec,
                                             int32_t kind, int32_t isNvt);
FENNICK_API int32_t FmtGetDefaultSpecByName(const char* typePath, const char* typeName,
                                            int32_t* spec, int32_t kind);
FENNICK_API int32_t FmtGetDefaultNVTSpecByIndex(const char* typePath, int16_t typeIndex,
                                                int32_t* spec, int32_t kind);
FENNICK_API int32_t FmtGetDefaultCPTSpecByIndex(const char* typePath, int16_t typeIndex,
                                                int32_t* spec, int32_t kind);
FENNICK_API int32_t FmtDeleteDefaultSpec(int32_t spec);
/* name: FMT_MAX_NAME bytes; every out argument may be null. */
FENNICK_API int32_t FmtGetNvDefaultFormat(int32_t typeIndex, int32_t size, uint32_t* file,
                                          int32_t* spec, int32_t* kind, char* name);
/* The chosen format of a type; the format spec goes to the default table and *file becomes 0. */
FENNICK_API int32_t FmtGetFormat(const char* typeName, const unsigned char* programId,
                                 int32_t* mode, int32_t unused, uint32_t* file, int32_t* spec);

/* Walks over a file's formats: start with *position -1; the end gives 1 and position 0. */
FENNICK_API int32_t FmtGetNextIndex(uint32_t file, int32_t* position, int32_t* typeIndex,
                                    int32_t* standard);
/* name: FMT_MAX_NAME bytes. */
FENNICK_API int32_t FmtGetNextSpecName(uint32_t file, int32_t* position, char* name,
                                       int32_t* standard);
/* name: FMT_MAX_NAME bytes; the format spec handle of each name is added to the file's table
 * (none with a null spec, which walks the names alone). */
FENNICK_API int32_t FmtGetNextFormatForType(uint32_t file, const char* typeName, int32_t* position,
                                            char* name, int32_t* spec, int32_t* first,
                                            int32_t* count);

/* Formatting. value is the address of the slot (a FmtValue, a char pointer or a 4-byte scalar),
 * never the text itself. For string kinds with a null text pointer in the slot, FmtFormat
 * allocates a buffer of at least 255 bytes, which the caller releases with FmtFree; a caller's
 * own buffer must hold the whole text. For BINARY the slot holds a byte buffer (allocated the
 * same way when null) that receives the type size's bytes. Every other kind receives 4 bytes.
 * raw holds at least the type size. A failure leaves the slot as it was: nothing to free. */
FENNICK_API int32_t FmtFormat(uint32_t file, int32_t spec, unsigned char* raw, void* value,
                              const FmtFormatOptions* options);
/* value: the address of the slot, which holds the input: the text pointer for string kinds
 * (null gives 34), the pointer to rawLength input bytes for BINARY, else the 4-byte value.
 * rawLength is the number of bytes raw holds; a failure leaves raw as it was for TEXT kinds. */
FENNICK_API int32_t FmtUnFormat(uint32_t file, int32_t spec, void* value, unsigned char* raw,
                                int32_t rawLength, const FmtFormatOptions* options);
/* As FmtUnFormat, without validation. */
FENNICK_API int32_t FmtUnFormat2(uint32_t file, int32_t spec, void* value, unsigned char* raw,
                                 int32_t rawLength, const FmtFormatOptions* options,
                                 int32_t unused);
/* Releases a buffer that FmtFormat allocated; null is ignored. */
FENNICK_API void FmtFree(void* buffer);

/* Spec properties: value points to the type of the property. Texts (0 format name, 9 field
 * name, 12 error information, 19 unit text) copy into FMT_MAX_PROPERTY_TEXT bytes. int32_t:
 * 1 kind, 2 type index, 3 type size, 4 base type, 7 offset, 8 array bound, 17 unit mode,
 * 18 unit index, 20 default (0 or 1), 21 bitfield signed, 22 bitfield offset (sets 0..7, else
 * 36), 23 bitfield size (sets 0..8, else 35). Three int16_t: 5 scale multiplier, exponent,
 * adder (set only on REAL specs, else 22). Two int32_t: 6 minimum, maximum. double: 13 float
 * minimum, 14 float maximum, 15 adder, 16 multiplier. Settable: 0, 2, 3, 4, 5, 6, 7, 13, 14,
 * 21, 22, 23 (others give 24); an unknown id reads as 2. An unknown spec gives 13, a null
 * value 34. */
FENNICK_API int32_t FmtGetFormatSpecProp(uint32_t file, int32_t spec, int32_t property,
                                         void* value);
FENNICK_API int32_t FmtSetFormatSpecProp(uint32_t file, int32_t spec, int32_t property,
                                         void* value);

/* Separators, catalog, options. */
FENNICK_API int32_t FmtSetDefaultSeparator(uint32_t file, char separator);
FENNICK_API int32_t FmtGetDefaultSeparator(uint32_t file, char* separator);
FENNICK_API int32_t FmtSetDefaultSeparatorAll(char separator);
FENNICK_API int32_t FmtSetCatalogDirectory(const char* directory);
/* buffer: FMT_MAX_PATH bytes. */
FENNICK_API int32_t FmtGetCatalogDirectory(char* buffer);
FENNICK_API int32_t FmtSetDefaultFloatPrecision(int32_t precision);
FENNICK_API int32_t FmtGetDefaultFloatPrecision(void);
FENNICK_API int32_t FmtSetValidateMode(int32_t mode);
/* Options: 1 automatic format selection (non-zero on), 2 fallback format (6 RAW, 7 RAW_HEX or
 * 11 RAW_HEX_PACKED; any other kind gives 34 and leaves it), 3 separator of all files. Any other
 * option gives 34. */
FENNICK_API int32_t FmtSetOption(int32_t option, int32_t value);
FENNICK_API int32_t FmtGetOption(int32_t option, int32_t* value);

/* Locale. */
FENNICK_API int32_t FmtSetFormatLocale(int32_t locale);
FENNICK_API int32_t FmtGetFormatLocale(void);
FENNICK_API int32_t FmtSetPreferenceString(const char* text);
/* size: the bytes the buffer holds; a text that does not fit with its NUL gives 12 and leaves
 * the buffer untouched. */
FENNICK_API int32_t FmtGetPreferenceString(char* buffer, int32_t size);
FENNICK_API int32_t FmtSetLocaleUnitsFromNativeLocale(void);
FENNICK_API int32_t FmtSetLocaleUnitsFromFormatLocale(void);

/* Tracing. */
FENNICK_API void FmtSetTraceCallback(FmtTraceCallback callback, void* unused);
FENNICK_API void FmtTrace(int32_t on);

/* The functions by ordinal: 1 to 13 and 16 to 58. */
typedef void (*FmtProc)(void);
typedef struct FmtOrdinalEntry {
    int32_t ordinal;
    const char* name;
    FmtProc proc;
} FmtOrdinalEntry;
/* The table in ascending ordinal order; *count receives its length. */
FENNICK_API const FmtOrdinalEntry* FmtGetOrdinalTable(int32_t* count);
/* The function of an ordinal, null for one that is not in the table. */
FENNICK_API FmtProc FmtGetProcByOrdinal(int32_t ordinal);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_FENNICK_H */
