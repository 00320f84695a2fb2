// A resource file set: identity, location and options, loading, references.
#include "quirram/model/sets/set.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "platform/base/program_id_text.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/links/cross_reference.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/sets/catalog.h"
#include "quirram/model/sets/file_url.h"
#include "quirram/model/sets/report_file.h"
#include "quirram/model/sets/standard_items.h"

namespace drf {

namespace {

// Holds one resource file set: its label, its location, the options of a report run and the items
// read from its type and profile files. ApplyReportOptions fixes where reports go, and links made
// later copy that location. Load passes through LoadAll or LoadOne, which read the file header,
// ask the item factory for an item and file it by name, index and, for profiles, key. ResolveLink
// searches the same tables, loads a missing item and may queue a report job for it. The set owns
// its items; the number tables merely point at map entries.
IItemFactory* gFactory = nullptr;

size_t Slot(uint32_t kind) {
    // Kinds start at 1, so kinds 1 to 4 use slots 0 to 3. Kind 0 would wrap to a huge index, which
    // is why GetItems and FindItem test the range before they call this.
    return kind - 1;
}

// Profile report types and kReportSet are absent: loading a whole set binds the formatter through
// the type file kinds it loads.
bool BindsFormatter(int32_t kind) {
    switch (kind) {
        case kReportNvts:
        case kReportCpts:
        case kReportEnums:
        case kReportNvt:
        case kReportCpt:
        case kReportEnum:
            return true;
        default:
            return false;
    }
}

const CSet::ItemMap kNoItems;

// The kind whose one-item report type this is; null for any other type.
const ItemKindInfo* OneItemKind(int32_t reportType) {
    const ItemKindInfo* info = FindItemKindByReportType(reportType);
    // The lookup also matches whole-kind types, so the row's one-item type is compared again
    // before the row is accepted.
    return info != nullptr && info->one == reportType ? info : nullptr;
}

}  // namespace

IItemFactory* GetItemFactory() {
    return gFactory != nullptr ? gFactory : &StandardItems();
}

// The pointer is stored without taking ownership, so the factory must outlive its use here. Null
// brings back the standard factory, and the returned value lets a caller restore the previous
// setting.
IItemFactory* SetItemFactory(IItemFactory* factory) {
    IItemFactory* previous = gFactory;
    gFactory = factory;
    return previous;
}

CSet::CSet() {
    CSet::Rebuild();
    InitLocation();
}

CSet::CSet(const uint8_t* programId, const std::string& path, uint32_t scope, bool release)
    : CId(programId, path, scope, release) {
    // The base class has stored the identity by now; the label and the default location are both
    // derived from it.
    CSet::Rebuild();
    InitLocation();
}

CSet::CSet(const CSet& other)
    : CReportable(other),
      CId(other),
      IItemSet(),
      typeFile_(other.typeFile_),
      fptFile_(other.fptFile_) {
    CopyFrom(other);
}

CSet& CSet::operator=(const CSet& other) {
    // Self-assignment has to be skipped, because CopyFrom empties this set's items.
    if (this != &other) {
        CReportable::operator=(other);
        CId::operator=(other);
        typeFile_ = other.typeFile_;
        fptFile_ = other.fptFile_;
        CopyFrom(other);
    }
    return *this;
}

CSet::~CSet() = default;

// Takes over identity-independent state such as options and selections, but no items or load
// marks. The base classes and the two resource files must have been copied before the call, since
// the label is rebuilt from the new identity at the end.
void CSet::CopyFrom(const CSet& other) {
    location_ = other.location_;
    excluded_ = other.excluded_;
    local_ = other.local_;
    autoDependencies_ = other.autoDependencies_;
    outputFolder_ = other.outputFolder_;
    rootIndex_ = other.rootIndex_;
    rootTransformation_ = other.rootTransformation_;
    hosting_ = other.hosting_;
    xmlReport_ = other.xmlReport_;
    host_ = other.host_;
    templates_ = other.templates_;
    selected_ = other.selected_;
    formatter_ = other.formatter_;
    listedKinds_ = other.listedKinds_;
    typePath_ = other.typePath_;
    fptPath_ = other.fptPath_;
    // Items belong to one set; a copy loads its own.
    loadedWhole_.clear();
    loaded_.clear();
    // The maps and tables give up their room, then their blocks go.
    for (size_t i = 0; i < 4; ++i) {
        items_[i].clear();
        NumberTable(&itemEntries_).swap(indexes_[i]);
    }
    NumberTable(&itemEntries_).swap(keys_);
    // Nothing may still hold memory from this resource when it is released. The maps are cleared
    // and each table's block is freed by the swapped-out temporary first; released earlier, those
    // containers would refer to memory that is gone.
    itemEntries_.release();
    unreadableLogged_ = 0;
    CSet::Rebuild();
}

namespace {

// "base XX:..:XX-scope" into `out`, in place: sets are relabelled with every identity change.
// The program ID is masked already, as an identity holds it; the label does not mask again.
void WriteLabel(std::string& out, std::string_view base, const uint8_t* programId, uint32_t scope) {
    // The output is emptied before the base name is read, so base must not be a view into out.
    out.clear();
    // The 28 covers a space, 23 characters of program ID text, a dash and three digits of scope; a
    // longer scope just makes the string grow.
    out.reserve(base.size() + 28);
    for (char c : base) {
        out += AsciiLower(c);
    }
    out += ' ';
    CId::AppendProgramIdText(out, programId);
    out += '-';
    // Ten digits hold the largest 32-bit scope, 4294967295. to_chars writes no terminator, so the
    // returned end pointer sets the length to append.
    char digits[10];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, scope).ptr);
}

