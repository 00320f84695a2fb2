// One compiled format file: its specs grouped by type name, bound lazily to its type file.
#include "ferlix/fmt_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "binding_reads.h"
#include "dorvan/dorvan.h"
#include "engine_locale.h"
#include "ferlix/compiler/listing_notes.h"
#include "ferlix/compiler/program_id_text.h"
#include "ferlix/fmt_bind.h"
#include "ferlix/fmt_manager.h"
#include "ferlix/fmt_messages.h"
#include "format_choice.h"
#include "format_store.h"
#include "manager_lock.h"
#include "staged_specs.h"
#include "type_file_cache.h"
#include "vesk_guards.h"

namespace {

// How many entries ahead a walk in an order other than that of the memory asks for the one
// it will reach: enough to cover a miss while the entries between are handled.
constexpr std::size_t kLookAhead = 8;

// The string id of the listing's prefix of an error.
constexpr unsigned kErrorPrefixId = 1110;

// Room for the name of a type read from its tree: the same for every lookup, so that a type
// found by name is also found by index.
constexpr uint32_t kTypeNameBuffer = 512;

// The type part of a format name, as fmtName::TypeName gives it, without a copy.
std::string_view TypeNameOf(std::string_view name) {
    if (!name.empty() && name[0] == '#') {
        std::size_t dot = name.find('.');
        if (dot != std::string_view::npos) {
            name.remove_prefix(dot + 1);
        }
    }
    return name.substr(0, name.find('#'));
}

bool Contains(std::string_view text, const char* part) {
    return text.find(part) != std::string_view::npos;
}

// The first entry of a type index whose key is not below the key.
template <typename Index>
auto PlaceOf(Index& index, uint16_t key) {
    return std::lower_bound(index.begin(), index.end(), key,
                            [](const auto& entry, uint16_t k) { return entry.first < k; });
}

// The locale settings that the choice reads, copied at the call.
ferlix::ChoiceSettings CurrentChoiceSettings() {
    ferlix::ChoiceSettings settings;
    fmtLocaleSettingsList& list = ferlix::EngineLocaleSettings();
    char measure[2] = {};
    if (list.GetLocaleInfoA(LOCALE_IMEASURE, measure, sizeof measure) > 0) {
        settings.measurement = measure;
    }
    if (!list.GetLocaleSettingsCol().empty()) {
        fmtLocaleSettingsIt current = list.GetCurrentLocaleSettings();
        settings.preferredFormats = current->GetPreferredFormats();
        settings.categoryWeights = current->GetCategoryWeights();
    }
    return settings;
}

using ferlix::PropertyArrays;
using ferlix::TreeGuard;

// Holds the cache open for the time of one lookup.
class CacheLockBracket {
public:
    explicit CacheLockBracket(ferlix::TypeFileCache& cache) : cache_(cache) {
        cache_.LockVeskFileCache();
    }
    ~CacheLockBracket() { cache_.UnLockVeskFileCache(); }
    CacheLockBracket(const CacheLockBracket&) = delete;
    CacheLockBracket& operator=(const CacheLockBracket&) = delete;

private:
    ferlix::TypeFileCache& cache_;
};

// The format file's side of a binding: its program ID and the type files of its scopes, held
// while the binding runs.
class FileBindContext final : public fmtBindContext {
public:
    /// root: what reading `tree` found of its root; unread (may be null) gets a type file that
    /// the catalog names and that cannot be opened.
    FileBindContext(ferlix::TypeFileCache& cache, const unsigned char* programId, uint32_t tree,
                    const ferlix::TreeRoot& root, ferlix::UnreadTypeFile* unread)
        : cache_(cache), programId_(programId), tree_(tree), root_(root), unread_(unread) {}
    // The files go in the order they were held.
    ~FileBindContext() override { first_.Release(); }
    const unsigned char* GetProgramId() const override { return programId_; }
    bool KnownRoot(uint32_t tree, uint32_t* kind, uint16_t* size) override {
        if (tree != tree_ || !root_.known) {
            return false;
        }
        *kind = root_.kind;
        *size = root_.size;
        return true;
    }
    uint32_t TypeFileFor(int32_t scope) override {
        ferlix::FileHolder holder = cache_.GetTypeFileByProgramId(programId_, scope, unread_);
        if (!holder.valid()) {
            if (unread_ != nullptr && !unread_->lookupFailure.empty()) {
                unread_->NoteUnresolved("Cannot find the type file of its enumeration of scope " +
                                        std::to_string(scope) + ": " + unread_->lookupFailure);
            }
            return 0;
        }
        const uint32_t handle = holder.handle();
        if (!first_.valid() && more_.empty()) {
            first_ = std::move(holder);
        } else {
            more_.push_back(std::move(holder));
        }
        return handle;
    }

private:
    ferlix::TypeFileCache& cache_;
    const unsigned char* programId_;
    uint32_t tree_;
    ferlix::TreeRoot root_;
    ferlix::UnreadTypeFile* unread_;
    // What the elements asked for: mostly one file, so the first needs no room of its own.
    ferlix::FileHolder first_;
    std::vector<ferlix::FileHolder> more_;
};

// A code for a failed access-library status; a status that maps to success still failed.
iFmtCode FailureCode(int32_t status, iFmtCode otherwise) {
    int32_t code = MapVeskStatus(0, status);
    return code != 0 ? static_cast<iFmtCode>(code) : otherwise;
}

// The code of a binding that failed where a type file it needed could not be read: an
// enumeration's keeps its own, a reference left unresolved fails as a type file not opened.
iFmtCode UnreadCode(iFmtCode code) {
    return code == FMT_ENUM_SCOPE_NOT_FOUND ? code : FMT_TYPE_FILE_NOT_OPENED;
}

}  // namespace

