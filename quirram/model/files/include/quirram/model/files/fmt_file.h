// A format file (".fmt") at the level of records: header comments, program ID and selector
// statements, and one record per named format; read, edited and written whole.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/file_stamp.h"
#include "quirram/model/files/format_record.h"
#include "quirram/model/files/rsc_file.h"

namespace drf {

struct FmtFileContent;

/// A format file of a resource file set. Records are keyed by full name (compared byte by
/// byte, so "*" and "+" names sort before letters). The file keeps its layout: a file loaded
/// and saved without edits is written back byte for byte, every comment and blank line
/// included; an edited record is written in its place, a new one beside the records of the
/// same name. Files built from a path are shared through a process-wide cache that notices
/// when the file on disk changes. Failures are texts in the optional `err` and a false
/// answer; nothing throws.
class CFmtFile : public CRscFile {
public:
    using Records = std::map<std::string, CFormat>;
    using ProgramId = std::array<uint8_t, 8>;

    /// The largest format file read, in bytes.
    static constexpr uint64_t kMaxFileSize = 16u << 20;

    /// Empty: no records, selector 0, program ID all zero.
    CFmtFile();
    /// Takes the content from the cache when it holds the path and the file is unchanged on
    /// disk, else reads the file (Load) and, when that succeeds, stores a copy in the cache.
    /// The resource file part stays closed (no access-library handle): reading needs none.
    explicit CFmtFile(const std::string& path);
    /// Copies the resource file as CRscFile does, and the content.
    CFmtFile(const CFmtFile& other);
    /// Copies the content only (path, comments, records, selector, program ID, layout).
    CFmtFile& operator=(const CFmtFile& other);
    ~CFmtFile() override;

    /// Reads the file, replacing the content. Fails on a missing, unreadable or too large file
    /// ("Format File: Can't open file %s") and at the first statement that is no record or
    /// known set command, or that the file ends in (the message names the path and the last
    /// line of the statement); what was read before stays.
    bool Load(const std::string& path, std::string* err = nullptr);
    /// The cache's copy when it holds the path and the file is unchanged; otherwise Load and,
    /// on success, store a copy in the cache.
    bool Reload(const std::string& path, std::string* err = nullptr);
    /// Writes the file (replacing it whole, never half written; an existing file is left as it
    /// was on failure, with "Format File: Can't open file %s"), then takes what was written as
    /// its content, keeps the path and stores a copy in the cache. A file without program ID
    /// or selector statements gets them after its header comments, unless it was read only in
    /// part.
    bool Save(const std::string& path, std::string* err = nullptr);
    /// Stores a copy under the path in the cache.
    void UpdateCache() const;
    /// Empties the process-wide cache.
    static void ClearCache();

    /// The file last read or written.
    const std::string& GetPath() const { return path_; }
    /// The comment and blank lines before the first statement, without their line ends.
    const std::vector<std::string>& GetHeaderComments() const { return headerComments_; }
    /// Every record by full name. Of two records with one full name ("T" and "+T") the later
    /// one; the earlier keeps its bytes in the file but is not reachable.
    const Records& GetRecords() const { return records_; }

    /// Clears `out` and fills it with every record whose name equals `typeName`
    /// (case-sensitive), keyed by full name. Always true.
    bool CollectForType(const std::string& typeName, Records& out) const;
    /// CollectForType on the file at `path` as a CFmtFile of that path reads it, but without
    /// copying the whole file out of the format-file cache when it is there and current.
    static bool CollectForType(const std::string& path, const std::string& typeName, Records& out);
    /// The records that CollectForType(path, typeName, out) gives, borrowed rather than copied.
    class TypeRecords;
    static TypeRecords RecordsForType(const std::string& path, const std::string& typeName);
    /// The record of that full name.
    bool FindExact(const std::string& fullName, CFormat& out) const;
    /// An exact full-name match; else, of the first run of consecutive records (in key order)
    /// whose name equals `name`: the last one marked "*", else the last marked "+", else the
    /// first. False when none matches.
    bool FindFormat(const std::string& name, CFormat& out) const;
    /// The record at that position in key order; false beyond the end.
    bool GetRecordAt(size_t index, CFormat& out) const;
    /// Appends every full name in key order; answers the number of records.
    size_t GetNames(std::vector<std::string>& out) const;

    /// Stores the record under its full name, replacing one of that name in its place.
    void SetRecord(const CFormat& record);
    /// Removes the record of `oldFullName`, then SetRecord (in the removed one's place when
    /// the new full name is new).
    void ReplaceRecord(const std::string& oldFullName, const CFormat& record);
    /// FindFormat(name); when found, that record takes `newName` (SetName, marks included),
    /// the record stored under `name` is removed and the renamed one stored. False when none.
    bool RenameRecord(const std::string& name, const std::string& newName);
    /// Removes the record of that full name; false when there is none.
    bool RemoveRecord(const std::string& fullName);

