// The library's lock count and the class factory.
#include "platform/com/object.h"

namespace platform::com {

namespace {
// Keeps one atomic lock count for the whole module, which LockServer raises or lowers and the
// unload check reads, and creates objects through the factory's stored function, refusing
// aggregation and clearing the output pointer first.
std::atomic<int32_t> gLocks{0};
}

int32_t moduleLockCount() {
    return gLocks.load();
}
void moduleLock() {
    gLocks.fetch_add(1);
}
void moduleUnlock() {
    gLocks.fetch_sub(1);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    return guarded([&] { return create_(iid, ppv); });
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        moduleLock();
    } else {
        moduleUnlock();
    }
    return S_OK;
}

}  // namespace platform::com
