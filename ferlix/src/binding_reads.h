// What the bindings of one format file read: the type files and the catalog's answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/file_stamp.h"

namespace ferlix {

class TypeFileCache;

/// The type files that the bindings of a format file read, with the stamps that vouch for what
/// they held, and the paths that each program-ID lookup answered. While every stamp stands and
/// every lookup would answer the same, binding again would give what was bound.
class BindingReads {
public:
    /// A type file as the access library read it at openedNs (by the cache's clock), under the
    /// path the cache opened.
    void NoteFile(const std::string& path, int64_t openedNs);
    /// A lookup of (program ID, scope) that gave the type file of the path.
    void NoteLookup(const uint8_t* programId, int32_t scope, const std::string& path);
    /// A read that failed, or one whose outcome nothing here can check again: what was bound
    /// must not be taken for a later opening.
    void NoteUnsure() { unsure_ = true; }
    bool Unsure() const { return unsure_; }

    /// Stamps the files read since the last call, one look at each: false (and unsure from then
    /// on) when a file is not there as read, changed since it was read, or changed too lately
    /// before for its stamp to vouch for the bytes.
    bool Settle();

    /// Whether binding again now would read the same: every file still has its stamp and every
    /// lookup gives the same path. The own type file stands for the lookups it matches, as a
    /// binding records its identity before any lookup; every other lookup asks the catalog
    /// through the cache. Call after Settle and with no type file listed in the cache.
    bool StillStands(TypeFileCache& cache, const uint8_t* ownProgramId, int32_t ownScope,
                     const std::string& ownTypePath) const;

    /// About the memory held here.
    std::size_t Bytes() const;

private:
    struct File {
        std::string path;
        bool stamped = false;
        platform::base::FileStamp stamp;
        // Read since the last Settle, the earliest of those reads at this time.
        bool pending = false;
        int64_t pendingOpenedNs = 0;
    };
    struct Lookup {
        uint8_t programId[8] = {};
        int32_t scope = 0;
        std::string path;
    };

    std::vector<File> files_;
    std::vector<Lookup> lookups_;
    bool unsure_ = false;
};

}  // namespace ferlix
