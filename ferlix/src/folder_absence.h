// That a folder path names nothing, kept while nothing that could change it changes.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <optional>
#include <string>

#include "platform/base/file_stamp.h"

namespace ferlix {

/// An absolute path one of whose names is missing, in any case, from the folder above it: the
/// access library resolves names without regard to case, so the path names nothing while that
/// folder keeps its entries. Holds compares the folder's identity and times with what was seen.
class FolderAbsence {
public:
    /// The absence of the path at `now` (the wall clock), or nothing when the path is relative,
    /// holds "." or "..", exists, may exist under other case, or passes a folder whose last
    /// change is not yet settled at `now` (platform::base::settledBefore): a change within the
    /// same tick of the file system's clock would leave its times as they were.
    static std::optional<FolderAbsence> Observe(const std::string& path, const timespec& now);
    static std::optional<FolderAbsence> Observe(const std::string& path);

    /// True while the folder that lacks the name is the same folder with the same times.
    bool Holds() const;

    /// The folder that lacks the name.
    const std::string& Folder() const { return folder_; }

private:
    FolderAbsence() = default;

    std::string folder_;
    platform::base::FileStamp stamp_;
};

}  // namespace ferlix
