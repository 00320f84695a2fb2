// Reading an XML file into a DOM with the editor's load options and messages, and saving one.
#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

namespace platform::base {
class FileSystem;
}

namespace pemlin {

/// The largest XML file the editor reads: far beyond any report folder, and what a DOM of it
/// takes still fits in memory.
inline constexpr uint64_t kMaxXmlFileBytes = uint64_t(256) << 20;

/// Loads path into dom keeping comments, declarations and processing instructions; white space
/// between elements is dropped unless keepBlankText. On failure *error (when given) gets
/// "Failed loading %s: %s (%s)" with the system's reason, or "Failed loading %s: %s" with the
/// parser's, or "Failed loading %s: %s" with why a file that is no regular file or larger than
/// kMaxXmlFileBytes is refused (it is opened without waiting), and dom is left empty. *encoding
/// (when given) receives the file's encoding.
bool LoadXmlFile(const std::string& path, pugi::xml_document& dom, std::string* error,
                 pugi::xml_encoding* encoding = nullptr, bool keepBlankText = false);

/// The parser's reason for a failed parse of text, with the line and column.
std::string parseReason(const pugi::xml_parse_result& result, const std::string& text);

/// Writes dom to path in encoding, indented by tabs with CR LF line ends, through a temporary
/// file renamed over the old one; a file that may not be written is refused. On failure the old
/// file is whole and *error names the reason. fs defaults to the real file system.
bool SaveXmlFile(const pugi::xml_document& dom, const std::string& path,
                 pugi::xml_encoding encoding, std::string* error,
                 platform::base::FileSystem* fs = nullptr);

/// The folder part of a path: the text before its last '/' ("" when there is none).
std::string folderOf(const std::string& path);

}  // namespace pemlin
