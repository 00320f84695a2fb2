// Per-thread COM start, ProgID lookup and activation from HKEY_CLASSES_ROOT.
#include <dlfcn.h>

#include <mutex>
#include <vector>

#include <platform/registry.h>

#include "local_client.h"
#include "platform/com/activation.h"
#include "platform/com/module.h"
#include "platform/com/object.h"

namespace platform::com {

namespace reg = platform::registry;

namespace {

// Activation passes through the per-thread state here: a thread must have a non-zero count, set by
// CoInitializeEx, before CoGetClassObject or CoCreateInstance does any work. A ProgID is first
// turned into a CLSID, then the CLSID's registry key names either a shared library, loaded once
// per process through the list below, or a program to start. CoFreeUnusedLibraries later drops
// libraries that report no live objects.
struct ThreadCom {
    uint32_t count = 0;
    uint32_t mode = 0;
};
thread_local ThreadCom tCom;

// A backslash would let a name reach into a deeper key once "\CLSID" is appended, so it is refused
// along with empty and overlong names.
bool validKeyName(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name.find('\\') == std::string_view::npos;
}

// The default text of HKCR\<path>.
reg::Result readDefault(const std::string& path, std::string* out) {
    reg::Key key;
    reg::Result r = reg::Key::root(reg::Hive::ClassesRoot).open(path, reg::kQueryValue, key);
    if (r != reg::kSuccess) {
        return r;
    }
    // The empty value name selects the key's default value.
    return key.readText("", out);
}

struct Library {
    // Entries are matched by exact text, so two spellings of one file get two entries.
    std::string path;
    void* handle;
    DllGetClassObjectFn getClassObject;
    DllCanUnloadNowFn canUnloadNow;
};

// Guards gLibraries, including the calls to dlopen and canUnloadNow made while searching or
// changing it.
std::mutex gLibrariesMutex;
std::vector<Library> gLibraries;

HRESULT loadLibrary(const std::string& path, DllGetClassObjectFn* out) {
    std::lock_guard lock(gLibrariesMutex);
    for (const Library& l : gLibraries) {
        if (l.path == path) {
            *out = l.getClassObject;
            return S_OK;
        }
    }
    // The library stays mapped (its type tables may be in use); a forgotten one can be
    // loaded again.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        return CO_E_DLLNOTFOUND;
    }
    auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(h, "DllGetClassObject"));
    // This export is optional: a library without it stays in the list for good, while one without
    // DllGetClassObject is refused below.
    auto can = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
    if (!get) {
        dlclose(h);
        return CO_E_ERRORINDLL;
    }
    gLibraries.push_back({path, h, get, can});
    *out = get;
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void*, uint32_t coinit) {
    if (coinit != COINIT_MULTITHREADED && coinit != COINIT_APARTMENTTHREADED) {
        return E_INVALIDARG;
    }
    if (tCom.count == 0) {
        tCom.mode = coinit;
        tCom.count = 1;
        return S_OK;
    }
    // A refused mode leaves the count alone, so only S_OK and S_FALSE need a matching
    // CoUninitialize. Two apartment calls give S_OK then S_FALSE with count 2; a multithreaded
    // call then gets RPC_E_CHANGED_MODE and the count is still 2.
    if (tCom.mode != coinit) {
        return RPC_E_CHANGED_MODE;
    }
    ++tCom.count;
    return S_FALSE;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    // Extra calls are ignored, which keeps the unsigned count from wrapping. At zero the next
    // CoInitializeEx may pick another mode.
    if (tCom.count > 0) {
        --tCom.count;
    }
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    return guarded([&] {
        std::string name(progId);
        // CurVer leads from a version-independent ProgID to the current one; a few steps
        // at most, so a loop in the registry cannot hang us.
        for (int step = 0; step < 4; ++step) {
            // Checked on every step, since later names come from registry text and not from the
            // caller.
            if (!validKeyName(name)) {
                return CO_E_CLASSSTRING;
            }
            std::string text;
            // With no CLSID under "Maker.Thing" but CurVer "Maker.Thing.1", step 0 follows CurVer
            // and step 1 reads "Maker.Thing.1\CLSID". A CLSID that is present but malformed ends
            // the search without trying CurVer.
            if (readDefault(name + "\\CLSID", &text) == reg::kSuccess) {
                return guidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
            }
            if (readDefault(name + "\\CurVer", &text) != reg::kSuccess) {
                return CO_E_CLASSSTRING;
            }
            name = text;
        }
        return CO_E_CLASSSTRING;
    });
}

HRESULT CLSIDFromString(std::string_view text, CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    // Anything without a leading brace, empty text included, is treated as a ProgID.
    if (!text.empty() && text.front() == '{') {
        return guidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    }
    return CLSIDFromProgID(text, clsid);
}

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void*, REFIID iid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (tCom.count == 0) {
        return CO_E_NOTINITIALIZED;
    }
    // Only in-process servers have class objects here; local servers are reached through
    // CoCreateInstance.
    if (!(context & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    return guarded([&] {
        std::string path;
        if (readDefault("CLSID\\" + guidToString(clsid) + "\\InprocServer32", &path) !=
            reg::kSuccess) {
            return REGDB_E_CLASSNOTREG;
        }
        // A registered path is used as it stands, never searched for.
        if (path.empty() || path.front() != '/') {
            return CO_E_DLLNOTFOUND;
        }
        DllGetClassObjectFn get = nullptr;
        HRESULT hr = loadLibrary(path, &get);
        if (FAILED(hr)) {
            return hr;
        }
        return get(clsid, iid, ppv);
    });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (tCom.count == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    // Remains the result when the context names neither kind of server.
    HRESULT hr = REGDB_E_CLASSNOTREG;
    if (context & CLSCTX_INPROC_SERVER) {
        ComPtr<IClassFactory> factory;
        hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                              factory.putVoid());
        if (SUCCEEDED(hr)) {
            return factory->CreateInstance(nullptr, iid, ppv);
        }
        // Only an unregistered class falls through to the local server. A library that is
        // registered but fails to load reports its own error.
        if (hr != REGDB_E_CLASSNOTREG) {
            return hr;
        }
    }
    if (context & CLSCTX_LOCAL_SERVER) {
        return guarded([&] {
            std::string program;
            if (readDefault("CLSID\\" + guidToString(clsid) + "\\LocalServer32", &program) !=
                reg::kSuccess) {
                return REGDB_E_CLASSNOTREG;
            }
            return detail::createLocalObject(program, clsid, iid, ppv);
        });
    }
    return hr;
}

HRESULT createInstance(std::string_view clsidOrProgId, uint32_t context, REFIID iid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    CLSID clsid;
    HRESULT hr = CLSIDFromString(clsidOrProgId, &clsid);
    if (FAILED(hr)) {
        return hr;
    }
    return CoCreateInstance(clsid, nullptr, context, iid, ppv);
}

void CoFreeUnusedLibraries() {
    std::vector<void*> unload;
    {
        std::lock_guard lock(gLibrariesMutex);
        for (auto it = gLibraries.begin(); it != gLibraries.end();) {
            // Asked under the lock, so loadLibrary cannot hand out this entry between the answer
            // and its removal.
            if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
                unload.push_back(it->handle);
                it = gLibraries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The handles are closed after the lock is released, when the list no longer refers to them.
    for (void* h : unload) {
        dlclose(h);
    }
}

}  // namespace platform::com
