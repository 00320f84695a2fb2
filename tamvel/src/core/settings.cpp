// The host's registry data.
#include "settings.h"

#include <algorithm>
#include <cstdint>

#include "platform/mirabus_path.h"
#include "platform/registry.h"

namespace tamvel {

namespace reg = platform::registry;

namespace {

// The limit on the stored path, shared by both catalog folder lookups and by mirabusPathProblem(),
// so that the message agrees with what the lookups accept. The message names 254 bytes, one less,
// which leaves room for the terminator.
constexpr uint32_t kPathCapacity = 255;
constexpr const char* kMirabusKey = "Software\\Mirabus";
constexpr const char* kPathValue = "Mirabus Path";

// A closed key, a missing value and a failed read all give `fallback`. The callers can therefore
// pass on whatever openSettings() returned without checking it.
int readInt(const reg::Key& key, const char* name, int fallback) {
    uint32_t v = 0;
    if (!key.isOpen() || key.readDword(name, &v) != reg::kSuccess) {
        return fallback;
    }
    // Undoes the cast in writeFramePlacement(): a left edge of -10 is stored as 4294967286 and
    // comes back as -10.
    return static_cast<int32_t>(v);
}

// The result codes are dropped here; a failure shows as a key whose isOpen() is false. With
// `create` a missing key is made, so readers pass false and leave the registry unchanged.
reg::Key openSettings(uint32_t access, bool create) {
    reg::Key key;
    auto root = reg::Key::root(reg::Hive::CurrentUser);
    if (create) {
        root.create(settingsKeyPath(), access, key);
    } else {
        root.open(settingsKeyPath(), access, key);
    }
    return key;
}

}  // namespace

PathDefaultResult writeMirabusPathDefault(const std::string& defaultPath) {
    reg::Key software;
    // Opening with write access doubles as the test of whether this user may set machine-wide
    // defaults at all.
    if (reg::Key::root(reg::Hive::LocalMachine)
            .open("Software", reg::kCreateSubKey | reg::kSetValue, software) != reg::kSuccess) {
        return PathDefaultResult::Skipped;
    }
    reg::Key mirabus;
    reg::Disposition disposition{};
    // Creating also opens a key that exists already, so success alone does not say that the key is
    // new; `disposition` does.
    if (software.create("Mirabus", reg::kCreateSubKey | reg::kSetValue, mirabus, &disposition) !=
        reg::kSuccess) {
        return PathDefaultResult::OpenFailed;
    }
    // An existing key ends the work even when it holds no path value, so an installed
    // configuration is not overwritten.
    if (disposition != reg::Disposition::CreatedNew) {
        return PathDefaultResult::KeyExisted;
    }
    return mirabus.setText(kPathValue, defaultPath) == reg::kSuccess ? PathDefaultResult::Written
                                                                     : PathDefaultResult::SetFailed;
}

std::string catalogFolderAtConstruction() {
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).open(kMirabusKey, reg::kRead, key) !=
        reg::kSuccess) {
        return {};
    }
    std::string name, data;
    uint32_t type = 0;
    // Walking the values makes the name comparison exact, so one named "mirabus path" is passed
    // over. The loop ends when enumValue() fails, normally after the last value.
    for (uint32_t i = 0; key.enumValue(i, &name, &type, &data) == reg::kSuccess; ++i) {
        if (name != kPathValue) {
            continue;
        }
        // A value that is too long ends the search with "", without looking at later values.
        // Exactly 255 bytes still pass.
        if (data.size() > kPathCapacity) {
            return {};
        }
        // The raw data may include its terminator: the four bytes "abc\0" become "abc". Without a
        // NUL, find() gives npos and the whole text stays.
        data = data.substr(0, data.find('\0'));
        return reg::typesFolder(data);
    }
    return {};
}

StartCatalog catalogFolderAtCreation(const std::string& constructionFolder) {
    reg::Key key;
    if (reg::Key::root(reg::Hive::LocalMachine).open(kMirabusKey, reg::kRead, key) !=
        reg::kSuccess) {
        return {};
    }
    std::string path;
    // Any failed read of the value lands here, a missing or too long one included. The
    // construction folder is passed through unchecked and can be empty.
    if (key.readText(kPathValue, &path, kPathCapacity) != reg::kSuccess) {
        return {constructionFolder, true};
    }
    return {reg::typesFolder(path), false};
}

