// The usage hints file: one hint stored and read back, the control block, and the clean-up
// that follows a load.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace pemlin {

struct CXPathPhrases;

/// Ids, user names and times that go in and out of these calls are Latin-1, as everywhere in the
/// suite; a hint's text is UTF-8, as the editing control holds it, so that a comment keeps every
/// character typed into it. The DOM keeps both as pugixml does (UTF-8), and the file is saved in
/// its own encoding.
namespace usage {

/// The marker of the explanatory comments of a file's first version.
inline constexpr std::string_view kMarker = "{{Zmp-Generated}}";

/// Local time as "%a %b %d %H:%M:%S %Y" with English names, whatever the process locale.
std::string formatTimestamp(std::time_t when);

/// Latin-1 and the DOM's UTF-8.
std::string toDom(std::string_view latin1);
std::string fromDom(std::string_view utf8);

/// The text with blanks, tabs, CR, LF, VT and FF removed from both ends.
std::string trim(std::string_view text);

/// Text as XML attribute text in single quotes: "&", "<" and "'" become entities.
std::string escapeAttribute(std::string_view text);

/// The concatenated text of all descendants of node.
std::string textContent(pugi::xml_node node);

/// True for a hint that holds nothing to show: no element and no text (an image-only hint is
/// kept).
bool isEmptyHint(pugi::xml_node hint);

/// The hint's content as the editor shows it (UTF-8): the XML of its children with the
/// characters beyond Latin-1 as references where XML reads one as the character
/// (xmltext::latin1References), trimmed, with the indentation of a stored hint taken off and
/// lines ended by CR LF. "" without a hint.
std::string readHintText(pugi::xml_node hint);

/// What storeHint needs besides the text.
struct StoreContext {
    pugi::xml_document* dom = nullptr;    ///< the open usage hints
    pugi::xml_node* container = nullptr;  ///< the hints container; created under the root when
                                          ///< empty and a hint is to be added
    std::string user;                     ///< Latin-1
    std::string stamp;                    ///< formatTimestamp of now
    std::string fileId;  ///< the id as the file holds it (UTF-8), where the Latin-1 id lost some
};

/// Stores text (UTF-8, lines joined by CR LF; a byte that is no UTF-8 stands for the Latin-1
/// character of its value) as the hint of id (Latin-1). An empty text, or one of blanks only,
/// removes the hint (hint becomes empty). Otherwise the text is parsed as the content of a fresh
/// hint element that replaces the old one at the end of the container. Content that is not
/// well-formed gives false with the parser's reason and source in *err and changes nothing.
bool storeHint(pugi::xml_node& hint, std::string_view text, std::string_view id,
               const StoreContext& ctx, std::string* err);

/// Rewrites the editor, time and user of the control block (phrases Control, Generator,
/// Timestamp, Lastuser). True also when there is no control block; false when the phrase
/// Control is not a valid query, with the phrase and the reason in *err (when given).
bool updateControl(pugi::xml_document& dom, const CXPathPhrases& phrases, std::string_view user,
                   std::string_view stamp, std::string* err = nullptr);

/// Removes the text nodes of white space only below node, except inside the given hints, whose
/// blanks between elements are part of their text.
void dropLayoutBlanks(pugi::xml_node node, const pugi::xpath_node_set& hints);

/// Removes every comment holding the marker below the document element, at any depth;
/// comments beside the root stay.
void removeMarkerComments(pugi::xml_node root);

}  // namespace usage
}  // namespace pemlin
