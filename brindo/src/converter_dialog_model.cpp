// The converter dialog's rules: set details, version proposals, enabling, the Convert run.
#include "brindo/converter_dialog_model.h"

#include <algorithm>

#include "brindo/util.h"

namespace brindo {
namespace {

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string versionItem(unsigned v) {
    return CUtil::Format(" %u ", v);
}

}  // namespace

CBrindoDlgModel::CBrindoDlgModel(CResourceConverter& converter, MessageBoxFn messageBox)
    : converter_(converter), messageBox_(std::move(messageBox)) {
    for (size_t i = 0; i < kKinds.size(); ++i) {
        sections[i].kind = kKinds[i];
    }
    status = CUtil::LoadString(161);
}

unsigned CBrindoDlgModel::Propose(uint32_t kind, unsigned current, unsigned low, unsigned high) {
    if (kind == kKindProfiles && current == 3) {
        return std::max(1u, low);
    }
    if (current == 1) {
        return std::min(2u, high);
    }
    const unsigned down = current == 0 ? 0 : current - 1;
    return std::max(down, low);
}

std::vector<std::string> CBrindoDlgModel::VersionItems(unsigned high, unsigned low) {
    std::vector<std::string> items;
    for (long v = long(high); v >= long(low); --v) {
        items.push_back(versionItem(unsigned(v)));
    }
    return items;
}

std::optional<unsigned> CBrindoDlgModel::ParseVersion(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t.size() > 9) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + unsigned(c - '0');
    }
    return value;
}

bool CBrindoDlgModel::Reload() {
    try {
        converter_.Clear();
        converter_.Scan();
        setTexts.clear();
        for (const CResourceFileSet& set : converter_.Sets()) {
            setTexts.push_back(set.DisplayText());
        }
        selected = setTexts.empty() ? -1 : 0;
        FillDetails();
        // Whatever set is shown first, the status line tells of every file that cannot be read.
        std::vector<std::string> problems;
        for (const CResourceFileSet& set : converter_.Sets()) {
            for (std::string& line : set.ReadProblems()) {
                problems.push_back(std::move(line));
            }
        }
        status = problems.empty() ? CUtil::LoadString(161) : problems.front();
        if (problems.size() > 1) {
            status += " " + CUtil::FormatId(177, unsigned(problems.size() - 1));
        }
        return true;
    } catch (const CBdoException& e) {
        // The sets that a failed scan got so far are no longer those shown: none may be converted
        // under another's name.
        converter_.Clear();
        e.ReportError(messageBox_, kMbOk);
        // The status line keeps telling what went wrong after the message box is gone.
        status = e.GetText();
        return false;
    }
}

void CBrindoDlgModel::SelectSet(int index) {
    selected = index >= 0 && index < int(converter_.Sets().size()) ? index : -1;
    FillDetails();
    Touch();
}

void CBrindoDlgModel::Touch() {
    // The files of the set shown that cannot be read stay told.
    std::string problems;
    if (selected >= 0 && selected < int(converter_.Sets().size())) {
        for (const std::string& line : converter_.Sets()[size_t(selected)].ReadProblems()) {
            problems += (problems.empty() ? "" : " ") + line;
        }
    }
    status = problems.empty() ? CUtil::LoadString(161) : problems;
}

