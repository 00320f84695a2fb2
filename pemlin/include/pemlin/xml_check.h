// What the XML parser takes in silence but XML refuses: names with characters that no name may
// hold, an attribute named twice, characters that XML has not, elements nested deeper than
// readers go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace pemlin::xmlcheck {

/// What a check found: why (Latin-1; "" for nothing) and where (an offset into the parsed
/// text, -1 where unknown).
struct Fault {
    std::ptrdiff_t offset = -1;
    std::string reason;
    explicit operator bool() const { return !reason.empty(); }
};

/// The first element or processing instruction at or below node (a document: all of it) whose
/// name or one of whose attribute names holds a character that XML allows in no name there ("a
/// typed no-break space"), or that names an attribute twice; at the node's offset. With depth
/// above 0, also the first element that lies more than depth elements below node (its children
/// lie one deep), as "its elements nest more than N deep" with no offset (-1). Walks without
/// recursion: a file may nest a million deep.
Fault markupFault(pugi::xml_node node, int depth = 0);

/// The first character of 8-bit or UTF-8 text that XML allows nowhere: a control character
/// other than tab, line feed and carriage return, and in UTF-8 (utf8) also U+FFFE and U+FFFF.
Fault controlFault(std::string_view text, bool utf8 = false);

}  // namespace pemlin::xmlcheck
