// Compiles of format files kept for later openings of the same unchanged file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ferlix/compiler/format_draft.h"
#include "ferlix/compiler/program_id_text.h"
#include "ferlix/fmt_file.h"
#include "platform/base/file_stamp.h"

namespace ferlix {

/// What one successful compile of a format file gave its builder, in the order it came, with
/// the listing it wrote and the stamp of the file it read: enough to build the same file again
/// without reading the format file.
struct KeptCompile {
    bool hasProgramId = false;
    compiler::ProgramId programId{};
    bool hasSelector = false;
    int32_t selector = 0;
    std::vector<compiler::FormatDraft> formats;
    std::string listing;
    platform::base::FileStamp stamp;
    // The listing as it stood when last written or found with those bytes, where that stamp
    // had settled: while it stands so, a later opening need not read it again.
    bool listingStamped = false;
    platform::base::FileStamp listingStamp;
};

/// The kept compiles by everything their result depends on, the latest used first, bounded in
/// bytes: the least lately used go first. Beside a compile may lie the closed file last built
/// from it, with its bindings: those files are bounded by a cap of their own, and go with their
/// compile or, beyond that cap, the least lately used first. Not thread-safe; the manager's
/// lock covers it.
class KeptCompiles {
public:
    /// A compile takes some twenty times its file's size here: room for the format files of a
    /// catalog of some three thousand sets, which a report opens in turn (a table too small
    /// for them all would lose each before it is asked for again).
    static constexpr std::size_t kDefaultCapBytes = std::size_t{32} << 20;
    /// A closed file with its bindings takes about twice its compile: room for the same sets.
    static constexpr std::size_t kDefaultBoundCapBytes = std::size_t{64} << 20;
    /// Nanoseconds since the epoch.
    using Clock = int64_t (*)();

    explicit KeptCompiles(std::size_t capBytes = kDefaultCapBytes);

    /// One text for what a compile's result depends on besides the file's bytes: the two paths
    /// (the format path is in the listing), the default separator of the file it fills and the
    /// message texts of the listing.
    static std::string KeyOf(std::string_view formatPath, std::string_view typePath, int separator,
                             uint64_t messages);

    /// The compile kept under the key, now the latest used; null when there is none. Borrowed
    /// until the next change of the table.
    KeptCompile* Find(const std::string& key);
    /// Keeps the compile of a file opened at openedNs (by Now) under the key, replacing one kept
    /// before, then lets the least lately used go beyond the cap. Not kept when the file's stamp
    /// had not settled by then, or when the compile alone is larger than the cap; its listing's
    /// stamp is kept only when that had settled by then too. May throw
    /// std::bad_alloc.
    void Keep(std::string key, KeptCompile compile, int64_t openedNs);
    void Drop(const std::string& key);
    void Clear();

    /// Lays a closed file built from the compile under the key beside it, replacing one laid
    /// there before, then lets the files of the least lately used go beyond the cap; `bytes`:
    /// about the memory the file takes. False, and the file gone, when no compile is kept under
    /// the key or the file alone is larger than the files' cap.
    bool KeepBound(const std::string& key, std::unique_ptr<fmtFile> file, std::size_t bytes);
    /// The file laid beside the compile under the key, taken away; null when there is none.
    std::unique_ptr<fmtFile> TakeBound(const std::string& key);

    /// A new cap; what lies beyond it goes at once.
    void SetCapBytes(std::size_t capBytes);
    void SetBoundCapBytes(std::size_t capBytes);
    /// The bytes of the compiles, and of the files beside them.
    std::size_t Bytes() const { return bytes_; }
    std::size_t BoundBytes() const { return boundBytes_; }
    std::size_t Count() const { return byKey_.size(); }
    std::size_t BoundCount() const { return boundCount_; }

    /// The clock Keep's times come from: the wall clock unless a test sets another.
    int64_t Now() const { return clock_(); }
    void SetClock(Clock clock);

    /// For inspection: the compiles made through the table's owner.
    void CountCompile() { ++compiles_; }
    uint64_t Compiles() const { return compiles_; }
    /// For inspection: the openings that took over a file laid beside its compile.
    void CountBoundReuse() { ++boundReuses_; }
    uint64_t BoundReuses() const { return boundReuses_; }

    /// About the memory a compile takes while kept.
    static std::size_t BytesOf(const std::string& key, const KeptCompile& compile);

private:
    struct Entry {
        std::string key;
        KeptCompile compile;
        std::size_t bytes = 0;
        std::unique_ptr<fmtFile> bound;
        std::size_t boundBytes = 0;
    };
    using List = std::list<Entry>;

    void Erase(List::iterator it);
    void Trim();
    void DropBound(Entry& entry);

    std::size_t capBytes_;
    std::size_t boundCapBytes_ = kDefaultBoundCapBytes;
    std::size_t bytes_ = 0;
    std::size_t boundBytes_ = 0;
    std::size_t boundCount_ = 0;
    List entries_;
    std::unordered_map<std::string_view, List::iterator> byKey_;
    Clock clock_;
    uint64_t compiles_ = 0;
    uint64_t boundReuses_ = 0;
};

}  // namespace ferlix
