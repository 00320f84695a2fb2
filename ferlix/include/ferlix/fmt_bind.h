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
    /// The kind of the root of `tree` and the whole type's size, as a walk from the root reads
    /// them, when the binding knows them already; false (the default) when the tree must be read.
    virtual bool KnownRoot(uint32_t tree, uint32_t* kind, uint16_t* size);
};
