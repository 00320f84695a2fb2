// A shared library for the tests that asks for its own folder.
#include <string>

#include "platform/resources.h"

extern "C" __attribute__((visibility("default"))) const char* probeFolder() {
    static std::string folder =
        platform::resources::moduleFolder(reinterpret_cast<const void*>(&probeFolder));
    return folder.c_str();
}
