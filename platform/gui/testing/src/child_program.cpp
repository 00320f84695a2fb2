// A window program started by a test as a user starts it, and how it ended.
#include "platform/gui/testing/child_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// Starts a program as a child of the test, polls every 50 ms for its end and stops it, with
// SIGTERM first and SIGKILL after five seconds; a wait that succeeds reaps the child, so its pid
// must not be used again afterwards.
extern char** environ;

namespace platform::gui::testing {

pid_t spawnProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int waitForExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

void stopProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (waitForExit(pid, 5) < 0) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, 5);
    }
}

}  // namespace platform::gui::testing
