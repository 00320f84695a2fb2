// Replacing a file as a whole through a temporary file renamed over it.
#include "platform/base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/file_system.h"

namespace platform::base {

std::string toCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // Copied a line at a time: pages run to many kilobytes.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            out.append(text.substr(start));
            break;
        }
        out.append(text.substr(start, end - start));
        if (end == 0 || text[end - 1] != '\r')
            out.push_back('\r');
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

namespace {

bool fail(std::string* err, const std::string& path, const char* what, int e) {
    if (err) {
        // Appended piece by piece: g++ 12 warns falsely on a chain of operator+ here.
        err->assign("cannot write ").append(path).append(": ").append(what).append(": ");
        err->append(systemErrorText(e));
    }
    errno = e;
    return false;
}

}  // namespace

NewFile createNewFile(const std::string& path, std::string_view content, std::string* err,
                      FileSystem* fsIn, unsigned newFileMode) {
    FileSystem& fs = fsIn ? *fsIn : realFileSystem();
    int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL, newFileMode & 07777);
    if (fd < 0) {
        // Something is there (a file made meanwhile, or a link).
        if (errno == EEXIST)
            return NewFile::Exists;
        fail(err, path, "cannot create the file", errno);
        return NewFile::Failed;
    }
    const char* what = nullptr;
    if (!writeAll(fs, fd, content.data(), content.size())) {
        what = "write failed";
        int e = errno;
        fs.close(fd);
        errno = e;
    } else if (fs.close(fd) != 0) {
        what = "close failed";
    }
    if (what == nullptr)
        return NewFile::Written;
    int e = errno;
    fs.unlink(path);
    fail(err, path, what, e);
    return NewFile::Failed;
}

bool writeFileAtomic(const std::string& givenPath, std::string_view content, LineEnds lineEnds,
                     std::string* err, FileSystem* fsIn, unsigned newFileMode, Flush flush) {
    FileSystem& fs = fsIn ? *fsIn : realFileSystem();
    std::string converted;
    if (lineEnds == LineEnds::Crlf) {
        converted = toCrlf(content);
        content = converted;
    }
    if (flush == Flush::Deferred && !givenPath.empty() && givenPath.back() != '/') {
        // A new file replaces nothing, so it needs no temporary; one that is there is replaced
        // the usual way.
        switch (createNewFile(givenPath, content, err, &fs, newFileMode)) {
            case NewFile::Written:
                return true;
            case NewFile::Failed:
                return false;
            case NewFile::Exists:
                break;
        }
    }
    // A rename over a symbolic link would replace the link and leave its target behind: write
    // the target instead.
    std::string path = givenPath;
    FileStatus link;
    const bool present = fs.lstat(givenPath, &link) == 0;
    if (present && S_ISLNK(link.mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(givenPath.c_str(), resolved)) {
            // A loop says so: "names no file" would send the user looking for a missing file.
            const int e = errno == ELOOP ? ELOOP : ENOENT;
            return fail(err, givenPath,
                        e == ELOOP ? "the symbolic link cannot be followed"
                                   : "the symbolic link names no file",
                        e);
        }
        path = resolved;
    }
    auto slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return fail(err, path, "no file name", EINVAL);
    if (folder.empty())
        folder = "/";

    // Keep the permissions of the file being replaced; a new file gets newFileMode less the umask.
    // What is there and no link was seen already.
    FileStatus old = link;
    const bool replacing = (present && !S_ISLNK(link.mode)) || fs.stat(path, &old) == 0;
    // The rename would put a regular file in the place of a FIFO, a device or a socket, and
    // they would be gone; a folder refuses it, but with a reason that says less.
    if (replacing && !S_ISREG(old.mode)) {
        return S_ISDIR(old.mode) ? fail(err, path, "it is a folder", EISDIR)
                                 : fail(err, path, "it is not a regular file", EPERM);
    }

    // The temporary's name adds 12 bytes to the file's: a name near the longest that the file
    // system takes is cut (where no UTF-8 character is split), mkstemp keeping it unique.
    constexpr std::size_t kLongestBase = NAME_MAX - std::string_view("..tmp.XXXXXX").size();
    std::size_t keep = std::min(base.size(), kLongestBase);
    while (keep < base.size() && keep > 0 &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    std::string temp;
    temp.append(folder).append("/.").append(base, 0, keep).append(".tmp.XXXXXX");
    int fd = fs.createTemp(temp, newFileMode & 07777);
    if (fd < 0)
        return fail(err, path, "cannot create a temporary file", errno);

    // Held until the temporary is closed: a cleaner never takes a file that is being written.
    fs.flock(fd, LOCK_EX | LOCK_NB);
    auto abandon = [&](const char* what) {
        int e = errno;
        if (fd >= 0)
            fs.close(fd);
        fs.unlink(temp);
        return fail(err, path, what, e);
    };
    if (replacing && fs.fchmod(fd, old.mode & 07777) != 0) {
        return abandon("cannot set permissions");
    }
    if (!writeAll(fs, fd, content.data(), content.size()))
        return abandon("write failed");
    if (flush == Flush::ToDisk && fs.fsync(fd) != 0)
        return abandon("flush to disk failed");
    int closing = fd;
    fd = -1;
    if (fs.close(closing) != 0)
        return abandon("close failed");
    if (fs.rename(temp, path) != 0)
        return abandon("rename failed");

    // Make the rename itself durable; the new file is complete either way.
    if (flush == Flush::ToDisk) {
        int dir = fs.open(folder, O_RDONLY | O_DIRECTORY, 0);
        if (dir >= 0) {
            fs.fsync(dir);
            fs.close(dir);
        }
    }
    return true;
}

namespace {

// ".<name>.tmp." and six letters or digits, as writeFileAtomic names its temporaries.
bool isTemporaryName(std::string_view name) {
    constexpr std::string_view kMark = ".tmp.";
    if (name.size() < 1 + 1 + kMark.size() + 6 || name[0] != '.')
        return false;
    std::string_view tail = name.substr(name.size() - 6);
    for (char c : tail) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return name.substr(name.size() - 6 - kMark.size(), kMark.size()) == kMark;
}

}  // namespace

void removeStaleTemporaries(const std::string& folder, FileSystem* fsIn, int minAgeSeconds) {
    FileSystem& fs = fsIn ? *fsIn : realFileSystem();
    std::vector<std::string> candidates;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.empty() ? "." : folder.c_str()),
                                              &::closedir);
        if (!d)
            return;
        while (dirent* e = ::readdir(d.get())) {
            if (isTemporaryName(e->d_name))
                candidates.push_back(folder + "/" + e->d_name);
        }
    }
    // The fine clock: a file's time may be finer than the coarse clock's second, and ahead of it.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const int64_t nowNs = static_cast<int64_t>(clock.tv_sec) * 1000000000 + clock.tv_nsec;
    for (const std::string& path : candidates) {
        FileStatus st;
        if (fs.lstat(path, &st) != 0 || !S_ISREG(st.mode) ||
            nowNs - st.mtimeNs < static_cast<int64_t>(minAgeSeconds) * 1000000000)
            continue;
        int fd = fs.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
        if (fd < 0)
            continue;
        // A writer that still lives holds its lock.
        if (fs.flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs.unlink(path);
        fs.close(fd);
    }
}

}  // namespace platform::base
