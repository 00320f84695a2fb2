// Library-internal helpers: performance counter, debug print, folder listing, tokenizer, files.
#include "task_util.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "hooks.h"
#include "trace_ring.h"

namespace tasklin {

// Answers 1 on success and 0 on failure, when *counter is left untouched. Seconds and nanoseconds
// merge into one 64-bit count: 2 s and 5 ns give 2000000005.
int32_t perfCounterGet(int64_t* counter) {
    timespec ts{};
    if (counter == nullptr || clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return 0;
    }
    *counter = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return 1;
}

int32_t perfFrequencyGet(int64_t* frequency) {
    if (frequency == nullptr) {
        return 0;
    }
    *frequency = 1000000000;  // the counter counts nanoseconds
    return 1;
}

// The answer is 0 whether or not anything was printed, so it tells a caller nothing about failure.
int32_t debugPrintf(const char* format, ...) {
    if (format == nullptr) {
        return 0;
    }
    debugOutput(format);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    return 0;
}

// Reads one entry ahead, so a folder that yields no entry answers null just like one that can't be
// opened. A non-null result must go to dirClose, which releases both the stream and the record.
DirRecord* dirOpen(const char* folder) {
    if (folder == nullptr) {
        return nullptr;
    }
    DIR* search = opendir(folder);
    if (search == nullptr) {
        return nullptr;
    }
    dirent* first = readdir(search);
    if (first == nullptr) {
        closedir(search);
        return nullptr;
    }
    auto* dir = new (std::nothrow) DirRecord{};
    if (dir == nullptr) {
        closedir(search);
        return nullptr;
    }
    dir->search = search;
    std::snprintf(dir->name, sizeof dir->name, "%s", first->d_name);
    return dir;
}

char* dirRead(DirRecord* dir) {
    if (dir == nullptr) {
        return nullptr;
    }
    // On the first call the name still holds the entry dirOpen read; reading on here would lose
    // it.
    if (dir->readCount++ == 0) {
        return dir->name;
    }
    dirent* entry = readdir(dir->search);
    if (entry == nullptr) {
        return nullptr;
    }
    // Overwrites the name handed out by the previous call, so callers must copy what they want to
    // keep.
    std::snprintf(dir->name, sizeof dir->name, "%s", entry->d_name);
    return dir->name;
}

int32_t dirClose(DirRecord* dir) {
    if (dir != nullptr) {
        closedir(dir->search);
        delete dir;
    }
    return 0;
}

// Cuts the text in place and keeps its position in *saved; pass null as text to continue. Runs of
// delimiters count as one: "a,,b" split at "," gives "a", then "b", then null.
char* strTokenize(char* text, const char* delimiters, char** saved) {
    if (saved == nullptr || delimiters == nullptr) {
        return nullptr;
    }
    char* p = text != nullptr ? text : *saved;
    if (p == nullptr) {
        return nullptr;
    }
    p += std::strspn(p, delimiters);
    if (*p == '\0') {
        *saved = p;
        return nullptr;
    }
    char* token = p;
    p += std::strcspn(p, delimiters);
    if (*p != '\0') {
        *p++ = '\0';
    }
    *saved = p;
    return token;
}

int32_t fileTruncate(int fd, int64_t length) {
    return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : -1;
}

int32_t statGet(const char* path, void* record20) {
    if (record20 != nullptr) {
        std::memset(record20, 0, 20);
    }
    struct stat st {};
    // The record stays zeros; the answer at least tells whether the path exists.
    return path != nullptr && stat(path, &st) == 0 ? 0 : -1;
}

}  // namespace tasklin