void WriteLabel(std::string& out, const CId& identity) {
    WriteLabel(out, identity.GetBaseName(), identity.GetProgramId(), identity.GetScope());
}

}  // namespace

void CSet::Rebuild() {
    WriteLabel(TextBuffer(), *this);
}

std::string CSet::LabelOf(const CId& identity) {
    std::string label;
    WriteLabel(label, identity);
    return label;
}

std::string CSet::LabelOf(std::string_view path, const uint8_t* maskedProgramId, uint32_t scope) {
    std::string label;
    LabelOf(label, path, maskedProgramId, scope);
    return label;
}

// Builds a label from a bare path and program ID without making a CId. The program ID must be
// masked by the caller, or the result will not equal the label of the matching set.
void CSet::LabelOf(std::string& label, std::string_view path, const uint8_t* maskedProgramId,
                   uint32_t scope) {
    WriteLabel(label, CId::BaseNameOf(path), maskedProgramId, scope);
}

std::string CSet::GetTitle() const {
    std::string title;
    AppendTitle(title);
    return title;
}

// Capitalizes just the first character it appended, leaving what out already held alone. A label
// that starts with \"abc\" becomes \"Abc\"; one that starts with a digit stays as it is.
void CSet::AppendTitle(std::string& out) const {
    const size_t at = out.size();
    out += GetLabel();
    if (out.size() > at && out[at] >= 'a' && out[at] <= 'z') {
        out[at] = static_cast<char>(out[at] - 'a' + 'A');
    }
}

void CSet::AddListedFile(uint32_t kind, const std::string& path) {
    // A shift by 32 or more is undefined for a 32-bit value, so larger kinds leave no bit.
    if (kind < 32) {
        listedKinds_ |= 1u << kind;
    }
    if (kind == kFileType) {
        typePath_ = path;
    } else if (kind == kFileProfiles) {
        fptPath_ = path;
    }
}

// Paths this set already has win; the other set fills gaps only. The kind bits are joined in
// either case.
void CSet::MergeListedFiles(const CSet& other) {
    listedKinds_ |= other.listedKinds_;
    if (typePath_.empty()) {
        typePath_ = other.typePath_;
    }
    if (fptPath_.empty()) {
        fptPath_ = other.fptPath_;
    }
}

