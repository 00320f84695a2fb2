// The report wizard's preferences, kept in the registry under the snap-in key.
#include "quirram/model/links/persist.h"

#include <string_view>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"

namespace reg = platform::registry;

namespace {

const std::string kPreferencesKey = std::string(quirram::kSnapInKey) + "\\Preferences";
constexpr const char* kSetsKey = "Sets";
// Our own value of a set's subkey: the set's display text, written only when the subkey had to
// be named otherwise (a label of another case is stored already, or the registry cannot hold
// the label as a key name).
constexpr const char* kLabelValue = "Label";
constexpr uint32_t kMaxLabelBytes = 4096;
// Tried subkey names a set before the save gives up on it.
constexpr int kMaxSubKeyCandidates = 1000;

// One registry value of an owner (the preferences or a set's options): a REG_DWORD read and
// written through getNumber/setNumber, or a REG_SZ through getText/setText.
template <typename Owner>
struct Field {
    const char* name;
    uint32_t (*getNumber)(const Owner&);
    void (*setNumber)(Owner&, uint32_t);
    std::string (*getText)(const Owner&);
    void (*setText)(Owner&, const std::string&);
};

// Flags are read as non-zero and written as 0 or 1.
uint32_t bit(bool on) {
    return on ? 1 : 0;
}

// The values of "Preferences", in the order they are read and written.
const Field<CPersist> kPreferenceFields[] = {
    {"UserLevel", [](const CPersist& p) { return p.GetUserLevel(); },
     [](CPersist& p, uint32_t v) { p.SetUserLevel(v); }, nullptr, nullptr},
    {"OutputFolder", nullptr, nullptr, [](const CPersist& p) { return p.GetOutputFolder(); },
     [](CPersist& p, const std::string& v) { p.SetOutputFolder(v); }},
    {"ShowAllOptions", [](const CPersist& p) { return bit(p.GetShowAllOptions()); },
     [](CPersist& p, uint32_t v) { p.SetShowAllOptions(v != 0); }, nullptr, nullptr},
    {"MustConfirmAllOptions", [](const CPersist& p) { return bit(p.GetMustConfirmAllOptions()); },
     [](CPersist& p, uint32_t v) { p.SetMustConfirmAllOptions(v != 0); }, nullptr, nullptr},
    {"Languages", nullptr, nullptr, [](const CPersist& p) { return p.GetLanguages(); },
     [](CPersist& p, const std::string& v) { p.SetLanguages(v); }},
    {"UseLocalTemplates", [](const CPersist& p) { return bit(p.GetUseLocalTemplates()); },
     [](CPersist& p, uint32_t v) { p.SetUseLocalTemplates(v != 0); }, nullptr, nullptr},
    {"RemoteTemplatesHref", nullptr, nullptr,
     [](const CPersist& p) { return p.GetRemoteTemplatesHref(); },
     [](CPersist& p, const std::string& v) { p.SetRemoteTemplatesHref(v); }},
    {"TemplatesFolder", nullptr, nullptr, [](const CPersist& p) { return p.GetTemplatesFolder(); },
     [](CPersist& p, const std::string& v) { p.SetTemplatesFolder(v); }},
    {"AutoDependencies", [](const CPersist& p) { return bit(p.GetAutoDependencies()); },
     [](CPersist& p, uint32_t v) { p.SetAutoDependencies(v != 0); }, nullptr, nullptr},
    {"RootIndex", nullptr, nullptr, [](const CPersist& p) { return p.GetRootIndex(); },
     [](CPersist& p, const std::string& v) { p.SetRootIndex(v); }},
    {"RootTransformation", nullptr, nullptr,
     [](const CPersist& p) { return p.GetRootTransformation(); },
     [](CPersist& p, const std::string& v) { p.SetRootTransformation(v); }},
    {"AutoLaunch", [](const CPersist& p) { return bit(p.GetAutoLaunch()); },
     [](CPersist& p, uint32_t v) { p.SetAutoLaunch(v != 0); }, nullptr, nullptr},
    {"LaunchPml", [](const CPersist& p) { return bit(p.GetLaunchPml()); },
     [](CPersist& p, uint32_t v) { p.SetLaunchPml(v != 0); }, nullptr, nullptr},
    {"PrepareForHosting", [](const CPersist& p) { return bit(p.GetPrepareForHosting()); },
     [](CPersist& p, uint32_t v) { p.SetPrepareForHosting(v != 0); }, nullptr, nullptr},
    {"Host", nullptr, nullptr, [](const CPersist& p) { return p.GetHost(); },
     [](CPersist& p, const std::string& v) { p.SetHost(v); }},
    {"TargetPlatform", nullptr, nullptr, [](const CPersist& p) { return p.GetTargetPlatform(); },
     [](CPersist& p, const std::string& v) { p.SetTargetPlatform(v); }},
};

// The values of a set's subkey, in the order they are read and written.
using SetOptions = CPersist::SetOptions;
const Field<SetOptions> kSetFields[] = {
    {"Exclude", [](const SetOptions& s) { return bit(s.first); },
     [](SetOptions& s, uint32_t v) { s.first = v != 0; }, nullptr, nullptr},
    {"Local", [](const SetOptions& s) { return bit(s.second.IsLocal()); },
     [](SetOptions& s, uint32_t v) { s.second.SetLocal(v != 0); }, nullptr, nullptr},
    {"Href", nullptr, nullptr, [](const SetOptions& s) { return s.second.GetHref(); },
     [](SetOptions& s, const std::string& v) { s.second.SetHref(v); }},
    {"Folder", nullptr, nullptr, [](const SetOptions& s) { return s.second.GetFolder(); },
     [](SetOptions& s, const std::string& v) { s.second.SetFolder(v); }},
};

// The options of a set that has none stored yet.
SetOptions newSetOptions() {
    return {false, drf::CLink("", "", true)};
}

// Collects the texts of the problems met, one a line.
class Problems {
public:
    explicit Problems(std::string* err) : err_(err) {
        if (err_ != nullptr) {
            err_->clear();
        }
    }
    template <typename... Args>
    void add(std::string_view format, const Args&... args) {
        if (err_ != nullptr) {
            if (!err_->empty()) {
                *err_ += '\n';
            }
            *err_ += platform::base::format(format, args...);
        }
    }

private:
    std::string* err_;
};

// The system text of a registry code, with the hive's own detail (file and line) when it has one.
std::string registryText(reg::Result code) {
    std::string text = reg::systemMessage(code);
    if (text.empty()) {
        text = platform::base::format("Registry error %d.", code);
    }
    // Only these failures leave a detail of their own; an older one may still be kept.
    if (code == reg::kRegistryCorrupt || code == reg::kRegistryIoFailed) {
        const std::string detail = reg::lastMessage();
        if (!detail.empty()) {
            text += " " + detail;
        }
    }
    return text;
}

// "of set "label" " for the values of a set, nothing for the preferences themselves.
std::string ownerText(const std::string* set) {
    return set == nullptr ? std::string() : platform::base::format(" of set \"%s\"", *set);
}

// Reads every field of the owner from the key, each on its own: a missing value keeps what
// the owner holds, a value of the wrong type or too long keeps it too and is reported.
template <typename Owner>
bool readFields(const reg::Key& key, const Field<Owner>* fields, size_t count, Owner& owner,
                const std::string* set, Problems& problems) {
    bool all = true;
    for (size_t i = 0; i < count; ++i) {
        const Field<Owner>& f = fields[i];
        reg::Result r = reg::kSuccess;
        if (f.setNumber != nullptr) {
            uint32_t value = 0;
            r = key.readDword(f.name, &value);
            if (r == reg::kSuccess) {
                f.setNumber(owner, value);
            } else if (r == reg::kUnsupportedType) {
                problems.add("The preference \"%s\"%s is not a number (REG_DWORD) and is not read.",
                             f.name, ownerText(set));
            }
        } else {
            std::string value;
            r = key.readText(f.name, &value, CPersist::kMaxTextBytes, reg::TypeRule::RequireText);
            if (r == reg::kSuccess) {
                f.setText(owner, value);
            } else if (r == reg::kUnsupportedType) {
                problems.add("The preference \"%s\"%s is not a text (REG_SZ) and is not read.",
                             f.name, ownerText(set));
            } else if (r == reg::kMoreData) {
                problems.add("The preference \"%s\"%s is longer than %u bytes and is not read.",
                             f.name, ownerText(set),
                             static_cast<unsigned>(CPersist::kMaxTextBytes));
            }
        }
        if (r != reg::kSuccess) {
            all = false;
            if (r != reg::kFileNotFound && r != reg::kUnsupportedType && r != reg::kMoreData) {
                problems.add("The preference \"%s\"%s cannot be read: %s", f.name, ownerText(set),
                             registryText(r));
            }
        }
    }
    return all;
}

// Texts go without a NUL; an empty text is one NUL byte.
std::string storedText(const std::string& text) {
    return text.empty() ? std::string(1, '\0') : text;
}

enum class WriteResult { Written, Refused, Failed };

// Sets a value unless it holds those bytes already: each write of the registry goes through
// the whole hive, so a save of many sets that rewrote every value took as long as the hive
// times its values.
reg::Result setChangedValue(const reg::Key& key, const char* name, uint32_t type,
                            const std::string& bytes) {
    uint32_t storedType = 0;
    std::string stored;
    if (key.readValue(name, &storedType, &stored) == reg::kSuccess && storedType == type &&
        stored == bytes) {
        return reg::kSuccess;
    }
    return key.setValue(name, type, bytes);
}

// Opens a key below `parent`, creating it only when it is missing.
reg::Result openOrCreate(const reg::Key& parent, const std::string& name, reg::Key& out) {
    const reg::Result opened = parent.open(name, reg::kAllAccess, out);
    return opened == reg::kFileNotFound ? parent.create(name, reg::kAllAccess, out) : opened;
}

// Writes every field of the owner into the key. A text that a load could not read back is
// refused and the stored value kept; a failed write stops at once.
template <typename Owner>
WriteResult writeFields(const reg::Key& key, const Field<Owner>* fields, size_t count,
                        const Owner& owner, const std::string* set, Problems& problems) {
    WriteResult result = WriteResult::Written;
    for (size_t i = 0; i < count; ++i) {
        const Field<Owner>& f = fields[i];
        reg::Result r = reg::kSuccess;
        if (f.getNumber != nullptr) {
            const uint32_t v = f.getNumber(owner);
            const char bytes[] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                                  static_cast<char>((v >> 16) & 0xFF),
                                  static_cast<char>((v >> 24) & 0xFF)};
            r = setChangedValue(key, f.name, reg::kTypeDword, std::string(bytes, sizeof bytes));
        } else {
            const std::string value = f.getText(owner);
            if (value.size() > CPersist::kMaxTextBytes) {
                problems.add(
                    "The preference \"%s\"%s is longer than %u bytes and is not saved; the stored "
                    "value is kept.",
                    f.name, ownerText(set), static_cast<unsigned>(CPersist::kMaxTextBytes));
                result = WriteResult::Refused;
                continue;
            }
            r = setChangedValue(key, f.name, reg::kTypeText, storedText(value));
        }
        if (r != reg::kSuccess) {
            problems.add("The preference \"%s\"%s cannot be saved: %s", f.name, ownerText(set),
                         registryText(r));
            return WriteResult::Failed;
        }
    }
    return result;
}

