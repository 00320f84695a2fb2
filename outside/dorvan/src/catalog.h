// The catalog vesk.cat: the folders of a types tree and every resource file listed in them.
#pragma once

#include <array>
#include <forward_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model.h"
#include "platform/base/file_stamp.h"

namespace dorvan {

struct CatalogFile {
    VeskFileType kind = VESK_FILE_ANY;
    uint16_t folder = 1;  // 1-based index into the folder list
    std::string name;     // file name inside its folder
    ProgramId pid{};
    uint8_t scope = 0;
    uint16_t dataMajor = 0;
    uint8_t dataMinor = 0;
    uint32_t mtime = 0;
};

/// What a catalog's text lists, as read and checked: its folders as written and its files by
/// name and folder number. Immutable once made, so that the openings of one unchanged text
/// share it.
struct CatalogList {
    std::vector<std::string> folderTexts;
    bool implicitFolder = false;  // no folder listed: the catalog's own folder stands for it
    std::vector<CatalogFile> files;
    /// Positions in `files` of each kind (0: all), in list order.
    std::array<std::vector<uint32_t>, VESK_FILE_FORMAT + 1> positions;

    /// Fills `positions` and the search table from `files`.
    void indexKinds();
    /// The first position from `start` on among the files of a kind (0: all) whose program ID
    /// and scope match (programIdMatches) `pid` and `scope`, or SIZE_MAX.
    size_t firstMatch(VeskFileType kind, const uint8_t* pid, uint8_t scope, size_t start) const;

private:
    // Every file under each kind it is listed by, with the bytes of its program ID that take
    // part in a match at its scope, in order: a search finds its first match by halving instead
    // of walking the list, which a large catalog's many searches would each do.
    struct Searched {
        uint64_t key;       // searchKey of the kind, the scope and those bytes
        uint32_t position;  // among the files of the kind
        auto operator<=>(const Searched&) const = default;
    };
    static uint64_t searchKey(VeskFileType kind, uint8_t scope, const uint8_t* pid);
    std::vector<Searched> searched_;
};

/// What an opening found of a path below its catalog's folder (or of that folder itself): whether
/// it is a plain directory, no link, and when it was looked at itself, its stamp then.
struct LookedAt {
    bool plain = false;
    bool stamped = false;
    // The stamp had settled when taken: any later change of the folder's entries moves it.
    bool settled = false;
    platform::base::FileStamp stamp;
};

/// An opened catalog: a list and the folder it was found in. A folder is resolved on the disk
/// when it is first asked for, as it stands then, and kept for the life of the opening: an
/// opening that looks at a few files does not pay for every folder of a large catalog. The first
/// folder asked for looks at the catalog's folder too, whose entries as found then stand for the
/// rest of the opening, as those of each folder it looks at.
class Catalog {
public:
    std::string folder;  // absolute folder of vesk.cat
    uint8_t mode = 1;    // 1 read-only, 0 read-write

    Catalog() = default;
    // The resolved folders point into the opening's own tables: it moves, but is not copied.
    Catalog(Catalog&&) = default;
    Catalog& operator=(Catalog&&) = default;
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    /// Takes `list` for a catalog in `folder`; `canonical` when that folder is free of links.
    void assign(std::shared_ptr<const CatalogList> list, std::string folder, bool canonical);
    /// No list: the catalog's folder only, with nothing listed.
    void assignEmpty(std::string folder);

    const std::vector<std::string>& folderTexts() const { return list().folderTexts; }
    bool implicitFolder() const { return list().implicitFolder; }
    bool canonical() const { return canonical_; }
    const std::vector<CatalogFile>& files() const { return list().files; }
    size_t folderCount() const { return list().folderTexts.size(); }
    /// The absolute folder at a 0-based index, without a trailing '/'.
    const std::string& folderPath(size_t index) const;
    /// The absolute path of a listed file.
    std::string pathOf(const CatalogFile& file) const;
    /// The same, made in `room`, which keeps its buffer from one call to the next.
    std::string_view pathOf(const CatalogFile& file, std::string& room) const;

    /// Files of one kind (0: all) in list order.
    std::vector<const CatalogFile*> ofKind(VeskFileType kind) const;
    /// The number of files of one kind (0: all), and the file at a 0-based position among them
    /// (null beyond the end or for a kind above 5); as ofKind, without building its list.
    size_t countOfKind(VeskFileType kind) const;
    const CatalogFile* fileOfKind(VeskFileType kind, size_t position) const;
    /// The folders this opening has resolved so far.
    size_t resolvedFolderCount() const { return folders_.size(); }
    /// CatalogList::firstMatch of the list.
    size_t firstMatch(VeskFileType kind, const uint8_t* pid, uint8_t scope, size_t start) const {
        return list().firstMatch(kind, pid, scope, start);
    }

private:
    const CatalogList& list() const;

    std::shared_ptr<const CatalogList> list_;
    bool canonical_ = false;
    // Filled as folders are asked for: a folder's path once resolved, by its index, and what
    // was found of each path walked through (the folders of a catalog share most components).
    // Only the folders asked for take room: a program may keep one opening for each of hundreds
    // of format files, each asking for a folder or two of a catalog of thousands.
    // A folder's path is the key of its last component's entry in `directories_` where it was
    // walked there, else in `elsewhere_`: either stays where it is as others are added, and as
    // the opening moves.
    mutable std::unordered_map<size_t, const std::string*> folders_;
    mutable std::unordered_map<std::string, LookedAt> directories_;
    mutable std::forward_list<std::string> elsewhere_;
};

constexpr size_t kMaxCatalogFiles = 65535;

/// Opens the catalog of `folder` (already resolved): 1 for a bad mode, 6 for a missing folder,
/// 4 for mode 1 without vesk.cat, 3/16/9 for a bad catalog file.
VeskErrorCode openCatalog(std::string folder, uint8_t mode, Catalog& cat);
/// Parses vesk.cat text for the catalog folder `folder`.
VeskErrorCode parseCatalogText(const std::string& content, const std::string& folder, Catalog& cat);
/// Lists the files of every folder again and rewrites vesk.cat atomically. A file of the old
/// list that is still a regular file but no longer opens keeps its entry (its modification time
/// made the file's own), as does a format file beside such a type file.
VeskErrorCode refreshCatalog(Catalog& cat);
/// The vesk.cat text of a catalog, and of a list of folder texts and files.
std::string catalogText(const Catalog& cat);
std::string catalogText(const std::vector<std::string>& folderTexts,
                        const std::vector<CatalogFile>& files);

}  // namespace dorvan
