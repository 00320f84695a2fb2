// Runs a piece of a test in a child process with a time limit, so a call that hangs or eats
// memory fails its test instead of stalling the whole run.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace platform::testing {

/// Whether the address space may be limited: the sanitizers reserve far more than they use.
inline constexpr bool kCanLimitAddressSpace =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

/// How the child ended.
struct ChildOutcome {
    bool finished = false;  ///< it ended by itself within the limit
    int exitCode = -1;      ///< its exit code when it finished normally, else -1
    std::string describe() const {
        return finished ? "exit code " + std::to_string(exitCode) : "killed at the time limit";
    }
};

/// Runs body in a forked child, whose exit code is body's result, and waits at most limit.
/// The child may use at most memoryLimit bytes of address space, so a read without bound
/// fails there instead of filling the machine (under a sanitizer only the time limit holds). A
/// child still running at the limit is killed.
inline ChildOutcome finishesWithin(std::chrono::seconds limit, const std::function<int()>& body,
                                   rlim_t memoryLimit = rlim_t(4) << 30) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        if (kCanLimitAddressSpace) {
            const rlimit memory{memoryLimit, memoryLimit};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        int code = 100;
        try {
            code = body();
        } catch (...) {
            code = 101;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    ChildOutcome outcome;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            outcome.finished = true;
            outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return outcome;
        }
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace platform::testing
