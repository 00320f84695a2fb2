// Rendering a report file to its page: what goes in, what stays out, and pages that say why
// they could not be rendered.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "quirram/model/report/report_page.h"
#include "quirram/model/sets/file_url.h"
#include "report_support.h"

namespace {

namespace fs = std::filesystem;

// Both arguments are pasted in as they are, without XML escaping, so they must not hold an
// ampersand or an opening angle bracket. The declared encoding makes each byte of base one Latin-1
// character: a single E9 byte is well formed here, though it would not be in a UTF-8 file.
std::string Report(const std::string& stylesheet, const std::string& base,
                   const std::string& items = "<items><nvt id=\"UNVT_a\" idx=\"1\"/></items>") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
           "<?xml-stylesheet href=\"" +
           stylesheet +
           "\" type=\"text/xsl\"?>\r\n"
           "<vesk><control><base>" +
           base +
           "</base><folder>8001230000000000-3</folder><set>Hollen</set><html>index.html</html>"
           "<group>Network Variables</group></control>" +
           items + "</vesk>\r\n";
}

// A report file cut short inside its root element.
std::string Cut(const std::string& report) {
    // The cut falls three characters into the items tag, so the text ends in "<it" and the prolog
    // and the control element stay whole. The report must hold "<items>": without it, npos + 3
    // wraps round to 2 and two characters would be left.
    return report.substr(0, report.find("<items>") + 3);
}

// Lays out an output folder the way the pages expect it: a set's folder one level below it,
// holding nvs.xml, with the page rendered beside that file. The "../index.html" links in the tests
// rest on this depth.
class ReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        folder = output.path() + "/8001230000000000-3";
        fs::create_directories(folder);
        report = folder + "/nvs.xml";
    }

    std::string Page() { return testsupport::readFile(folder + "/nvs.html"); }

    testsupport::TempDir output;
    std::string folder;
    std::string report;
    const std::string stylesheet = drf::FileUrl(reporttest::kTemplates + "/index.xsl");
};

TEST_F(ReportPage, PagePaths) {
    // A lower-case ".xml" at the very end is replaced, and to other names ".html" is added. So the
    // dot in the folder name "/r.xml" does not count, and "nvs.XML" keeps its ending and becomes
    // "nvs.XML.html".
    const std::pair<const char*, const char*> cases[] = {
        {"/r/nvs.xml", "/r/nvs.html"},
        {"nvs.xml", "nvs.html"},
        {"/r.xml/nvs", "/r.xml/nvs.html"},
        {"/r/nvs.XML", "/r/nvs.XML.html"},
    };
    for (const auto& [report, page] : cases) {
        EXPECT_EQ(quirram::ReportPagePath(report), page) << report;
    }
}

TEST_F(ReportPage, LinksBackToTheIndexOfItsReport) {
    struct Case {
        const char* name;
        std::string base;
        std::string back;
    };
    // The control element's base decides the link. A base that is the parent of the report's
    // folder, or a web address, gives the relative link. Another local path gives a file URL of
    // that path, with the space in "out put" written as %20.
    const Case cases[] = {
        {"in the output folder", output.path(), "href=\"../index.html\""},
        {"prepared for hosting", "http://host/r", "href=\"../index.html\""},
        // A set reported into a folder of its own elsewhere links the output folder's index.
        {"elsewhere", "/srv/out put", "href=\"file:///srv/out%20put/index.html\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(report, Report(stylesheet, c.base));
        std::string err;
        ASSERT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::Rendered) << err;
        std::string page = Page();
        EXPECT_NE(page.find(c.back), std::string::npos) << page;
        // The row's id is the item's id, which is what a "#UNVT_a" at the end of a reference from
        // another page jumps to.
        EXPECT_NE(page.find("<tr id=\"UNVT_a\">"), std::string::npos) << page;
        // Its look is inside: the page needs no other file.
        EXPECT_NE(page.find("<style type=\"text/css\">/* Look of the report pages. */"),
                  std::string::npos);
        EXPECT_EQ(page.find("<link"), std::string::npos);
        EXPECT_EQ(page.find("<script"), std::string::npos);
    }
}

