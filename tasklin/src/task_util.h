// Small library-internal helpers beside the tasks: counters, debug print, folders, tokens,
// files.
#pragma once

#include <dirent.h>

#include <cstdint>

namespace tasklin {

struct DirRecord {
    DIR* search;
    int32_t readCount;
    char name[256];  // one entry name; NAME_MAX fits whole
};

int32_t perfCounterGet(int64_t* counter);
int32_t perfFrequencyGet(int64_t* frequency);
int32_t debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
DirRecord* dirOpen(const char* folder);
char* dirRead(DirRecord* dir);
int32_t dirClose(DirRecord* dir);
char* strTokenize(char* text, const char* delimiters, char** saved);
int32_t fileTruncate(int fd, int64_t length);
int32_t statGet(const char* path, void* record20);

}  // namespace tasklin
