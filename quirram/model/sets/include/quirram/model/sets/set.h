// A resource file set of the catalog: its files, formatter, loaded items and report options.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quirram/model/core/id.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/type_file.h"
#include "quirram/model/items/item_set.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/sets/report_types.h"
#include "quirram/model/sets/set_item.h"

class CPersist;

namespace xml {
class CXml;
class CElement;
}  // namespace xml

namespace drf {

class CCatalog;
class CCrossReference;

/// One resource file set: the identity of its files (name = a file path, as the catalog spells
/// it), its type and profile files, its formatter, the items loaded from them, and where and
/// whether its reports are written. Its label (the display text) is "base program-id-scope"
/// with the base name folded to lower case; it keys the set in the catalog, the preferences and
/// the jobs. Used by one thread at a time.
class CSet : public CReportable, public CId, public IItemSet {
public:
    /// The loaded items of a kind by name. The entries of a set's maps come from one block
    /// after another that the set holds, and go with the set.
    using ItemMap = std::pmr::map<std::string, std::unique_ptr<CSetItem>>;

    /// Empty identity, local, location of scope 0.
    CSet();
    /// The identity from 8 program-ID bytes (masked by the scope; the array handed back when
    /// `release` is set), a path and a scope; the location by scope.
    CSet(const uint8_t* programId, const std::string& path, uint32_t scope, bool release);
    /// Copies everything but the loaded items: a copy starts with none loaded. The files open
    /// handles of their own.
    CSet(const CSet& other);
    CSet& operator=(const CSet& other);
    ~CSet() override;

    /// "base XX:..:XX-scope", the base name in lower case.
    void Rebuild() override;
    /// The label a set of that identity has.
    static std::string LabelOf(const CId& identity);
    /// The label of the identity of that path, program ID (already masked by the scope, as an
    /// identity holds it) and scope, with no identity built.
    static std::string LabelOf(std::string_view path, const uint8_t* maskedProgramId,
                               uint32_t scope);
    /// The same label into `label`, which keeps its room.
    static void LabelOf(std::string& label, std::string_view path, const uint8_t* maskedProgramId,
                        uint32_t scope);
    /// Takes another path of this set's label as its name (the catalog lists several files for
    /// one set); the label stays as it is.
    void TakeName(const std::string& path) { RenameKeepingText(path); }
    /// The label (the display text).
    const std::string& GetLabel() const { return GetText(); }
    /// The label with its first character in upper case.
    std::string GetTitle() const;
    /// The same appended to `out`.
    void AppendTitle(std::string& out) const;

    /// Kinds of the resource files the catalog listed for this set (bit 1 << kind) and the
    /// path it listed for the type and the profile file (empty when none).
    void AddListedFile(uint32_t kind, const std::string& path);
    bool HasListedFile(uint32_t kind) const { return (listedKinds_ & (1u << kind)) != 0; }
    uint32_t GetListedKinds() const { return listedKinds_; }
    /// Takes the files the other set listed as well (the catalog merges a set's files).
    void MergeListedFiles(const CSet& other);
    /// The path a kind's file is opened from: the listed one, else the set's path.
    const std::string& GetFilePath(uint32_t fileKind) const;
    /// The listed path of the type or the profile file alone; empty when none was listed.
    const std::string& GetListedPath(uint32_t fileKind) const;

    // Location and options.
    /// Standard scopes: the standard web location and folder "0000000000000000-0", whatever is
    /// given; other scopes: no href and the given folder, or the set key when none is given.
    void InitLocation(const std::string& href = {}, const std::string& folder = {});
    const CLink& GetLocation() const override { return location_; }
    void SetLocation(const CLink& link) { location_ = link; }
    bool IsExcluded() const override { return excluded_; }
    void SetExcluded(bool excluded) { excluded_ = excluded; }
    bool IsLocal() const { return local_; }
    void SetLocal(bool local) { local_ = local; }
    bool GetAutoDependencies() const { return autoDependencies_; }
    void SetAutoDependencies(bool on) { autoDependencies_ = on; }
    const std::string& GetOutputFolder() const { return outputFolder_; }
    void SetOutputFolder(const std::string& folder) { outputFolder_ = folder; }
    const std::string& GetRootIndex() const { return rootIndex_; }
    void SetRootIndex(const std::string& name) { rootIndex_ = name; }
    const std::string& GetRootTransformation() const { return rootTransformation_; }
    void SetRootTransformation(const std::string& name) { rootTransformation_ = name; }
    /// What the report files' heads take from the preferences: the host when preparing for
    /// hosting, and the templates location.
    bool GetPrepareForHosting() const { return hosting_; }
    const std::string& GetHost() const { return host_; }
    const std::string& GetTemplates() const { return templates_; }