void ferlix::FormatStoreRelease::operator()(FormatStore* store) const noexcept {
    store->Release();
}

bool fmtIsNvtTypeName(const std::string& typeName) {
    return typeName.compare(0, 4, "SNVT") == 0 || typeName.compare(0, 4, "UNVT") == 0;
}

// fmtTypeGroup

// A choice that no mark settled, kept with the group's size and marks and the settings it read
// besides preferred formats, which it is never made under.
struct fmtTypeGroup::ChoiceMemo {
    std::size_t count = 0;
    const Node* marks[3] = {};
    std::string measurement;
    std::map<std::string, int32_t> weights;
    Node* chosen = nullptr;
};

fmtTypeGroup::fmtTypeGroup() = default;
fmtTypeGroup::fmtTypeGroup(std::pmr::memory_resource* resource) : byName_(resource) {}
fmtTypeGroup::~fmtTypeGroup() = default;
fmtTypeGroup::fmtTypeGroup(fmtTypeGroup&&) noexcept = default;

fmtTypeGroup::Key::Key(std::string_view text) : name(text) {
    // Three loads of a padded copy instead of a step a byte: every lookup makes one.
    unsigned char bytes[kInline] = {};
    if (!text.empty()) {
        std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
    }
    high = ferlix::BigEndianAt(bytes);
    low = ferlix::BigEndianAt(bytes + 8);
    tail = ferlix::BigEndianAt(bytes + 16);
}

fmtTypeGroup::Node& fmtTypeGroup::Add(std::unique_ptr<fmtSpec> spec) {
    Node& node = Insert(std::move(spec));
    Mark(node);
    return node;
}

fmtTypeGroup::Node& fmtTypeGroup::Insert(std::unique_ptr<fmtSpec> spec) {
    // The key views the name the format owns, which stays put with it in its node.
    const Key key(spec->GetFormatName().str());
    // Before the first format of a greater name: after every format of this one. A file mostly
    // gives a type's formats in name order, and a name not below the last one goes at the end
    // without a search.
    const bool last = byName_.empty() || !KeyLess{}(key, std::prev(byName_.end())->first);
    return byName_
        .emplace_hint(last ? byName_.end() : byName_.upper_bound(key), key,
                      Node{std::move(spec), false})
        ->second;
}

