// A window program started by a test as a user starts it, and how it ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::gui::testing {

/// Starts a program with an argument vector (no shell) and this process's environment; its
/// process id, or -1.
pid_t spawnProgram(const std::vector<std::string>& args);

/// The exit status of a started program (128 + the signal for one killed), or -1 when it is
/// still running after `seconds`.
int waitForExit(pid_t pid, int seconds);

/// Ends a started program that is still running: asked first, then killed.
void stopProgram(pid_t pid);

}  // namespace platform::gui::testing
