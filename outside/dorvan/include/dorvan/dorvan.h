/* Device resource file access library: catalogs, type, profile, language and format files. */
#ifndef DORVAN_DORVAN_H
#define DORVAN_DORVAN_H

#include <stdint.h>

#if defined(DORVAN_BUILDING)
#define DORVAN_API __attribute__((visibility("default")))
#else
#define DORVAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every call answers one of these; 0 is success. VeskGetDRFAPIErrorString gives the text. */
typedef int32_t VeskErrorCode;
enum {
    VESK_OK = 0,
    VESK_ERR_BAD_PARAMETER = 1,
    VESK_ERR_WRONG_FILE_TYPE = 2,
    VESK_ERR_BAD_CHECKSUM = 3,
    VESK_ERR_NOT_FOUND = 4,
    VESK_ERR_FILE_INFO = 5,
    VESK_ERR_SYSTEM = 6,
    VESK_ERR_TRUNCATED = 7,
    VESK_ERR_CATALOG_STALE = 8,
    VESK_ERR_WRONG_VERSION = 9,
    VESK_ERR_WRONG_FORMAT_VERSION = 10,
    VESK_ERR_NEW = 11,
    VESK_ERR_WRITE = 12,
    VESK_ERR_ACCESS_DENIED = 13,
    VESK_ERR_DISK_FULL = 14,
    VESK_ERR_DUPLICATE = 15,
    VESK_ERR_NOT_CATALOG = 16,
    VESK_ERR_NOT_STRING_FILE = 17,
    VESK_ERR_NOT_TYPE_FILE = 18,
    VESK_ERR_NOT_FPT_FILE = 19,
    VESK_ERR_NOT_FORMAT_FILE = 20,
    VESK_ERR_TYPE_TREE = 21,
    VESK_ERR_WALK_INCOMPLETE = 22, /* success of a node read or a detail call */
    VESK_ERR_BAD_SEQUENCE = 23,
    VESK_ERR_NOT_SELECTED = 24,
    VESK_ERR_WALK_COMPLETE = 25, /* no node is left */
    VESK_ERR_INTERNAL = 26,
    VESK_ERR_NOT_IMPLEMENTED = 27,
    VESK_ERR_STRING_SERVICE = 28
};

/* File kinds. */
typedef uint32_t VeskFileType;
enum {
    VESK_FILE_ANY = 0,
    VESK_FILE_CATALOG = 1,
    VESK_FILE_LANGUAGE = 2,
    VESK_FILE_TYPE = 3,
    VESK_FILE_FPT = 4,
    VESK_FILE_FORMAT = 5
};

/* Type-tree node kinds. "short" is one byte and "long" two. */
enum {
    VESK_NODE_CHAR = 1,
    VESK_NODE_UCHAR = 2,
    VESK_NODE_SHORT = 3,
    VESK_NODE_USHORT = 4,
    VESK_NODE_LONG = 5,
    VESK_NODE_ULONG = 6,
    VESK_NODE_ENUM = 7,
    VESK_NODE_ARRAY = 8,
    VESK_NODE_STRUCT = 9,
    VESK_NODE_UNION = 10,
    VESK_NODE_BITFIELD = 11,
    VESK_NODE_FLOAT = 12,
    VESK_NODE_QUAD = 13,
    VESK_NODE_REFERENCE = 14,
    VESK_NODE_UQUAD = 15,
    VESK_NODE_DOUBLE = 16,
    VESK_NODE_S64 = 17,
    VESK_NODE_U64 = 18
};

/* Handles are 32-bit numbers issued by the library; 0 is never valid and a closed handle is
   never issued again, so a stale handle answers VESK_ERR_BAD_PARAMETER. */
typedef uint32_t VeskCatalogHandle;
typedef uint32_t VeskFileHandle;
typedef uint32_t VeskTypeTree;
typedef uint32_t VeskStringService;
/* A byte array owned by the library; read it directly, release it with VeskFreeByteArray.
   Whatever is not released goes when the handle that issued it closes. */
typedef uint8_t* VeskByteArray;

