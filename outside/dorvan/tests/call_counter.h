// Counts the file-system calls that the library makes on the calling thread.
#pragma once

namespace dorvan_test {

/// The calls counted, each by the C library function of that name.
enum class Call { Stat, Lstat, Open, Readlink, Count };

/// While one lives, the calls of its thread are counted; they still reach the system.
class CallCounter {
public:
    CallCounter();
    ~CallCounter();
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    int calls(Call call) const;
    /// Every call counted so far, of any kind.
    int total() const;
    void reset();
};

}  // namespace dorvan_test
