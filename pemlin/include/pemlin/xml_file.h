// Reading an XML file into a DOM with the editor's load options and messages, and saving one.
#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "pemlin/charset.h"

namespace platform::base {
class FileSystem;
}

namespace pemlin {

/// The largest XML file the editor reads: far beyond any report folder, and what a DOM of it
/// takes still fits in memory.
inline constexpr uint64_t kMaxXmlFileBytes = uint64_t(256) << 20;

/// The deepest nesting of elements that the editor reads and writes: as deep as common XML
/// readers go (the report's page renderer and xmllint refuse a file nested deeper), and the
/// indented save of a deeper file grows with the square of its depth.
inline constexpr int kMaxXmlDepth = 256;

/// The first element below top, in document order, that lies more than limit elements deep (the
/// children of top lie one deep); none when none does. Walks without recursion.
pugi::xml_node nestedBeyond(pugi::xml_node top, int limit);

/// How a file was written: its encoding, whether it began with a byte-order mark, and for
/// encoding_latin1 the single-byte charset that it declares.
struct XmlForm {
    pugi::xml_encoding encoding = pugi::encoding_latin1;
    bool bom = false;
    Charset charset = Charset::Latin1;
    XmlForm() = default;
    XmlForm(pugi::xml_encoding e, bool b = false, Charset c = Charset::Latin1)
        : encoding(e), bom(b), charset(c) {}
};

/// Loads path into dom keeping comments, declarations, the document type and processing
/// instructions; white space between elements is dropped unless keepBlankText. References to
/// the entities that the document type declares are replaced by their values. On failure
/// *error (when given) gets "Failed loading %s: %s (%s)" with the system's reason, or "Failed
/// loading %s: %s" with the parser's, or with why a file that is no regular file, larger than
/// kMaxXmlFileBytes (it is opened without waiting) or nested deeper than kMaxXmlDepth is refused,
/// and dom is left empty. *form
/// (when given) receives how the file was written.
/// With forSaving, for a file that the editor writes again, it also refuses what the parser
/// takes but XML readers refuse (xmlcheck::controlFault, xmlcheck::markupFault).
bool LoadXmlFile(const std::string& path, pugi::xml_document& dom, std::string* error,
                 XmlForm* form = nullptr, bool keepBlankText = false, bool forSaving = false);

/// The parser's reason for a failed parse of text, with the line and column.
std::string parseReason(const pugi::xml_parse_result& result, const std::string& text);

/// Writes dom to path as form says, indented by tabs with CR LF line ends, through a temporary
/// file renamed over the old one; a file or a folder that may not be written is refused. Characters
/// that a single-byte charset cannot hold become character references; where none can stand (a
/// name, a comment) the save fails and nothing is written, and the reason names the character,
/// what it stands in and the start of the nearest element around it with an id. On failure the
/// old file is whole and *error gives the reason (without the path). fs defaults to the real
/// file system.
bool SaveXmlFile(const pugi::xml_document& dom, const std::string& path, const XmlForm& form,
                 std::string* error, platform::base::FileSystem* fs = nullptr);

/// Whether a failed stat's error says that nothing is at the path (no such file, a link to none,
/// a part of the path that is no folder), rather than that what is there cannot be reached (a
/// link that leads to itself, a folder that may not be searched).
bool nothingAt(int statError);

/// The folder part of a path: the text before its last '/' ("" when there is none).
std::string folderOf(const std::string& path);

}  // namespace pemlin
