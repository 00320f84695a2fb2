// Counts the file-system calls that the library makes on the calling thread.
//
// The test program defines these C library functions itself, so the library's objects linked
// into it call them here; each forwards to the next definition, the C library's own.
#include "call_counter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

namespace dorvan_test {
namespace {

thread_local bool tCounting = false;
thread_local int tCalls[static_cast<int>(Call::Count)] = {};

void count(Call call) {
    if (tCounting)
        ++tCalls[static_cast<int>(call)];
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

CallCounter::CallCounter() {
    reset();
    tCounting = true;
}

CallCounter::~CallCounter() {
    tCounting = false;
}

int CallCounter::calls(Call call) const {
    return tCalls[static_cast<int>(call)];
}

int CallCounter::total() const {
    int sum = 0;
    for (int n : tCalls)
        sum += n;
    return sum;
}

void CallCounter::reset() {
    for (int& n : tCalls)
        n = 0;
}

}  // namespace dorvan_test

using dorvan_test::Call;

extern "C" {

int stat(const char* path, struct stat* buf) noexcept {
    static auto real = dorvan_test::next<int (*)(const char*, struct stat*)>("stat");
    dorvan_test::count(Call::Stat);
    return real(path, buf);
}

int lstat(const char* path, struct stat* buf) noexcept {
    static auto real = dorvan_test::next<int (*)(const char*, struct stat*)>("lstat");
    dorvan_test::count(Call::Lstat);
    return real(path, buf);
}

int open(const char* path, int flags, ...) {
    static auto real = dorvan_test::next<int (*)(const char*, int, ...)>("open");
    dorvan_test::count(Call::Open);
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return real(path, flags, mode);
}

ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
    static auto real = dorvan_test::next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    dorvan_test::count(Call::Readlink);
    return real(path, buffer, size);
}

}  // extern "C"
