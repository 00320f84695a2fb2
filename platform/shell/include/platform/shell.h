// Opening a document, folder or web page with the desktop's opener, and starting a program.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::shell {

/// Launch results in the numbering the callers show reasons for: above 32 means started.
inline constexpr int32_t kStarted = 33;
inline constexpr int32_t kFileNotFound = 2;
inline constexpr int32_t kPathNotFound = 3;
inline constexpr int32_t kAccessDenied = 5;
inline constexpr int32_t kOutOfMemory = 8;
inline constexpr int32_t kBadFormat = 11;
inline constexpr int32_t kNoAssociation = 31;

/// True when a launch result means the child was started.
constexpr bool started(int32_t result) {
    return result > 32;
}

/// What starts documents and programs for a window program; tests hand in a recording one.
class Opener {
public:
    virtual ~Opener() = default;

    /// Opens a file or folder with the desktop's opener ("xdg-open" found on PATH), never running
    /// the file itself. kFileNotFound or kPathNotFound when it does not exist, kNoAssociation when
    /// no opener can be started or the opener says within 3 seconds that it found nothing to open
    /// the file with (or that what it chose failed).
    virtual int32_t OpenDocument(const std::string& path) = 0;

    /// Starts an executable file with `arguments`, each passed as one argument whatever it holds
    /// (no shell sees them). kFileNotFound, kAccessDenied (not executable), kBadFormat (not a
    /// program) or kOutOfMemory when it cannot be started.
    virtual int32_t RunProgram(const std::string& program,
                               const std::vector<std::string>& arguments) = 0;
};

/// The real opener. Children start with the standard input from /dev/null, no inherited
/// descriptor above the standard three, default signal handling and an empty signal mask. A
/// program is never waited for; the desktop's opener is waited for up to 3 seconds, for its
/// failure, as it may live as long as the browser it starts. Children still running are reaped
/// in the background so none is left a zombie.
Opener& desktopOpener();

/// One start of a child: the result and, when started, its process id.
struct Launch {
    int32_t result = kFileNotFound;
    pid_t pid = 0;
};

/// What desktopOpener() does, with the child's id for callers that must follow it (tests).
Launch openDocument(const std::string& path);
Launch runProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform::shell