/* One row of the library's language table. */
typedef struct VeskLanguageInfo {
    uint32_t key;   /* the three lower-case letters in bytes 3, 2, 1; byte 0 is 0 */
    char code[4];   /* the three letters and a NUL */
    char name[128]; /* the language's English name */
} VeskLanguageInfo;

/* Conventions of every call:
   - every output pointer may be null, and nothing is written or allocated for it; the handle
     outputs of the open and start calls and the language record are required;
   - a text output is a buffer and an in/out length: on entry the bytes that may be written,
     NUL included; on return the characters written. A longer text is written cut and the
     call answers VESK_ERR_TRUNCATED. A null buffer with a length gets the full length;
   - program IDs pass as 8 bytes, scopes as 0..6, language strings as (scope, index) with
     index 0 meaning none;
   - catalog folders, catalog files, items, members and languages count from 1;
   - paths accept '/' and '\'; a path that does not exist as given is matched again
     component by component without regard to case.
   Every function may be called from any thread. */

/* Catalogs. Mode 1 opens read-only and needs a vesk.cat; mode 0 opens read-write, starting an
   empty catalog when the folder has none. */
DORVAN_API VeskErrorCode VeskOpenCatalog(const char* folder, uint8_t mode,
                                         VeskCatalogHandle* catalog);
/* Lists the files of every catalog folder again and rewrites vesk.cat (mode 0 only). A listed
   file that is still there but no longer opens keeps its entry, so that opening it says why. */
DORVAN_API VeskErrorCode VeskCatalogRefresh(VeskCatalogHandle catalog);
DORVAN_API VeskErrorCode VeskCloseCatalog(VeskCatalogHandle catalog);
DORVAN_API VeskErrorCode VeskGetCatalogInfo(VeskCatalogHandle catalog, uint16_t* totalFiles,
                                            uint16_t* folders, uint16_t* languageFiles,
                                            uint16_t* typeFiles, uint16_t* profileFiles,
                                            uint16_t* formatFiles);
/* The absolute path of folder `index`, without a trailing '/'. */
DORVAN_API VeskErrorCode VeskCatalogGetDir(VeskCatalogHandle catalog, uint16_t index, char* path,
                                           uint32_t* length);
/* File `index` of `kind` (0: of all kinds, in list order). The program ID comes as an 8-byte
   array. */
DORVAN_API VeskErrorCode VeskCatalogGetFile(VeskCatalogHandle catalog, VeskFileType kind,
                                            uint16_t index, uint8_t* scope,
                                            VeskByteArray* programId, uint16_t* folder,
                                            uint16_t* dataMajor, uint8_t* dataMinor,
                                            uint32_t* modified, char* path, uint32_t* length);
/* The first file of `kind` after position `start` that belongs to (programId, scope); its
   position within its kind, and whether a format file belongs to the same pair. */
DORVAN_API VeskErrorCode VeskSearchCatalog(VeskCatalogHandle catalog, const uint8_t* programId,
                                           uint8_t scope, VeskFileType kind, uint16_t start,
                                           char* path, uint32_t* length, uint16_t* position,
                                           uint32_t* hasFormat);

/* Resource files. The whole file is read and checked at open. */
DORVAN_API VeskErrorCode VeskOpenFile(const char* path, VeskFileType kind, uint32_t reserved,
                                      uint32_t mode, VeskFileHandle* file);
/* Closes a file or a catalog handle and frees the trees and arrays it issued. */
DORVAN_API VeskErrorCode VeskCloseFile(uint32_t handle);
DORVAN_API VeskErrorCode VeskEnableExtendedSNVTID(VeskFileHandle file);
DORVAN_API VeskErrorCode VeskExtendedDataTypeAware(VeskFileHandle file, uint32_t level);
DORVAN_API VeskErrorCode VeskGetFileVersion(VeskFileHandle file, uint8_t* formatMajor,
                                            uint8_t* formatMinor, uint16_t* dataMajor,
                                            uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                            uint8_t* day, uint8_t* hour, uint8_t* minute,
                                            uint8_t* second, uint8_t* scope,
                                            VeskByteArray* programId);
