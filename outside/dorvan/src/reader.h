// Reads and checks the library's XML files into their in-memory form.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model.h"

#include <pugixml.hpp>
#include <vector>

namespace dorvan {

/// The attributes of one element, taken from the tree in one pass and then looked up by name in
/// a flat table: readers ask an element for a dozen names, each of which the tree answers with a
/// walk of the element's attribute list. As in the tree, the first of several with one name
/// answers, and an absent name gives an empty text. The element must outlive the table.
class Attrs {
public:
    /// One attribute's text as a reader asks for it: false when the element has no such
    /// attribute, whose value is then empty.
    struct Text {
        const char* text = nullptr;
        explicit operator bool() const { return text != nullptr; }
        const char* value() const { return text ? text : ""; }
    };

    /// What a reader wanted of an attribute that it found missing or wrong: `phrase` says it
    /// ("0 or 1"), or when null it is a whole number from `lo` to `hi`.
    struct Expected {
        const char* name = nullptr;
        const char* phrase;
        int64_t lo;
        int64_t hi;
    };

    explicit Attrs(const pugi::xml_node& el);
    /// The attribute's text, taken with its name: no call into the tree.
    Text text(const char* name) const;

    /// Notes what attribute `name` should have been; the first note stands, as readers stop at
    /// the first wrong value. Kept for the error text.
    void expect(const char* name, const char* phrase, int64_t lo = 0, int64_t hi = 0) const;
    const Expected& expected() const { return expected_; }

private:
    struct Entry {
        const char* name;
        const char* value;
    };
    const Entry* find(const char* name) const;

    static constexpr size_t kInline = 16;
    // Only the first count_ entries are set: an element has a handful, not sixteen.
    Entry inline_[kInline];
    size_t count_ = 0;
    std::vector<Entry> more_;
    mutable Expected expected_;
};

constexpr uint32_t kResourceFormatMin = 1;
constexpr uint32_t kResourceFormatMax = 3;
constexpr uint32_t kCatalogFormatMin = 1;
constexpr uint32_t kCatalogFormatMax = 1;

/// Parses XML text; 7 when it ends before the document is whole (empty, blank or cut short),
/// 3 when it is otherwise not well-formed. `encoding` (when given) gets the one it was read in.
VeskErrorCode parseXml(const std::string& content, pugi::xml_document& xml,
                       pugi::xml_encoding* encoding = nullptr);
/// parseXml keeping the bytes of a document declared ISO-8859-1 as they stand instead of
/// turning them into UTF-8: a catalog names folders and files by the file system's bytes.
/// `encoding` (when given) gets the one its offsets count in.
VeskErrorCode parseXmlBytes(const std::string& content, pugi::xml_document& xml,
                            pugi::xml_encoding* encoding = nullptr);

/// What is wrong with an element where its parent has no place for one, with the line of
/// `content` (parsed in `encoding`) where it stands: "Line 4: <fiel> has no place in <catalog>:
/// it holds <folder> and <file>." `holds` says what the parent may hold.
std::string strayText(const pugi::xml_node& stray, const char* holds, const std::string& content,
                      pugi::xml_encoding encoding);

/// Answers "Wrong version." for the file at `path` (empty when it has none), whose root gives a
/// format version other than `lo` to `hi`: the call's detail names the file and the version.
VeskErrorCode wrongVersion(const pugi::xml_node& root, const std::string& path, uint32_t lo,
                           uint32_t hi);
/// The versions from `lo` to `hi` in words: "versions 1 to 3", "version 1".
std::string versionsText(uint32_t lo, uint32_t hi);

/// The kind a root element names (2, 3, 4, 1 for a catalog), or 0 for anything else.
VeskFileType rootKind(const pugi::xml_document& xml);

/// What readDocument found wrong with one record of a type, profile or language file (a
/// language's texts are its record): the record's element, the element where the fault lies
/// (the record or one inside it), what is wrong there as a clause, and another element the
/// clause refers to (the first of a duplicate). `what` stays empty when the document fails
/// outside its records.
struct Fault {
    pugi::xml_node record;
    pugi::xml_node at;
    std::string what;
    pugi::xml_node other;
};

/// Checks a parsed resource document of kind 2, 3 or 4 and fills `doc`. Answers 5, 9, 15, 21
/// or 3 for a bad document, or the kind's code (17, 18, 19) for another root; `fault` (when
/// given) gets the record at fault.
VeskErrorCode readDocument(const pugi::xml_document& xml, VeskFileType kind, Document& doc,
                           Fault* fault = nullptr);

/// The text that names the record of a fault, with the line of `content` (parsed in
/// `encoding`) where the fault lies, and says what is wrong with it; empty without a record.
std::string faultText(const Fault& fault, const std::string& content, pugi::xml_encoding encoding);

/// Reads a file of kind 0, 2, 3, 4 or 5 from disk (the path already resolved). `why` (when
/// given) gets faultText of a record that fails it.
VeskErrorCode loadDocument(const std::string& path, VeskFileType kind, Document& doc,
                           std::string* why = nullptr);

/// loadDocument of a path as a caller gave it (found as InputFile::open finds it), sharing the
/// result of an earlier load of the same path and kind while the file still holds the same
/// bytes: a file opened again and again is parsed once, and while its stamp shows no change it
/// is not read again either. Format files are never shared (their head comes from a sibling
/// file).
VeskErrorCode loadSharedDocument(std::string_view given, VeskFileType kind,
                                 std::shared_ptr<const Document>& doc, std::string* why = nullptr);

/// Reads resource XML text of any kind; the fuzzer's entry. `why` (when given) gets faultText
/// of a record that fails it.
VeskErrorCode parseDocumentText(const std::string& content, Document& doc,
                                std::string* why = nullptr);

}  // namespace dorvan

namespace dorvan {
/// The text of a document as the library writes it: UTF-8 with a declaration, CRLF line ends.
std::string xmlText(const pugi::xml_document& xml);
/// The same with another encoding named in the declaration; the texts' bytes go out as they
/// stand.
std::string xmlText(const pugi::xml_document& xml, const char* encoding);
}  // namespace dorvan
