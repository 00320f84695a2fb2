// XML as text: what each run of a document or of a piece of markup is, its single-byte forms
// with character references, its other encodings, and the expansion of the entities that its
// own document type declares.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "pemlin/charset.h"

namespace pemlin::xmltext {

/// What a run of XML text is part of.
enum class Part {
    Text,        ///< character data between tags
    Markup,      ///< a tag's delimiters, names, blanks and '=' (quotes of values included)
    Value,       ///< the text of an attribute value, without its quotes
    Comment,     ///< a comment with its delimiters
    Cdata,       ///< a CDATA section with its delimiters
    Processing,  ///< a processing instruction or the XML declaration, with its delimiters
    Doctype,     ///< a document type declaration or other "<!" markup, with its delimiters
};

/// Calls run for each run of xml in order; the runs cover xml whole. Markup that ends early
/// (a piece being typed) runs to the end as what it began.
void scan(std::string_view xml, const std::function<void(Part, std::string_view)>& run);

/// How toCharset treats a character that the charset cannot hold where no reference can stand (in
/// names, comments, processing instructions and the document type).
enum class Outside {
    Refuse,     ///< the conversion fails: a file must not change what such a run says
    Reference,  ///< the reference is written there too: the characters stay readable
};

/// UTF-8 XML (a document or a piece of markup) in charset. A character that the charset cannot
/// hold becomes a character reference ("&#8364;") in text and attribute values; a CDATA section
/// is closed before it and opened again after it, so the reference stands between two sections.
/// A byte that is no UTF-8 is taken for the Latin-1 character of its value (in Latin-1 it stays
/// as it is). With Outside::Refuse a character that no reference can carry gives false and *err
/// (when given) names it, where it stands and the charset; *out is then unchanged.
bool toCharset(std::string_view utf8, Charset charset, Outside outside, std::string* out,
               std::string* err);

/// toCharset in Latin-1.
bool toLatin1(std::string_view utf8, Outside outside, std::string* out, std::string* err);

/// UTF-8 XML (a document or a piece of markup) as UTF-8 in which each character that Latin-1
/// cannot hold is a character reference where XML reads one as that character: in text and
/// attribute values, and between two CDATA sections where it stood in one. In names, comments,
/// processing instructions and the document type, where a reference would be text of its own,
/// the character stays as it is. A byte that is no UTF-8 is taken for the Latin-1 character of
/// its value, so the result is UTF-8 throughout.
std::string latin1References(std::string_view utf8);

/// UTF-8 text in encoding (UTF-16 or UTF-32 of either byte order, UTF-8, or for
/// encoding_latin1 the single-byte charset through toCharset with Outside::Refuse), with the
/// byte-order mark when bom; false with *err when a character cannot be written.
bool encode(std::string_view utf8, pugi::xml_encoding encoding, bool bom, std::string* out,
            std::string* err, Charset charset = Charset::Latin1);

/// The encoding of a document in UTF-16 or UTF-32 as its byte-order mark or its first
/// character '<' shows, with whether a mark is there; encoding_auto for any other document.
pugi::xml_encoding wideEncoding(std::string_view bytes, bool* bom);

/// A UTF-16 or UTF-32 document (as wideEncoding found) as UTF-8 without its mark; false when it
/// holds a unit that is no character (a lone surrogate, a value beyond U+10FFFF, a cut unit).
bool decodeWide(std::string_view bytes, pugi::xml_encoding encoding, std::string* utf8);

/// The first reference in the text and attribute values of xml that XML resolves by itself
/// neither: one to an entity other than the five predefined ones, or a character reference to no
/// character. Returns why ("Reference to undefined entity 'x'", "Invalid character reference
/// '&#0;'") with its offset in *at, or "" when there is none. A lone '&' is no reference.
std::string unresolvedReference(std::string_view xml, size_t* at);

/// The encoding in which an 8-bit document (no UTF-16 or UTF-32) is read: UTF-8 after a UTF-8
/// byte-order mark, without a declared encoding or where UTF-8 is declared; encoding_latin1
/// where a name of a single-byte charset is declared, with the charset in *charset (when
/// given). A document in UTF-8 must hold UTF-8 only, one in a charset only bytes that are
/// characters of it. Any other declared encoding, a UTF-8 mark before another declared encoding,
/// or a byte that is no character of the encoding (with its line and column) gives
/// encoding_auto with *why (when given) saying so: the editor would write the document as
/// another encoding than it declares.
pugi::xml_encoding narrowEncoding(std::string_view bytes, std::string* why,
                                  Charset* charset = nullptr);

/// Text of an 8-bit document (Latin-1 or UTF-8) with the references to the general entities
/// that its internal document type declares replaced by their values, in text and attribute
/// values. Expansion is bounded: a value nests at most 8 deep and grows to at most 1 MiB, and
/// the whole text to at most 16 times its size plus 1 MiB; references beyond that stay as they
/// are. Returns text unchanged when it declares no such entity.
std::string expandEntities(std::string_view text);

}  // namespace pemlin::xmltext