DORVAN_API VeskErrorCode VeskGetFileHdrInfo(VeskFileHandle file, uint8_t* flag, char* title,
                                            uint32_t* titleLength, char* note, uint32_t* noteLength,
                                            char* url, uint32_t* urlLength, uint8_t* descScope,
                                            uint32_t* descIndex, uint8_t* creatorScope,
                                            uint32_t* creatorIndex);
/* Item counts are the highest index in use, deleted records included. */
DORVAN_API VeskErrorCode VeskGetTypeFileInfo(VeskFileHandle file, uint8_t* formatMajor,
                                             uint8_t* formatMinor, uint16_t* dataMajor,
                                             uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                             uint8_t* day, uint8_t* hour, uint8_t* minute,
                                             uint8_t* second, uint8_t* scope, uint8_t* descScope,
                                             uint32_t* descIndex, uint8_t* creatorScope,
                                             uint32_t* creatorIndex, uint16_t* nvtCount,
                                             uint16_t* cptCount, uint16_t* enumCount);
DORVAN_API VeskErrorCode VeskGetFPTFileInfo(VeskFileHandle file, uint8_t* formatMajor,
                                            uint8_t* formatMinor, uint16_t* dataMajor,
                                            uint8_t* dataMinor, uint16_t* year, uint8_t* month,
                                            uint8_t* day, uint8_t* hour, uint8_t* minute,
                                            uint8_t* second, uint8_t* scope, uint8_t* descScope,
                                            uint32_t* descIndex, uint8_t* creatorScope,
                                            uint32_t* creatorIndex, uint16_t* profileCount);
/* 0 for a live record at that index. */
DORVAN_API VeskErrorCode VeskValidateNVT(VeskFileHandle file, uint16_t index);
DORVAN_API VeskErrorCode VeskValidateCPT(VeskFileHandle file, uint16_t index);
DORVAN_API VeskErrorCode VeskValidateEnumSet(VeskFileHandle file, uint16_t index);
DORVAN_API VeskErrorCode VeskValidateFPT(VeskFileHandle file, uint16_t index);
/* The format versions the library reads and writes for a kind. */
DORVAN_API VeskErrorCode VeskSupportedFormats(VeskFileType kind, uint8_t* lowest, uint8_t* highest);
/* Writes `target` as a copy of `source` in format version `version`. Standard-scope files need
   the super-user key. With overwrite 0 an existing target answers VESK_ERR_DUPLICATE. */
DORVAN_API VeskErrorCode VeskConvertFile(const char* source, const char* target, uint8_t version,
                                         uint32_t overwrite);
/* Writes `target` as a copy of `source` without its deleted records. */
DORVAN_API VeskErrorCode VeskPurgeFile(const char* source, const char* target, uint32_t overwrite);

/* Types. A null tree output only checks that the item exists. */
DORVAN_API VeskErrorCode VeskGetNVT(VeskFileHandle file, uint16_t index, VeskTypeTree* tree);
DORVAN_API VeskErrorCode VeskGetNVTByName(VeskFileHandle file, const char* name, uint16_t* index,
                                          VeskTypeTree* tree);
DORVAN_API VeskErrorCode VeskGetNVTObsolete(VeskFileHandle file, uint16_t index, uint8_t* obsolete);
/* Arrays are null where the record has no such value; `length` is shared by all of them. */
DORVAN_API VeskErrorCode VeskGetCPT(VeskFileHandle file, uint16_t index, VeskTypeTree* tree,
                                    int32_t* inheriting, VeskByteArray* minimum,
                                    VeskByteArray* maximum, VeskByteArray* defaultValue,
                                    uint16_t* length);
DORVAN_API VeskErrorCode VeskGetCPTByName(VeskFileHandle file, const char* name, uint16_t* index,
                                          VeskTypeTree* tree, int32_t* inheriting,
                                          VeskByteArray* minimum, VeskByteArray* maximum,
                                          VeskByteArray* defaultValue, uint16_t* length);
