// The root index page.
#include "quirram/model/report/index_page.h"

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "platform/base/atomic_file.h"
#include "platform/base/format.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/html_text.h"
#include "quirram/model/report/report_folder.h"
#include "quirram/model/sets/catalog.h"
#include "quirram/model/sets/file_url.h"

namespace quirram {

namespace {

// Builds the catalog's root index page as one HTML string and writes it into the output folder.
// WriteRootIndex settles the path and the time, has BuildRootIndex produce the markup, and reports
// a failed write through the log and err. BuildRootIndex fills a Page line by line, and the sets
// write their own sections through an ostream whose AppendBuf appends to that same string, so the
// order of the calls is the order of the page. Paths, addresses and the title pass through
// EscapeHtml before they go into the markup.
constexpr const char* kNotice =
    "Written by Quirram from the device resource files of the catalog; see <a "
    "href=\"http://www.varsel.org\">www.varsel.org</a> for the Varsel standard.";

// Works on its own copy, so the caller's string keeps its backslashes: out\sub\index.html comes
// back as out/sub/index.html.
std::string Slashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// A stream that appends to a string as it is written: the sections of the sets go straight
// into the page.
class AppendBuf : public std::streambuf {
public:
    // Keeps a reference, so the string must outlive the buffer. No put area is set up, so
    // characters reach the string at once and nothing waits for a flush.
    explicit AppendBuf(std::string& out) : out_(out) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        out_.append(s, static_cast<size_t>(n));
        return n;
    }
    // Single characters arrive here, as there is no put area to take them. For eof nothing is
    // appended, and not_eof turns it into another value, because returning eof would tell the
    // stream that the write failed.
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            out_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }

private:
    std::string& out_;
};

class Page {
public:
    // The room only saves reallocations; a page that outgrows it still works.
    explicit Page(size_t room) { out_.reserve(room); }
    void Line(int indent, std::string_view text) {
        Text(indent, text);
        out_ += '\n';
    }
    // Leaves the line open, so the next call continues it. The indent must not be negative: the
    // cast to size_t would make it a huge count.
    void Text(int indent, std::string_view text) {
        out_.append(static_cast<size_t>(indent), ' ');
        out_ += text;
    }
    // A row change: ends the cell and row, opens a new row with its red cell and cell D.
    void RowChange(std::string_view comment, std::string_view cell) {
        // A cell and a row must be open at this point. The new cell is left open for the caller's
        // content, to be closed by the next RowChange or by hand.
        Line(12, "</td>");
        Line(9, "</tr>");
        Line(9, comment);
        Line(9, "<tr>");
        Line(12, "<td bgcolor=\"#E42330\" width=\"10%\">");
        Line(15, "&nbsp;");
        Line(12, "</td>");
        Line(12, cell);
    }
    // Not const, so that AppendBuf can write into the string and the finished page can be moved
    // out.
    std::string& Out() { return out_; }

private:
    std::string out_;
};

}  // namespace

// Gives local time with English day and month names whatever the locale, or an empty string when
// the time cannot be converted.
std::string FormatIndexTime(std::time_t time) {
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (::localtime_r(&time, &tm) == nullptr) {
        return "";
    }
    // tm_year counts from 1900, so 124 prints as 2024; a day of 5 prints as 05.
    return platform::base::format("%s %s %02d %02d:%02d:%02d %d", kDays[tm.tm_wday % 7],
                                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min,
                                  tm.tm_sec, tm.tm_year + 1900);
}

