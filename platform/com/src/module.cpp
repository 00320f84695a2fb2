// The server module: class objects, unloading, standard registration and module paths.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/com/module.h"

namespace platform::com {

// Implements the entry points of an in-process server on top of a table of object entries. Class
// requests are matched against that table, and unloading depends on the shared lock count.
// Registration and unregistration both build the same key tree with script() and hand it to the
// registrar, so what is removed mirrors what was written. The two path functions at the end
// resolve the file of a loaded module and of the running program.
const char* threadingModelName(ThreadingModel model) {
    switch (model) {
        case ThreadingModel::Apartment:
            return "Apartment";
        case ThreadingModel::Free:
            return "Free";
        case ThreadingModel::Both:
            return "Both";
    }
    return "Apartment";
}

// Clears *ppv before the search, so it is null when no class matches. The first entry with the
// class id wins, and an interface the factory lacks is reported with QueryInterface's own code.
HRESULT ComModule::getClassObject(REFCLSID clsid, REFIID iid, void** ppv) const {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    for (const ObjectEntry& e : objects_) {
        if (e.clsid == clsid) {
            return guarded([&] { return ClassFactory::make(e.create)->QueryInterface(iid, ppv); });
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE is also a success code, so callers must compare with S_OK rather than use SUCCEEDED.
HRESULT ComModule::canUnloadNow() const {
    return moduleLockCount() == 0 ? S_OK : S_FALSE;
}

std::vector<RegKey> ComModule::script() const {
    std::vector<RegKey> keys;
    RegKey classes("CLSID");
    // CLSID, TypeLib and Interface are parents shared with other servers, so they are marked to
    // survive unregistration.
    classes.noRemove();
    std::string libid = typeLib_ ? guidToString(typeLib_->libid) : std::string();
    for (const ObjectEntry& e : objects_) {
        std::string clsid = guidToString(e.clsid);
        std::string description = e.description ? e.description : "";
        std::string progId = e.progId ? e.progId : "";
        std::string viProgId = e.versionIndependentProgId ? e.versionIndependentProgId : "";
        if (!progId.empty()) {
            // ProgID keys carry no removal flag: unregistering deletes the values listed here and
            // then the key only if it is empty.
            keys.push_back(RegKey(progId).value(description).key(RegKey("CLSID").value(clsid)));
        }
        if (!viProgId.empty()) {
            RegKey vi(viProgId);
            vi.value(description).key(RegKey("CLSID").value(clsid));
            if (!progId.empty()) {
                vi.key(RegKey("CurVer").value(progId));
            }
            keys.push_back(std::move(vi));
        }
        RegKey cls(clsid);
        // Everything under the class id belongs to this class, so the old subtree is dropped
        // before writing and removed whole later.
        cls.forceRemove().value(description);
        if (!progId.empty()) {
            cls.key(RegKey("ProgID").value(progId));
        }
        if (!viProgId.empty()) {
            cls.key(RegKey("VersionIndependentProgID").value(viProgId));
        }
        if (typeLib_) {
            cls.key(std::move(RegKey("Programmable").forceRemove()));
        }
        // %MODULE% stays a placeholder here; registerServer() supplies the path.
        cls.key(RegKey("InprocServer32")
                    .value("%MODULE%")
                    .value("ThreadingModel", threadingModelName(e.threadingModel)));
        if (typeLib_) {
            cls.key(RegKey("TypeLib").value(libid));
        }
        classes.key(std::move(cls));
    }
    keys.push_back(std::move(classes));
    if (typeLib_) {
        RegKey lib(libid);
        lib.forceRemove().key(RegKey(typeLib_->version)
                                  .value(typeLib_->helpString)
                                  .key(RegKey("0").key(RegKey("linux").value("%MODULE%")))
                                  .key(RegKey("FLAGS").value("0")));
        keys.push_back(std::move(RegKey("TypeLib").noRemove().key(std::move(lib))));
        RegKey interfaces("Interface");
        interfaces.noRemove();
        for (const InterfaceEntry& i : typeLib_->interfaces) {
            interfaces.key(std::move(RegKey(guidToString(i.iid))
                                         .forceRemove()
                                         .value(i.name)
                                         .key(RegKey("TypeLib").value(libid))));
        }
        keys.push_back(std::move(interfaces));
    }
    return keys;
}

HRESULT ComModule::registerServer(std::string_view modulePath) const {
    return guarded([&] {
        std::vector<RegKey> keys = script();
        return registerScript(keys, {{"MODULE", std::string(modulePath)}});
    });
}

HRESULT ComModule::unregisterServer() const {
    return guarded([&] {
        std::vector<RegKey> keys = script();
        // The placeholder must still have a value or resolving the script fails. Empty is enough,
        // since removal looks at key and value names and not at data.
        return unregisterScript(keys, {{"MODULE", ""}});
    });
}

// Finds the loaded module that contains the address and makes its path absolute. An empty string
// means that either step failed.
std::string modulePathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
        return {};
    }
    char buf[PATH_MAX];
    if (!realpath(info.dli_fname, buf)) {
        return {};
    }
    return buf;
}

std::string programPath() {
    char buf[PATH_MAX];
    if (!realpath("/proc/self/exe", buf)) {
        return {};
    }
    return buf;
}

}  // namespace platform::com
