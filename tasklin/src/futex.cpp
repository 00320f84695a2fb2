// Futex waits; inside a task they are deletion points.
#include "futex.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "posix.h"

namespace tasklin {
namespace {

long sleepOn(std::atomic<int32_t>& word, int32_t value, const timespec* deadline) {
    return syscall(SYS_futex, reinterpret_cast<int32_t*>(&word),
                   FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, value, deadline, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

// A deletion may unwind from any instruction in here (asynchronous cancellation, as the C
// library itself allows around its blocking calls), so this function holds nothing that needs
// a cleanup and has no exception table of its own; it is never inlined, so the caller's
// cleanups see an ordinary call. A deletion already pending ends the task when the type is
// switched.
[[gnu::noinline]] long sleepCancellable(std::atomic<int32_t>& word, int32_t value,
                                        const timespec* deadline) {
    int type;
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &type);
    const long rc = sleepOn(word, value, deadline);
    const int error = errno;
    pthread_setcanceltype(type, &type);
    errno = error;
    return rc;
}

/// Passes a wake on when a deletion unwinds out of the sleep.
class PassOnWake {
public:
    explicit PassOnWake(std::atomic<int32_t>& word) : word_(word) {}
    ~PassOnWake() {
        if (armed_) {
            futexWake(word_, 1);
        }
    }
    PassOnWake(const PassOnWake&) = delete;
    PassOnWake& operator=(const PassOnWake&) = delete;
    void disarm() { armed_ = false; }

private:
    std::atomic<int32_t>& word_;
    bool armed_ = true;
};

}  // namespace

FutexSleep futexWait(std::atomic<int32_t>& word, int32_t value, const timespec* deadline) {
    long rc;
    int error;
    {
        CancelWindow window;
        if (window.opened()) {
            PassOnWake passOn(word);
            rc = sleepCancellable(word, value, deadline);
            error = errno;
            // A deletion whose signal was taken by another handler is still pending here.
            pthread_testcancel();
            passOn.disarm();
        } else {
            rc = sleepOn(word, value, deadline);
            error = errno;
        }
    }
    return rc == -1 && error == ETIMEDOUT ? FutexSleep::TimedOut : FutexSleep::Woken;
}

void futexWake(std::atomic<int32_t>& word, int32_t count) {
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, count,
            nullptr, nullptr, 0);
}

}  // namespace tasklin