std::string BuildRootIndex(const drf::CCatalog& catalog, const CPersist& preferences,
                           int32_t reportType, const std::string& title, std::time_t now) {
    std::string templates = EscapeHtml(drf::CSet::GetTemplatesLocation(preferences));
    std::string base;
    // Browsers resolve the page's relative links against this address with its last segment
    // dropped, so it names the index file itself and links resolve from the folder that holds it.
    // Escaping comes last, after the slashes and the URL are settled.
    if (preferences.GetPrepareForHosting()) {
        base = EscapeHtml(Slashes(preferences.GetHost() + "/" + preferences.GetRootIndex()));
    } else {
        base = EscapeHtml(drf::FileUrl(
            Slashes(preferences.GetOutputFolder() + "/" + preferences.GetRootIndex())));
    }
    std::string org = EscapeHtml(kStandardsBodyHref);

    // About 2 KB a set's section, 4 KB the rest of the page.
    Page page(4096 + 2048 * catalog.GetSets().size());
    page.Line(0, "<html>");
    page.Line(3, "<!-- standard zmp html header -->");
    page.Line(3, "<head>");
    page.Line(6, "<meta http-equiv=\"Content-Language\" content=\"en\"/>");
    page.Line(6, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>");
    page.Line(6, "<meta name=\"GENERATOR\" content=\"" + EscapeHtml(kIndexProductTitle) + "\"/>");
    page.Line(6, "<meta http-equiv=\"x-ua-compatible\" content=\"IE=9\"/>");
    page.Line(6, "<title> Device Resource Report </title>");
    page.Line(6, "<base href=\"" + base + "\" />");
    page.Line(6, "<script language=\"JavaScript\" src=\"" + templates + "/zmp.js\"> </script>");
    page.Line(3, "</head>");
    page.Line(0, "");

    page.Line(3, "<!-- standard zmp html body -->");
    page.Line(3, "<body onload=\"Init()\">");
    page.Line(6, "<!-- outer zmp index page table -->");
    page.Line(6,
              "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"3\" "
              "bgcolor=\"#F0F7FF\">");
    page.Line(9, "<!-- title bar -->");
    page.Line(9, "<tr valign=\"middle\">");
    page.Line(12, "<td bgcolor=\"#0089A6\" width=\"10%\">");
    page.Line(15, "&nbsp;");
    page.Line(12, "</td>");
    page.Line(12, "<td bgcolor=\"#FE9B17\" width=\"80%\">");
    page.Line(15, "<h1> Device Resource Report </h1>");
    page.Line(12, "</td>");
    page.Line(12, "<td bgcolor=\"#FE9B17\" width=\"10%\" align=\"right\">");
    page.Line(15, "<a href=\"" + org + "\"><img src=\"" + templates +
                      "/art/varsel.gif\"border=\"0\" alt=\"Varsel International\"/></a>");
    page.RowChange("<!-- toolbar -->", "<td width=\"90%\" colspan=\"2\" align=\"right\">");
    page.Line(15, "<a href=\"" + org + "\">{Varsel}</a>");
    page.RowChange("<!-- root index row -->", "<td width=\"90%\" colspan=\"2\">");

    // The details table.
    const int I = 15;
    page.Line(I, "<!-- details table -->");
    page.Line(I,
              "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"3\" "
              "bgcolor=\"#F0F7FF\">");
    {
        // The stream shares the page's string, so the sections land right after the lines above.
        // The block ends the stream before the page is written to directly again.
        AppendBuf buf(page.Out());
        std::ostream sections(&buf);
        // One step deeper than the details table: 15 + 3 = 18 spaces.
        const std::string prefix(static_cast<size_t>(I + 3), ' ');
        // The entry is taken by reference because the test below compares addresses; a copy would
        // never be the holder.
        for (const auto& entry : catalog.GetSets()) {
            // A set whose folder holds another set's report has none of its own to link to.
            if (&ReportFolderHolder(catalog, entry.second) == &entry.second) {
                entry.second.WriteIndexSection(sections, prefix, preferences);
            }
        }
    }
    page.Line(I, "<!-- spacer: -->");
    page.Line(I, "<tr><td width=\"100%\" colspan=\"4\">&nbsp;</td></tr>");
    page.Line(I, "<tr><td width=\"100%\" colspan=\"4\"><p><small>This report was generated " +
                     FormatIndexTime(now));
    page.Line(I, " to document " + EscapeHtml(title) + ".");
    // Both conditions are needed: without automatic dependencies, or with report type 0, the note
    // is left out.
    if (preferences.GetAutoDependencies() && reportType != 0) {
        page.Line(I,
                  "The report might include documentation of several resources that were "
                  "referenced");
        page.Line(I,
                  "by those that were initially reported. These referenced resource file sets "
                  "might be only partially");
        page.Line(I,
                  "in this report. For a full resource report, reporting of the entire "
                  "catalog is required.");
    }
    // Text adds no newline, so the closing table tag follows on this same line after its own
    // indent.
    page.Text(I, "</small></p></td></tr>");
    page.Line(I, "</table>");

    // Closes the cell that holds the details table.
    page.RowChange("<!-- footer row -->",
                   "<td width=\"90%\" colspan=\"2\" align=\"right\" valign=\"bottom\">");
    page.Line(15, "<p><font size=\"-2\">Report Generator&nbsp;4.40.08");
    page.Line(15, std::string("<br/>") + kNotice);
    page.Line(15, "</font></p>");
    // No further RowChange follows the footer, so its cell and row are closed by hand.
    page.Line(12, "</td>");
    page.Line(9, "</tr>");
    page.Line(6, "</table>");
    page.Line(3, "</body>");
    page.Line(0, "</html>");
    // Out returns a reference to a member, so without the move the whole page would be copied.
    return std::move(page.Out());
}

// Both err and clock may be null. On success err is left untouched.
bool WriteRootIndex(const drf::CCatalog& catalog, const CPersist& preferences, int32_t reportType,
                    const std::string& title, std::string* err, IndexClock clock) {
    std::string path = preferences.GetOutputFolder() + "/" + preferences.GetRootIndex();
    Log(0, "Generating root index file %s", path);
    // A caller's clock takes the place of the system time, which lets it fix the time shown on the
    // page.
    std::time_t now = clock != nullptr ? clock() : std::time(nullptr);
    std::string page = BuildRootIndex(catalog, preferences, reportType, title, now);
    if (!platform::base::writeFileAtomic(path, page, platform::base::LineEnds::Crlf, nullptr,
                                         nullptr, 0666, platform::base::Flush::Deferred)) {
        // Saved first, since the formatting and logging below may change errno.
        int code = errno;
        std::string text = platform::base::format("Failure writing to file %s: %s", path,
                                                  GetSystemErrorText(code));
        Log(1, "Error: %s", text);
        if (err != nullptr) {
            *err = text;
        }
        return false;
    }
    Log(0, "Completed generating %s without error", path);
    return true;
}

}  // namespace quirram