void fmtTypeGroup::Mark(Node& node) {
    const std::string_view nodeName = node.spec->GetFormatName().str();
    if (node.spec->isDefault()) {
        default_ = &node;
    }
    if (node.spec->isMeasureDefault()) {
        if (Contains(nodeName, "#SI")) {
            siDefault_ = &node;
        } else if (Contains(nodeName, "#US")) {
            usDefault_ = &node;
        }
    }
}

fmtTypeGroup::Node* fmtTypeGroup::Choose() {
    if (byName_.empty()) {
        return nullptr;
    }
    // The marks decide before any preference does (as ChooseFormat has it): most groups are
    // settled here without a candidate list.
    if (byName_.size() == 1) {
        return &byName_.begin()->second;
    }
    if (default_ != nullptr) {
        return default_;
    }
    if (siDefault_ != nullptr || usDefault_ != nullptr) {
        char measure[2] = {};
        const bool us = ferlix::EngineLocaleSettings().GetLocaleInfoA(LOCALE_IMEASURE, measure,
                                                                      sizeof measure) > 0 &&
                        std::string_view(measure) == "1";
        if (Node* marked = us ? usDefault_ : siDefault_; marked != nullptr) {
            return marked;
        }
    }
    // A group asks again and again while its file reports: under the same settings (without
    // preferred formats, which name formats of other files too) the candidates choose the same.
    ferlix::ChoiceSettings settings = CurrentChoiceSettings();
    const bool memorable = settings.preferredFormats.empty();
    ChoiceMemo* memo = choiceMemo_.get();
    if (memorable && memo != nullptr && memo->count == byName_.size() &&
        memo->marks[0] == default_ && memo->marks[1] == siDefault_ &&
        memo->marks[2] == usDefault_ && memo->measurement == settings.measurement &&
        memo->weights == settings.categoryWeights) {
        return memo->chosen;
    }
    std::vector<ferlix::FormatCandidate> candidates;
    std::vector<Node*> nodes;
    int defaultIndex = -1;
    int siIndex = -1;
    int usIndex = -1;
    for (Node& node : Formats()) {
        const int i = static_cast<int>(nodes.size());
        defaultIndex = &node == default_ ? i : defaultIndex;
        siIndex = &node == siDefault_ ? i : siIndex;
        usIndex = &node == usDefault_ ? i : usIndex;
        ferlix::FormatCandidate c;
        c.name = node.spec->GetFormatName().str();
        std::memcpy(c.programId, node.spec->GetProgramId(), sizeof c.programId);
        c.programIdMode = node.spec->GetProgramIdMode();
        candidates.push_back(std::move(c));
        nodes.push_back(&node);
    }
    const int chosen = ferlix::ChooseFormat(candidates, defaultIndex, siIndex, usIndex, settings);
    Node* node = nodes[static_cast<std::size_t>(chosen < 0 ? 0 : chosen)];
    if (memorable) {
        if (memo == nullptr) {
            choiceMemo_ = std::make_unique<ChoiceMemo>();
            memo = choiceMemo_.get();
        }
        memo->count = byName_.size();
        memo->marks[0] = default_;
        memo->marks[1] = siDefault_;
        memo->marks[2] = usDefault_;
        memo->measurement = std::move(settings.measurement);
        memo->weights = std::move(settings.categoryWeights);
        memo->chosen = node;
    }
    return node;
}

fmtTypeGroup::Node* fmtTypeGroup::Find(std::string_view name) {
    auto it = byName_.lower_bound(Key(name));  // the first of equal names
    return it != byName_.end() && it->first.name == name ? &it->second : nullptr;
}

bool fmtTypeGroup::AllBound() const {
    for (const Node& node : Formats()) {
        if (!node.bound) {
            return false;
        }
    }
    return true;
}

// fmtFile

fmtFile::fmtFile(int separator) : fmtFile(separator, GlobalFormatManager) {}