DORVAN_API VeskErrorCode VeskGetCPTEx(VeskFileHandle file, uint16_t index, VeskTypeTree* tree,
                                      int32_t* inheriting, VeskByteArray* minimum,
                                      VeskByteArray* maximum, VeskByteArray* defaultValue,
                                      VeskByteArray* invalid, uint16_t* length);
DORVAN_API VeskErrorCode VeskGetCPTByNameEx(VeskFileHandle file, const char* name, uint16_t* index,
                                            VeskTypeTree* tree, int32_t* inheriting,
                                            VeskByteArray* minimum, VeskByteArray* maximum,
                                            VeskByteArray* defaultValue, VeskByteArray* invalid,
                                            uint16_t* length);
DORVAN_API VeskErrorCode VeskGetCPTObsolete(VeskFileHandle file, uint16_t index, uint8_t* obsolete);
/* Takes each leaf's minimum and maximum from the raw values (either may be null). */
DORVAN_API VeskErrorCode VeskApplyValOverride(VeskTypeTree tree, VeskByteArray minimum,
                                              VeskByteArray maximum);

/* Type trees. The walk is pre-order; the node read last is the current node, which the detail
   calls describe. Node reads and detail calls answer VESK_ERR_WALK_INCOMPLETE on success. */
/* Resets the walk; the whole type's size and the number of nodes of a plain walk. */
DORVAN_API VeskErrorCode VeskScanTypeTree(VeskTypeTree tree, uint16_t* size, uint32_t* nodes);
/* Offsets are absolute from the start of the type. */
DORVAN_API VeskErrorCode VeskReadTypeTreeNode(VeskTypeTree tree, uint32_t* kind, uint16_t* offset,
                                              uint16_t* size, char* name, uint32_t* nameLength,
                                              uint8_t* nameScope, uint32_t* nameIndex,
                                              uint8_t* commentScope, uint32_t* commentIndex,
                                              uint8_t* unitScope, uint32_t* unitIndex);
/* Positions the walk so that the next read gives the node at `path` (member names joined by
   '.' below the root; empty: the root). `from` must be 0. */
DORVAN_API VeskErrorCode VeskFindTypeTreeNode(VeskTypeTree tree, uint32_t from, const char* path);
DORVAN_API VeskErrorCode VeskGetScalarDetails(VeskTypeTree tree, int32_t* minimum, int32_t* maximum,
                                              int16_t* a, int16_t* b, int16_t* c);
DORVAN_API VeskErrorCode VeskGetScalarInvalidValue(VeskTypeTree tree, uint8_t* hasInvalid,
                                                   int32_t* invalid);
DORVAN_API VeskErrorCode VeskGetScalar64Details(VeskTypeTree tree, int64_t* minimum,
                                                int64_t* maximum, int16_t* a, int16_t* b,
                                                int16_t* c);
DORVAN_API VeskErrorCode VeskGetScalar64InvalidValue(VeskTypeTree tree, uint8_t* hasInvalid,
                                                     int64_t* invalid);
DORVAN_API VeskErrorCode VeskGetEnumDetails(VeskTypeTree tree, uint8_t* scope, uint16_t* index,
                                            int32_t* minimum, int32_t* maximum);
/* Mode 0: the walk gives the element once; mode 1: once per index, named "name[i]". */
DORVAN_API VeskErrorCode VeskGetArrayDetails(VeskTypeTree tree, uint32_t mode, uint16_t* count);
DORVAN_API VeskErrorCode VeskGetStructUnionDetails(VeskTypeTree tree, uint16_t* count);
/* Bit offset 0 is the most significant bit of the byte. */
DORVAN_API VeskErrorCode VeskGetBitfieldDetails(VeskTypeTree tree, uint8_t* width,
                                                uint8_t* bitOffset, int32_t* isSigned,
                                                int32_t* minimum, int32_t* maximum, int16_t* a,
                                                int16_t* b, int16_t* c);
DORVAN_API VeskErrorCode VeskGetFloatDetails(VeskTypeTree tree, float* minimum, float* maximum);
DORVAN_API VeskErrorCode VeskGetDoubleFloatDetails(VeskTypeTree tree, double* minimum,
                                                   double* maximum);
