// The HTML page of a report file: the report file taken through its own stylesheet ahead of
// time, so that a browser shows it from disk with no script, file reads or XSLT of its own.
#pragma once

#include <string>

namespace quirram {

enum class PageResult {
    Rendered,     ///< the page stands beside the report file
    NotRendered,  ///< the report file names remote templates: no page is written
    Failed,       ///< the page says why it could not be rendered; `err` says it too
};

/// The page of a report file: the same path with ".html" for its ".xml" ending (or added).
std::string ReportPagePath(const std::string& reportPath);

/// Whether a report file whose "xml-stylesheet" instruction names `href` gets a page: one
/// with a remote address gets none, since the browser takes remote templates itself.
bool HasReportPage(const std::string& href);

/// Renders the report file at `reportPath` to its page through the stylesheet that its
/// "xml-stylesheet" instruction names, with the set's "usage.xml" beside it put in as
/// /vesk/usage. References to other report files point at their pages, and the page links back
/// to the root index one folder up. A stylesheet with a remote address renders nothing (and an
/// old page is removed). When the report file or the stylesheet cannot be read or applied the
/// page names the report file and holds the reason, and the answer is Failed with
/// the reason in `err`. The page replaces an old one whole. Stylesheets are parsed once and
/// kept while their file stays unchanged; safe to call from several threads.
PageResult RenderReportPage(const std::string& reportPath, std::string* err);

/// Why the hints file at `path` gives a report page no hints: it is no regular file (a link to
/// nothing is one), cannot be read, is no well-formed XML or holds no "usage" document. Empty
/// when it reads as one, or when there is no file.
std::string UnreadableHintsReason(const std::string& path);

/// Renders again each report file of the set's report folder that has a page already (after
/// its usage hints changed). True when every one rendered; the first failure goes to `err`.
bool RenderSetPages(const std::string& folder, std::string* err);

}  // namespace quirram