// The subkey name of a set label on the given attempt: the label itself first, made fit for a
// key name (no "\", no control bytes, at most 255 bytes), then with " (2)", " (3)", ...
std::string subKeyCandidate(const std::string& label, int attempt) {
    const std::string suffix = attempt > 1 ? platform::base::format(" (%d)", attempt) : "";
    std::string name = label.empty() ? std::string(1, '_') : label;
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
            c = '_';
        }
    }
    const size_t room = 255 - suffix.size();
    if (name.size() > room) {
        name.resize(room);
    }
    name.append(suffix);
    return name;
}

// The label a stored set subkey belongs to: its Label value, else its name.
std::string storedLabel(const reg::Key& subKey, const std::string& name) {
    std::string label;
    if (subKey.readText(kLabelValue, &label, kMaxLabelBytes) == reg::kSuccess) {
        return label;
    }
    return name;
}

// Finds the subkey of "Sets" that holds this label, or a free name for it: key names ignore
// case, so a label must not take over the subkey of another label that differs only in case.
bool subKeyFor(const reg::Key& sets, const std::string& label, std::string& name) {
    for (int attempt = 1; attempt <= kMaxSubKeyCandidates; ++attempt) {
        const std::string candidate = subKeyCandidate(label, attempt);
        reg::Key existing;
        const reg::Result r = sets.open(candidate, reg::kRead, existing);
        if (r == reg::kFileNotFound) {
            name = candidate;
            return true;
        }
        if (r != reg::kSuccess) {
            return false;
        }
        const std::string& path = existing.path();
        const std::string stored = path.substr(path.find_last_of('\\') + 1);
        if (storedLabel(existing, stored) == label) {
            name = stored;
            return true;
        }
    }
    return false;
}

}  // namespace

