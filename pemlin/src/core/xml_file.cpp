// Loading and saving the editor's XML files.
#include "pemlin/xml_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pemlin/strings.h"
#include "pemlin/xml_check.h"
#include "pemlin/xml_text.h"
#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/error_text.h"
#include "platform/base/file_system.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"

namespace pemlin {

namespace {

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

/// "line L, column C" of offset at in text; in UTF-8 text a column is a character.
std::string lineColumn(const std::string& text, size_t at, bool utf8 = false) {
    int line = 1;
    int column = 1;
    const size_t end = std::min(at, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if (!utf8 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return platform::base::format("line %d, column %d", line, column);
}

/// Whether charset holds every character of the UTF-8 text.
bool heldBy(Charset charset, std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        platform::base::nextUtf8(utf8, &i, &cp);
        if (!byteOf(charset, cp)) {
            return false;
        }
    }
    return true;
}

/// The first node, in document order, with a character that charset cannot hold where no
/// reference can stand: in a name, a comment, a processing instruction, the document type.
struct UnwritableFinder : pugi::xml_tree_walker {
    Charset charset;
    pugi::xml_node found;
    explicit UnwritableFinder(Charset c) : charset(c) {}
    bool unwritable(pugi::xml_node node) const {
        switch (node.type()) {
            case pugi::node_element:
            case pugi::node_declaration:
                for (const pugi::xml_attribute attribute : node.attributes()) {
                    if (!heldBy(charset, attribute.name()) ||
                        (node.type() == pugi::node_declaration &&
                         !heldBy(charset, attribute.value()))) {
                        return true;
                    }
                }
                return !heldBy(charset, node.name());
            case pugi::node_pi:
                return !heldBy(charset, node.name()) || !heldBy(charset, node.value());
            case pugi::node_comment:
            case pugi::node_doctype:
                return !heldBy(charset, node.value());
            default:
                return false;
        }
    }
    bool for_each(pugi::xml_node& node) override {
        if (unwritable(node)) {
            found = node;
        }
        return !found;
    }
};

/// Where the character stands that a save in charset refused: the start of the nearest
/// element around it with an id, as the user knows the hint (" (inside <hint id=\"x\">)"),
/// or "" when no such element is around it.
std::string placeOfUnwritable(const pugi::xml_document& dom, Charset charset) {
    UnwritableFinder finder(charset);
    pugi::xml_node top = dom;
    top.traverse(finder);
    for (pugi::xml_node node = finder.found; node; node = node.parent()) {
        if (node.type() == pugi::node_element && node.attribute("id")) {
            std::string start;
            const std::string utf8 =
                platform::base::format("<%s id=\"%s\">", node.name(), node.attribute("id").value());
            xmltext::toLatin1(utf8, xmltext::Outside::Reference, &start, nullptr);
            return " (inside " + start + ")";
        }
    }
    return {};
}

}  // namespace

std::string parseReason(const pugi::xml_parse_result& result, const std::string& text) {
    return platform::base::format(
        "%s at %s", result.description(),
        lineColumn(text, static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0))));
}

