// comreg: registers or unregisters an in-process server library by calling its
// DllRegisterServer or DllUnregisterServer.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

#include <platform/com.h>
#include <platform/registry.h>

using namespace platform::com;

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: comreg [-u] LIBRARY\n"
                 "  registers the classes of a server library; -u removes them again\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "-u") {
            unregister = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (!library) {
            library = argv[i];
        } else {
            return usage();
        }
    }
    if (!library) {
        return usage();
    }
    // A name without '/' would be searched for along the library path: load only what is named.
    std::string path = library;
    if (path.find('/') == std::string::npos) {
        path = "./" + path;
    }
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        std::fprintf(stderr, "comreg: cannot load %s: %s\n", library, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(h, entry));
    if (!fn) {
        std::fprintf(stderr, "comreg: %s has no %s\n", library, entry);
        return 1;
    }
    HRESULT hr = fn();
    if (FAILED(hr)) {
        // One code answers a failed registration and a failed removal alike.
        std::string meaning = unregister && hr == SELFREG_E_CLASS
                                  ? "the classes could not be unregistered"
                                  : hresultMeaning(hr);
        std::fprintf(stderr, "comreg: %s of %s failed: %s%s%s%s\n", entry, library,
                     hresultName(hr).c_str(), meaning.empty() ? "" : " (", meaning.c_str(),
                     meaning.empty() ? "" : ")");
        // The library keeps its reasons to itself; ask the registry here whether it refuses the
        // classes hive, and why.
        namespace reg = platform::registry;
        reg::Key classes;
        reg::Result r = reg::Key::root(reg::Hive::ClassesRoot).open("", reg::kAllAccess, classes);
        if (r != reg::kSuccess) {
            std::fprintf(stderr, "comreg: the registry: %s\n", reg::failureText(r).c_str());
        }
        return 1;
    }
    return 0;
}
