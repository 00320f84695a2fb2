// The conversion engine: reads the catalog into sets and converts their files to a version.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "brindo/folder_lock.h"
#include "brindo/jov_exception.h"
#include "brindo/resource_file_set.h"
#include "brindo/util.h"

namespace brindo {

class VeskApi;

class CResourceConverter {
public:
    /// Asks the overwrite question; true for Yes.
    using ConfirmFn = std::function<bool(const std::string& question, const std::string& caption)>;

    /// `api` must outlive the converter.
    explicit CResourceConverter(const VeskApi& api);
    CResourceConverter();
    virtual ~CResourceConverter() = default;
    /// Moved with the folders its run holds; never copied, which would hold them twice.
    CResourceConverter(CResourceConverter&&) = default;

    void SetConfirm(ConfirmFn confirm) { confirm_ = std::move(confirm); }

    /// Deletes every set and forgets the catalog folders.
    void Clear();
    /// Reads the catalog of the types folder anew; throws CBdoException at the first failing
    /// call (the sets added so far stay).
    void Scan();

    uint8_t GetHighestVersion(uint32_t kind) const;
    uint8_t GetLowestVersion(uint32_t kind) const;
    /// "Mirabus Path" followed by "/Types" (an existing folder of other case is accepted).
    std::string GetTypesFolder() const;

    /// Starts a conversion run: every later in-place conversion is remembered so that a failure
    /// can put back every file the run changed.
    void BeginRun();
    /// Ends the run: the folders it converted in are free for other converters again.
    void EndRun();
    /// Converts the files of one kind of `set`. On failure every file that this run converted in
    /// place is restored from its backup, and `error` says why (a failed restore is appended).
    /// The run holds the set's folder until EndRun (or the next BeginRun): while another
    /// converter holds it, nothing is converted and `error` says so.
    bool ConvertKind(uint32_t kind, bool replace, bool purge, const std::string& outputFolder,
                     const CResourceFileSet& set, unsigned targetVersion, std::string* error);
    /// Converts one file in place (with a backup) or into `outputFolder`.
    bool ConvertFile(const CResourceFile& file, bool replace, bool purge,
                     const std::string& outputFolder, unsigned targetVersion, std::string* error);
    /// True when the user answered No to an overwrite question in this run.
    bool Aborted() const { return aborted_; }

    /// True when `folder` equals a catalog folder of the last scan without regard to case and
    /// trailing separators on either side.
    bool IsFolderRegistered(const std::string& folder) const;

    bool IsSuperUserKeyPresent() const;
    /// With `create`, creates a missing key (volatile); without, deletes a present key.
    /// Returns whether the key was present before the call.
    bool SetSuperUserKey(bool create);

    /// Purges deleted records of `file` into a new temporary file in `folder` and returns its
    /// path; throws CBdoException (the temporary file is then removed).
    std::string PurgeToTemporaryFile(const CResourceFile& file, const std::string& folder);

    /// Throws CBdoException(0, code, string-table entry `id` formatted with the arguments)
    /// unless `code` is 0.
    template <class... Args>
    static void ThrowOnError(int32_t code, unsigned id, const Args&... args) {
        if (code != 0) {
            throw CBdoException(0, code, CUtil::FormatId(id, args...));
        }
    }

    const std::vector<CResourceFileSet>& Sets() const { return sets_; }
    const std::vector<std::string>& CatalogFolders() const { return folders_; }

private:
    struct VersionRange {
        uint8_t lowest = 0;
        uint8_t highest = 0;
    };
    /// The range of kind 2, 3 or 4; null for any other kind.
    const VersionRange* RangeOf(uint32_t kind) const;

    struct Converted {
        std::string path;
        std::string backup;
        std::string name;  ///< the file name, for the message
    };

    /// A set's identity as AddFile matches files to it: base name and folder lower-cased, program
    /// ID and scope.
    using SetKey = std::tuple<std::string, std::string, std::array<uint8_t, 8>, uint8_t>;
    static SetKey KeyOf(const CResourceFile& file);

    void AddFile(uint32_t catalog, unsigned index, uint32_t kind);
    bool ConvertInPlace(const CResourceFile& file, bool purge, unsigned targetVersion,
                        std::string* error);
    bool ConvertToFolder(const CResourceFile& file, bool purge, const std::string& outputFolder,
                         unsigned targetVersion, std::string* error);
    /// Puts back every file of the run from its backup; appends a line to `error` for each
    /// restore that fails.
    void RollBackRun(std::string* error);
    /// Takes the folder for this run unless it holds it already; false when another converter
    /// holds it.
    bool HoldFolder(const std::string& folder);

    const VeskApi& api_;
    /// Version limits of the last scan for the kinds 2, 3 and 4, in that order.
    std::array<VersionRange, 3> ranges_{};
    std::vector<std::string> folders_;
    /// What IsFolderRegistered compares with, made at its first call after a scan: the catalog
    /// folders' normal names lower-cased and the (device, inode) of those that exist. A
    /// conversion into a folder asks for each file, which would otherwise look at every folder
    /// of the catalog on the disk each time.
    struct FolderKeys {
        bool made = false;
        std::set<std::string> names;
        std::set<std::pair<uint64_t, uint64_t>> ids;
    };
    mutable FolderKeys folderKeys_;
    std::vector<CResourceFileSet> sets_;
    /// Position in `sets_` of each set by its key: a catalog of thousands of sets is grouped
    /// without a walk of the sets for each file.
    std::map<SetKey, size_t> setIndex_;
    ConfirmFn confirm_;
    /// Why the last conversion had to go without the super-user key ("" when it did not).
    std::string superUserKeyFailure_;
    std::vector<Converted> run_;
    /// The folders this run converts in.
    std::vector<FolderLock> runLocks_;
    bool aborted_ = false;
};

}  // namespace brindo
