// The templates find each item's usage hints by its id, not by a pass over every hint: a set
// with thousands of hinted items renders in time linear in its size. The XPath operations of a
// rendering are counted, which a slow machine does not change.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <climits>
#include <memory>
#include <string>

#include "report_support.h"

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct StyleFree {
    void operator()(xsltStylesheet* style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};

// A network variable report of `items` structures of two members, each item and member with
// a hint of its own, the hints put in as the renderer does (/vesk/usage).
std::string HintedReport(int items) {
    std::string report =
        "<vesk><control><set>Big</set><group>Network Variables</group>"
        "</control><items>";
    std::string hints = "<usage><control><title>Big</title></control><hints>";
    for (int i = 0; i < items; ++i) {
        const std::string id = "UNVT_item" + std::to_string(i);
        report += "<nvt id=\"" + id + "\" idx=\"" + std::to_string(i + 1) +
                  "\"><size>2</size><aggregate cat=\"struct\"><members>"
                  "<member><scalar><nc-type>unsigned char</nc-type></scalar><p-name>a</p-name>"
                  "</member><member><scalar><nc-type>unsigned char</nc-type></scalar>"
                  "<p-name>b</p-name></member></members></aggregate><p-name>" +
                  id + "</p-name></nvt>";
        for (const std::string& hinted : {id, id + "::a", id + "::b"}) {
            hints += "<hint id=\"" + hinted + "\"><p>About " + hinted + "</p></hint>";
        }
    }
    return report + "</items>" + hints + "</hints></usage></vesk>";
}

struct Rendered {
    unsigned long operations = 0;
    std::string page;
};

void Quiet(void*, const char*, ...) {}

Rendered Render(const std::string& report) {
    Rendered out;
    // The hints are in the report, as the renderer puts them: no usage.xml beside it is read.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetFile(
        reinterpret_cast<const xmlChar*>((reporttest::kTemplates + "/index.xsl").c_str())));
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
        report.data(), static_cast<int>(report.size()), "nvs.xml", nullptr, XML_PARSE_NONET));
    if (!style || !doc) {
        ADD_FAILURE() << "the templates or the report do not parse";
        return out;
    }
    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style.get(), doc.get()));
    // A limit that is never met makes the library count.
    context->xpathCtxt->opLimit = ULONG_MAX;
    std::unique_ptr<xmlDoc, DocFree> page(
        xsltApplyStylesheetUser(style.get(), doc.get(), nullptr, nullptr, nullptr, context.get()));
    if (!page) {
        ADD_FAILURE() << "the report does not render";
        return out;
    }
    out.operations = context->xpathCtxt->opCount;
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlChar* text = nullptr;
    int size = 0;
    xsltSaveResultToString(&text, &size, page.get(), style.get());
    if (text != nullptr) {
        out.page.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
        xmlFree(text);
    }
    return out;
}

TEST(TemplateHints, EachItemFindsItsHintsWithoutPassingOverTheOthers) {
    const Rendered small = Render(HintedReport(300));
    const Rendered large = Render(HintedReport(1200));
    ASSERT_GT(small.operations, 0u);
    // Four times the items and hints: about four times the work, where a pass over every hint
    // for each item and member made it sixteen.
    EXPECT_LT(large.operations, 5 * small.operations)
        << small.operations << " operations for 300 items, " << large.operations << " for 1200";
    for (const char* shown : {"About UNVT_item0<", "About UNVT_item1199<",
                              "About UNVT_item1199::b<", "About UNVT_item600::a<"}) {
        EXPECT_NE(large.page.find(shown), std::string::npos) << shown;
    }
}

// Found by id, the hints are the same as before: every hint of the id in the order of the file,
// none that is blank, and an item's and a member's each in its place.
TEST(TemplateHints, ShowEveryHintOfTheIdInOrderAndNoBlankOne) {
    const std::string report =
        "<vesk><control><set>S</set></control><items>"
        "<nvt id=\"UNVT_a\" idx=\"1\"><aggregate cat=\"struct\"><members><member><scalar/>"
        "<p-name>m</p-name></member></members></aggregate></nvt>"
        "<nvt id=\"UNVT_b\" idx=\"2\"/><nvt id=\"UNVT_c\" idx=\"3\"/></items>"
        "<usage><hints>"
        "<hint id=\"UNVT_a\"><p>first</p></hint><hint id=\"UNVT_b\"> \r\n </hint>"
        "<hint id=\"UNVT_a::m\"><p>member</p></hint><hint id=\"UNVT_a\"><p>second</p></hint>"
        "<hint id=\"UNVT_c\"><img src=\"c.png\"/></hint><hint id=\"UNVT_x\"><p>orphan</p></hint>"
        "<hint><p>no id</p></hint></hints></usage></vesk>";
    const std::string page = Render(report).page;
    const size_t first = page.find("<div class=\"hint\"><p>first</p></div>");
    const size_t second = page.find("<div class=\"hint\"><p>second</p></div>");
    const size_t member = page.find("<div class=\"hint\"><p>member</p></div>");
    ASSERT_NE(first, std::string::npos) << page;
    ASSERT_NE(second, std::string::npos) << page;
    ASSERT_NE(member, std::string::npos) << page;
    // The member's hint stands in the item's type cell, after both of the item's own.
    EXPECT_LT(first, second);
    EXPECT_LT(second, member);
    EXPECT_NE(page.find("<div class=\"hint\"><img src=\"c.png\""), std::string::npos) << page;
    for (const char* hidden : {"orphan", "no id"}) {
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
    }
    // The blank hint makes no box: three hints with text and one image.
    size_t boxes = 0;
    for (size_t at = page.find("class=\"hint\""); at != std::string::npos;
         at = page.find("class=\"hint\"", at + 1)) {
        ++boxes;
    }
    EXPECT_EQ(boxes, 4u);
}

}  // namespace
