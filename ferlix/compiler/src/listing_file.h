// The listing file of one compile, replaced atomically when the compile ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/file_stamp.h"

struct stat;

namespace ferlix::compiler {

/// Opens a temporary file beside the listing when the compile starts, so an unwritable
/// folder is known at once, and renames it over the listing at commit. The temporary file is
/// removed when the object dies uncommitted. A listing already there with the very bytes of the
/// new one is left as it is, in a folder that could be written.
class ListingFile {
public:
    ListingFile() = default;
    ~ListingFile();
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

    /// False (with error() set) when the folder cannot be written or the path names the input
    /// file itself. `input`, when given, is the status of the opened input file, which then
    /// needs no look by its path.
    bool open(const std::string& path, const std::string& inputPath,
              const struct stat* input = nullptr);

    /// Writes the content and renames the file over the listing path; false with error() set
    /// on failure, which leaves an old listing whole.
    bool commit(std::string_view content);

    /// After a commit that succeeded: the stamp of the listing that stands at the path now, the
    /// one found with the same bytes or the one renamed there; none when it cannot be looked at.
    std::optional<platform::base::FileStamp> committedStamp() const;

    /// After an open: the bytes of the listing found there when it is a regular file in a
    /// folder that can be written, until the commit; null otherwise.
    const std::string* found() const { return deferred_ ? &existing_ : nullptr; }

    bool isOpen() const { return fd_ >= 0 || deferred_; }
    int error() const { return error_; }

private:
    void discard();
    bool createTemporary();

    std::string path_;
    std::string tempPath_;
    std::string existing_;  // the listing found at open
    std::optional<platform::base::FileStamp> existingStamp_;
    bool keptExisting_ = false;  // the last commit left the listing found at open
    int fd_ = -1;
    int error_ = 0;
    bool deferred_ = false;  // the temporary file is made only when the listing changes
};

}  // namespace ferlix::compiler
