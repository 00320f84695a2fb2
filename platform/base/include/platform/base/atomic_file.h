// Replacing a file as a whole: a temporary file beside it, renamed over it once complete.
#pragma once

#include <string>
#include <string_view>

namespace platform::base {

class FileSystem;

enum class LineEnds {
    AsIs,  ///< the bytes are written unchanged
    Crlf,  ///< every LF that does not follow a CR is written as CR LF
};

/// Whether a replaced file must reach the disk before the call returns. Files that can be made
/// again (reports, generated modules) skip the flush, which costs more than the write itself.
enum class Flush {
    ToDisk,  ///< the content and the rename are flushed: a crash leaves the old or the new file
    /// The system writes when it likes; a crash right after may leave an empty or short file.
    /// A path where no file is yet is created exclusively and written in place, without a
    /// temporary: it replaces nothing, and a failure removes it again.
    Deferred,
};

/// Writes content to path atomically: the bytes go to a new file with an unpredictable name in
/// the same folder, are flushed to disk (unless flush says otherwise), and that file is renamed
/// over path. An existing file
/// keeps its permission bits; a new one gets newFileMode less the umask. On any failure the old
/// file is left whole, the temporary file is removed, errno tells the reason and *err (when
/// given) names the file and the reason. fs defaults to the real file system. A symbolic link
/// at path stays: the file it names is replaced; a link that names no file fails with ENOENT.
/// Only a regular file is replaced: a folder fails with EISDIR, a FIFO, device or socket (also
/// one a link names) with EPERM, and each is left as it is.
bool writeFileAtomic(const std::string& path, std::string_view content,
                     LineEnds lineEnds = LineEnds::AsIs, std::string* err = nullptr,
                     FileSystem* fs = nullptr, unsigned newFileMode = 0666,
                     Flush flush = Flush::ToDisk);

/// Outcome of createNewFile.
enum class NewFile {
    Written,  ///< the file was made with the content
    Exists,   ///< something (a file, a folder, a link of any kind) is at path: nothing was written
    Failed,   ///< errno and *err tell why; no file is left behind
};

/// Writes content to a file that does not exist yet: path is created exclusively and written
/// where it stands, without a temporary, since it replaces nothing; a failure removes it again.
/// A new file gets newFileMode less the umask. fs defaults to the real file system.
NewFile createNewFile(const std::string& path, std::string_view content, std::string* err = nullptr,
                      FileSystem* fs = nullptr, unsigned newFileMode = 0666);

/// Removes from folder the temporary files that writeFileAtomic left when its writer was killed
/// midway (".<name>.tmp.XXXXXX"): those that no writer holds and that have not changed for
/// minAgeSeconds. Other files, and temporaries still being written, stay. Never fails.
void removeStaleTemporaries(const std::string& folder, FileSystem* fs = nullptr,
                            int minAgeSeconds = 60);

/// The text with every LF that does not follow a CR turned into CR LF.
std::string toCrlf(std::string_view text);

}  // namespace platform::base