// The listed path comes first; without one, the set's own name serves as the path. GetListedPath,
// in contrast, returns an empty string then, which lets a caller see that nothing was listed.
const std::string& CSet::GetFilePath(uint32_t fileKind) const {
    if (fileKind == kFileType && !typePath_.empty()) {
        return typePath_;
    }
    if (fileKind == kFileProfiles && !fptPath_.empty()) {
        return fptPath_;
    }
    return GetName();
}

const std::string& CSet::GetListedPath(uint32_t fileKind) const {
    // A static string is needed because the function returns a reference that must outlive the
    // call.
    static const std::string kNone;
    return fileKind == kFileType ? typePath_ : (fileKind == kFileProfiles ? fptPath_ : kNone);
}

void CSet::InitLocation(const std::string& href, const std::string& folder) {
    // Scopes 0 to 2 share the standard web address and folder. Higher scopes start without an
    // address, in a folder named after the set's key unless the caller gives another.
    if (GetScope() <= 2) {
        location_.SetHref(quirram::GetStdWebHref());
        location_.SetFolder(CLink::kStandardFolder);
    } else {
        location_.SetHref("");
        location_.SetFolder(folder.empty() ? GetKey() : folder);
    }
    (void)href;
}

// Copies the run's preferences into the set and settles its location. A false result means a
// remote set has no base address; the remaining options and the location are still applied.
bool CSet::ApplyReportOptions(CCatalog& /*catalog*/, CPersist& preferences, std::string* err) {
    const std::string& label = GetLabel();
    excluded_ = preferences.GetExclude(label);
    local_ = preferences.GetLocal(label);
    autoDependencies_ = preferences.GetAutoDependencies();
    outputFolder_ = preferences.GetOutputFolder();
    rootIndex_ = preferences.GetRootIndex();
    rootTransformation_ = preferences.GetRootTransformation();
    hosting_ = preferences.GetPrepareForHosting();
    xmlReport_ = platform::base::equalsNoCase(preferences.GetTargetPlatform(), "xml");
    host_ = preferences.GetHost();
    templates_ = GetTemplatesLocation(preferences);
    // What this set knew of its report folder holds for one run: others may write there between.
    pagelessFolder_.clear();

    // The defaults go into the stored option too; the hosting address does not.
    CLink& stored = preferences.GetSetLink(label);
    if (stored.GetFolder().empty()) {
        stored.SetFolder(GetKey());
    }
    bool ok = true;
    if (stored.GetHref().empty()) {
        if (!local_) {
            ok = false;
            if (err != nullptr) {
                *err = platform::base::format(
                    "Remote report requested but no base location provided for set %s", label);
            }
        } else {
            // A local set without an address takes the output folder, which is then kept as its
            // stored address.
            stored.SetHref(outputFolder_);
        }
    }
    // The copy is taken after the defaults are filled in and before the hosting address replaces
    // the href, so that this replacement stays out of the preferences.
    location_ = stored;
    if (!excluded_ && local_ && preferences.GetPrepareForHosting()) {
        location_.SetHref(preferences.GetHost());
    }
    return ok;
}

// For a local set the key is appended to base, or to the output folder when base is empty: folder
// \"/out\" gives \"/out/\" plus the key. A remote set ignores base and returns its link location.
std::string CSet::GetReportFolder(const std::string& base) const {
    if (local_) {
        const std::string& folder = base.empty() ? outputFolder_ : base;
        std::string path;
        // The key is sixteen hex digits, a dash and at most two digits of scope.
        path.reserve(folder.size() + 1 + platform::base::kProgramIdPlainLength + 3);
        path += folder;
        path += '/';
        AppendKey(path);
        return path;
    }
    return location_.GetLocation();
}