TEST_F(ReportPage, LinksBackToTheIndexWhateverBytesTheOutputFolderIsNamedWith) {
    // The report names its output folder as 8-bit text (a UTF-8 name as Latin-1, '?' for what
    // Latin-1 cannot hold); the folder on disk keeps the file system's bytes.
    struct Case {
        const char* name;
        std::string folder;  // on disk
        std::string base;    // in the report
        std::string back;
    };
    // This folder's name ends in the lone byte E9, which is not valid UTF-8. The link must carry
    // that byte as %E9, as the disk has it, and not as the %C3%A9 of the same letter in UTF-8.
    const std::string elsewhere = output.path() + "/own \xE9";
    fs::create_directories(elsewhere);
    // Comparing bytes would not be enough: in the first case the disk has the two bytes C3 A9
    // where the report has the single E9. In the third, three bytes on disk form one character, so
    // one '?' stands for them. The last link pastes the temporary path in unescaped, so that path
    // must hold nothing a file URL would escape.
    const Case cases[] = {
        {"UTF-8 name", "Ber\xC3\xA9", "Ber\xE9", "href=\"../index.html\""},
        {"Latin-1 name", "Ber\xE9", "Ber\xE9", "href=\"../index.html\""},
        {"name beyond Latin-1", "\xE6\x8A\xA5", "?", "href=\"../index.html\""},
        {"elsewhere, Latin-1 name", "set", "own \xE9",
         "href=\"file://" + output.path() + "/own%20%E9/index.html\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = output.path() + "/" + c.folder;
        const std::string setFolder = out + "/8001230000000000-3";
        fs::create_directories(setFolder);
        testsupport::writeFile(setFolder + "/nvs.xml",
                               Report(stylesheet, output.path() + "/" + c.base));
        std::string err;
        ASSERT_EQ(quirram::RenderReportPage(setFolder + "/nvs.xml", &err),
                  quirram::PageResult::Rendered)
            << err;
        std::string page = testsupport::readFile(setFolder + "/nvs.html");
        EXPECT_NE(page.find(c.back), std::string::npos) << page;
    }
}

TEST_F(ReportPage, RemoteTemplatesRenderNothingAndLeaveNoOldPage) {
    testsupport::writeFile(folder + "/nvs.html", "old");
    for (const char* href : {"http://templates.example.invalid/index.xsl",
                             "https://templates.example.invalid/index.xsl"}) {
        SCOPED_TRACE(href);
        // Only the prolog tells: a body the browser would stumble over is the browser's.
        for (const std::string& body :
             {Report(href, output.path()), Cut(Report(href, output.path()))}) {
            // The render before this one removed the page, so it is put back for each body;
            // otherwise the check that it is gone would pass without proving anything.
            testsupport::writeFile(folder + "/nvs.html", "old");
            testsupport::writeFile(report, body);
            std::string err;
            // The cut report gives NotRendered here too, while the same cut behind a local
            // stylesheet is a failure in the next test: the stylesheet's address is judged before
            // the body is.
            EXPECT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::NotRendered);
            EXPECT_FALSE(fs::exists(folder + "/nvs.html"));
        }
    }
}