    /// Takes the set's options from the preferences (by the label) and fixes its report
    /// location, writing the defaults into the stored per-set link too. False, with "Remote
    /// report requested but no base location provided for set %s", for a remote set without
    /// href; the location is taken in either case.
    bool ApplyReportOptions(CCatalog& catalog, CPersist& preferences, std::string* err);
    /// Local set: the base (the output folder when empty) + "/" + the set key; remote set:
    /// the location of the report link.
    std::string GetReportFolder(const std::string& base = {}) const;
    /// GetReportFolder() appended to `out`.
    void AppendReportFolder(std::string& out) const;

    void SelectKind(int32_t reportType, bool selected);
    /// True when either type is selected; -1 asks for no alternative.
    bool IsKindSelected(int32_t reportType, int32_t alternative = -1) const;

    // Loading and preparing.
    /// Loads what a report type asks for (1 a whole set, 2..5 all of a kind, 6, 7, 8, 100 one
    /// item by name). False with no text when it was loaded before; false with an empty text
    /// when a loader failed; "Loading of resources type %d (%s) is not implemeted yet." for
    /// any other type. A whole set loads each kind whose file the catalog lists, all of them
    /// even when one fails; an item that fails to load is left out and the items after it
    /// are loaded all the same.
    bool Load(CCatalog& catalog, int32_t reportType, const std::string& name, std::string* err);
    bool IsLoaded(int32_t kind, const std::string& name) const;
    /// Records the pair; the first type-file kind also binds the formatter.
    void MarkLoaded(int32_t kind, const std::string& name);
    /// The formatter takes the type file's path and the format file of the same name; one
    /// that is open keeps its paths. Always true.
    bool AttachFormatter();
    /// The job pass "prepare": attaches the formatter.
    bool Prepare(CCatalog& catalog);
    const CTypeFile& GetTypeFile() const { return typeFile_; }
    const CFptFile& GetFptFile() const { return fptFile_; }
    CFormatter& GetFormatter() override { return formatter_; }

    /// The loaded items of a kind by name (empty for an unknown kind).
    const ItemMap& GetItems(uint32_t kind) const;
    /// True when the set holds an item of any kind.
    bool HasItems() const;
    /// The loaded item of a kind with that index (profiles: also by key when `byKey`); null
    /// when none.
    CSetItem* FindItem(uint32_t kind, uint32_t number, bool byKey = false) const;
    /// The loaded configuration property type with that index.
    bool FindCptByIndex(uint32_t index, CSetItem** item) const;
    bool FindCptByIndex(uint32_t index, const CCpt*& item) const override;
    CSet& GetCatalogSet() override { return *this; }

    // References.
    /// Resolves the references of every loaded network variable type, configuration property
    /// type and profile in name order; nothing for an excluded set. `counter` grows by the
    /// referees that had to be loaded. First, a kind that is reported in part (one item, or
    /// the referees of another set) into a report file that documents items this run has not
    /// loaded is loaded whole, so that the file it replaces loses nothing and shows every item
    /// as it is now; those items count in `counter` too. False, with its message, when the
    /// catalog could not look a reference up (a path too long); other reference failures are
    /// the items' warnings.
    bool ResolveReferences(CCatalog& catalog, uint32_t& counter, std::string* err);
    /// Resolves a reference into this set (kind 1..4; an index, or a key for profiles): loads
    /// the referee when needed (once), fills the cross reference's "to", gives the referee the
    /// "from" link, and queues a dependency job when the set reports its kind only on demand.
    bool ResolveLink(CCatalog& catalog, uint32_t kind, uint32_t number, uint32_t& counter,
                     CCrossReference& crossReference, CSetItem** referee, std::string* err);

    // Reports (written by the report stage). Mode 1 XML report files, mode 2 script modules,
    // any other mode nothing (true).
    bool ReportNvts(int mode, std::string* err);
    bool ReportCpts(int mode, std::string* err);
    bool ReportEnums(int mode, std::string* err);
    bool ReportFpts(int mode, std::string* err);
    /// The report of one kind, as the four above.
    bool ReportKind(uint32_t kind, int mode, std::string* err);
    /// The first item of the script reports since the last call that got no module because an
    /// item written before in the run holds its module file, as an error text; empty when none.
    std::string TakeScriptFailure();
    /// The address of the stylesheet that the report files name.
    std::string StylesheetHref() const;
    /// The stylesheet instruction and the "control" element of a report file; the header's
    /// strings go to `strings`. Answers what the header file's write answers.
    bool WriteControlHeader(xml::CXml& document, std::string_view fileName, std::string_view title,
                            const CRscFile& header, xml::CElement& strings);
    /// Writes the first "usage.xml" of the report folder; an existing one is left alone. False
    /// with the reason when it cannot be written.
    bool CreateUsageHints(std::string* err);
    /// The set's section of the root index page; nothing for an excluded set or one without
    /// items. Always true.
    bool WriteIndexSection(std::ostream& out, const std::string& prefix,
                           const CPersist& preferences) const;

    /// The clock and file system that script modules are written with (tests fix the clock);
    /// default members mean the system's.
    static void SetScriptEnvironment(serpa::WriteEnvironment environment);

    /// Deletes an old report file; logs a warning when that fails.
    void DeleteOldReportFile(const std::string& path);