void CSet::AppendReportFolder(std::string& out) const {
    if (local_) {
        out += outputFolder_;
        out += '/';
        AppendKey(out);
    } else {
        out += location_.GetLocation();
    }
}

// Keeps each report type in the list at most once, so repeated selection changes nothing and
// erasing one entry is enough to deselect.
void CSet::SelectKind(int32_t reportType, bool selected) {
    auto it = std::find(selected_.begin(), selected_.end(), reportType);
    if (selected && it == selected_.end()) {
        // A whole set selects itself and its four kinds: room for those at once.
        selected_.reserve(8);
        selected_.push_back(reportType);
    } else if (!selected && it != selected_.end()) {
        selected_.erase(it);
    }
}

bool CSet::IsKindSelected(int32_t reportType, int32_t alternative) const {
    auto selected = [this](int32_t type) {
        return std::find(selected_.begin(), selected_.end(), type) != selected_.end();
    };
    // An alternative of -1 stands for none and is not searched for.
    return selected(reportType) || (alternative != -1 && selected(alternative));
}

bool CSet::IsLoadedWhole(int32_t kind) const {
    return std::find(loadedWhole_.begin(), loadedWhole_.end(), kind) != loadedWhole_.end();
}

// The name \"*\" asks about the whole kind. Other names are sought first among the filed items,
// because LoadOne adds no separate mark, and then among the names recorded by MarkLoaded.
bool CSet::IsLoaded(int32_t kind, const std::string& name) const {
    if (name == "*") {
        return IsLoadedWhole(kind);
    }
    if (const ItemKindInfo* info = OneItemKind(kind); info != nullptr) {
        if (items_[Slot(info->kind)].count(name) != 0) {
            return true;
        }
    }
    auto it = loaded_.find(kind);
    return it != loaded_.end() && it->second.count(name) != 0;
}

void CSet::MarkLoaded(int32_t kind, const std::string& name) {
    if (name == "*") {
        if (!IsLoadedWhole(kind)) {
            // A whole set marks its four kinds and the formatter.
            loadedWhole_.reserve(8);
            loadedWhole_.push_back(kind);
        }
    } else if (!IsLoaded(kind, name)) {
        loaded_[kind].insert(name);
    }
    BindFormatterFor(kind);
}

void CSet::BindFormatterFor(int32_t kind) {
    // The bound state is kept as a pseudo kind in loadedWhole_, so attaching is done once.
    // CopyFrom clears that list, and a copy therefore binds its own formatter again.
    if (BindsFormatter(kind) && !IsLoadedWhole(kFormatterBound)) {
        AttachFormatter();
        loadedWhole_.reserve(8);
        loadedWhole_.push_back(kFormatterBound);
    }
}

// Keeps the table sorted by number without duplicates, which FindNumber's binary search relies on.
// With 1, 2 and 5 filed, 7 is appended, 3 goes in before 5, and a second 5 just redirects the
// existing pointer.
void CSet::FileNumber(NumberTable& table, uint32_t number, ItemEntry* entry) {
    if (table.empty() || table.back().first < number) {
        table.emplace_back(number, entry);
        return;
    }
    auto at = std::lower_bound(table.begin(), table.end(), number,
                               [](const auto& filed, uint32_t n) { return filed.first < n; });
    if (at != table.end() && at->first == number) {
        at->second = entry;
    } else {
        table.emplace(at, number, entry);
    }
}

CSet::ItemEntry* CSet::FindNumber(const NumberTable& table, uint32_t number) {
    auto at = std::lower_bound(table.begin(), table.end(), number,
                               [](const auto& filed, uint32_t n) { return filed.first < n; });
    return at != table.end() && at->first == number ? at->second : nullptr;
}