fmtFile::fmtFile(int separator, fmtManager& manager)
    : manager_(&manager),
      separator_(separator),
      store_(ferlix::FormatStore::Create(manager.GetBlockReserve())),
      groups_(store_.get()),
      arrivals_(store_.get()) {}

fmtFile::~fmtFile() {
    // The specs go in the order they came, which is the order their memory was taken in; the
    // nodes lie in name order, so each is asked for a few specs ahead.
    for (std::size_t i = 0; i < arrivals_.size(); ++i) {
        if (i + kLookAhead < arrivals_.size()) {
            __builtin_prefetch(arrivals_[i + kLookAhead], 1);
        }
        arrivals_[i]->spec.reset();
    }
}

void fmtFile::SetFormatFileName(const char* path) {
    formatFileName_ = path != nullptr ? path : "";
}

void fmtFile::SetTypeFileName(const char* path) {
    typeFileName_ = path != nullptr ? path : "";
}

void fmtFile::SetProgramId(const unsigned char* programId) {
    if (programId != nullptr) {
        std::memcpy(programId_, programId, sizeof programId_);
    }
}

iFmtCode fmtFile::SetProgramIdText(const char* text) {
    ferlix::compiler::ProgramId id{};
    if (text == nullptr || !ferlix::compiler::parseProgramIdText(text, id)) {
        return FMT_INVALID_PROGRAM_ID;
    }
    std::memcpy(programId_, id.data(), sizeof programId_);
    return FMT_OK;
}

std::pair<const std::string, fmtTypeGroup>& fmtFile::GroupOf(std::string_view typeName) {
    // A type's formats mostly come one after another: those need no search.
    if (lastGroup_ == nullptr || lastGroup_->first != typeName) {
        // A type above every known one goes at the end; else one search places a new type as
        // well as it finds a known one.
        auto it = groups_.end();
        if (!groups_.empty() && !(std::prev(it)->first < typeName)) {
            it = groups_.lower_bound(typeName);
        }
        if (it == groups_.end() || it->first != typeName) {
            it = groups_.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(typeName),
                                      std::forward_as_tuple(store_.get()));
        }
        lastGroup_ = &*it;
    }
    return *lastGroup_;
}

void fmtFile::AddSpec(std::unique_ptr<fmtSpec> spec) {
    if (!spec) {
        return;
    }
    spec->SetProgramId(programId_);
    spec->SetProgramIdMode(selector_);
    fmtTypeGroup& group = GroupOf(TypeNameOf(spec->GetFormatName().str())).second;
    fmtTypeGroup::Node& node = group.Insert(std::move(spec));
    group.Mark(node);
    arrivals_.push_back(&node);
}

void fmtFile::Stage(std::unique_ptr<fmtSpec> spec) {
    if (!spec) {
        return;
    }
    if (!staged_) {
        staged_ = manager_->GetStagingSpare().Take();
    }
    spec->SetProgramId(programId_);
    spec->SetProgramIdMode(selector_);
    const std::string_view name = spec->GetFormatName().str();
    const fmtTypeGroup::Key key(name);
    staged_->Add(spec.get(), name, TypeNameOf(name), spec->isDefault() || spec->isMeasureDefault(),
                 {key.high, key.low, key.tail});
    spec.release();  // the batch holds it now
}