CPersist::CPersist() : templates_(quirram::GetStdWebHref(), "templates", false) {
    Load(&loadError_);
}

bool CPersist::IsTalvoTarget() const {
    return platform::base::equalsNoCase(GetTargetPlatform(), "talvo");
}

CPersist::SetOptions& CPersist::AddSet(const std::string& set) {
    return sets_.try_emplace(set, newSetOptions()).first->second;
}

void CPersist::AdvanceUserLevel() {
    const uint32_t level = GetUserLevel();
    if (level <= 1) {
        SetShowAllOptions(true);
        SetMustConfirmAllOptions(true);
        SetUserLevel(level + 1);
    } else if (level == 2) {
        SetShowAllOptions(true);
        SetMustConfirmAllOptions(false);
        SetUserLevel(3);
    }
}

bool CPersist::Load(std::string* err) {
    Problems problems(err);
    const reg::Key hklm = reg::Key::root(reg::Hive::LocalMachine);

    reg::Key snapIn;
    if (hklm.open(quirram::kSnapInKey, reg::kRead, snapIn) == reg::kSuccess) {
        std::string path;
        const reg::Result r = snapIn.readText("Pemlin", &path, kMaxTextBytes);
        SetPmlPath(r == reg::kSuccess ? path : "");
        if (r != reg::kSuccess && r != reg::kFileNotFound) {
            problems.add("The usage-hint editor path \"Pemlin\" cannot be read: %s",
                         r == reg::kUnsupportedType ? std::string("it is not a text (REG_SZ).")
                                                    : registryText(r));
        }
    }

    bool all = false;
    reg::Key prefs;
    const reg::Result opened = hklm.open(kPreferencesKey, reg::kRead, prefs);
    if (opened == reg::kSuccess) {
        all = readFields(prefs, kPreferenceFields, std::size(kPreferenceFields), *this, nullptr,
                         problems);
        reg::Key sets;
        if (prefs.open(kSetsKey, reg::kRead, sets) == reg::kSuccess) {
            reg::KeyInfo info;
            const uint32_t count = sets.info(&info) == reg::kSuccess ? info.subKeys : 0;
            for (uint32_t i = 0; i < count; ++i) {
                std::string name;
                if (sets.enumKey(i, &name) != reg::kSuccess) {
                    break;
                }
                reg::Key subKey;
                if (sets.open(name, reg::kRead, subKey) != reg::kSuccess) {
                    continue;
                }
                const std::string label = storedLabel(subKey, name);
                SetOptions options = newSetOptions();
                if (!readFields(subKey, kSetFields, std::size(kSetFields), options, &label,
                                problems)) {
                    all = false;
                }
                sets_[label] = options;
            }
        }
    } else if (opened != reg::kFileNotFound) {
        problems.add("The preferences cannot be read from HKLM\\%s: %s", kPreferencesKey,
                     registryText(opened));
    }

    AdvanceUserLevel();
    return all;
}