std::string mirabusPathProblem() {
    reg::Key key;
    // The start writes the key when it is missing; it is still missing where the machine hive
    // cannot be written, and a hive that does not parse has no keys at all.
    if (const reg::Result rc =
            reg::Key::root(reg::Hive::LocalMachine).open(kMirabusKey, reg::kRead, key);
        rc == reg::kFileNotFound) {
        return "The platform folder is not set: the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus is "
               "missing.";
    } else if (rc != reg::kSuccess) {
        return "The platform folder cannot be read from HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus: " +
               reg::failureText(rc);
    }
    const std::string value = "\"Mirabus Path\" under HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus";
    std::string path;
    switch (key.readText(kPathValue, &path, kPathCapacity)) {
        case reg::kSuccess:
            // An empty value reads successfully, so it needs its own message; the empty string
            // returned otherwise means that there is no problem.
            return path.empty() ? "The platform folder is not set: " + value + " is empty." : "";
        case reg::kFileNotFound:
            return "The platform folder is not set: " + value + " is missing.";
        case reg::kMoreData:
            return "The platform folder cannot be used: " + value + " is longer than " +
                   std::to_string(kPathCapacity - 1) + " bytes.";
        default:
            return "The platform folder cannot be read: " + value + " is not a text.";
    }
}

const char* settingsKeyPath() {
    return "Software\\Quenvar.Tamvel\\Quenvar Talvo Resource Editor\\Settings";
}

namespace {

// Stands for "no such value" in readInt(), as no real width comes near it.
constexpr int kNotStored = INT32_MIN;

}  // namespace

FramePlacement readFramePlacement() {
    reg::Key key = openSettings(reg::kRead, false);
    FramePlacement p;
    p.left = readInt(key, "Left", 50);
    p.top = readInt(key, "Top", 20);
    // Despite their names, "Right" and "Bottom" hold a width and a height, not edges.
    p.width = readInt(key, "Right", 600);
    p.height = readInt(key, "Bottom", 500);
    // Equal edges are the mark of a maximised frame, so they are no usable position. The defaults
    // are returned whole, with `stored` false, and the stored size is dropped too.
    if (p.left == p.top) {
        return FramePlacement{};
    }
    // A width of 600 could be stored or be the fallback; reading again with a fallback that cannot
    // occur tells the two apart.
    p.stored = readInt(key, "Right", kNotStored) != kNotStored;
    return p;
}

FramePlacement fitToScreen(FramePlacement p, int areaX, int areaY, int areaWidth, int areaHeight) {
    // The size is cut first because the position below depends on it. On an area of 1280 pixels
    // from 0, a frame at 1500 that is 600 wide moves to 1280 - 600 = 680.
    p.width = std::min(p.width, areaWidth);
    p.height = std::min(p.height, areaHeight);
    p.left = std::max(areaX, std::min(p.left, areaX + areaWidth - p.width));
    p.top = std::max(areaY, std::min(p.top, areaY + areaHeight - p.height));
    return p;
}

bool startMaximised() {
    reg::Key key = openSettings(reg::kRead, false);
    // Both fallbacks are 50, unlike the 20 for Top in readFramePlacement(), so a first start with
    // nothing stored is maximised.
    return readInt(key, "Left", 50) == readInt(key, "Top", 50);
}

void writeFramePlacement(int left, int top, int width, int height, bool maximised) {
    reg::Key key = openSettings(reg::kAllAccess, true);
    if (!key.isOpen()) {
        return;
    }
    if (maximised) {
        top = left;
    }
    key.setDword("Left", static_cast<uint32_t>(left));
    key.setDword("Top", static_cast<uint32_t>(top));
    key.setDword("Right", static_cast<uint32_t>(width));
    key.setDword("Bottom", static_cast<uint32_t>(height));
}

}  // namespace tamvel
