// What the bindings of one format file read: the type files and the catalog's answers.
#include "binding_reads.h"

#include <sys/stat.h>

#include <cstring>

#include "type_file_cache.h"

namespace ferlix {
namespace {

bool StampAt(const std::string& path, platform::base::FileStamp* stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    *stamp = platform::base::stampOf(st);
    return true;
}

}  // namespace

void BindingReads::NoteFile(const std::string& path, int64_t openedNs) {
    for (File& file : files_) {
        if (file.path == path) {
            if (!file.pending || openedNs < file.pendingOpenedNs) {
                file.pendingOpenedNs = openedNs;
            }
            file.pending = true;
            return;
        }
    }
    File& file = files_.emplace_back();
    file.path = path;
    file.pending = true;
    file.pendingOpenedNs = openedNs;
}

void BindingReads::NoteLookup(const uint8_t* programId, int32_t scope, const std::string& path) {
    for (const Lookup& lookup : lookups_) {
        if (lookup.scope == scope && std::memcmp(lookup.programId, programId, 8) == 0) {
            // Two answers to one question: the catalog moved on while the file was open.
            if (lookup.path != path) {
                unsure_ = true;
            }
            return;
        }
    }
    Lookup& lookup = lookups_.emplace_back();
    std::memcpy(lookup.programId, programId, 8);
    lookup.scope = scope;
    lookup.path = path;
}

bool BindingReads::Settle() {
    for (File& file : files_) {
        if (unsure_) {
            break;
        }
        if (!file.pending) {
            continue;
        }
        file.pending = false;
        // A stamp older than this read vouches for it too without another look: had the file
        // changed since the stamp was taken, its next look would find another.
        if (file.stamped &&
            platform::base::settledBefore(file.stamp.ctimeNs, file.pendingOpenedNs)) {
            continue;
        }
        platform::base::FileStamp stamp;
        // The file had its last change before it was read, far enough before for a later one
        // to move the stamp; and a file read before under the same stamp held the same bytes.
        if (!StampAt(file.path, &stamp) ||
            !platform::base::settledBefore(stamp.ctimeNs, file.pendingOpenedNs) ||
            (file.stamped && !(stamp == file.stamp))) {
            unsure_ = true;
            break;
        }
        file.stamped = true;
        file.stamp = stamp;
    }
    return !unsure_;
}

bool BindingReads::StillStands(TypeFileCache& cache, const uint8_t* ownProgramId, int32_t ownScope,
                               const std::string& ownTypePath) const {
    if (unsure_) {
        return false;
    }
    for (const File& file : files_) {
        platform::base::FileStamp stamp;
        if (!file.stamped || file.pending || !StampAt(file.path, &stamp) ||
            !(stamp == file.stamp)) {
            return false;
        }
    }
    for (const Lookup& lookup : lookups_) {
        std::string path;
        if (ProgramIdsMatch(ownProgramId, ownScope, lookup.programId, lookup.scope)) {
            path = ownTypePath;
        } else if (cache.CatalogPathFor(lookup.programId, lookup.scope, &path) != 0) {
            return false;
        }
        if (path != lookup.path) {
            return false;
        }
    }
    return true;
}

std::size_t BindingReads::Bytes() const {
    std::size_t bytes =
        sizeof *this + files_.capacity() * sizeof(File) + lookups_.capacity() * sizeof(Lookup);
    for (const File& file : files_) {
        bytes += file.path.capacity();
    }
    for (const Lookup& lookup : lookups_) {
        bytes += lookup.path.capacity();
    }
    return bytes;
}

}  // namespace ferlix