TEST_F(ReportPage, APageThatCannotBeRenderedSaysWhy) {
    struct Case {
        const char* name;
        std::string content;
        std::string reason;
    };
    // The second report names itself as its stylesheet: the file exists and is well-formed XML, so
    // what fails is reading it as XSLT and not finding it. The fourth has no instruction either,
    // but the broken XML is the reason given.
    const Case cases[] = {
        {"no stylesheet", Report(drf::FileUrl(output.path() + "/none.xsl"), output.path()),
         "cannot read the stylesheet " + output.path() + "/none.xsl"},
        {"not a stylesheet", Report(drf::FileUrl(report), output.path()), "is not valid XSLT"},
        {"no instruction", "<vesk/>", "it names no stylesheet"},
        {"not XML", "<vesk><items>", "Premature end of data"},
        {"cut after a local stylesheet's instruction", Cut(Report(stylesheet, output.path())),
         "it cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(report, c.content);
        std::string err;
        EXPECT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::Failed);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the report's full path.
        EXPECT_EQ(err.rfind(report + " could not be rendered: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        std::string page = Page();
        EXPECT_NE(page.find("<title>Report not rendered</title>"), std::string::npos) << page;
        EXPECT_NE(page.find("<code>nvs.xml</code> could not be rendered"), std::string::npos)
            << page;
        EXPECT_NE(page.find("Back to the index"), std::string::npos) << page;
        // With each CR LF pair turned into LF, a CR that is left stood alone or was doubled, as
        // when a line end is converted twice: CR CR LF would leave one behind.
        EXPECT_EQ(reporttest::ReplaceAll(page, "\r\n", "\n").find('\r'), std::string::npos);
    }
}

TEST_F(ReportPage, HintsShowTheirMarkupOnlyAndReadNoOtherFiles) {
    // The hints below pull this file in through an external entity, so its text would show up in
    // the page if entities were loaded from disk.
    const std::string secret = output.path() + "/secret.txt";
    testsupport::writeFile(secret, "SECRET-TEXT");
    testsupport::writeFile(report, Report(stylesheet, output.path()));
    testsupport::writeFile(
        folder + "/usage.xml",
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE usage [<!ENTITY leak SYSTEM \"" + secret +
            "\">]>\r\n<usage><hints><hint id=\"UNVT_a\">Use <b>this</b>&leak;<script>alert(1)"
            "</script><img src=\"javascript:alert(2)\"/>.</hint></hints></usage>\r\n");
    std::string err;
    ASSERT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::Rendered) << err;
    std::string page = Page();
    EXPECT_NE(page.find("<div class=\"hint\">Use <b>this</b>"), std::string::npos) << page;
    EXPECT_EQ(page.find("SECRET-TEXT"), std::string::npos) << page;
    // One search covers both attempts: alert(2) sits in an attribute, and alert(1) is the script's
    // text, which would remain as plain words if only the tags were dropped.
    EXPECT_EQ(page.find("alert("), std::string::npos) << page;
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
}

TEST_F(ReportPage, HintsFileThatIsNoRegularFileIsNotRead) {
    struct Case {
        const char* name;
        // The function returns void because ASSERT_EQ needs that. A failed assertion in it leaves
        // the function only, and the test goes on.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        // No writer ever comes: opening it for reading would wait for good.
        {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
    };
    testsupport::writeFile(report, Report(stylesheet, output.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hints = folder + "/usage.xml";
        // The fifo of the case before has to go first, since the folder cannot be made over it.
        // Nothing being there yet is no error.
        fs::remove_all(hints);
        c.make(hints);
        std::string err;
        // It must run on a thread of its own: a deferred task would not start during wait_for, and
        // the wait below would not end. The future also joins in its destructor, so the test
        // cannot simply return while the render hangs.
        auto render =
            std::async(std::launch::async, [&] { return quirram::RenderReportPage(report, &err); });
        if (render.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the render waits on the hints file";
            // Lets each waiting open go on with an empty file, so the test ends.
            while (render.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
                // Without O_NONBLOCK this open would itself wait for a reader. With it, the open
                // fails while no reader is there, and the loop tries again after 100 ms.
                int fd = ::open(hints.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
        // get() comes before err is read: the other thread writes err, and only its end makes
        // reading it here sound.
        EXPECT_EQ(render.get(), quirram::PageResult::Rendered) << err;
        EXPECT_NE(Page().find("UNVT_a"), std::string::npos);
    }
}

// The hints file is read once a page: the stylesheet's own document('usage.xml') finds the
// one put into the report, where a large file was parsed a second time for each page. The
// opens of the file are counted.
TEST_F(ReportPage, EachPageReadsTheHintsFileOnce) {
    testsupport::writeFile(report, Report(stylesheet, output.path()));
    const std::string hints = folder + "/usage.xml";
    testsupport::writeFile(hints,
                           "<?xml version=\"1.0\"?>\r\n<usage><hints><hint id=\"UNVT_a\">Read "
                           "<b>once</b></hint></hints></usage>\r\n");
    // The watch starts after the hints file is written, so that writing is not counted, and the
    // file must exist to be watched. Non-blocking mode lets the read loop below end once the queue
    // is empty instead of waiting for more events.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes too: the events of two opens in a row would come as one.
    ASSERT_GE(::inotify_add_watch(watch, hints.c_str(), IN_OPEN | IN_CLOSE), 0);
    std::string err;
    ASSERT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::Rendered) << err;
    int opens = 0;
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            opens += (event->mask & IN_OPEN) != 0;
            // Events vary in size: len bytes of name follow the fixed part, and leaving them out
            // would put the next event at a wrong offset.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
    EXPECT_NE(Page().find("<div class=\"hint\">Read <b>once</b>"), std::string::npos) << Page();
}

TEST_F(ReportPage, ReferencesLeadToTheRenderedPages) {
    // An href counts from the output folder, but the page lies one folder below, so "../" goes in
    // front even for the page's own folder. The ending .xml becomes .html, and without a fragment
    // the reference's text is used: fps.xml with UFPT_x gives fps.html#UFPT_x, while "#there" is
    // kept. Without an href there is no link, only a span.
    const std::string items =
        "<items><nvt id=\"UNVT_a\" idx=\"1\"><refs>"
        "<ref href=\"8001230000000000-3/fps.xml\">UFPT_x</ref>"
        "<ref href=\"8004560000000000-4/cps.xml#there\">UCPT_y</ref>"
        "<ref href=\"http://types.example.invalid/std/nvs.xml\">SNVT_z</ref>"
        "<ref>UNVT_unreported</ref>"
        "</refs></nvt></items>";
    testsupport::writeFile(report, Report(stylesheet, output.path(), items));
    std::string err;
    ASSERT_EQ(quirram::RenderReportPage(report, &err), quirram::PageResult::Rendered) << err;
    std::string page = Page();
    const char* const shown[] = {
        "<a class=\"ref\" href=\"../8001230000000000-3/fps.html#UFPT_x\">UFPT_x</a>",
        "<a class=\"ref\" href=\"../8004560000000000-4/cps.html#there\">UCPT_y</a>",
        // A report elsewhere keeps its address: no page was rendered there by this report.
        "<a class=\"ref\" href=\"http://types.example.invalid/std/nvs.xml#SNVT_z\">SNVT_z</a>",
        "<span class=\"ref\">UNVT_unreported</span>",
    };
    for (const char* text : shown) {
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    }
}

}  // namespace
