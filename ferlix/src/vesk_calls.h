// The access-library calls of the type-file cache, as a table that tests can replace.
#pragma once

#include <cstdint>

namespace ferlix {

/// One entry per call, with the access library's arguments; every call answers its status.
struct VeskCalls {
    int32_t (*OpenCatalog)(const char* folder, uint8_t mode, uint32_t* catalog);
    /// Read-only (mode 1), else read-write (mode 0): the read-write status when both fail.
    int32_t (*OpenCatalogPreferReadOnly)(const char* folder, uint32_t* catalog);
    int32_t (*CatalogRefresh)(uint32_t catalog);
    int32_t (*CloseCatalog)(uint32_t catalog);
    int32_t (*SearchCatalog)(uint32_t catalog, const uint8_t* programId, uint8_t scope,
                             uint32_t kind, uint16_t start, char* path, uint32_t* length,
                             uint16_t* position, uint32_t* hasFormat);
    int32_t (*OpenFile)(const char* path, uint32_t kind, uint32_t reserved, uint32_t mode,
                        uint32_t* file);
    int32_t (*ExtendedDataTypeAware)(uint32_t file, uint32_t level);
    int32_t (*CloseFile)(uint32_t handle);
    int32_t (*ScanTypeTree)(uint32_t tree, uint16_t* size, uint32_t* nodes);
    int32_t (*ReadTypeTreeNode)(uint32_t tree, uint32_t* kind, uint16_t* offset, uint16_t* size,
                                char* name, uint32_t* nameLength, uint8_t* nameScope,
                                uint32_t* nameIndex, uint8_t* commentScope, uint32_t* commentIndex,
                                uint8_t* unitScope, uint32_t* unitIndex);
    int32_t (*GetReferenceDetails)(uint32_t tree, uint8_t* scope, uint16_t* index);
    int32_t (*GetNVT)(uint32_t file, uint16_t index, uint32_t* tree);
    int32_t (*GraftReference)(uint32_t tree, uint32_t referenced);
    int32_t (*FreeTypeTree)(uint32_t tree);
    /// The text of the calling thread's last status, which the library keeps until its next call.
    int32_t (*ErrorString)(int32_t status, char* text, uint32_t* length);
};

/// The calls of the linked access library.
const VeskCalls& LibraryVeskCalls();

}  // namespace ferlix
