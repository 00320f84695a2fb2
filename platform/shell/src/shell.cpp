// The desktop opener: posix_spawn with an argument vector, a background reaper per child.
#include "platform/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace platform::shell {

namespace {

int32_t resultOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kAccessDenied;
        case ENOMEM:
        case EAGAIN:
            return kOutOfMemory;
        default:
            return kBadFormat;
    }
}

/// Why a path cannot be launched, or 0 when it exists.
int32_t checkExists(const std::string& path) {
    if (path.empty()) {
        return kFileNotFound;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return resultOfErrno(errno);
    }
    return 0;
}

void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child is reaped by nobody until the host ends; it still runs.
    }
}

// How long the desktop's opener is given to say that it found nothing to open a document with:
// xdg-open tries one browser after another, which on a busy machine takes about a second, but
// may run as long as a browser it starts in the foreground, so one still running then is taken
// as started.
constexpr std::chrono::milliseconds kOpenerAnswerTime{3000};

/// What the opener's exit status says: xdg-open exits 2 for a file it cannot find and 3 or 4
/// when no tool could open it or the one it chose failed.
int32_t resultOfOpenerExit(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return kStarted;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        return kFileNotFound;
    }
    return kNoAssociation;
}

/// Waits (bounded) for the opener's answer; one still running is reaped in the background.
int32_t awaitOpener(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + kOpenerAnswerTime;
    std::chrono::milliseconds pause{1};
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return resultOfOpenerExit(status);
        }
        if (done < 0 && errno != EINTR) {
            // Reaped by the system already (the host ignores SIGCHLD): nothing to say.
            return kStarted;
        }
        if (std::chrono::steady_clock::now() >= end) {
            reapInBackground(pid);
            return kStarted;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

/// Spawns argv[0] (searched on PATH when `search`), answering the spawn's errno (0 on success).
int spawn(const std::vector<std::string>& argv, bool search, pid_t* pid) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
        return rc;
    }
    posix_spawnattr_t attr;
    if (int rc = posix_spawnattr_init(&attr); rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    // The host's descriptors (registry locks, sockets, the display) stay with the host.
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(&attr, &none);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(&attr, &all);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (rc == 0) {
        rc = search ? posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ)
                    : posix_spawn(pid, args[0], &actions, &attr, args.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

class DesktopOpener final : public Opener {
public:
    int32_t OpenDocument(const std::string& path) override { return openDocument(path).result; }
    int32_t RunProgram(const std::string& program,
                       const std::vector<std::string>& arguments) override {
        return runProgram(program, arguments).result;
    }
};

}  // namespace

Opener& desktopOpener() {
    static DesktopOpener opener;
    return opener;
}

Launch openDocument(const std::string& path) {
    Launch launch;
    if (int32_t missing = checkExists(path); missing != 0) {
        launch.result = missing;
        return launch;
    }
    // "--" is not understood by xdg-open; a leading "-" is kept from reading as an option by
    // making the path absolute or explicitly relative.
    std::string target = path;
    if (target[0] == '-') {
        target = "./" + target;
    }
    int rc = spawn({"xdg-open", target}, true, &launch.pid);
    if (rc != 0) {
        launch.result = rc == ENOENT || rc == EACCES ? kNoAssociation : resultOfErrno(rc);
        return launch;
    }
    launch.result = awaitOpener(launch.pid);
    return launch;
}

Launch runProgram(const std::string& program, const std::vector<std::string>& arguments) {
    Launch launch;
    if (int32_t missing = checkExists(program); missing != 0) {
        launch.result = missing;
        return launch;
    }
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A program path without a folder is taken from the current folder, never from PATH.
    if (program.find('/') == std::string::npos) {
        argv[0] = "./" + program;
    }
    int rc = spawn(argv, false, &launch.pid);
    if (rc != 0) {
        launch.result = resultOfErrno(rc);
        return launch;
    }
    launch.result = kStarted;
    reapInBackground(launch.pid);
    return launch;
}

}  // namespace platform::shell
