// What binding a spec or element to a type tree needs of the format file that holds it.
#pragma once

#include <cstdint>

#include "ferlix/export.h"

/// The format file's side of a binding: its program ID, and the type files that hold the
/// enumerations its types use.
class FERLIX_API fmtBindContext {
public:
    virtual ~fmtBindContext();
    /// The 8 bytes of the format file's program ID.
    virtual const unsigned char* GetProgramId() const = 0;
    /// The access-library handle of the type file of (program ID, scope), kept open at least as
    /// long as the context; 0 when there is none.
    virtual uint32_t TypeFileFor(int32_t scope) = 0;
};