DORVAN_API VeskErrorCode VeskGetReferenceDetails(VeskTypeTree tree, uint8_t* scope,
                                                 uint16_t* index);
/* Replaces the current reference node by a copy of `referenced` and releases `referenced`. */
DORVAN_API VeskErrorCode VeskGraftReference(VeskTypeTree tree, VeskTypeTree referenced);
DORVAN_API VeskErrorCode VeskFreeTypeTree(VeskTypeTree tree);
DORVAN_API VeskErrorCode VeskFreeByteArray(VeskByteArray array);

/* Enumerations. The selection belongs to the file handle. */
DORVAN_API VeskErrorCode VeskSelectEnumSet(VeskFileHandle file, uint16_t index, char* name,
                                           uint32_t* nameLength, char* headerFile,
                                           uint32_t* memberCount);
DORVAN_API VeskErrorCode VeskSelectEnumSetByTag(VeskFileHandle file, const char* tag,
                                                uint16_t* index);
DORVAN_API VeskErrorCode VeskGetEnumMemberCount(VeskFileHandle file, uint16_t* count);
DORVAN_API VeskErrorCode VeskGetEnumMemberByIndex(VeskFileHandle file, uint16_t member,
                                                  int8_t* value, char* name, uint32_t* nameLength,
                                                  uint8_t* commentScope, uint32_t* commentIndex);
DORVAN_API VeskErrorCode VeskGetEnumMember(VeskFileHandle file, int32_t value, char* name,
                                           uint32_t* nameLength, uint8_t* commentScope,
                                           uint32_t* commentIndex);

/* Functional profiles. Counts A are mandatory members, B optional ones. Reserved arguments are
   ignored (pass null). */
DORVAN_API VeskErrorCode VeskGetFPT(VeskFileHandle file, uint16_t profile, uint16_t* key,
                                    char* name, uint32_t* nameLength, uint8_t* nameScope,
                                    uint32_t* nameIndex, uint8_t* commentScope,
                                    uint32_t* commentIndex, uint8_t* nvCountA, uint8_t* nvCountB,
                                    uint8_t* cpCountA, uint8_t* cpCountB, uint8_t* principal);
DORVAN_API VeskErrorCode VeskGetFPTByKey(VeskFileHandle file, uint16_t key, uint16_t* profile,
                                         char* name, uint32_t* nameLength, uint8_t* nameScope,
                                         uint32_t* nameIndex, uint8_t* commentScope,
                                         uint32_t* commentIndex, uint8_t* nvCountA,
                                         uint8_t* nvCountB, uint8_t* cpCountA, uint8_t* cpCountB,
                                         uint8_t* principal);
DORVAN_API VeskErrorCode VeskGetFPTByName(VeskFileHandle file, const char* name, uint16_t* profile,
                                          uint16_t* key, uint8_t* nameScope, uint32_t* nameIndex,
                                          uint8_t* commentScope, uint32_t* commentIndex,
                                          uint8_t* nvCountA, uint8_t* nvCountB, uint8_t* cpCountA,
                                          uint8_t* cpCountB, uint8_t* principal);
DORVAN_API VeskErrorCode VeskGetFPTInherit(VeskFileHandle file, uint16_t profile,
                                           uint8_t* inheriting);
DORVAN_API VeskErrorCode VeskGetFPTObsolete(VeskFileHandle file, uint16_t profile,
                                            uint8_t* obsolete);
DORVAN_API VeskErrorCode VeskGetFPTNV(VeskFileHandle file, uint16_t profile, uint16_t member,
                                      char* name, uint32_t* nameLength, int32_t* mandatory,
                                      uint8_t* nameScope, uint32_t* nameIndex,
                                      uint8_t* commentScope, uint32_t* commentIndex,
                                      uint8_t* typeScope, uint16_t* typeIndex, void* reserved1,
                                      void* reserved2, void* reserved3, void* reserved4);
