// The formatter library's functions that the value formatter calls, bound through its ordinal
// table.
#pragma once

#include <cstdint>

#include <fennick/fennick.h>

namespace drf::detail {

/// Fennick's functions by ordinal. A member is null when the library does not offer it.
struct FennickProcs {
    using OpenFn = int32_t (*)(const char*, const char*, uint32_t*);
    using CloseFn = int32_t (*)(uint32_t);
    using SpecByNameFn = int32_t (*)(uint32_t, const char*, int32_t*);
    using FormatFn = int32_t (*)(uint32_t, int32_t, unsigned char*, void*, const FmtFormatOptions*);
    using SpecPropFn = int32_t (*)(uint32_t, int32_t, int32_t, void*);
    using FreeFn = void (*)(void*);
    using DeleteSpecFn = int32_t (*)(uint32_t, int32_t);

    OpenFn open = nullptr;              ///< 1 FmtOpenFormatFile
    CloseFn close = nullptr;            ///< 2 FmtCloseFormatFile
    SpecByNameFn specByName = nullptr;  ///< 4 FmtGetFormatSpecByName
    FormatFn format = nullptr;          ///< 6 FmtFormat
    SpecPropFn specProp = nullptr;      ///< 8 FmtGetFormatSpecProp: the kind and size of a spec
    FreeFn free = nullptr;              ///< 49 FmtFree
    DeleteSpecFn deleteSpec = nullptr;  ///< 12 FmtDeleteFormatSpec: specs outlive their file

    /// True when every function is bound.
    bool complete() const {
        return open && close && specByName && format && specProp && free && deleteSpec;
    }
};

/// The functions, looked up once per process.
const FennickProcs& Fennick();

}  // namespace drf::detail
