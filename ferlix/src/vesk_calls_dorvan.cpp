// The access-library calls of the type-file cache, bound to the linked library.
#include "dorvan/dorvan.h"
#include "vesk_calls.h"

namespace ferlix {

const VeskCalls& LibraryVeskCalls() {
    static const VeskCalls calls = {
        &VeskOpenCatalog,      &VeskCatalogRefresh,        &VeskCloseCatalog, &VeskSearchCatalog,
        &VeskOpenFile,         &VeskExtendedDataTypeAware, &VeskCloseFile,    &VeskScanTypeTree,
        &VeskReadTypeTreeNode, &VeskGetReferenceDetails,   &VeskGetNVT,       &VeskGraftReference,
        &VeskFreeTypeTree,
    };
    return calls;
}

}  // namespace ferlix
