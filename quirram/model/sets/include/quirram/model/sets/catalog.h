// The catalog of a types folder: its files grouped into resource file sets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quirram/model/items/item_set.h"
#include "quirram/model/links/reportable.h"
#include "quirram/model/sets/set.h"
#include "quirram/model/types/link_resolver.h"

namespace drf {

/// Orders set labels "base XX:..:XX-scope": the lower scope first, then the base names
/// ignoring case, then the program IDs. Labels are read from the right, so base names with
/// blanks keep their place; a label that cannot be read counts as scope 0 with an empty name.
struct SetKeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

/// A catalog opened through the access library, owning one set per identity (base name,
/// program ID and scope) and folder: sets of one label in other folders are sets of their own,
/// in the order the catalog lists them. Every catalog stands in one process-wide list while it
/// lives; the newest one is what the items ask for sets of other scopes. Used by one thread at a
/// time.
class CCatalog : public CReportable, public ILinkResolver, public IItemCatalog {
public:
    using SetMap = std::multimap<std::string, CSet, SetKeyLess>;

    /// Closed, mode 1, no sets.
    CCatalog();
    /// Opens at once; the failure text is dropped.
    CCatalog(const std::string& path, uint8_t mode);
    /// Copies the request fields and, when the source is open, opens its path anew.
    CCatalog(const CCatalog& other);
    CCatalog& operator=(const CCatalog&) = delete;
    /// Closes an open catalog and leaves the list.
    ~CCatalog() override;

    /// The newest catalog that lives, or null.
    static CCatalog* GetNewest();

    /// Opens the catalog of a folder (which the string service then reads too) and reads its type,
    /// profile, format and language files into sets. False with the library's message when the open
    /// or the counts fail, or when an entry of the list cannot be read (that entry is skipped
    /// wherever it stands, the others are read and the catalog stays open).
    bool Open(const std::string& path, uint8_t mode, std::string* err = nullptr);
    /// Closes the handle and frees the sets; the text gets the library's message.
    bool Close(std::string* err = nullptr);
    bool IsOpen() const { return handle_ != 0; }
    const std::string& GetPath() const { return path_; }
    uint8_t GetMode() const { return mode_; }

    void SetRequest(int32_t reportType, const std::string& setName, const std::string& itemName,
                    uintptr_t parameter);
    /// Keeps the preferred languages ("enu, deu" or hexadecimal language keys, first choice
    /// first) and makes them the string service's.
    void SetLanguages(const std::string& languages);
    int32_t GetReportType() const { return reportType_; }
    const std::string& GetSetName() const { return setName_; }
    const std::string& GetItemName() const { return itemName_; }
    uintptr_t GetRequestParameter() const { return parameter_; }
    const std::string& GetLanguages() const { return languages_; }

    uint32_t GetFolderCount() const { return counts_[0]; }
    uint32_t GetLanguageFileCount() const { return counts_[1]; }
    uint32_t GetTypeFileCount() const { return counts_[2]; }
    uint32_t GetProfileFileCount() const { return counts_[3]; }
    uint32_t GetFormatFileCount() const { return counts_[4]; }

    SetMap& GetSets() { return sets_; }
    const SetMap& GetSets() const { return sets_; }
    /// The first set of a label; any text with the same scope, base name (ignoring case) and
    /// program ID finds it.
    CSet* FindSet(const std::string& key);
    /// The label of the set at a 0-based position; false beyond the end.
    bool GetSetKeyAt(size_t position, std::string& key) const;
    /// The first set whose path without extension equals the text ignoring case.
    CSet* FindSetBySimpleName(const std::string& text);
    /// The set that holds files of `fileKind` for the set's program ID at `scope`: the set
    /// itself at its own scope; none for a higher scope or one whose program ID bytes the
    /// set's own scope has already cut away.
    bool FindSetByReference(CSet& set, uint32_t fileKind, uint32_t scope, CSet** out);
    bool FindSetByReference(IItemSet& set, uint32_t fileKind, uint32_t scope,
                            IItemSet*& out) override;

    /// Resolves a reference of `set` to the item of `kind` (1..4) at (scope, index); warnings
    /// go to the running report.
    bool ResolveLink(CSet& set, uint32_t kind, uint32_t fileKind, uint32_t scope, uint32_t index,
                     uint32_t& counter, CCrossReference& crossReference, CReportable** referee,
                     std::string* err) override;

    /// Whether a lookup since the last call met a catalog path too long for its buffer (such
    /// a reference is an error, not a miss); its message goes to `text`, and is then cleared.
    bool TakeResolveFailure(std::string* text);

private:
    bool ReadFiles(std::string* err);
    /// The set whose listed files were found at `path` (cut at its extension).
    CSet* FindSetByPath(const std::string& path);
    CSet* FindSetByStem(std::string_view stem);
    /// Drops what the lookups keep about the sets; every change of the sets starts with it.
    void ForgetLookups();
    /// Whether the set's name or its listed type or profile path has that stem.
    static bool HasStem(const CSet& set, std::string_view stem);
    struct Search;
    /// What the library's search finds, kept until the lookups are dropped; null, with the
    /// library's code (4 for a scope the set's program ID cannot search), when it finds none.
    Search* SearchScope(const CSet& set, uint32_t fileKind, uint32_t scope, int32_t& code);
    /// The set of the searched path, as FindSetByPath finds it; a search asked again finds the
    /// set it found before, checked as the table's finds are.
    CSet* SetOfSearch(Search& search);

    std::string path_;
    uint8_t mode_ = 1;
    uint32_t handle_ = 0;
    int32_t reportType_ = 0;
    std::string setName_;
    std::string itemName_;
    uintptr_t parameter_ = 0;
    std::string languages_;
    CCatalog* next_ = nullptr;
    uint32_t counts_[5] = {};
    SetMap sets_;
    std::string resolveFailure_;
    // The first set in map order for each lower-case stem HasStem knows, made by the first
    // lookup after the sets were read: references ask for sets by path all through a run. The
    // stems stand one after another in `stemText_`, which is made in one go and keeps them
    // where they are until the table goes.
    std::string stemText_;
    std::unordered_map<std::string_view, CSet*> setsByStem_;
    // The lower-case stem a lookup asks the table for; it keeps its room from one to the next.
    std::string stemKey_;
    // The path FindSetByPath was asked last and the set it found there.
    std::string lastPath_;
    CSet* lastPathSet_ = nullptr;
    // What the library's catalog search found, by masked program ID, scope and file kind:
    // every reference into a lower scope asks it, and the answer holds while the sets do.
    struct SearchKey {
        CId::ProgramId id;
        uint32_t scope;
        uint32_t fileKind;
        auto operator<=>(const SearchKey&) const = default;
    };
    struct Search {
        std::string path;
        CSet* set = nullptr;  // what SetOfSearch found last
    };
    std::map<SearchKey, Search> searches_;
};

}  // namespace drf