bool LoadXmlFile(const std::string& path, pugi::xml_document& dom, std::string* error,
                 XmlForm* form, bool keepBlankText, bool forSaving) {
    dom.reset();
    // As the title and the recent-file list show it.
    const std::string shown = platform::base::pathAsShown(path);
    std::string text;
    const platform::base::BoundedRead read = platform::base::readBoundedFile(
        platform::base::realFileSystem(), path, kMaxXmlFileBytes, &text);
    if (read.refusal != platform::base::ReadRefusal::None) {
        if (error) {
            *error = platform::base::format(loadString(kIdsFailedLoading), shown, read.why);
        }
        return false;
    }
    if (!read) {
        if (error) {
            *error = platform::base::format(
                loadString(kIdsFailedLoadingSystem), shown,
                read.error == ENOENT ? "File was not found" : "File could not be read",
                platform::base::systemErrorText(read.error));
        }
        return false;
    }
    // A wide file is read as UTF-8, so that the entities below are found in it too; it is
    // saved again as it was.
    bool bom = false;
    pugi::xml_encoding wide = xmltext::wideEncoding(text, &bom);
    if (wide != pugi::encoding_auto) {
        std::string utf8;
        if (!xmltext::decodeWide(text, wide, &utf8)) {
            if (error) {
                *error = platform::base::format(loadString(kIdsFailedLoading), shown,
                                                "the file holds a unit that is no character");
            }
            return false;
        }
        text = std::move(utf8);
    } else {
        bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    }
    // pugixml reads a declared encoding that it does not know as UTF-8, and bytes that are no
    // UTF-8 as they stand: a save would then write the edits as UTF-8 under the old name.
    pugi::xml_encoding narrow = pugi::encoding_utf8;
    Charset charset = Charset::Latin1;
    if (wide == pugi::encoding_auto) {
        std::string why;
        narrow = xmltext::narrowEncoding(text, &why, &charset);
        if (narrow == pugi::encoding_auto) {
            if (error) {
                *error = platform::base::format(loadString(kIdsFailedLoading), shown, why);
            }
            return false;
        }
    }
    // pugixml reads no other single-byte charset than Latin-1: such a file is read as the UTF-8
    // of its characters, and each byte stays one column.
    const bool decoded = narrow == pugi::encoding_latin1 && charset != Charset::Latin1;
    if (decoded) {
        text = charsetToUtf8(text, charset);
        narrow = pugi::encoding_utf8;
    }
    // pugixml keeps a reference to an entity of the document's own declaration as text, which
    // a save would then write escaped: the values take their place before the parse.
    text = xmltext::expandEntities(text);
    // A reference that is left (to an external or undeclared entity, or one past the bound of
    // the expansion) would be saved as text and change what the hint says.
    size_t at = 0;
    if (const std::string reason = xmltext::unresolvedReference(text, &at); !reason.empty()) {
        if (error) {
            const bool entity = reason.rfind("Reference", 0) == 0;
            *error = platform::base::format(
                loadString(kIdsFailedLoading), shown,
                platform::base::format("%s at %s%s", reason, lineColumn(text, at, decoded),
                                       entity ? ": the editor keeps only the entities that the "
                                                "file defines in itself"
                                              : ""));
        }
        return false;
    }
    // The parser takes control characters in silence; saved again, they would make a file that
    // XML readers refuse.
    if (const xmlcheck::Fault fault =
            forSaving ? xmlcheck::controlFault(text, narrow != pugi::encoding_latin1)
                      : xmlcheck::Fault()) {
        if (error) {
            *error = platform::base::format(
                loadString(kIdsFailedLoading), shown,
                platform::base::format("%s at %s", fault.reason,
                                       lineColumn(text, static_cast<size_t>(fault.offset),
                                                  narrow != pugi::encoding_latin1)));
        }
        return false;
    }
    const unsigned options = pugi::parse_full | (keepBlankText ? pugi::parse_ws_pcdata : 0u);
    const pugi::xml_parse_result result =
        dom.load_buffer(text.data(), text.size(), options, narrow);
    if (!result) {
        dom.reset();
        if (error) {
            const size_t offset = static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0));
            *error = platform::base::format(
                loadString(kIdsFailedLoading), shown,
                decoded ? platform::base::format("%s at %s", result.description(),
                                                 lineColumn(text, offset, true))
                        : parseReason(result, text));
        }
        return false;
    }
    // So it takes names that hold characters no name may hold, an attribute named twice and
    // nesting deeper than XML readers go.
    // The depth is checked in every file: the tree's walks of a report file recurse.
    xmlcheck::Fault fault;
    if (forSaving) {
        fault = xmlcheck::markupFault(dom, kMaxXmlDepth);
    } else if (nestedBeyond(dom, kMaxXmlDepth)) {
        fault.reason = platform::base::format("its elements nest more than %d deep", kMaxXmlDepth);
    }
    if (fault) {
        dom.reset();
        if (error) {
            std::string where;
            if (fault.offset >= 0) {
                // The parser's offsets count the UTF-8 that it made of a Latin-1 file.
                const std::string parsed =
                    narrow == pugi::encoding_latin1 ? platform::base::latin1ToUtf8(text) : text;
                where = " at " + lineColumn(parsed, static_cast<size_t>(fault.offset), true);
            }
            *error =
                platform::base::format(loadString(kIdsFailedLoading), shown, fault.reason + where);
        }
        return false;
    }
    if (form) {
        *form = XmlForm(wide != pugi::encoding_auto ? wide
                        : decoded                   ? pugi::encoding_latin1
                                                    : result.encoding,
                        bom, charset);
    }
    return true;
}

bool SaveXmlFile(const pugi::xml_document& dom, const std::string& path, const XmlForm& form,
                 std::string* error, platform::base::FileSystem* fs) {
    // Renaming over a read-only file would succeed in a writable folder: refuse it as the
    // file system would refuse writing it. A file without any write permission is read-only
    // also for a user whom the system lets write everything.
    auto readOnly = [](const std::string& name) {
        struct stat st {};
        return ::stat(name.c_str(), &st) == 0 &&
               ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                ::access(name.c_str(), W_OK) != 0);
    };
    if (readOnly(path)) {
        if (error) {
            *error = platform::base::systemErrorText(EACCES);
        }
        return false;
    }
    // The same holds for the folder that the new file is renamed into, the folder of a
    // link's target where the path is a link.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const std::string folder = target.find('/') == std::string::npos ? "." : folderOf(target);
    if (readOnly(folder.empty() ? "/" : folder)) {
        if (error) {
            *error = "its folder cannot be written: " + platform::base::systemErrorText(EACCES);
        }
        return false;
    }
    // Written as UTF-8 first: the line ends are turned there, and the characters that the
    // file's encoding cannot hold are seen before anything is written.
    StringWriter writer;
    dom.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const bool wide =
        form.encoding != pugi::encoding_latin1 && form.encoding != pugi::encoding_utf8;
    std::string bytes;
    if (!xmltext::encode(platform::base::toCrlf(writer.out), form.encoding, form.bom || wide,
                         &bytes, error, form.charset)) {
        if (error && form.encoding == pugi::encoding_latin1) {
            *error += placeOfUnwritable(dom, form.charset);
        }
        return false;
    }
    std::string why;
    if (!platform::base::writeFileAtomic(path, bytes, platform::base::LineEnds::AsIs, &why, fs)) {
        // The writer names the file; the caller names it once.
        const std::string named = "cannot write " + path + ": ";
        if (error) {
            *error = why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why;
        }
        return false;
    }
    return true;
}

pugi::xml_node nestedBeyond(pugi::xml_node top, int limit) {
    int level = 1;  // of node
    for (pugi::xml_node node = top.first_child(); node;) {
        if (level > limit && node.type() == pugi::node_element) {
            return node;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++level;
            continue;
        }
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            --level;
        }
        node = node == top ? pugi::xml_node() : node.next_sibling();
    }
    return {};
}

bool nothingAt(int statError) {
    return statError == ENOENT || statError == ENOTDIR;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A file at the root is in "/", not in the working folder that "" would stand for.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace pemlin
