// What the XML parser takes in silence but XML refuses.
#include "pemlin/xml_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/format.h"
#include "platform/base/latin1.h"

namespace pemlin::xmlcheck {

namespace {

/// XML's name characters: those that may begin a name, and those that may follow.
bool isNameStart(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNamePart(char32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

/// The fault of a DOM name (UTF-8) that holds a character that XML does not allow there.
Fault badName(std::string_view name, pugi::xml_node node) {
    auto fault = [&](char32_t c) {
        return Fault{
            node.offset_debug(),
            platform::base::format("Invalid character U+%04X in the name '%s'",
                                   static_cast<unsigned>(c), platform::base::utf8ToLatin1(name))};
    };
    // The parser judges ASCII names as XML does; only the other characters it takes all.
    if (std::all_of(name.begin(), name.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        return {};
    }
    for (size_t i = 0; i < name.size();) {
        const size_t at = i;
        char32_t c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            ++i;
            if (!(at == 0 ? isNameStart(c) : isNamePart(c))) {
                return fault(c);
            }
        } else if (!platform::base::nextUtf8(name, &i, &c) ||
                   !(at == 0 ? isNameStart(c) : isNamePart(c))) {
            return fault(c);
        }
    }
    return {};
}

/// The fault of one element or processing instruction.
Fault badNames(pugi::xml_node node) {
    if (Fault f = badName(node.name(), node)) {
        return f;
    }
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (Fault f = badName(a.name(), node)) {
            return f;
        }
        for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute()) {
            if (std::string_view(a.name()) == b.name()) {
                return {node.offset_debug(),
                        platform::base::format("Duplicate attribute '%s'",
                                               platform::base::utf8ToLatin1(a.name()))};
            }
        }
    }
    return {};
}

bool isMarkup(pugi::xml_node node) {
    return node.type() == pugi::node_element || node.type() == pugi::node_pi;
}

}  // namespace

Fault markupFault(pugi::xml_node node, int depth) {
    if (isMarkup(node)) {
        if (Fault f = badNames(node)) {
            return f;
        }
    }
    int level = 1;  // of n
    for (pugi::xml_node n = node.first_child(); n;) {
        const pugi::xml_node_type type = n.type();
        if (type == pugi::node_element || type == pugi::node_pi) {
            if (type == pugi::node_element && depth > 0 && level > depth) {
                return {-1, platform::base::format("its elements nest more than %d deep", depth)};
            }
            if (Fault f = badNames(n)) {
                return f;
            }
        }
        if (type == pugi::node_element) {
            if (pugi::xml_node child = n.first_child()) {
                n = child;
                ++level;
                continue;
            }
        }
        pugi::xml_node next = n.next_sibling();
        while (!next) {
            n = n.parent();
            --level;
            if (n == node) {
                return {};
            }
            next = n.next_sibling();
        }
        n = next;
    }
    return {};
}

Fault controlFault(std::string_view text, bool utf8) {
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF: before them, only a control character counts.
    size_t end = text.size();
    std::string_view found;
    for (size_t at = utf8 ? text.find("\xEF\xBF") : std::string_view::npos;
         at != std::string_view::npos; at = text.find("\xEF\xBF", at + 1)) {
        if (at + 2 < text.size() && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
            end = at;
            found = text.substr(at, 3);
            break;
        }
    }
    text = text.substr(0, end);
    // Eight bytes at a time past those that hold no byte below 0x20: the files are large.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    for (size_t i = 0; i < text.size();) {
        if (i + 8 <= text.size()) {
            uint64_t word = 0;
            std::memcpy(&word, text.data() + i, 8);
            if (((word - kOnes * 0x20) & ~word & (kOnes * 0x80)) == 0) {
                i += 8;
                continue;
            }
        }
        for (const size_t end = std::min(i + 8, text.size()); i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                return {
                    static_cast<std::ptrdiff_t>(i),
                    platform::base::format("Invalid character U+%04X", static_cast<unsigned>(c))};
            }
        }
    }
    if (!found.empty()) {
        return {static_cast<std::ptrdiff_t>(end),
                found[2] == '\xBE' ? "Invalid character U+FFFE" : "Invalid character U+FFFF"};
    }
    return {};
}

}  // namespace pemlin::xmlcheck
