// Binds the formatter library's functions by ordinal, as the component has always linked it.
#include "fennick_procs.h"

namespace drf::detail {

namespace {

template <typename Fn>
Fn bind(int32_t ordinal) {
    return reinterpret_cast<Fn>(FmtGetProcByOrdinal(ordinal));
}

}  // namespace

const FennickProcs& Fennick() {
    static const FennickProcs procs = [] {
        FennickProcs p;
        p.open = bind<FennickProcs::OpenFn>(1);
        p.close = bind<FennickProcs::CloseFn>(2);
        p.specByName = bind<FennickProcs::SpecByNameFn>(4);
        p.format = bind<FennickProcs::FormatFn>(6);
        p.specProp = bind<FennickProcs::SpecPropFn>(8);
        p.free = bind<FennickProcs::FreeFn>(49);
        p.deleteSpec = bind<FennickProcs::DeleteSpecFn>(12);
        return p;
    }();
    return procs;
}

}  // namespace drf::detail
