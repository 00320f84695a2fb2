// The server module: its object map, the class objects it hands out, whether it may unload,
// and the standard registration of its classes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/registrar.h"

/// Marks the four server functions of a shared library (and nothing else) as exported.
#define PLATFORM_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::com {

enum class ThreadingModel { Apartment, Free, Both };

/// The registry text of a threading model: "Apartment", "Free", "Both".
const char* threadingModelName(ThreadingModel model);

/// One creatable class of a server.
struct ObjectEntry {
    CLSID clsid;
    const char* progId;                    ///< e.g. "Maker.Thing.1"; empty for none
    const char* versionIndependentProgId;  ///< e.g. "Maker.Thing"; empty for none
    const char* description;               ///< the default value of the class keys
    ThreadingModel threadingModel;
    CreatorFn create;
};

/// An interface that the type library describes.
struct InterfaceEntry {
    IID iid;
    const char* name;
};

/// The type library of a server: its identifier, version, help string and interfaces.
struct TypeLibEntry {
    GUID libid;
    const char* version;  ///< "1.0"
    const char* helpString;
    std::span<const InterfaceEntry> interfaces;
};

/// What an in-process server module knows about its classes. Keep one per library.
class ComModule {
public:
    explicit ComModule(std::span<const ObjectEntry> objects, const TypeLibEntry* typeLib = nullptr)
        : objects_(objects), typeLib_(typeLib) {}

    /// The class object (an IClassFactory) of `clsid`; CLASS_E_CLASSNOTAVAILABLE for a class
    /// not in the map.
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** ppv) const;
    /// S_OK when no object of the library lives and no lock is held, else S_FALSE.
    HRESULT canUnloadNow() const;

    /// The standard script of every class, with the module path as `%MODULE%`:
    ///   ProgID = description, with CLSID = {clsid}
    ///   version-independent ProgID = description, with CLSID = {clsid} and CurVer = ProgID
    ///   CLSID (never removed) \ {clsid} (replaced whole) = description, with ProgID,
    ///   VersionIndependentProgID, InprocServer32 = %MODULE% (value ThreadingModel) and, when
    ///   the module has a type library, Programmable (replaced whole) and TypeLib = {libid};
    /// and for the type library TypeLib\{libid}\<version> = help string with 0\linux = %MODULE%
    /// and FLAGS = "0", and Interface\{iid} = name with TypeLib = {libid}.
    std::vector<RegKey> script() const;
    /// Writes script() for the library at `modulePath`; see registerScript.
    HRESULT registerServer(std::string_view modulePath) const;
    /// Removes what script() declares; see unregisterScript.
    HRESULT unregisterServer() const;

    std::span<const ObjectEntry> objects() const { return objects_; }

private:
    std::span<const ObjectEntry> objects_;
    const TypeLibEntry* typeLib_;
};

/// The absolute, resolved path of the shared library or program that holds `address` (pass
/// the address of a function of the library); empty when it cannot be found.
std::string modulePathOf(const void* address);
/// The absolute, resolved path of the running program; empty when it cannot be found.
std::string programPath();

/// The signatures of the four exports of an in-process server.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace platform::com
