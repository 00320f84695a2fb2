// The REGEDIT4 text form of a hive: writing it and reading it back.
#pragma once

#include <string>
#include <string_view>

#include "tree.h"

namespace platform::registry::detail {

/// Which keys a text holds: the persistent ones (the hive file), or only the volatile ones
/// (the volatile file, whose keys may hang below persistent ones).
enum class Part { Persistent, Volatile };

/// The text of the keys of one part below root, in CRLF lines, keys in ascending order,
/// values in their order. rootName is "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
std::string writeHive(const Node& root, std::string_view rootName, Part part);

struct ParseError {
    int line = 0;
    std::string message;
};

/// Adds the keys and values of text to root. For the persistent part, missing ancestors of a
/// key are made; for the volatile part every key read is volatile and a key whose parent is
/// missing is dropped with its values (its persistent parent was deleted). False with *error
/// set when the text is not a hive of rootName.
bool readHive(std::string_view text, std::string_view rootName, Part part, Node& root,
              ParseError* error);

}  // namespace platform::registry::detail
