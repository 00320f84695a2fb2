// The root index page of a report: one HTML start page for every set of the catalog.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CPersist;

namespace drf {
class CCatalog;
}

namespace quirram {

/// Where the page takes the time it was generated at; null is the system clock.
using IndexClock = std::time_t (*)();

/// The product title of the page's GENERATOR meta element.
inline constexpr const char* kIndexProductTitle = "Quirram Device Resource Report Generator";
/// The standards body's web address that the logo and the toolbar link to.
inline constexpr const char* kStandardsBodyHref = "http://www.varsel.org";

/// "Thu Dec 18 08:31:00 2025" of the local time, with English names whatever the locale.
std::string FormatIndexTime(std::time_t time);

/// The page's bytes with "\n" line ends: head, body, one section a set of the catalog (in
/// catalog order; none for a set whose report folder is another set's, see
/// ReportFolderHolder), the time and footer. Texts are escaped for HTML and JavaScript.
std::string BuildRootIndex(const drf::CCatalog& catalog, const CPersist& preferences,
                           int32_t reportType, const std::string& title, std::time_t now);

/// Writes the page to the output folder + "/" + the root index name in CRLF lines, replacing
/// an old page whole. Logs its start and end; false with "Failure writing to file %s: %s" in
/// `err` (and logged as an error) when it cannot be written.
bool WriteRootIndex(const drf::CCatalog& catalog, const CPersist& preferences, int32_t reportType,
                    const std::string& title, std::string* err, IndexClock clock = nullptr);

}  // namespace quirram
