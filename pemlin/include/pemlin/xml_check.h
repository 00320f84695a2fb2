// What the XML parser takes in silence but XML refuses: names with characters that no name may
// hold, an attribute named twice, control characters; and a walk of a DOM without recursion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace pemlin::xmlcheck {

/// Calls visit on each node below top in document order, without recursion: a file may nest
/// elements a million deep. The children of a node are visited when descend(node) holds; visit
/// may remove a node whose children are not visited.
template <class Descend, class Visit>
void walkBelow(pugi::xml_node top, Descend descend, Visit visit) {
    pugi::xml_node node = top.first_child();
    while (node) {
        pugi::xml_node next = descend(node) ? node.first_child() : pugi::xml_node();
        for (pugi::xml_node up = node; !next && up != top; up = up.parent()) {
            next = up.next_sibling();
        }
        visit(node);
        node = next;
    }
}

/// What a check found: why (Latin-1; "" for nothing) and where (an offset into the parsed
/// text, -1 where unknown).
struct Fault {
    std::ptrdiff_t offset = -1;
    std::string reason;
    explicit operator bool() const { return !reason.empty(); }
};

/// The first element or processing instruction at or below node (a document: all of it) whose
/// name or one of whose attribute names holds a character that XML allows in no name there ("a
/// typed no-break space"), or that names an attribute twice; at the node's offset.
Fault markupFault(pugi::xml_node node);

/// The first character of 8-bit or UTF-8 text that XML allows nowhere: a control character
/// other than tab, line feed and carriage return.
Fault controlFault(std::string_view text);

}  // namespace pemlin::xmlcheck
