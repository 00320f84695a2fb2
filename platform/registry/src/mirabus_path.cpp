// The platform folder that "Mirabus Path" names, its "Types" folder and its catalog file.
#include "platform/mirabus_path.h"

#include <dirent.h>

#include <cstdlib>
#include <memory>

#include "platform/base/case.h"
#include "platform/registry.h"

namespace platform::registry {

// Looks up the platform folder in the registry, falls back to the user's data folder, and builds
// paths to entries inside it. mirabusPath() takes the fallback when the registered value is empty
// or cannot be read, so its caller cannot tell which source answered. typesFolder() and
// catalogFile() hand their folder to findNoCase(), which reads the directory to match a name in
// whatever case it has on disk.
std::string defaultMirabusPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/mirabus";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.local/share/mirabus";
}

std::string registeredMirabusPath(uint32_t maxBytes) {
    Key key;
    if (Key::root(Hive::LocalMachine).open("SOFTWARE\\Mirabus", kQueryValue, key) != kSuccess) {
        return "";
    }
    std::string path;
    if (key.readText("Mirabus Path", &path, maxBytes) != kSuccess)
        return "";
    return path;
}

std::string mirabusPath() {
    std::string path = registeredMirabusPath();
    return path.empty() ? defaultMirabusPath() : path;
}

// When nothing matches or the folder cannot be opened, the name comes back as given, so the result
// may not exist on disk.
std::string findNoCase(std::string_view folder, std::string_view name) {
    std::string dir(folder.empty() ? "." : folder);
    std::string found(name);
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
    if (d) {
        bool exact = false, any = false;
        while (dirent* e = ::readdir(d.get())) {
            std::string_view entry(e->d_name);
            // An exact spelling beats a variant met earlier: with both "TYPES" and "Types"
            // present, a search for "Types" gives "Types".
            if (entry == name) {
                exact = true;
                break;
            }
            // Of several spellings take the smallest in byte order, so the choice is stable.
            if (base::equalsNoCase(entry, name) && (!any || entry < found)) {
                found = std::string(entry);
                any = true;
            }
        }
        if (exact)
            found = std::string(name);
    }
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    return out + found;
}

std::string typesFolder(std::string_view platformFolder) {
    if (platformFolder.empty())
        return "";
    return findNoCase(platformFolder, "Types");
}

std::string typesFolder() {
    return typesFolder(mirabusPath());
}

std::string catalogFile(std::string_view folder) {
    if (folder.empty())
        return "";
    return findNoCase(folder, "vesk.cat");
}

}  // namespace platform::registry
