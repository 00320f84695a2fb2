// That a folder path names nothing, kept while nothing that could change it changes.
#include "folder_absence.h"

#include <dirent.h>

#include <cerrno>

#include "platform/base/case.h"

namespace ferlix {
namespace {

// Walks an absolute path from the root to its first missing name and records the folder that lacks
// it, with that folder's stamp. Holds later compares the stamp instead of repeating the walk. An
// empty result means that absence could not be established, not that the path exists.
int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A very recent time is not enough, since another change could carry the same timestamp.
bool Settled(const timespec& t, const timespec& now) {
    return platform::base::settledBefore(nanoseconds(t), nanoseconds(now));
}

// True when the folder holds an entry of that name in any case; also when it cannot be read.
bool MayHold(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return true;
    }
    bool found = false;
    // readdir returns null both at the end and on error; only errno tells them apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (platform::base::equalsNoCase(entry->d_name, name)) {
            found = true;
            break;
        }
    }
    found = found || errno != 0;
    ::closedir(dir);
    return found;
}

}  // namespace

std::optional<FolderAbsence> FolderAbsence::Observe(const std::string& path) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Observe(path, now);
}

std::optional<FolderAbsence> FolderAbsence::Observe(const std::string& path, const timespec& now) {
    // A relative path would depend on the working directory.
    if (path.empty() || path.front() != '/' || path.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::string folder = "/";
    std::size_t pos = 1;
    while (pos < path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string name = path.substr(pos, next - pos);
        pos = next + 1;
        if (name.empty()) {
            continue;
        }
        if (name == "." || name == "..") {
            return std::nullopt;
        }
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat st {};
        // lstat does not follow a final link, so a dangling link counts as present.
        if (::lstat(candidate.c_str(), &st) == 0) {
            folder = candidate;
            continue;
        }
        // Other errors, such as denied access, do not prove absence.
        if (errno != ENOENT) {
            return std::nullopt;
        }
        // Taken before the listing, so that the later Holds call can notice a change made
        // meanwhile.
        struct stat before {};
        if (::stat(folder.c_str(), &before) != 0 || !S_ISDIR(before.st_mode) ||
            MayHold(folder, name)) {
            return std::nullopt;
        }
        FolderAbsence absence;
        absence.folder_ = folder;
        absence.stamp_ = platform::base::stampOf(before);
        // An entry made while the folder was read shows in its times.
        if (!absence.Holds() || !Settled(before.st_mtim, now) || !Settled(before.st_ctim, now)) {
            return std::nullopt;
        }
        return absence;
    }
    // Every name was found, so there is no absence to record.
    return std::nullopt;
}

// Also false when the folder can no longer be examined.
bool FolderAbsence::Holds() const {
    struct stat st {};
    return ::stat(folder_.c_str(), &st) == 0 && platform::base::stampOf(st) == stamp_;
}

}  // namespace ferlix
