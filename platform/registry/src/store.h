// Where each hive's files are, and the load, lock and commit steps around every call.
#pragma once

#include <functional>
#include <string>

#include "platform/registry.h"
#include "tree.h"

namespace platform::registry::detail {

/// Runs op on the current tree of a hive (ClassesRoot is LocalMachine), in one process-wide
/// critical section. A read sees the files as they are now (reloaded when they changed). A
/// write takes the hive's file lock, reloads, runs op and, when op succeeded and changed the
/// text of a file, writes that file atomically before the lock is let go. op must leave the
/// tree untouched when it fails. Never throws.
Result withHive(Hive hive, bool write, const std::function<Result(Node& root)>& op);

/// Whether the hive may not be written by this process.
bool isReadOnly(Hive hive);

/// Sets the message that lastMessage() gives on this thread.
void setLastMessage(std::string message);

/// The names of a hive in files ("HKLM") and in key lines ("HKEY_LOCAL_MACHINE").
const char* hiveFileName(Hive hive);
const char* hiveRootName(Hive hive);

}  // namespace platform::registry::detail
