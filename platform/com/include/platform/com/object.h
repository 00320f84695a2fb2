// Building blocks of COM objects: reference counting, interface lookup, the library's lock
// count, the class factory and the guard that keeps exceptions inside a COM method.
#pragma once

#include <atomic>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace platform::com {

/// Objects alive plus LockServer locks of this library (each shared library that links the
/// layer has its own count, as each server module has its own).
int32_t moduleLockCount();
void moduleLock();
void moduleUnlock();

/// Runs `f` (returning HRESULT) so that no exception leaves it: out of memory becomes
/// E_OUTOFMEMORY, anything else E_UNEXPECTED.
template <class F>
HRESULT guarded(F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

namespace detail {
template <class I>
constexpr bool inChain(REFIID iid) {
    if (iid == I::kIid) {
        return true;
    }
    if constexpr (std::is_same_v<I, IUnknown>) {
        return false;
    } else {
        return inChain<typename I::Base>(iid);
    }
}
}  // namespace detail

/// Tag for objects that do not keep their library loaded (class factories).
struct NoModuleLock {};

/// Implements IUnknown for `Impl`, which derives from `ComObject<Impl, Interfaces...>` and
/// implements the interfaces. QueryInterface answers every interface of each listed interface's
/// chain (`I`, `I::Base`, ... IUnknown). The count is atomic; the object deletes itself when it
/// drops to zero. Live objects hold a module lock.
template <class Impl, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (!find<First, Rest...>(iid, ppv)) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) {
            delete static_cast<Impl*>(this);
        }
        return n;
    }

    /// A new object holding one reference. Throws what the constructor throws.
    template <class... A>
    static ComPtr<Impl> make(A&&... args) {
        return ComPtr<Impl>(new Impl(std::forward<A>(args)...));
    }
    /// A new default-constructed object asked for `iid`: the creator of an object map entry.
    static HRESULT create(REFIID iid, void** ppv) {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = nullptr;
        return guarded([&] {
            ComPtr<Impl> p = make();
            return p->QueryInterface(iid, ppv);
        });
    }

protected:
    ComObject() : counted_(true) { moduleLock(); }
    explicit ComObject(NoModuleLock) : counted_(false) {}
    virtual ~ComObject() {
        if (counted_) {
            moduleUnlock();
        }
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    template <class I, class... More>
    bool find(REFIID iid, void** ppv) {
        if (detail::inChain<I>(iid)) {
            *ppv = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0) {
            return find<More...>(iid, ppv);
        } else {
            return false;
        }
    }

    std::atomic<ULONG> refs_{0};
    bool counted_;
};

/// Makes objects through a creator function; refuses aggregation.
using CreatorFn = HRESULT (*)(REFIID iid, void** ppv);

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(CreatorFn create) : ComObject(NoModuleLock{}), create_(create) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

private:
    CreatorFn create_;
};

}  // namespace platform::com
