// The usage hints file: storing and reading one hint, the control block, the marker comments.
#include "pemlin/usage_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "pemlin/phrases.h"
#include "pemlin/strings.h"
#include "pemlin/xml_check.h"
#include "pemlin/xml_file.h"
#include "pemlin/xml_text.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"

namespace pemlin::usage {

namespace {

constexpr std::string_view kSpace = " \t\r\n\v\f";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// The recursions below go as deep as the DOM: no deeper than kMaxXmlDepth, which the load and
// the store of a hint refuse to pass.
void collectText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            collectText(child, out);
        }
    }
}

/// Why a parsed hint is refused, and where in its text.
struct Refusal {
    size_t at = 0;
    std::string reason;  ///< "" when nothing is refused
};

/// The first reference of xml that XML does not know (see xmltext::unresolvedReference).
Refusal unknownReference(std::string_view xml) {
    Refusal refusal;
    refusal.reason = xmltext::unresolvedReference(xml, &refusal.at);
    return refusal;
}

/// text as UTF-8 throughout: a byte that is no UTF-8 becomes the Latin-1 character of its value.
std::string wholeUtf8(std::string_view text) {
    if (platform::base::isUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        platform::base::nextUtf8(text, &i, &cp);
        platform::base::appendUtf8(out, cp);
    }
    return out;
}

/// The refusal of what markupFault or controlFault found.
Refusal refusalOf(const xmlcheck::Fault& fault) {
    return {static_cast<size_t>(std::max<ptrdiff_t>(fault.offset, 0)), fault.reason};
}

}  // namespace

std::string formatTimestamp(std::time_t when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    if (::localtime_r(&when, &t) == nullptr) {
        return {};
    }
    return platform::base::format("%s %s %02d %02d:%02d:%02d %d", kDays[t.tm_wday % 7],
                                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                                  t.tm_year + 1900);
}

std::string toDom(std::string_view latin1) {
    return platform::base::latin1ToUtf8(latin1);
}