void CBrindoDlgModel::FillDetails() {
    if (selected < 0 || selected >= int(converter_.Sets().size())) {
        // Nothing of a set shown before may stay beside another set's name.
        selected = -1;
        folder.clear();
        languageCount.clear();
        for (KindSection& s : sections) {
            const uint32_t kind = s.kind;
            s = KindSection();
            s.kind = kind;
        }
        return;
    }
    const CResourceFileSet& set = converter_.Sets()[size_t(selected)];
    folder = set.Folder();
    for (KindSection& s : sections) {
        const unsigned high = converter_.GetHighestVersion(s.kind);
        const unsigned low = converter_.GetLowestVersion(s.kind);
        s.latest = CUtil::Format("%u", high);
        bool has = false;
        bool unread = false;  // a file of the kind cannot be read: its version is unknown
        unsigned current = 0;
        if (s.kind == kKindProfiles) {
            has = set.HasProfileFile();
            current = has ? set.ProfileFile().FormatVersion() : 0;
            unread = has && set.ProfileFile().ReadFailure() != 0;
        } else if (s.kind == kKindType) {
            has = set.HasTypeFile();
            current = has ? set.TypeFile().FormatVersion() : 0;
            unread = has && set.TypeFile().ReadFailure() != 0;
        } else {
            has = set.HasLanguageFiles() && set.LanguageFileCount() > 0;
            for (size_t i = 0; has && i < set.LanguageFileCount(); ++i) {
                unread = unread || set.LanguageFile(i).ReadFailure() != 0;
            }
        }
        s.hasFiles = has;
        // Not proposed: converting it would only be refused, which the status line tells why.
        s.convert = has && !unread;
        if (!has) {
            // Nothing of the set shown before may stay: its count and versions are not this set's.
            s.current.clear();
            s.versions.clear();
            s.versionText.clear();
            if (s.kind == kKindLanguage) {
                languageCount.clear();
            }
            continue;
        }
        if (s.kind == kKindLanguage) {
            unsigned lo = 255, hi = 0;
            for (size_t i = 0; i < set.LanguageFileCount(); ++i) {
                if (set.LanguageFile(i).ReadFailure() != 0) {
                    continue;
                }
                const unsigned v = set.LanguageFile(i).FormatVersion();
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            languageCount = CUtil::Format("%u", unsigned(set.LanguageFileCount()));
            if (lo > hi) {
                s.current.clear();
                current = 0;
            } else {
                s.current = lo != hi ? CUtil::Format(" %u..%u ", lo, hi) : CUtil::Format("%u", lo);
                current = lo;
            }
        } else if (unread) {
            s.current.clear();
        } else {
            s.current = CUtil::Format("%u", current);
        }
        s.versions = VersionItems(high, low);
        const std::string proposed = versionItem(Propose(s.kind, current, low, high));
        s.versionText =
            std::find(s.versions.begin(), s.versions.end(), proposed) != s.versions.end() ? proposed
                                                                                          : "";
    }
}

Enabling CBrindoDlgModel::Enabled() const {
    Enabling e;
    e.outputFolder = !replace;
    // Convert does something only for a set shown and a kind checked: a purge box counts only
    // with its kind, since the kinds that are not checked are skipped.
    bool anyChecked = false;
    for (size_t i = 0; i < sections.size(); ++i) {
        e.kindControls[i] = sections[i].convert;
        anyChecked = anyChecked || (sections[i].convert && sections[i].hasFiles);
    }
    const bool haveSet = selected >= 0 && selected < int(converter_.Sets().size());
    e.convert = haveSet && (replace || !outputFolder.empty()) && anyChecked;
    return e;
}

int CBrindoDlgModel::FindSet(const CResourceFileSet& set) const {
    const auto& sets = converter_.Sets();
    for (size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].SameIdentity(set)) {
            return int(i);
        }
    }
    return -1;
}

void CBrindoDlgModel::Convert() {
    if (selected < 0 || selected >= int(converter_.Sets().size())) {
        Touch();
        return;
    }
    // The set is kept by value: the reload below replaces the converter's list.
    const CResourceFileSet set = converter_.Sets()[size_t(selected)];
    status = CUtil::FormatId(162, set.DisplayText().c_str());
    if (onStatus) {
        onStatus(status);
    }
    converter_.BeginRun();
    bool anyChecked = false;
    bool failed = false;
    // Every version is read before the first file changes, so a version that is not a number
    // never leaves the kinds before it converted.
    std::array<unsigned, 3> versions{};
    for (size_t i = 0; i < sections.size() && !failed; ++i) {
        const KindSection& s = sections[i];
        if (!s.convert) {
            continue;
        }
        anyChecked = true;
        const std::optional<unsigned> version = ParseVersion(s.versionText);
        if (!version) {
            if (messageBox_) {
                messageBox_(CUtil::FormatId(151, s.versionText), "", kMbIconExclamation);
            }
            failed = true;
            break;
        }
        versions[i] = *version;
    }
    for (size_t i = 0; i < sections.size() && !failed; ++i) {
        const KindSection& s = sections[i];
        if (!s.convert) {
            continue;
        }
        std::string error;
        if (!converter_.ConvertKind(s.kind, replace, s.purge, outputFolder, set, versions[i],
                                    &error)) {
            // The run is over once its files are put back: the folder is free while the user
            // reads why.
            converter_.EndRun();
            if (!converter_.Aborted() && messageBox_) {
                messageBox_(error, "", kMbIconExclamation);
            }
            failed = true;
        }
    }
    converter_.EndRun();
    if (!anyChecked) {
        Touch();
        return;
    }
    const bool aborted = converter_.Aborted();
    // Keep the choices, read the catalog anew, then put the choices back.
    const auto keptSections = sections;
    const bool keptReplace = replace;
    const std::string keptOutput = outputFolder;
    Reload();
    const int again = FindSet(set);
    if (again >= 0) {
        selected = again;
        FillDetails();
        for (size_t i = 0; i < sections.size(); ++i) {
            sections[i].convert = keptSections[i].convert && sections[i].hasFiles;
            sections[i].purge = keptSections[i].purge;
            if (failed) {
                sections[i].versionText = keptSections[i].versionText;
            }
        }
    }
    replace = keptReplace;
    outputFolder = keptOutput;
    if (aborted) {
        status = "Conversion aborted.";
    } else if (failed) {
        status = CUtil::LoadString(165);
    } else {
        status = CUtil::LoadString(replace ? 163 : 164);
    }
}

}  // namespace brindo