// Only gives the formatter its two paths, the format file being the type path with its extension
// changed to .fmt. An open formatter keeps the paths it has.
bool CSet::AttachFormatter() {
    if (formatter_.IsOpen()) {
        return true;
    }
    // The open type file's name as it stands, or one made from the listed path.
    std::string listedTypePath;
    const std::string* typePath = &typeFile_.GetName();
    if (typePath->empty()) {
        if (!HasListedFile(kFileType)) {
            return true;
        }
        listedTypePath = CRscFile::ReplaceExtension(GetFilePath(kFileType), ".typ");
        typePath = &listedTypePath;
    }
    formatter_.SetTypePath(*typePath);
    formatter_.SetFormatPath(CRscFile::ReplaceExtension(*typePath, ".fmt"));
    return true;
}

bool CSet::Prepare(CCatalog& /*catalog*/) {
    return AttachFormatter();
}

// Network variables, configuration properties and enumerations share the type file. The standard
// factory casts the result to the class for the kind, so this choice must agree with its switch.
const CRscFile& CSet::HeaderFile(uint32_t kind) const {
    if (kind == kFptItem) {
        return fptFile_;
    }
    return typeFile_;
}

bool CSet::LoadInfo(uint32_t kind) {
    bool profiles = kind == kFptItem;
    bool ok = profiles ? fptFile_.LoadInfo(GetFilePath(kFileProfiles))
                       : typeFile_.LoadInfo(GetFilePath(kFileType));
    // Without its file a kind reports no items: say so once, or the report looks complete.
    uint32_t fileKind = profiles ? kFileProfiles : kFileType;
    // The bit belongs to the file, not the item kind: if the type file is unreadable, three kinds
    // fail on it but one warning is logged.
    if (!ok && (unreadableLogged_ & (1u << fileKind)) == 0) {
        unreadableLogged_ |= 1u << fileKind;
        const CRscFile& file = HeaderFile(kind);
        quirram::Log(1, "Warning: Cannot read the %s %s of resource file set %s: %s",
                     profiles ? "functional profile file" : "type file", file.GetName(), GetLabel(),
                     CVeskError::GetText(file.GetLastError()));
    }
    return ok;
}

// A request that is already loaded returns false and leaves err alone. A failed load also returns
// false but clears err, while an unsupported report type puts a message there.
bool CSet::Load(CCatalog& catalog, int32_t reportType, const std::string& name, std::string* err) {
    if (IsLoaded(reportType, name)) {
        return false;
    }
    bool ok = true;
    switch (reportType) {
        case kReportSet:
            // Each kind whose file the catalog lists: a set without a type file still loads
            // its profiles, and one failing kind does not hide the others.
            for (uint32_t kind : {kNvtItem, kCptItem, kEnumItem, kFptItem}) {
                const ItemKindInfo* info = FindItemKind(kind);
                // No listed kinds at all means the catalog gave no file list, so all four are
                // tried with the fallback path.
                if (listedKinds_ == 0 || HasListedFile(info->fileKind)) {
                    // The load stands before \"&& ok\" so that it still runs after an earlier kind
                    // has failed.
                    ok = LoadAll(catalog, kind) && ok;
                }
            }
            break;
        case kReportNvts:
        case kReportCpts:
        case kReportFpts:
        case kReportEnums:
            ok = LoadAll(catalog, FindItemKindByReportType(reportType)->kind);
            break;
        case kReportNvt:
        case kReportCpt:
        case kReportFpt:
        case kReportEnum: {
            ItemRequest request;
            request.by = ItemRequest::kByName;
            request.name = name;
            ok = LoadOne(catalog, FindItemKindByReportType(reportType)->kind, request);
            break;
        }
        default:
            if (err != nullptr) {
                *err = platform::base::format(
                    "Loading of resources type %d (%s) is not implemeted yet.", reportType, name);
            }
            return false;
    }
    if (!ok && err != nullptr) {
        err->clear();
    }
    return ok;
}