std::string fromDom(std::string_view utf8) {
    return platform::base::utf8ToLatin1(utf8);
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

std::string escapeAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string textContent(pugi::xml_node node) {
    std::string out;
    collectText(node, out);
    return out;
}

bool isEmptyHint(pugi::xml_node hint) {
    // The element test keeps a hint that holds only an image, which the editor's own Insert
    // command makes; without it such a hint would vanish at the next load.
    if (hint.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
        return false;
    }
    return trim(textContent(hint)).empty();
}

namespace {

bool isBlankText(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata &&
           std::string_view(node.value()).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void dropBlanks(pugi::xml_node node, const std::unordered_set<const void*>& keep) {
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (isBlankText(child)) {
            node.remove_child(child);
        } else if (child.type() == pugi::node_element && !keep.count(child.internal_object())) {
            dropBlanks(child, keep);
        }
        child = next;
    }
}

}  // namespace

void dropLayoutBlanks(pugi::xml_node node, const pugi::xpath_node_set& hints) {
    std::unordered_set<const void*> keep;
    for (const pugi::xpath_node& hint : hints) {
        keep.insert(hint.node().internal_object());
    }
    dropBlanks(node, keep);
}

std::string readHintText(pugi::xml_node hint) {
    if (!hint) {
        return {};
    }
    StringWriter writer;
    for (pugi::xml_node child : hint.children()) {
        child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    // In text a character that Latin-1 cannot hold shows as a character reference, which reads
    // back as the same character when the hint is stored again; in a comment or a processing
    // instruction a reference would be text of its own, so the character shows as it is.
    std::string text = trim(xmltext::latin1References(writer.out));
    // The parser hands line ends over as LF; the editor works with CR LF.
    replaceAll(text, "\r\n", "\n");
    replaceAll(text, "\n\t\t\t", "\n");
    replaceAll(text, "\n", "\r\n");
    return text;
}

bool storeHint(pugi::xml_node& hint, std::string_view text, std::string_view id,
               const StoreContext& ctx, std::string* err) {
    // Blanks alone are no hint either: stored, they made a hint that the next load drops.
    if (text.find_first_not_of(kSpace) == std::string_view::npos) {
        if (hint) {
            hint.parent().remove_child(hint);
            hint = pugi::xml_node();
        }
        return true;
    }
    // The text is the editor's UTF-8, and so is the fragment: a comment or a processing
    // instruction keeps what Latin-1 cannot hold, which no reference could stand for there.
    std::string content = trim(wholeUtf8(text));
    replaceAll(content, "\r\n", "\r\n\t\t\t");
    content = "\r\n\t\t\t" + content + "\r\n\t\t";
    const std::string fragment = platform::base::format(
        "<?xml version='1.0' encoding='utf-8'?>\r\n\t\t<hint id='%s' user='%s' "
        "modified='%s'>%s</hint>\r\n\t",
        ctx.fileId.empty() ? toDom(escapeAttribute(id)) : escapeAttribute(ctx.fileId),
        toDom(escapeAttribute(ctx.user)), toDom(escapeAttribute(ctx.stamp)), content);
    pugi::xml_document fresh;
    const pugi::xml_parse_result parsed =
        fresh.load_buffer(fragment.data(), fragment.size(),
                          pugi::parse_full | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    // The parser takes unknown references, control characters, names with characters that
    // XML does not allow (a typed no-break space) and doubled attributes in silence; stored,
    // they would change the hint's text or make a file that other readers refuse.
    Refusal refusal;
    if (parsed) {
        refusal = unknownReference(fragment);
    }
    if (parsed && refusal.reason.empty()) {
        refusal = refusalOf(xmlcheck::controlFault(fragment, true));
    }
    pugi::xml_node fresh_hint = fresh.child("hint");
    if (parsed && refusal.reason.empty()) {
        refusal = refusalOf(xmlcheck::markupFault(fresh_hint));
    }
    if (parsed && refusal.reason.empty()) {
        // The hint lies below its container, which lies below the root when it is made.
        int above = *ctx.container ? 0 : 1;
        for (pugi::xml_node up = *ctx.container ? *ctx.container : ctx.dom->document_element();
             up.type() == pugi::node_element; up = up.parent()) {
            ++above;
        }
        if (pugi::xml_node deep = nestedBeyond(fresh_hint, kMaxXmlDepth - above - 1)) {
            refusal = {static_cast<size_t>(std::max<ptrdiff_t>(deep.offset_debug(), 0)),
                       platform::base::format("Elements nest more than %d deep", kMaxXmlDepth)};
        }
    }
    if (!parsed || !refusal.reason.empty()) {
        if (err) {
            const size_t at = parsed ? refusal.at : static_cast<size_t>(parsed.offset);
            // The source line of the error, as the parser saw it.
            size_t begin = fragment.rfind('\n', at > 0 ? at - 1 : 0);
            begin = begin == std::string::npos ? 0 : begin + 1;
            size_t end = fragment.find('\n', at);
            std::string source;
            xmltext::toLatin1(
                trim(std::string_view(fragment).substr(
                    begin, end == std::string::npos ? std::string::npos : end - begin)),
                xmltext::Outside::Reference, &source, nullptr);
            *err = platform::base::format("%s\r\nSource: %s",
                                          parsed ? refusal.reason : parsed.description(),
                                          source.empty() ? "(none available)" : source);
        }
        return false;
    }
    pugi::xml_node& container = *ctx.container;
    if (!container) {
        // A file without a container gets one under its root for its first new hint.
        pugi::xml_node root = ctx.dom->document_element();
        if (!root) {
            if (err) {
                *err = "The usage hints have no document element.";
            }
            return false;
        }
        container = root.append_child("hints");
    }
    if (hint) {
        // The id came from this hint as Latin-1: where that lost characters, the hint keeps
        // the id it had.
        const pugi::xml_attribute old = hint.attribute("id");
        if (old && fromDom(old.value()) == id) {
            fresh_hint.attribute("id").set_value(old.value());
        }
        hint.parent().remove_child(hint);
    }
    hint = container.append_copy(fresh_hint);
    return true;
}

bool updateControl(pugi::xml_document& dom, const CXPathPhrases& phrases, std::string_view user,
                   std::string_view stamp, std::string* err) {
    pugi::xml_node control;
    try {
        control = dom.select_node(phrases.Control.c_str()).node();
    } catch (const pugi::xpath_exception& e) {
        if (err) {
            *err = platform::base::format("the XPath phrase Control \"%s\" is not valid: %s",
                                          phrases.Control, e.what());
        }
        return false;
    }
    if (!control) {
        return true;
    }
    const std::string names[] = {phrases.Generator, phrases.Timestamp, phrases.Lastuser};
    const std::string texts[] = {platform::base::format("%s %s", kProgramName, kProgramVersion),
                                 std::string(stamp), std::string(user)};
    for (const auto& name : names) {
        if (pugi::xml_node old = control.child(name.c_str())) {
            control.remove_child(old);
        }
    }
    // The file is saved indented, which lines the new elements up under the earlier ones;
    // layout text nodes would only turn the block into mixed content.
    for (int i = 0; i < 3; ++i) {
        control.append_child(names[i].c_str()).text().set(toDom(texts[i]).c_str());
    }
    return true;
}

void removeMarkerComments(pugi::xml_node root) {
    for (pugi::xml_node child = root.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_comment &&
            std::string_view(child.value()).find(kMarker) != std::string_view::npos) {
            root.remove_child(child);
        } else if (child.first_child()) {
            removeMarkerComments(child);
        }
        child = next;
    }
}

}  // namespace pemlin::usage
