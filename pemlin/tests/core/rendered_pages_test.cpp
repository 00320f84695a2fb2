// Saving the hints renders the set's report pages again, so the browser shows the new hints.
#include <gtest/gtest.h>

#include "quirram/model/report/report_page.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

const std::string kTemplates = std::string(MIRABUS_SAMPLES_DIR) + "/templates";

// The lamps report with its report files pointing at the project's templates.
void CopyLampsWithTemplates(const TempDir& dir, const std::string& templates = kTemplates) {
    copyLamps(dir);
    for (const char* file : {"nvs.xml", "cps.xml", "enums.xml", "fps.xml"}) {
        std::string text = readFile(dir.path() / file);
        const std::string from = "file:///srv/templates/vesk.xsl";
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at, from.size(), "file://" + templates + "/index.xsl");
        writeFile(dir.path() / file, text);
    }
}

TEST(RenderedPages, FollowTheSavedHints) {
    TempDir dir;
    CopyLampsWithTemplates(dir);
    std::string err;
    ASSERT_EQ(quirram::RenderReportPage(dir.str("nvs.xml"), &err), quirram::PageResult::Rendered)
        << err;
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    f.select("UNVT_lamp");
    f.type("Dims the <b>lamp</b>");
    EXPECT_EQ(readFile(dir.path() / "nvs.html").find("Dims the"), std::string::npos);
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    EXPECT_NE(readFile(dir.path() / "nvs.html").find("Dims the <b>lamp</b>"), std::string::npos);
    EXPECT_TRUE(f.ui.boxes.empty());
    // Report files without a page get none: their report names remote templates, or is old.
    EXPECT_FALSE(fs::exists(dir.path() / "cps.html"));
}

TEST(RenderedPages, ThatCannotBeRenderedAgainSaySoAfterTheSave) {
    TempDir dir, templates;
    fs::copy(kTemplates, templates.path(), fs::copy_options::recursive);
    CopyLampsWithTemplates(dir, templates.str());
    std::string err;
    ASSERT_EQ(quirram::RenderReportPage(dir.str("nvs.xml"), &err), quirram::PageResult::Rendered)
        << err;
    fs::remove(templates.path() / "index.xsl");
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    f.select("UNVT_lamp");
    f.type("kept");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    EXPECT_NE(readFile(dir.path() / "usage.xml").find("kept"), std::string::npos);
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(f.ui.boxes[0].text.rfind("Saved " + dir.str("usage.xml") +
                                           ", but the report pages beside it were not rendered "
                                           "again: " +
                                           dir.str("nvs.xml") + " could not be rendered: ",
                                       0),
              0u)
        << f.ui.boxes[0].text;
    // The page says why instead of showing old hints.
    EXPECT_NE(readFile(dir.path() / "nvs.html").find("Report not rendered"), std::string::npos);
}

}  // namespace
}  // namespace pemlin
