// How the format file binds one of its specs to the type tree of its type.
#include "spec_binding.h"

#include "dorvan/dorvan.h"
#include "ferlix/fmt_file.h"
#include "ferlix/fmt_spec.h"

namespace ferlix {

iFmtCode BindSpecToTree(fmtSpec& spec, fmtFile& file, uint32_t tree, int32_t typeIndex) {
    (void)file;
    // The spec learns its type's index and size; the kinds read their fields' details when
    // they bind themselves.
    spec.SetTypeIndex(typeIndex & 0xFFFF);
    uint16_t size = 0;
    int32_t status = VeskScanTypeTree(tree, &size, nullptr);
    if (status != 0 && status != 22) {
        return static_cast<iFmtCode>(MapVeskStatus(0, status));
    }
    spec.SetTypeSize(size);
    return FMT_OK;
}

}  // namespace ferlix
