// Registration for the report generator, the recent-file list and the editor's colours.
#include "pemlin/app_settings.h"

#include <unistd.h>

#include <algorithm>

#include "pemlin/colourer.h"
#include "pemlin/profile.h"
#include "platform/registry.h"

namespace pemlin {

namespace reg = platform::registry;

// The value is first looked for with read access only, so a program path that is already
// registered needs no right to write to the machine hive. Any value type counts as registered,
// because the value is read only to learn that it exists. False means that the key could not be
// created or the value not written.
bool RegisterProgramPath(const std::string& programPath) {
    const reg::Key machine = reg::Key::root(reg::Hive::LocalMachine);
    reg::Key key;
    std::string existing;
    if (machine.open(kSnapInKey, reg::kRead, key) == reg::kSuccess &&
        key.readText("Pemlin", &existing, reg::kNoLimit, reg::TypeRule::AnyType) == reg::kSuccess) {
        return true;  // never changed, even when it names another copy
    }
    if (machine.create(kSnapInKey, reg::kAllAccess, key) != reg::kSuccess) {
        return false;
    }
    return key.setText("Pemlin", programPath) == reg::kSuccess;
}

std::string runningProgramPath() {
    // The program's own file: the help-path surgery of other platforms would name a file that
    // need not exist here.
    std::string path(4096, '\0');
    // readlink adds no terminating zero and cuts a long path without an error. A count equal to
    // the buffer size may therefore be a cut path and is treated as a failure, which gives "".
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size()) {
        return {};
    }
    path.resize(static_cast<size_t>(n));
    return path;
}

CRecentFileList::CRecentFileList(const CProfile& profile, size_t size)
    : profile_(profile), size_(size) {
    // Empty slots and repeats are skipped, so the list closes up: File1 "a", File2 "", File3 "a",
    // File4 "b" loads as a, b. The stored values keep their gaps until the next Save.
    for (size_t i = 1; i <= size_; ++i) {
        std::string item = profile_.GetString("Recent File List", "File" + std::to_string(i), "");
        if (!item.empty() && std::find(items_.begin(), items_.end(), item) == items_.end()) {
            items_.push_back(item);
        }
    }
}

// The path is taken out before it goes to the front, so an entry used again moves up and is not
// listed twice. With room for three, a, b, c becomes c, a, b after adding c, and d, a, b after
// adding d. Paths are compared exactly, including case.
void CRecentFileList::Add(const std::string& path) {
    items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
    items_.insert(items_.begin(), path);
    if (items_.size() > size_) {
        items_.resize(size_);
    }
    Save();
}

void CRecentFileList::Remove(const std::string& path) {
    items_.erase(std::remove(items_.begin(), items_.end(), path), items_.end());
    Save();
}

// Goes through all size_ slots, not just the filled ones: after a removal the last entry has moved
// up, and its old slot would otherwise bring it back as a stale value at the next start.
void CRecentFileList::Save() const {
    for (size_t i = 0; i < size_; ++i) {
        const std::string name = "File" + std::to_string(i + 1);
        if (i < items_.size()) {
            profile_.WriteString("Recent File List", name, items_[i]);
        } else {
            profile_.DeleteValue("Recent File List", name);
        }
    }
}

CEditColours::CEditColours(const SystemColours& system)
    : background_(system.window),
      normalText_(system.windowText),
      selMargin_(system.scrollBar),
      processing_(rgb(128, 128, 0)),
      comment_(rgb(0, 128, 0)),
      tag_(rgb(0, 0, 128)),
      selBackground_(rgb(48, 48, 48)),
      selText_(rgb(255, 255, 255)),
      string_(rgb(192, 0, 192)) {}

// Starts again from the defaults, so a colour with no stored number gets its default and not what
// an earlier Load left.
void CEditColours::Load(const CProfile& profile, const SystemColours& system) {
    *this = CEditColours(system);
    std::pair<const char*, ColorRef*> entries[] = {
        {"Background", &background_},
        {"NormalText", &normalText_},
        {"SelMargin", &selMargin_},
        {"Processing", &processing_},
        {"Comment", &comment_},
        {"Tag", &tag_},
        {"SelBackground", &selBackground_},
        {"SelText", &selText_},
        {"String", &string_},
    };
    for (auto& [name, value] : entries) {
        // Only the low three bytes hold the colour, so a stored 0xFF102030 is taken as 0x00102030.
        if (auto stored = profile.GetNumber("Colors", name)) {
            *value = *stored & 0x00FFFFFF;
        }
    }
}

ColorRef CEditColours::Get(int index) const {
    switch (index) {
        case kColorWhiteSpace:
        case kColorBackground:
            return background_;
        case kColorNormalText:
            return normalText_;
        case kColorSelMargin:
            return selMargin_;
        case kColorSelBackground:
            return selBackground_;
        case kColorSelText:
            return selText_;
        case kColorKeyword:
            return tag_;
        case kColorComment:
            return comment_;
        // The number and operator colours are fixed here; Load has no entry for them.
        case kColorNumber:
            return rgb(128, 0, 0);
        case kColorOperator:
            return rgb(0, 0, 0);
        case kColorString:
            return string_;
        case kColorPreprocessor:
            return processing_;
        // An index with no colour of its own shows as bright red.
        default:
            return rgb(255, 0, 0);
    }
}

}  // namespace pemlin
