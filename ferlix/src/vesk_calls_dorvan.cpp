// The access-library calls of the type-file cache, bound to the linked library.
#include <mutex>
#include <optional>
#include <string>

#include "dorvan/dorvan.h"
#include "folder_absence.h"
#include "vesk_calls.h"

namespace ferlix {
namespace {

// Per way of opening, the last catalog folder asked for and its answer. A folder that named nothing
// before and after a failed opening is not asked for again while the folder that lacks the
// name keeps its entries: the library would walk the same folders for the same answer.
struct LastCatalog {
    std::string folder;
    bool opened = false;
    std::optional<FolderAbsence> absence;
    int32_t status = 0;
};

std::mutex gLastMutex;
LastCatalog gLast[3];  // read-write, read-only, read-only else read-write

// One way of opening the catalog of `folder`, remembered in `last`.
template <typename Open>
int32_t OpenRemembered(LastCatalog& last, const char* folder, uint32_t* catalog, Open open) {
    bool observe = true;
    {
        std::lock_guard<std::mutex> guard(gLastMutex);
        if (last.folder == folder) {
            if (last.absence && last.absence->Holds()) {
                return last.status;
            }
            // A folder that opened is not walked for an absence before each opening.
            observe = !last.opened;
        }
    }
    std::optional<FolderAbsence> absence;
    if (observe) {
        absence = FolderAbsence::Observe(folder);
    }
    const int32_t status = open(catalog);
    if (status == 0 || (absence && !absence->Holds())) {
        absence.reset();
    }
    std::lock_guard<std::mutex> guard(gLastMutex);
    last.folder = folder;
    last.opened = status == 0;
    last.absence = std::move(absence);
    last.status = status;
    return status;
}

int32_t OpenCatalog(const char* folder, uint8_t mode, uint32_t* catalog) {
    if (folder == nullptr || mode > 1) {
        return VeskOpenCatalog(folder, mode, catalog);
    }
    return OpenRemembered(gLast[mode], folder, catalog,
                          [&](uint32_t* c) { return VeskOpenCatalog(folder, mode, c); });
}

// Both tries answer from one look at the folder: they run back to back, as one opening.
int32_t OpenCatalogPreferReadOnly(const char* folder, uint32_t* catalog) {
    auto both = [&](uint32_t* c) {
        int32_t status = VeskOpenCatalog(folder, 1, c);
        if (status != 0) {
            *c = 0;
            status = VeskOpenCatalog(folder, 0, c);
        }
        return status;
    };
    if (folder == nullptr) {
        return both(catalog);
    }
    return OpenRemembered(gLast[2], folder, catalog, both);
}

}  // namespace

const VeskCalls& LibraryVeskCalls() {
    static const VeskCalls calls = {
        &OpenCatalog,
        &OpenCatalogPreferReadOnly,
        &VeskCatalogRefresh,
        &VeskCloseCatalog,
        &VeskSearchCatalog,
        &VeskOpenFile,
        &VeskExtendedDataTypeAware,
        &VeskCloseFile,
        &VeskScanTypeTree,
        &VeskReadTypeTreeNode,
        &VeskGetReferenceDetails,
        &VeskGetNVT,
        &VeskGraftReference,
        &VeskFreeTypeTree,
        &VeskGetDRFAPIErrorString,
    };
    return calls;
}

}  // namespace ferlix