    // serpa::IScriptSet
    const CId& GetScriptIdentity() const override { return *this; }
    uint32_t GetTypeFileMajorVersion() const override;
    uint32_t GetTypeFileMinorVersion() const override;
    std::string GetTypeFileDescription() const override;
    std::string GetTypeFileCreator() const override;

    /// The templates location that report files and the index page point at: the templates
    /// link's location, or for local templates the "file://" address of their folder (one
    /// that is not absolute lies in the output folder).
    static std::string GetTemplatesLocation(const CPersist& preferences);

private:
    bool LoadAll(CCatalog& catalog, uint32_t kind);
    /// `infoRead`: the kind's file information is read already (a whole kind loads).
    bool LoadOne(CCatalog& catalog, uint32_t kind, const ItemRequest& request,
                 bool infoRead = false);
    bool LoadInfo(uint32_t kind);
    /// IsLoaded(kind, "*") without a name to compare.
    bool IsLoadedWhole(int32_t kind) const;
    /// What a mark of the type does besides: the first type-file kind binds the formatter.
    void BindFormatterFor(int32_t kind);
    /// Whether a report of the kind would replace an existing report file with less: the kind
    /// is not loaded whole and the file there documents an item that is not loaded, or cannot
    /// be read. Only XML reports of a local set write such files.
    bool WouldDropReportedItems(const ItemKindInfo& info);
    /// Whether WouldDropReportedItems reads the kind's report file.
    bool ChecksReportFile(const ItemKindInfo& info) const;
    const CRscFile& HeaderFile(uint32_t kind) const;
    bool ReportXml(const ItemKindInfo& info, std::string* err);
    /// Writes the kind's report file made of `text` at `path` in `folder` (made when missing),
    /// then the folder's usage hints and the file's page: what ReportXml writes once its text
    /// is made.
    bool WriteReportFile(const ItemKindInfo& info, const std::string& folder,
                         const std::string& path, std::string_view text, std::string* err);
    bool ReportScripts(const ItemKindInfo& info, std::string* err);
    /// Takes the item's module file for this set in the generator run; false, with the error
    /// logged and kept for TakeScriptFailure, when an item the run wrote before holds it.
    bool ClaimScriptModule(const serpa::CFile& module, const char* kindWord,
                           const std::string& itemName);
    void CopyFrom(const CSet& other);

    // An item, as the item maps hold it: its name and the item.
    using ItemEntry = ItemMap::value_type;
    // Items by number (an index, or a profile's key), sorted by number. A set's items load in
    // index order, so an entry is mostly appended; a number filed again names the newer item.
    // Its room comes from the set's block of item entries too.
    using NumberTable = std::pmr::vector<std::pair<uint32_t, ItemEntry*>>;
    static void FileNumber(NumberTable& table, uint32_t number, ItemEntry* entry);
    static ItemEntry* FindNumber(const NumberTable& table, uint32_t number);

    // The loaded-items registry. A loaded item stands in its kind's map, which marks it for
    // the kind's one-item report type; the whole-kind marks ("*") are a list of report types;
    // any other pair marked stands in `loaded_`.
    std::vector<int32_t> loadedWhole_;
    std::map<int32_t, std::set<std::string>> loaded_;
    CLink location_;
    bool excluded_ = false;
    bool local_ = true;
    bool autoDependencies_ = false;
    std::string outputFolder_;
    std::string scriptFailure_;
    std::string rootIndex_;
    std::string rootTransformation_;
    bool hosting_ = false;
    bool xmlReport_ = false;
    std::string host_;
    std::string templates_;
    // The report folder that this set made in this run and has rendered no page into since: no
    // page there is left to remove. Cleared by ApplyReportOptions.
    std::string pagelessFolder_;
    // The selected report types.
    std::vector<int32_t> selected_;
    CTypeFile typeFile_;
    CFptFile fptFile_;
    CFormatter formatter_;
    // Where the item maps' entries and the number tables come from: a set's items stay until
    // the set goes or is assigned, so the entries are never given back one by one, and a
    // table is mostly made in one go. Declared before the maps and tables, which it outlives.
    static constexpr size_t kItemEntriesFirstBlock = 1024;
    std::pmr::monotonic_buffer_resource itemEntries_{kItemEntriesFirstBlock};
    ItemMap items_[4] = {ItemMap(&itemEntries_), ItemMap(&itemEntries_), ItemMap(&itemEntries_),
                         ItemMap(&itemEntries_)};
    NumberTable indexes_[4] = {NumberTable(&itemEntries_), NumberTable(&itemEntries_),
                               NumberTable(&itemEntries_), NumberTable(&itemEntries_)};
    NumberTable keys_{&itemEntries_};
    uint32_t listedKinds_ = 0;
    // File kinds (bit 1 << kind) whose unreadable file has been logged.
    uint32_t unreadableLogged_ = 0;
    std::string typePath_;
    std::string fptPath_;
};

}  // namespace drf
