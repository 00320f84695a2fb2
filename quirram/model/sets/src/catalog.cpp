// The catalog: open, the walk of its files into sets, lookups and references across scopes.
#include "quirram/model/sets/catalog.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <algorithm>
#include "dorvan/dorvan.h"

#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/strings.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/files/rsc_string.h"
#include "quirram/model/sets/file_url.h"

namespace drf {

namespace {

CCatalog* gNewest = nullptr;

// Paths the library hands back are Linux paths.
constexpr uint32_t kPathCapacity = 4096;

constexpr uint32_t kProgramIdTextLength = 23;

// A path buffer as empty text: the library ends what it writes with a NUL, and the last byte
// bounds a read all the same, so the rest need not be cleared (a lookup is made per reference).
void ClearText(char (&buffer)[kPathCapacity]) {
    buffer[0] = '\0';
    buffer[kPathCapacity - 1] = '\0';
}

struct KeyParts {
    uint32_t scope = 0;
    std::string_view name;
    std::string_view programId;
};

// "name XX:XX:XX:XX:XX:XX:XX:XX-scope", read from the right so that the name may hold anything.
KeyParts ReadKey(std::string_view key) {
    KeyParts parts;
    size_t dash = key.rfind('-');
    if (dash == std::string_view::npos || dash + 1 >= key.size() ||
        dash < kProgramIdTextLength + 1 || key[dash - kProgramIdTextLength - 1] != ' ') {
        return parts;
    }
    uint32_t scope = 0;
    for (size_t i = dash + 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9' || scope > CId::kMaxScope) {
            return parts;
        }
        scope = scope * 10 + static_cast<uint32_t>(key[i] - '0');
    }
    if (scope > CId::kMaxScope) {
        return parts;
    }
    parts.scope = scope;
    parts.programId = key.substr(dash - kProgramIdTextLength, kProgramIdTextLength);
    parts.name = key.substr(0, dash - kProgramIdTextLength - 1);
    return parts;
}

// The path without the extension of its file name.
std::string_view Stem(std::string_view path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        return path.substr(0, dot);
    }
    return path;
}

// Whether every program-ID byte that `inner` keeps is kept by `outer` too.
bool ScopeNests(uint32_t inner, uint32_t outer) {
    const uint8_t* in = CId::GetScopeMask(inner);
    const uint8_t* out = CId::GetScopeMask(outer);
    if (in == nullptr || out == nullptr) {
        return false;
    }
    for (size_t i = 0; i < 8; ++i) {
        if ((in[i] & ~out[i]) != 0) {
            return false;
        }
    }
    return true;
}

// The path up to its file name, as a set's simple name splits it.
std::string_view Folder(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Only ASCII letters fold: names may be UTF-8 file names as well as Latin-1 texts.
int CompareAsciiNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    // Texts of other lengths differ; paths asked again are mostly spelled alike, byte for byte.
    if (a.size() != b.size()) {
        return false;
    }
    return a == b || CompareAsciiNoCase(a, b) == 0;
}

const char* KindWord(uint32_t kind) {
    const ItemKindInfo* info = FindItemKind(kind);
    return info == nullptr ? "unknown resource type" : info->word;
}

}  // namespace

bool SetKeyLess::operator()(const std::string& a, const std::string& b) const {
    KeyParts left = ReadKey(a);
    KeyParts right = ReadKey(b);
    if (left.scope != right.scope) {
        return left.scope < right.scope;
    }
    int names = CompareAsciiNoCase(left.name, right.name);
    if (names != 0) {
        return names < 0;
    }
    return CompareAsciiNoCase(left.programId, right.programId) < 0;
}

CCatalog::CCatalog() : next_(gNewest) {
    gNewest = this;
    RegisterCatalog(this);
}

CCatalog::CCatalog(const std::string& path, uint8_t mode) : CCatalog() {
    Open(path, mode, nullptr);
}

CCatalog::CCatalog(const CCatalog& other)
    : CReportable(other),
      path_(other.path_),
      mode_(other.mode_),
      reportType_(other.reportType_),
      setName_(other.setName_),
      itemName_(other.itemName_),
      parameter_(other.parameter_),
      languages_(other.languages_),
      next_(gNewest) {
    gNewest = this;
    RegisterCatalog(this);
    if (other.IsOpen()) {
        Open(other.path_, other.mode_, nullptr);
    }
}