bool CSet::LoadAll(CCatalog& catalog, uint32_t kind) {
    const ItemKindInfo* info = FindItemKind(kind);
    if (IsLoadedWhole(info->all)) {
        return true;
    }
    // The header must be read before the counts and validity checks below, which ask the file
    // object for its contents.
    if (!LoadInfo(kind)) {
        return false;
    }
    uint32_t count = 0;
    switch (kind) {
        case kNvtItem:
            count = typeFile_.GetNvtCount();
            break;
        case kCptItem:
            count = typeFile_.GetCptCount();
            break;
        case kEnumItem:
            count = typeFile_.GetEnumCount();
            break;
        default:
            count = fptFile_.GetFptCount();
            break;
    }
    // The tables take the kind's items in one go.
    indexes_[Slot(kind)].reserve(count);
    if (kind == kFptItem) {
        keys_.reserve(count);
    }
    bool ok = true;
    // Item numbers in the files start at 1, so the last one equals count. Going upward also lets
    // FileNumber append to the table instead of inserting in the middle.
    for (uint32_t index = 1; index <= count; ++index) {
        bool valid = false;
        switch (kind) {
            case kNvtItem:
                valid = typeFile_.ValidateNvt(index);
                break;
            case kCptItem:
                valid = typeFile_.ValidateCpt(index);
                break;
            case kEnumItem:
                valid = typeFile_.ValidateEnum(index);
                break;
            default:
                valid = fptFile_.ValidateFpt(index);
                break;
        }
        if (valid) {
            // A broken item is logged by its loader and left out; the ones after it still load.
            ItemRequest request;
            request.number = index;
            // Passing true skips the header read, done once above for the whole kind.
            ok = LoadOne(catalog, kind, request, true) && ok;
        }
    }
    // The mark is set even when single items failed, so a later LoadAll returns true at once and
    // does not try those items again.
    MarkLoaded(info->all, "*");
    return ok;
}

// Loads one item unless the requested number or name is already filed. With infoRead true the
// caller promises that LoadInfo has succeeded for this kind.
bool CSet::LoadOne(CCatalog& catalog, uint32_t kind, const ItemRequest& request, bool infoRead) {
    const ItemKindInfo* info = FindItemKind(kind);
    size_t slot = Slot(kind);
    switch (request.by) {
        case ItemRequest::kByIndex:
            if (FindNumber(indexes_[slot], request.number) != nullptr) {
                return true;
            }
            break;
        case ItemRequest::kByKey:
            if (FindNumber(keys_, request.number) != nullptr) {
                return true;
            }
            break;
        case ItemRequest::kByName:
            if (IsLoaded(info->one, request.name)) {
                return true;
            }
            break;
    }
    if (!infoRead && !LoadInfo(kind)) {
        return false;
    }
    IItemFactory* factory = GetItemFactory();
    if (factory == nullptr) {
        return false;
    }
    std::unique_ptr<CSetItem> item =
        factory->LoadItem(kind, catalog, *this, HeaderFile(kind), request);
    if (!item) {
        return false;
    }
    // Index and key are read while item still owns the object; after the move below the pointer is
    // null.
    const uint32_t index = item->GetItemIndex();
    const uint32_t key = kind == kFptItem ? item->GetItemKey() : 0;
    // An existing name keeps its map entry and gets the new item, which destroys the old one.
    // Table pointers to the entry stay valid: if a name filed under 3 is loaded again as 7, both
    // numbers reach the new item.
    auto entry = items_[slot].try_emplace(item->GetItemName()).first;
    entry->second = std::move(item);
    FileNumber(indexes_[slot], index, &*entry);
    if (kind == kFptItem) {
        FileNumber(keys_, key, &*entry);
    }
    // The entry in the item map is the one-item mark; what else a mark does still happens.
    BindFormatterFor(info->one);
    return true;
}

// The old file matters only for a local XML report when the kind is neither fully loaded nor
// selected as a whole, directly or through the whole set.
bool CSet::ChecksReportFile(const ItemKindInfo& info) const {
    return xmlReport_ && local_ && !IsLoadedWhole(info.all) &&
           !IsKindSelected(info.all, kReportSet);
}