DORVAN_API VeskErrorCode VeskGetFPTNVMemberNumber(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* number);
/* Flags: bit 7 input, 6 polled, 5 acknowledged, 4 unacknowledged-repeated, 3 unacknowledged. */
DORVAN_API VeskErrorCode VeskGetFPTNVEx(VeskFileHandle file, uint16_t profile, uint16_t member,
                                        void* reserved1, void* reserved2, void* reserved3,
                                        void* reserved4, void* reserved5, void* reserved6,
                                        void* reserved7, void* reserved8, void* reserved9,
                                        uint8_t* flags, uint16_t* length, VeskByteArray* minimum,
                                        VeskByteArray* maximum, VeskByteArray* invalid);
DORVAN_API VeskErrorCode VeskGetFPTCP(VeskFileHandle file, uint16_t profile, uint16_t member,
                                      void* reserved0, char* name, uint32_t* nameLength,
                                      int32_t* mandatory, uint8_t* nameScope, uint32_t* nameIndex,
                                      uint8_t* commentScope, uint32_t* commentIndex,
                                      uint8_t* typeScope, uint16_t* typeIndex, void* reserved1,
                                      void* reserved2, void* reserved3, void* reserved4,
                                      void* reserved5);
DORVAN_API VeskErrorCode VeskGetFPTCPMemberNumber(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* number);
/* Flags: bit 5 device-specific, 4 manufacturer-specific, 3 reset after modification,
   2 constant, 1 modify offline, 0 modify when disabled. `appliesTo` 0 is the whole profile. */
DORVAN_API VeskErrorCode VeskGetFPTCPEx(VeskFileHandle file, uint16_t profile, uint16_t member,
                                        uint16_t* appliesTo, void* reserved1, void* reserved2,
                                        void* reserved3, void* reserved4, void* reserved5,
                                        void* reserved6, void* reserved7, void* reserved8,
                                        void* reserved9, uint8_t* flags, uint16_t* length,
                                        VeskByteArray* defaultValue, VeskByteArray* minimum,
                                        VeskByteArray* maximum, VeskByteArray* invalid);
DORVAN_API VeskErrorCode VeskGetFPTCPArrayDetails(VeskFileHandle file, uint16_t profile,
                                                  uint16_t member, uint16_t* dimensionMin,
                                                  uint16_t* dimensionMax, void* reserved);

/* Languages, string services and error texts. */
DORVAN_API VeskErrorCode VeskGetNumLanguages(uint32_t* count);
DORVAN_API VeskErrorCode VeskGetLanguageInfo(uint32_t index, uint32_t nameKey,
                                             VeskLanguageInfo* info);
/* With locale 0 the three-letter code is looked up; otherwise `locale` is a key to check. */
DORVAN_API VeskErrorCode VeskGetLanguageKeyFromLocale(uint32_t locale, const char* code,
                                                      uint32_t* key);
/* A service over the language files that the catalog of `folder` lists, with `key` first. */
DORVAN_API VeskErrorCode VeskStartStringService(uint32_t key, const char* folder,
                                                VeskStringService* service);
DORVAN_API VeskErrorCode VeskAddStringServiceLocale(VeskStringService service, uint32_t key);
DORVAN_API VeskErrorCode VeskStopStringService(VeskStringService* service);
/* The text of string `index` for (programId, scope), in Windows-1252 bytes. */
DORVAN_API VeskErrorCode VeskStringServiceRequest(VeskStringService service,
                                                  const uint8_t* programId, uint8_t scope,
                                                  uint32_t index, char* text, uint32_t* length);
/* The message of a result code. For VESK_ERR_SYSTEM, VESK_ERR_WRITE and VESK_ERR_INTERNAL
   answered by this thread's last call it says the reason where one is known: the system's
   message, a path that is no regular file, a file beyond the size the library reads. When that
   call refused a type, profile or language file for one of its records (VESK_ERR_BAD_CHECKSUM,
   VESK_ERR_DUPLICATE, VESK_ERR_TYPE_TREE), the message goes on to name the record, the line of
   the file and what is wrong there. No text is longer than 252 characters. */
DORVAN_API VeskErrorCode VeskGetDRFAPIErrorString(VeskErrorCode code, char* text, uint32_t* length);

#ifdef __cplusplus
}
#endif

#endif /* DORVAN_DORVAN_H */
