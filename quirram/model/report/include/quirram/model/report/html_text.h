// Escaping of texts for the index page: HTML text and attributes, JavaScript strings, comments.
#pragma once

#include <string>
#include <string_view>

namespace quirram {

/// The text as HTML text or a double- or single-quoted attribute value, in ASCII bytes only:
/// markup characters become entities and every character above 0x7F a character reference, so
/// the page's bytes match whatever charset it declares. Text that is valid UTF-8 (file names) is
/// read as UTF-8, any other as the 8-bit code page of the resource files (Windows-1252).
std::string EscapeHtml(std::string_view text);
/// EscapeHtml(text) appended to `out`.
void AppendEscapedHtml(std::string& out, std::string_view text);

/// The text as the content of a single- or double-quoted JavaScript string that itself stands
/// in an HTML attribute or a "JavaScript:" address: quotes, backslashes, "%", "&", "<", ">" and
/// control characters become "\xHH", characters above 0x7F "\uHHHH" (read as for EscapeHtml).
std::string EscapeJsString(std::string_view text);
/// EscapeJsString(text) appended to `out`. Its bytes are all plain HTML as well: escaping them
/// again for an attribute leaves them as they are.
void AppendEscapedJs(std::string& out, std::string_view text);

/// The text made safe inside an HTML comment: no "--" and no ">" right after "-".
std::string EscapeHtmlComment(std::string_view text);

}  // namespace quirram