void fmtFile::PlaceStaged() {
    if (!staged_) {
        return;
    }
    // Whatever happens, the next batch starts empty; specs not placed go with the buffers.
    struct GiveBack {
        ferlix::StagingSpare& spare;
        std::unique_ptr<ferlix::StagedSpecs> buffers;
        ~GiveBack() { spare.Give(std::move(buffers)); }
    } staged{manager_->GetStagingSpare(), std::move(staged_)};
    ferlix::StagedSpecs& batch = *staged.buffers;
    ferlix::SortStaged(batch);
    std::vector<ferlix::StagedSpec>& specs = batch.specs;
    const std::vector<uint32_t>& sorted = batch.sorted;
    constexpr uint32_t kTypeStarts = ferlix::StagedSpecs::kTypeStarts;
    batch.marks.reserve(batch.markedCount);

    // Each spec's node goes to its arrival's place, so the list keeps the file's order.
    const std::size_t first = arrivals_.size();
    arrivals_.resize(first + specs.size(), nullptr);
    try {
        fmtTypeGroup* group = nullptr;
        bool fresh = false;
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            // The specs are read in name order, not in the order they lie in: each is asked
            // for a few places ahead.
            if (k + kLookAhead < sorted.size()) {
                __builtin_prefetch(&specs[sorted[k + kLookAhead] & ~kTypeStarts], 1);
            }
            const uint32_t index = sorted[k] & ~kTypeStarts;
            ferlix::StagedSpec& s = specs[index];
            if ((sorted[k] & kTypeStarts) != 0) {
                char room[24];
                group = &GroupOf(s.TypeFromKey(room)).second;
                // A group new to the batch takes its formats in order, each after the last.
                fresh = group->byName_.empty();
            }
            std::unique_ptr<fmtSpec> spec(std::exchange(s.spec, nullptr));
            fmtTypeGroup::Node& node =
                fresh ? group->byName_
                            .emplace_hint(group->byName_.end(),
                                          fmtTypeGroup::Key(s.nameKey[0], s.nameKey[1],
                                                            s.nameKey[2], s.Name()),
                                          fmtTypeGroup::Node{std::move(spec), false})
                            ->second
                      : group->Insert(std::move(spec));
            arrivals_[first + index] = &node;
            if (s.marked) {
                batch.marks.push_back({index, group});  // room reserved above
            }
        }
    } catch (...) {
        // The placed ones stay with their groups; the list holds only those.
        std::erase(arrivals_, nullptr);
        throw;
    }
    batch.settled = true;
    // The marks keep the file's order: a later mark replaces an earlier one.
    std::sort(
        batch.marks.begin(), batch.marks.end(),
        [](const ferlix::StagedMark& a, const ferlix::StagedMark& b) { return a.index < b.index; });
    for (const ferlix::StagedMark& mark : batch.marks) {
        mark.group->Mark(*arrivals_[first + mark.index]);
    }
}

std::size_t fmtFile::GetSpecCount() const {
    std::size_t n = 0;
    for (const auto& [name, group] : groups_) {
        n += group.Formats().size();
    }
    return n;
}

iFmtCode fmtFile::GetFormatList(std::unique_ptr<fmtStringVector>* out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ferlix::ScopedManagerLock guard(manager_->GetManagerLock());
    auto list = std::make_unique<fmtStringVector>();
    for (auto& [name, group] : groups_) {
        const fmtTypeGroup::Node* chosen = group.Choose();
        list->push_back(chosen->spec->GetFormatName().str());
        for (const fmtTypeGroup::Node& node : group.Formats()) {
            if (&node != chosen) {
                list->push_back(node.spec->GetFormatName().str());
            }
        }
    }
    *out = std::move(list);
    return FMT_OK;
}

iFmtCode fmtFile::GetFormatListForType(const char* typeName,
                                       std::unique_ptr<fmtStringVector>* out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ferlix::ScopedManagerLock guard(manager_->GetManagerLock());
    auto it = groups_.find(typeName != nullptr ? typeName : "");
    if (it == groups_.end()) {
        return FMT_SPEC_NOT_FOUND;
    }
    auto list = std::make_unique<fmtStringVector>();
    const fmtTypeGroup::Node* chosen = it->second.Choose();
    list->push_back(chosen->spec->GetFormatName().str());
    for (const fmtTypeGroup::Node& node : it->second.Formats()) {
        if (&node != chosen) {
            list->push_back(node.spec->GetFormatName().str());
        }
    }
    *out = std::move(list);
    return FMT_OK;
}