// Tells whether the existing report names an item this set has not loaded. If the file lists A, B
// and C and the set holds A and B, the missing C gives true.
bool CSet::WouldDropReportedItems(const ItemKindInfo& info) {
    if (!ChecksReportFile(info)) {
        return false;
    }
    std::set<std::string> names;
    switch (ReadReportedItems(GetReportFolder() + "/" + info.fileName, &names)) {
        case ReportedItems::kNoFile:
            return false;
        case ReportedItems::kUnreadable:
            // The names in an unreadable file are unknown, so the answer is the cautious one and
            // the caller loads the whole kind.
            return true;
        case ReportedItems::kRead:
            break;
    }
    const ItemMap& items = items_[Slot(info.kind)];
    for (const std::string& name : names) {
        if (items.count(name) == 0) {
            return true;
        }
    }
    return false;
}

const CSet::ItemMap& CSet::GetItems(uint32_t kind) const {
    if (kind < kNvtItem || kind > kFptItem) {
        return kNoItems;
    }
    return items_[Slot(kind)];
}

bool CSet::HasItems() const {
    for (const ItemMap& items : items_) {
        if (!items.empty()) {
            return true;
        }
    }
    return false;
}

// The returned pointer is borrowed from the set and lasts until the item is replaced or the set is
// cleared. byKey has an effect for profiles only; other kinds are always looked up by index.
CSetItem* CSet::FindItem(uint32_t kind, uint32_t number, bool byKey) const {
    if (kind < kNvtItem || kind > kFptItem) {
        return nullptr;
    }
    const NumberTable& table = (byKey && kind == kFptItem) ? keys_ : indexes_[Slot(kind)];
    const ItemEntry* entry = FindNumber(table, number);
    return entry == nullptr ? nullptr : entry->second.get();
}

bool CSet::FindCptByIndex(uint32_t index, CSetItem** item) const {
    CSetItem* found = FindItem(kCptItem, index);
    if (item != nullptr) {
        *item = found;
    }
    return found != nullptr;
}

bool CSet::FindCptByIndex(uint32_t index, const CCpt*& item) const {
    item = GetCpt(FindItem(kCptItem, index));
    return item != nullptr;
}

// First completes kinds whose existing report would lose items, then lets the loaded items resolve
// their references. counter grows by the number of items added. An excluded set succeeds without
// doing either.
bool CSet::ResolveReferences(CCatalog& catalog, uint32_t& counter, std::string* err) {
    if (excluded_) {
        return true;
    }
    for (ItemKind kind : kReportOrder) {
        const ItemKindInfo* info = FindItemKind(kind);
        if (IsKindSelected(info->one) && WouldDropReportedItems(*info)) {
            size_t before = items_[Slot(kind)].size();
            LoadAll(catalog, kind);
            counter += static_cast<uint32_t>(items_[Slot(kind)].size() - before);
        }
    }
    // Resolution may load more items into this set: each kind walks the names known when it
    // starts. A load only adds entries or replaces an entry's item, so the entries stay where
    // they are. One list serves the three kinds.
    std::vector<ItemMap::iterator> known;
    known.reserve(std::max({items_[Slot(kNvtItem)].size(), items_[Slot(kCptItem)].size(),
                            items_[Slot(kFptItem)].size()}));
    // Enumerations are not walked. Items loaded into a kind during its own pass are not in the
    // list, so this call does not visit them.
    for (uint32_t kind : {kNvtItem, kCptItem, kFptItem}) {
        ItemMap& items = items_[Slot(kind)];
        known.clear();
        for (auto it = items.begin(); it != items.end(); ++it) {
            known.push_back(it);
        }
        for (ItemMap::iterator it : known) {
            if (it->second) {
                it->second->ResolveItemReferences(catalog, *this, counter);
            }
        }
    }
    // Success is decided by the failure state taken from the catalog; the items' own return values
    // are not used.
    return !catalog.TakeResolveFailure(err);
}

