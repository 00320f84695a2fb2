// Placing the contending threads of a lock benchmark: two on each of two processors.
#pragma once

#include <pthread.h>
#include <sched.h>

namespace tasklin_bench {

/// Pins the calling thread to one of the first two processors the process may run on, even
/// threads to the first and odd ones to the second, and restores the thread's own set when it
/// goes: every lock then meets four threads on two processors placed alike, however many
/// processors the process was given, instead of whatever placement the scheduler drifts to.
/// With one processor, or where the set cannot be read or changed, the thread stays as it was.
class PinToPair {
public:
    explicit PinToPair(int threadIndex) {
        if (pthread_getaffinity_np(pthread_self(), sizeof own_, &own_) != 0) {
            return;
        }
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
            if (CPU_ISSET(cpu, &own_)) {
                pair_[found++] = cpu;
            }
        }
        if (found < 2) {
            return;  // one processor: nothing to place
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pair_[threadIndex % 2], &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~PinToPair() {
        if (pinned_) {
            pthread_setaffinity_np(pthread_self(), sizeof own_, &own_);
        }
    }
    PinToPair(const PinToPair&) = delete;
    PinToPair& operator=(const PinToPair&) = delete;

private:
    cpu_set_t own_{};
    int pair_[2] = {0, 0};
    bool pinned_ = false;
};

}  // namespace tasklin_bench
