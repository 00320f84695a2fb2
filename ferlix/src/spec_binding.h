// How the format file binds one of its specs to the type tree of its type.
#pragma once

#include <cstdint>

#include "ferlix/fmt_code.h"

class fmtFile;
class fmtSpec;

namespace ferlix {

/// Binds the spec to the tree (positioned anywhere; the binding rescans it) of the type with
/// that index in the file's type file. Called under the manager's lock.
iFmtCode BindSpecToTree(fmtSpec& spec, fmtFile& file, uint32_t tree, int32_t typeIndex);

}  // namespace ferlix