iFmtCode fmtFile::BindTree(fmtTypeGroup& group, bool isNvt, uint32_t tree,
                           const ferlix::TreeRoot& root, int32_t typeIndex,
                           const fmtTypeGroup::Node* want, ferlix::UnreadTypeFile* unread) {
    iFmtCode result = FMT_OK;
    FileBindContext context(manager_->GetTypeFileCache(), programId_, tree, root, unread);
    for (fmtTypeGroup::Node& node : group.Formats()) {
        if (node.bound) {
            continue;
        }
        node.spec->SetIsNvt(isNvt);
        iFmtCode code = node.spec->BindTypeTree(context, tree, typeIndex);
        if (code == FMT_OK) {
            node.bound = true;
        } else if (&node == want) {
            result = code;
            break;
        }
    }
    if (group.AllBound()) {
        auto& index = isNvt ? nvtIndex_ : cptIndex_;
        const auto key = static_cast<uint16_t>(typeIndex);
        if (index.capacity() == 0) {
            // Room for every group at once: a file holds few.
            index.reserve(groups_.size());
        }
        auto at = PlaceOf(index, key);
        if (at != index.end() && at->first == key) {
            at->second = &group;
        } else {
            index.insert(at, {key, &group});
        }
    }
    return result;
}

namespace {

// Reads a type's tree by name or by index, with its references resolved and, for a property,
// its value overrides applied; `root` gets what resolving read of the tree's root. A reference
// whose type file cannot be read stays as it is, and `unread` gets that file. Returns the access
// library's status.
int32_t ReadTree(ferlix::TypeFileCache& cache, const unsigned char* programId, uint32_t file,
                 bool isNvt, const char* name, uint16_t* index, VeskTypeTree* tree,
                 ferlix::TreeRoot* root, ferlix::UnreadTypeFile* unread) {
    int32_t status;
    if (isNvt) {
        status = name != nullptr ? VeskGetNVTByName(file, name, index, tree)
                                 : VeskGetNVT(file, *index, tree);
        if (status == 0 || status == 22) {
            cache.ResolveReferences(programId, *tree, root, unread);
        }
        return status;
    }
    // Only the range overrides are applied: the default value is not asked for.
    PropertyArrays arrays;
    status = name != nullptr ? VeskGetCPTByName(file, name, index, tree, nullptr, &arrays.minimum,
                                                &arrays.maximum, nullptr, nullptr)
                             : VeskGetCPT(file, *index, tree, nullptr, &arrays.minimum,
                                          &arrays.maximum, nullptr, nullptr);
    if (status == 0 || status == 22) {
        // The overrides change ranges only: the root stays as resolving read it.
        cache.ResolveReferences(programId, *tree, root, unread);
        VeskApplyValOverride(*tree, arrays.minimum, arrays.maximum);
    }
    return status;
}

}  // namespace

ferlix::KeptFiles& fmtFile::Kept() {
    if (!kept_) {
        auto reads = std::make_unique<ferlix::BindingReads>();
        kept_ = std::make_unique<ferlix::KeptFiles>(manager_->GetTypeFileCache());
        reads_ = std::move(reads);
        kept_->SetReads(reads_.get());
    }
    return *kept_;
}

void fmtFile::ReleaseKeptFiles() {
    if (kept_) {
        kept_->Release();
    }
}

iFmtCode fmtFile::BindGroup(const std::string& typeName, fmtTypeGroup& group,
                            const fmtTypeGroup::Node* want) {
    ferlix::TypeFileCache& cache = manager_->GetTypeFileCache();
    // One opening of the file reads its type files and the catalog once, at the first binding
    // that needs them.
    ferlix::KeepingUse keeping(cache, Kept());
    // The catalog is opened only when a reference needs it, once for the whole binding.
    ferlix::CatalogUse catalogUse(cache);
    ferlix::FileHolder typeFile = cache.GetTypeFileByPath(typeFileName_);
    if (group.Formats().empty()) {
        return FMT_UNKNOWN_ERROR;
    }
    if (!typeFile.valid()) {
        NoteUnread(typeName, ferlix::UnreadTypeFile{typeFileName_, typeFile.status()});
        return FailureCode(typeFile.status(), FMT_TYPE_FILE_NOT_OPENED);
    }
    cache.RecordIdentity(typeFile, programId_, selector_);

    const bool isNvt = fmtIsNvtTypeName(typeName);
    uint16_t index = 0;
    TreeGuard tree;
    ferlix::TreeRoot root;
    ferlix::UnreadTypeFile unread;
    int32_t status = ReadTree(cache, programId_, typeFile.handle(), isNvt, typeName.c_str(), &index,
                              &tree.tree, &root, &unread);
    if ((status != 0 && status != 22) || tree.tree == 0) {
        return FailureCode(status, FMT_TYPE_NOT_FOUND);
    }
    iFmtCode code = BindTree(group, isNvt, tree.tree, root, index, want, &unread);
    if (code != FMT_OK && unread.known()) {
        NoteUnread(typeName, unread);
        return UnreadCode(code);
    }
    if (code != FMT_OK) {
        NoteUnresolved(typeName, unread);
    }
    return code;
}