CCatalog::~CCatalog() {
    UnregisterCatalog(this);
    if (IsOpen()) {
        Close(nullptr);
    }
    // Catalogs may go in any order: unlink this one wherever it stands.
    for (CCatalog** link = &gNewest; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

CCatalog* CCatalog::GetNewest() {
    return gNewest;
}

void CCatalog::SetRequest(int32_t reportType, const std::string& setName,
                          const std::string& itemName, uintptr_t parameter) {
    reportType_ = reportType;
    setName_ = setName;
    itemName_ = itemName;
    parameter_ = parameter;
}

void CCatalog::SetLanguages(const std::string& languages) {
    languages_ = languages;
    // Three-letter codes ("enu, deu") or numeric language keys, in order of preference.
    std::vector<uint32_t> keys;
    size_t pos = 0;
    while (pos < languages.size()) {
        size_t end = languages.find_first_of(",; \t", pos);
        if (end == std::string::npos) {
            end = languages.size();
        }
        std::string word = languages.substr(pos, end - pos);
        pos = end + 1;
        bool letters = word.size() == 3;
        for (char c : word) {
            letters = letters && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        }
        uint32_t key = 0;
        if (letters) {
            for (char c : word) {
                key = (key << 8) | static_cast<uint8_t>(AsciiLower(c));
            }
            keys.push_back(key << 8);
        } else if (!word.empty() &&
                   std::from_chars(word.data(), word.data() + word.size(), key, 16).ptr ==
                       word.data() + word.size()) {
            keys.push_back(key);
        }
    }
    CRscString::SetLanguages(keys);
}

bool CCatalog::Open(const std::string& path, uint8_t mode, std::string* err) {
    if (IsOpen()) {
        Close(nullptr);
    }
    VeskCatalogHandle handle = 0;
    CVeskError result(VeskOpenCatalog(path.c_str(), mode, &handle));
    if (result.IsOk()) {
        // Searches answered for another handle do not hold for this one.
        searches_.clear();
        handle_ = handle;
        path_ = path;
        mode_ = mode;
        uint16_t total = 0;
        uint16_t counts[5] = {};
        result.Set(VeskGetCatalogInfo(handle_, &total, &counts[0], &counts[1], &counts[2],
                                      &counts[3], &counts[4]));
        if (result.IsOk()) {
            for (size_t i = 0; i < 5; ++i) {
                counts_[i] = counts[i];
            }
            // The language strings of the items come from the catalog being reported.
            CRscString::SetServiceFolder(path_);
            return ReadFiles(err);
        }
    }
    if (err != nullptr) {
        *err = result.GetText();
    }
    return false;
}

bool CCatalog::ReadFiles(std::string* err) {
    ForgetLookups();
    struct Kind {
        uint32_t kind;
        uint32_t count;
    };
    const Kind kinds[] = {{kFileType, counts_[2]},
                          {kFileProfiles, counts_[3]},
                          {kFileFormat, counts_[4]},
                          {kFileLanguage, counts_[1]}};
    // Every entry is read; one that cannot be read is skipped and fails the open, wherever it
    // stands.
    std::string failure;
    // The labels met so far (the keys of their sets' entries) and their sets: every kind's
    // part of the list names the sets again, and a label met before finds its set without a
    // search of the sets. Its sets are the ones made by this walk, which hold nothing yet but
    // their identity and their files.
    std::unordered_multimap<std::string_view, CSet*> byLabel;
    byLabel.reserve(size_t{counts_[2]} + counts_[3] + counts_[4] + counts_[1]);
    // Each entry's path and label, in room kept from one entry to the next.
    std::string path;
    std::string label;
    for (const Kind& k : kinds) {
        for (uint32_t i = 1; i <= k.count; ++i) {
            uint8_t scope = 0;
            VeskByteArray programId = nullptr;
            char buffer[kPathCapacity];
            ClearText(buffer);
            uint32_t length = kPathCapacity - 1;
            CVeskError result(VeskCatalogGetFile(
                handle_, static_cast<VeskFileType>(k.kind), static_cast<uint16_t>(i), &scope,
                &programId, nullptr, nullptr, nullptr, nullptr, buffer, &length));
            if (!result.IsOk()) {
                if (programId != nullptr) {
                    VeskFreeByteArray(programId);
                }
                if (failure.empty()) {
                    failure = result.GetText();
                }
                continue;
            }
            if (!CId::IsValidScope(scope)) {
                VeskFreeByteArray(programId);
                if (failure.empty()) {
                    failure = platform::base::format("The catalog lists %s with the scope %u.",
                                                     std::string(buffer), scope);
                }
                continue;
            }
            path.assign(buffer, ::strnlen(buffer, sizeof buffer));
            // The file's identity: its program ID masked by its scope, as an identity keeps it.
            // Only its label is needed to find its set, so no identity is built for it.
            CId::ProgramId id{};
            if (programId != nullptr) {
                std::memcpy(id.data(), programId, id.size());
                VeskFreeByteArray(programId);
                CId::MaskProgramId(id, scope);
            }
            // A set is its label and its folder: sets of one label in other folders stay
            // apart. The set of this file takes its identity, keeping the files listed for it
            // so far; a set from before the walk starts over as a new one would.
            CSet::LabelOf(label, path, id.data(), scope);
            const std::string_view folder = Folder(path);
            auto inFolder = [folder](const CSet& set) {
                return EqualsAsciiNoCase(Folder(set.GetName()), folder);
            };
            auto madeByWalk = [&byLabel](const CSet* set) {
                return std::any_of(byLabel.begin(), byLabel.end(),
                                   [set](const auto& met) { return met.second == set; });
            };
            CSet* set = nullptr;
            for (auto [met, end] = byLabel.equal_range(label); met != end; ++met) {
                if (inFolder(*met->second)) {
                    set = met->second;
                    break;
                }
            }
            if (set == nullptr) {
                // One search of the sets, then the sets of the label one by one.
                auto last = sets_.lower_bound(label);
                SetMap::iterator before = sets_.end();
                for (; last != sets_.end() && !sets_.key_comp()(label, last->first); ++last) {
                    if (set != nullptr || !inFolder(last->second)) {
                        continue;
                    }
                    if (madeByWalk(&last->second)) {
                        // Another spelling of a label met before finds that set.
                        set = &last->second;
                    } else if (before == sets_.end()) {
                        before = last;
                    }
                }
                if (set == nullptr) {
                    if (before != sets_.end()) {
                        CSet found(id.data(), path, scope, false);
                        found.MergeListedFiles(before->second);
                        before->second = found;
                    } else {
                        // After the sets of its label: the one met first comes first.
                        before = sets_.emplace_hint(
                            last, std::piecewise_construct, std::forward_as_tuple(std::move(label)),
                            std::forward_as_tuple(id.data(), path, scope, false));
                    }
                    byLabel.emplace(before->first, &before->second);
                    before->second.AddListedFile(k.kind, path);
                    continue;
                }
            }
            // Same label and folder, so same program ID and scope: the path is all that changes.
            CSet& entry = *set;
            entry.TakeName(path);
            entry.AddListedFile(k.kind, path);
        }
    }
    if (!failure.empty()) {
        if (err != nullptr) {
            *err = failure;
        }
        return false;
    }
    if (err != nullptr) {
        *err = CVeskError::GetText(0);
    }
    return true;
}

bool CCatalog::Close(std::string* err) {
    CVeskError result(VeskCloseCatalog(handle_));
    if (result.IsOk()) {
        ForgetLookups();
        sets_.clear();
        handle_ = 0;
    }
    if (err != nullptr) {
        *err = result.GetText();
    }
    return result.IsOk();
}

CSet* CCatalog::FindSet(const std::string& key) {
    auto it = sets_.lower_bound(key);
    return it == sets_.end() || sets_.key_comp()(key, it->first) ? nullptr : &it->second;
}

bool CCatalog::GetSetKeyAt(size_t position, std::string& key) const {
    if (position >= sets_.size()) {
        return false;
    }
    auto it = sets_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(position));
    key = it->first;
    return true;
}

CSet* CCatalog::FindSetBySimpleName(const std::string& text) {
    for (auto& entry : sets_) {
        if (EqualsAsciiNoCase(entry.second.GetFileName(true, true, false), text)) {
            return &entry.second;
        }
    }
    return nullptr;
}

void CCatalog::ForgetLookups() {
    setsByStem_.clear();
    stemText_.clear();
    lastPath_.clear();
    lastPathSet_ = nullptr;
    searches_.clear();
}

bool CCatalog::HasStem(const CSet& set, std::string_view stem) {
    // A set's type and profile paths, and its name (what a missing path stands in for).
    if (EqualsAsciiNoCase(Stem(set.GetName()), stem)) {
        return true;
    }
    for (uint32_t kind : {kFileType, kFileProfiles}) {
        const std::string& own = set.GetListedPath(kind);
        if (!own.empty() && EqualsAsciiNoCase(Stem(own), stem)) {
            return true;
        }
    }
    return false;
}

CSet* CCatalog::FindSetByPath(const std::string& path) {
    std::string_view stem = Stem(path);
    // References of a set mostly lead to one other set after another: the same path finds what
    // it found last, checked as the table's finds are.
    if (lastPathSet_ != nullptr && path == lastPath_ && HasStem(*lastPathSet_, stem)) {
        return lastPathSet_;
    }
    CSet* found = FindSetByStem(stem);
    if (found != nullptr) {
        lastPath_ = path;
        lastPathSet_ = found;
    }
    return found;
}

CSet* CCatalog::FindSetByStem(std::string_view stem) {
    if (setsByStem_.empty() && !sets_.empty()) {
        size_t total = 0;
        for (const auto& entry : sets_) {
            const CSet& set = entry.second;
            total += set.GetName().size() + set.GetListedPath(kFileType).size() +
                     set.GetListedPath(kFileProfiles).size();
        }
        // Room for every stem at once: the table's keys point into it.
        stemText_.reserve(total);
        setsByStem_.reserve(3 * sets_.size());
        for (auto& entry : sets_) {
            const CSet& set = entry.second;
            for (const std::string* own : {&set.GetName(), &set.GetListedPath(kFileType),
                                           &set.GetListedPath(kFileProfiles)}) {
                if (own == &set.GetName() || !own->empty()) {
                    const std::string_view ownStem = Stem(*own);
                    const size_t at = stemText_.size();
                    for (char c : ownStem) {
                        stemText_ += AsciiLower(c);
                    }
                    setsByStem_.emplace(std::string_view(stemText_).substr(at), &entry.second);
                }
            }
        }
    }
    // A set found there is checked again, and one not found looked for in every set: the
    // table only spares the walk, it never decides.
    stemKey_.assign(stem);
    for (char& c : stemKey_) {
        c = AsciiLower(c);
    }
    auto known = setsByStem_.find(std::string_view(stemKey_));
    if (known != setsByStem_.end() && HasStem(*known->second, stem)) {
        return known->second;
    }
    for (auto& entry : sets_) {
        if (HasStem(entry.second, stem)) {
            return &entry.second;
        }
    }
    return nullptr;
}

CCatalog::Search* CCatalog::SearchScope(const CSet& set, uint32_t fileKind, uint32_t scope,
                                        int32_t& code) {
    // A lower scope that keeps program-ID bytes the set's own scope has cut away cannot be
    // searched with the set's ID: the bytes it would match on are gone.
    if (!ScopeNests(scope, set.GetScope())) {
        code = 4;
        return nullptr;
    }
    CId::ProgramId id{};
    const uint8_t* mask = CId::GetScopeMask(scope);
    for (size_t i = 0; i < id.size(); ++i) {
        id[i] = set.GetProgramId()[i] & mask[i];
    }
    SearchKey key{id, scope, fileKind};
    if (auto known = searches_.find(key); known != searches_.end()) {
        code = 0;
        return &known->second;
    }
    char buffer[kPathCapacity];
    ClearText(buffer);
    uint32_t length = kPathCapacity - 1;
    code = VeskSearchCatalog(handle_, id.data(), static_cast<uint8_t>(scope),
                             static_cast<VeskFileType>(fileKind), 0, buffer, &length, nullptr,
                             nullptr);
    if (code == VESK_ERR_TRUNCATED) {
        // A cut path would find no set, or the wrong one: that is an error, not a miss.
        std::string text = platform::base::format(
            "Error: The catalog path of the scope %u %s for resource file set %s is longer than "
            "%u bytes; references into it cannot be resolved",
            scope, fileKind == kFileProfiles ? "functional profile file" : "type file",
            set.GetLabel(), kPathCapacity - 1);
        quirram::LogText(1, text);
        if (resolveFailure_.empty()) {
            resolveFailure_ = text;
        }
    }
    if (code != 0) {
        return nullptr;
    }
    return &searches_.emplace(key, Search{std::string(buffer, ::strnlen(buffer, sizeof buffer))})
                .first->second;
}

CSet* CCatalog::SetOfSearch(Search& search) {
    if (search.set != nullptr && HasStem(*search.set, Stem(search.path))) {
        return search.set;
    }
    search.set = FindSetByPath(search.path);
    return search.set;
}

bool CCatalog::TakeResolveFailure(std::string* text) {
    if (resolveFailure_.empty()) {
        return false;
    }
    if (text != nullptr) {
        *text = resolveFailure_;
    }
    resolveFailure_.clear();
    return true;
}

bool CCatalog::FindSetByReference(CSet& set, uint32_t fileKind, uint32_t scope, CSet** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (scope == set.GetScope()) {
        if (out != nullptr) {
            *out = &set;
        }
        return true;
    }
    if (scope > set.GetScope() || !IsOpen()) {
        return false;
    }
    int32_t code = 0;
    Search* search = SearchScope(set, fileKind, scope, code);
    if (search == nullptr) {
        return false;
    }
    CSet* found = SetOfSearch(*search);
    if (out != nullptr) {
        *out = found;
    }
    return found != nullptr;
}

bool CCatalog::FindSetByReference(IItemSet& set, uint32_t fileKind, uint32_t scope,
                                  IItemSet*& out) {
    CSet* found = nullptr;
    bool ok = FindSetByReference(set.GetCatalogSet(), fileKind, scope, &found);
    out = found;
    return ok && found != nullptr;
}

bool CCatalog::ResolveLink(CSet& set, uint32_t kind, uint32_t fileKind, uint32_t scope,
                           uint32_t index, uint32_t& counter, CCrossReference& crossReference,
                           CReportable** referee, std::string* err) {
    if (referee != nullptr) {
        *referee = nullptr;
    }
    auto fail = [&](const std::string& text, bool log) {
        if (log) {
            quirram::LogText(1, text);
        }
        if (err != nullptr) {
            *err = text;
        }
        return false;
    };
    auto resolveIn = [&](CSet& holder) {
        CSetItem* item = nullptr;
        bool ok = holder.ResolveLink(*this, kind, index, counter, crossReference, &item, err);
        if (referee != nullptr && item != nullptr) {
            *referee = &item->GetReportable();
        }
        return ok;
    };
    if (index == 0 && kind != kFptItem) {
        return fail(
            platform::base::format("Set %s contains invalid references to (scope:index %u:%u)",
                                   set.GetLabel(), scope, 0u),
            false);
    }
    if (scope > set.GetScope()) {
        return fail(platform::base::format(quirram::LoadString(257), set.GetLabel(), scope), true);
    }
    if (scope == set.GetScope()) {
        return resolveIn(set);
    }
    if (!IsOpen()) {
        return fail("Catalog not open", false);
    }
    int32_t code = 0;
    Search* search = SearchScope(set, fileKind, scope, code);
    if (search == nullptr) {
        if (code == VESK_ERR_TRUNCATED) {
            return fail(resolveFailure_, false);
        }
        return fail(platform::base::format(quirram::LoadString(258), KindWord(kind), scope, index,
                                           set.GetLabel(), CVeskError::GetText(code)),
                    true);
    }
    CSet* holder = SetOfSearch(*search);
    if (holder != nullptr) {
        return resolveIn(*holder);
    }
    std::string text =
        platform::base::format("No resource file set that contains %s %u:%u for program ID %s",
                               KindWord(kind), scope, index, set.GetProgramIdText());
    quirram::Log(1, "Warning: Reference lookup failure. %s", text);
    if (err != nullptr) {
        *err = text;
    }
    return false;
}

}  // namespace drf