bool CPersist::Save(std::string* err) {
    Problems problems(err);
    // One commit for every value: the first save of the sets of a large catalog wrote the
    // whole hive file, flushed to disk, once for each of its thousands of values. A failed
    // write still stops the save, and what came before it is kept.
    reg::Batch batch(reg::Hive::LocalMachine);
    const bool saved = [&] {
        reg::Key prefs;
        reg::Result r =
            reg::Key::root(reg::Hive::LocalMachine).create(kPreferencesKey, reg::kAllAccess, prefs);
        if (r != reg::kSuccess) {
            problems.add("The preferences cannot be saved to HKLM\\%s: %s", kPreferencesKey,
                         registryText(r));
            return false;
        }
        WriteResult written = writeFields(prefs, kPreferenceFields, std::size(kPreferenceFields),
                                          *this, nullptr, problems);
        if (written == WriteResult::Failed) {
            return false;
        }
        bool all = written == WriteResult::Written;

        // An empty "Sets" is made anew; one that holds sets keeps those no longer in the map.
        prefs.deleteKey(kSetsKey);
        reg::Key sets;
        r = prefs.create(kSetsKey, reg::kAllAccess, sets);
        if (r != reg::kSuccess) {
            problems.add("The preferences of the resource file sets cannot be saved: %s",
                         registryText(r));
            return false;
        }
        for (const auto& [label, options] : sets_) {
            std::string name;
            reg::Key subKey;
            if (!subKeyFor(sets, label, name)) {
                problems.add("The preferences of set \"%s\" cannot be saved: no free key name.",
                             label);
                return false;
            }
            r = openOrCreate(sets, name, subKey);
            if (r == reg::kSuccess && name != label) {
                r = setChangedValue(subKey, kLabelValue, reg::kTypeText, storedText(label));
            }
            if (r != reg::kSuccess) {
                problems.add("The preferences of set \"%s\" cannot be saved: %s", label,
                             registryText(r));
                return false;
            }
            written =
                writeFields(subKey, kSetFields, std::size(kSetFields), options, &label, problems);
            if (written == WriteResult::Failed) {
                return false;
            }
            all = all && written == WriteResult::Written;
        }
        return all;
    }();
    const reg::Result r = batch.commit();
    if (r != reg::kSuccess) {
        problems.add("The preferences cannot be saved to HKLM\\%s: %s", kPreferencesKey,
                     registryText(r));
        return false;
    }
    return saved;
}