void fmtFile::NoteUnresolved(std::string_view typeName,
                             const ferlix::UnreadTypeFile& unread) const {
    // Only a failure with a reason names it: the code alone cannot tell the user why.
    if (formatFileName_.empty() || unread.unresolved.empty()) {
        return;
    }
    ferlix::compiler::addListingLine(
        formatFileName_, ferlix::compiler::bindingNote(ferlix::GetMessageText(kErrorPrefixId),
                                                       typeName, unread.unresolved));
}

void fmtFile::NoteUnread(std::string_view typeName, const ferlix::UnreadTypeFile& unread) const {
    // A file compiled from text has no listing.
    if (formatFileName_.empty()) {
        return;
    }
    const std::string reason = "Cannot read the type file " + unread.path + ": " +
                               manager_->GetTypeFileCache().FailureText(unread.path, unread.status);
    ferlix::compiler::addListingLine(
        formatFileName_,
        ferlix::compiler::bindingNote(ferlix::GetMessageText(kErrorPrefixId), typeName, reason));
}

iFmtCode fmtFile::BindByIndex(int typeIndex, bool isNvt, fmtTypeGroup** group) {
    ferlix::TypeFileCache& cache = manager_->GetTypeFileCache();
    ferlix::KeepingUse keeping(cache, Kept());
    // The catalog is opened only when a reference needs it, once for the whole binding.
    ferlix::CatalogUse catalogUse(cache);
    ferlix::FileHolder typeFile = cache.GetTypeFileByPath(typeFileName_);
    if (!typeFile.valid()) {
        return FailureCode(typeFile.status(), FMT_TYPE_FILE_NOT_OPENED);
    }
    cache.RecordIdentity(typeFile, programId_, selector_);

    if (typeIndex < 0 || typeIndex > 0xFFFF) {
        return FMT_ENTRY_NOT_FOUND;
    }
    uint16_t index = static_cast<uint16_t>(typeIndex);
    TreeGuard tree;
    ferlix::TreeRoot root;
    ferlix::UnreadTypeFile unread;
    int32_t status = ReadTree(cache, programId_, typeFile.handle(), isNvt, nullptr, &index,
                              &tree.tree, &root, &unread);
    if ((status != 0 && status != 22) || tree.tree == 0) {
        return FMT_ENTRY_NOT_FOUND;
    }
    char name[kTypeNameBuffer] = {};
    uint32_t length = sizeof name;
    uint32_t kind = 0;
    status = VeskScanTypeTree(tree.tree, nullptr, nullptr);
    if (status == 0 || status == 22) {
        status = VeskReadTypeTreeNode(tree.tree, &kind, nullptr, nullptr, name, &length, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    if ((status != 0 && status != 22) || name[0] == '\0') {
        return FMT_ENTRY_NOT_FOUND;
    }
    auto it = groups_.find(name);
    if (it == groups_.end()) {
        return FMT_NO_FORMAT;
    }
    fmtTypeGroup::Node* chosen = it->second.Choose();
    iFmtCode code = BindTree(it->second, isNvt, tree.tree, root, index, chosen, &unread);
    if (code != FMT_OK) {
        if (unread.known()) {
            NoteUnread(it->first, unread);
            return UnreadCode(code);
        }
        NoteUnresolved(it->first, unread);
        return code;
    }
    *group = &it->second;
    return FMT_OK;
}

iFmtCode fmtFile::CloneNode(fmtTypeGroup& group, const fmtTypeGroup::Node& node,
                            std::unique_ptr<fmtSpec>* out) {
    return CloneNode(node, group.Choose() == &node, out);
}

iFmtCode fmtFile::CloneNode(const fmtTypeGroup::Node& node, bool chosen,
                            std::unique_ptr<fmtSpec>* out) {
    std::unique_ptr<fmtSpec> copy = node.spec->Clone();
    if (!copy) {
        return FMT_NO_RESOURCES;
    }
    // The group's choice is the default of its type in its own right.
    if (chosen) {
        copy->SetDefault(true);
    }
    *out = std::move(copy);
    return FMT_OK;
}

iFmtCode fmtFile::CreateFormatSpec(int typeIndex, bool isNvt, std::unique_ptr<fmtSpec>* out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    ferlix::ScopedManagerLock guard(manager_->GetManagerLock());
    CacheLockBracket bracket(manager_->GetTypeFileCache());
    auto& index = isNvt ? nvtIndex_ : cptIndex_;
    fmtTypeGroup* group = nullptr;
    auto cached = index.end();
    if (typeIndex >= 0 && typeIndex <= 0xFFFF) {
        cached = PlaceOf(index, static_cast<uint16_t>(typeIndex));
        if (cached != index.end() && cached->first != typeIndex) {
            cached = index.end();
        }
    }
    if (cached != index.end()) {
        group = cached->second;
    } else {
        iFmtCode code = BindByIndex(typeIndex, isNvt, &group);
        if (code != FMT_OK) {
            return code;
        }
    }
    fmtTypeGroup::Node* chosen = group->Choose();
    if (!chosen->bound) {
        // A format that failed before is tried again.
        iFmtCode code = BindGroup(chosen->spec->GetFormatName().TypeName(), *group, chosen);
        if (code != FMT_OK) {
            return code;
        }
    }
    return CloneNode(*group, *chosen, out);
}

iFmtCode fmtFile::FindFormat(std::string_view name, fmtTypeGroup::Node** node, bool* chosen) {
    const std::string_view typeName = TypeNameOf(name);
    const bool typeOnly = name.size() == typeName.size();
    if (!name.empty() && name.back() == '#') {
        name.remove_suffix(1);
    }
    auto it = groups_.find(typeName);
    if (it == groups_.end()) {
        return FMT_FORMAT_NOT_FOUND;
    }
    fmtTypeGroup& found = it->second;
    fmtTypeGroup::Node* wanted = typeOnly ? found.Choose() : found.Find(name);
    if (wanted == nullptr) {
        return FMT_FORMAT_NOT_FOUND;
    }
    if (!wanted->bound) {
        CacheLockBracket bracket(manager_->GetTypeFileCache());
        iFmtCode code = BindGroup(it->first, found, wanted);
        if (code != FMT_OK) {
            return code;
        }
    }
    *node = wanted;
    *chosen = typeOnly || found.Choose() == wanted;
    return FMT_OK;
}

iFmtCode fmtFile::CreateFormatSpec(const char* name, std::unique_ptr<fmtSpec>* out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    if (name == nullptr || *name == '\0') {
        return FMT_FORMAT_NOT_FOUND;
    }
    std::string_view wanted = name;
    if (wanted[0] == '#') {
        std::size_t dot = wanted.find('.');
        wanted = dot == std::string_view::npos ? std::string_view() : wanted.substr(dot + 1);
    }
    ferlix::ScopedManagerLock guard(manager_->GetManagerLock());
    fmtTypeGroup::Node* node = nullptr;
    bool chosen = false;
    iFmtCode code = FindFormat(wanted, &node, &chosen);
    if (code != FMT_OK) {
        return code;
    }
    return CloneNode(*node, chosen, out);
}