    /// The file's own program ID (independent of the resource-file identity) as colon text.
    std::string GetProgramIdText() const;
    /// Reads 16 characters as plain hex, anything else as the colon form (text after the
    /// eighth number ignored). False, and the program ID unchanged, unless all eight numbers
    /// are read.
    bool SetProgramIdText(const std::string& text);
    /// The file's own program ID bytes.
    const ProgramId& GetFileProgramId() const { return programId_; }
    /// The selector 0..6 (the scope whose words the file names); any value is kept and
    /// written as "__UNKNOWN" when outside 0..6.
    uint32_t GetSelector() const { return selector_; }
    void SetSelector(uint32_t selector);
    /// The selector word of 0..6 ("MANUFACTURER and DEVICE_CLASS"), "__UNKNOWN" for others.
    static std::string GetSelectorText(uint32_t selector);

    /// Checks one specification by compiling a file of just it (with the given program ID,
    /// selector and name) against the type file, in a private temporary folder that is
    /// removed afterwards, on success and on failure. Failure texts: "Format File: Can't open
    /// temporary format file %s", "Parser failure: Format specification is invalid".
    static bool ValidateSpec(const std::string& typeFilePath, const std::string& programIdText,
                             uint32_t selector, const std::string& name,
                             const std::string& specification, std::string* err = nullptr);

    /// One piece of the file's layout; public for the cache's sake only.
    struct Piece;
    /// What identifies one state of a file on disk; public for the cache's sake only.
    using Stamp = platform::base::FileStamp;
    /// The process-wide cache of the files read by path: from the path (compared by bytes) to
    /// a copy of the file and the stamp it was read at. Guarded by its own lock.
    class CFmtFileCache;

private:
    friend struct FmtFileContent;

    bool LoadText(const std::string& path, std::string content, std::string* err);
    std::string Render();
    void EnsureHeaderStatements();
    void InsertRecordPiece(const CFormat& record, size_t hint, const std::string& lineEnd);
    size_t FindPiece(const std::string& fullName) const;
    void CopyContent(const CFmtFile& other);
    bool TakeFromCache(const std::string& path);
    void ClearContent();
    void StoreInCache(const Stamp& stamp) const;
    /// Stores the content under its path with its stamp, leaving this file empty; answers the
    /// content stored.
    std::shared_ptr<const FmtFileContent> MoveIntoCache() &&;

    std::string path_;
    std::vector<std::string> headerComments_;
    Records records_;
    uint32_t selector_ = 0;
    ProgramId programId_{};
    std::vector<Piece> layout_;
    std::string lineEnd_ = "\r\n";
    bool programIdChanged_ = false;
    bool selectorChanged_ = false;
    bool partial_ = false;
    Stamp stamp_;
};

/// Records of one type name, in key order: each entry is the full name and the record. They are
/// borrowed from the content of the file they were read from, which they keep alive, so a
/// change of the format-file cache meanwhile leaves them as they were.
class CFmtFile::TypeRecords {
public:
    using Entry = Records::value_type;
    using const_iterator = const Entry* const*;

    TypeRecords() = default;
    /// The entries from `first` to `last`, which `owner` keeps.
    TypeRecords(std::shared_ptr<const void> owner, const_iterator first, const_iterator last)
        : owner_(std::move(owner)), first_(first), last_(last) {}

    bool empty() const { return first_ == last_; }
    size_t size() const { return static_cast<size_t>(last_ - first_); }
    const_iterator begin() const { return first_; }
    const_iterator end() const { return last_; }

private:
    std::shared_ptr<const void> owner_;
    const_iterator first_ = nullptr;
    const_iterator last_ = nullptr;
};

/// One piece of the layout: raw bytes, and for records the full name. What a record piece
/// stands for is what its bytes read as, unless an edit put it there: then `written`. The
/// bytes are a view of a text the piece shares: the whole text read, or bytes of its own.
struct CFmtFile::Piece {
    enum class Kind { Trivia, ProgramId, Selector, Record, Shadowed, Tail };

    Piece() = default;
    /// A piece of bytes of its own.
    Piece(Kind k, std::string bytes, std::string name = {},
          std::shared_ptr<const CFormat> record = {});
    /// A piece of the bytes `raw` of `shared`, which it keeps.
    Piece(Kind k, std::string_view raw, std::shared_ptr<const std::string> shared);
    /// Adds bytes behind the raw ones.
    void Append(std::string_view more);

    Kind kind = Kind::Trivia;
    std::string_view raw;
    std::string fullName;
    std::shared_ptr<const CFormat> written;
    std::shared_ptr<const std::string> text;
};

}  // namespace drf