// Finds or loads the item a reference points to, fills in the link and records the backward link
// on that item. counter rises only when a load was needed.
bool CSet::ResolveLink(CCatalog& catalog, uint32_t kind, uint32_t number, uint32_t& counter,
                       CCrossReference& crossReference, CSetItem** referee, std::string* err) {
    if (referee != nullptr) {
        *referee = nullptr;
    }
    const ItemKindInfo* info = FindItemKind(kind);
    auto cannot = [&] {
        if (err != nullptr) {
            *err = platform::base::format("Set %s cannot resolve link (%d)%u", GetLabel(),
                                          static_cast<int32_t>(kind), number);
        }
        return false;
    };
    if (info == nullptr) {
        return cannot();
    }
    bool byKey = kind == kFptItem;
    CSetItem* item = FindItem(kind, number, byKey);
    if (item == nullptr) {
        // One load at most: a loader that files the item under another number ends here.
        ItemRequest request;
        request.by = byKey ? ItemRequest::kByKey : ItemRequest::kByIndex;
        request.number = number;
        if (!LoadOne(catalog, kind, request)) {
            return cannot();
        }
        ++counter;
        item = FindItem(kind, number, byKey);
        if (item == nullptr) {
            return cannot();
        }
    }
    // Made in the cross reference's own link, whose strings keep their room from one
    // reference of the item to the next.
    CLink& link = crossReference.GetTo();
    // Assigning the location resets the whole link, so the item and file names have to be set
    // after it.
    link = location_;
    // An excluded set gets no report in this run, so its link keeps the item name but loses its
    // address and is disabled.
    if (excluded_) {
        link.SetHref("");
        link.SetFolder("");
        link.SetEnabled(false);
    }
    link.SetItem(item->GetItemName());
    link.SetFile(info->fileName);
    const std::string& name = link.GetItem();
    item->GetReportable().AddLink(crossReference.GetFrom());
    if (referee != nullptr) {
        *referee = item;
    }
    // A job is queued only if neither this item type nor its whole kind is selected already. With
    // automatic dependencies off, the link is made but no report is requested for its target.
    if (!IsKindSelected(info->one, info->all) && !excluded_ && autoDependencies_) {
        if (quirram::GetRunningReport() == nullptr) {
            if (err != nullptr) {
                *err = "No batch manager registered";
            }
            return false;
        }
        quirram::AddJob(*this, info->one, name);
    }
    return true;
}

void CSet::DeleteOldReportFile(const std::string& path) {
    if (std::remove(path.c_str()) != 0) {
        // The error code is saved before the logging calls, which could overwrite errno.
        int code = errno;
        quirram::Log(0, "Warning: Removing old report file %s failed: %s", path,
                     GetSystemErrorText(code));
    }
}

uint32_t CSet::GetTypeFileMajorVersion() const {
    return typeFile_.GetDataVersion().GetMajor();
}

uint32_t CSet::GetTypeFileMinorVersion() const {
    return typeFile_.GetDataVersion().GetMinor();
}

std::string CSet::GetTypeFileDescription() const {
    return typeFile_.GetDescription();
}

std::string CSet::GetTypeFileCreator() const {
    return typeFile_.GetCreator();
}

std::string CSet::GetTemplatesLocation(const CPersist& preferences) {
    const CLink& templates = preferences.GetTemplates();
    if (!templates.IsLocal()) {
        return templates.GetLocation();
    }
    // Local templates: a folder on this machine, relative ones under the output folder, so
    // that the index page and the report files one level down find the same files.
    std::string folder = templates.GetFolder();
    if (folder.empty() || folder[0] != '/') {
        folder = preferences.GetOutputFolder() + (folder.empty() ? "" : "/" + folder);
    }
    return FileUrl(folder);
}

}  // namespace drf
