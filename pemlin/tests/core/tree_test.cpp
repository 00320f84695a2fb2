// The resource tree: rows from the report files, ids, finding rows, hints and selection.
#include <gtest/gtest.h>

#include "pemlin/usage_file.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

// Opens small report folders through a document and checks the tree of rows that results, the
// hints hung on those rows, and what a change of selection does to the text in the editor. A test
// first writes files into a temporary folder, then calls OpenReportFolder, which builds the tree,
// and reads back the rows, the XML document and the calls the fake window side recorded. Edits
// take one path: select a row, type, which also marks the document modified, and select another
// row, which stores the text on the row being left.
class LampsTree : public ::testing::Test {
protected:
    // The fixture is copied first, so a given usage text replaces its usage.xml while the other
    // reports stay; an empty argument keeps the fixture's own. ASSERT_TRUE needs a function
    // returning void, and its failure leaves this helper only.
    void open(const std::string& usage = "") {
        copyLamps(dir);
        if (!usage.empty()) {
            writeFile(dir.path() / "usage.xml", usage);
        }
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    }
    CPmlTree& tree() { return f.doc.Tree(); }
    // Null when no row has this id, which several tests rely on to show that a row is absent.
    CPmlTreeNode* row(const std::string& id) { return tree().FindItem(tree().FirstRow(), id); }

    // Declared before the document, so it is destroyed after it and the folder outlasts the
    // document that was opened from it.
    TempDir dir;
    DocFixture f;
};

TEST_F(LampsTree, RowsOfTheFourReports) {
    open();
    // This order is relied on below: the report headings stand at indexes 0 to 3, and without
    // orphans or a set hint the title row follows at index 4.
    EXPECT_EQ(
        labels(tree().Root()),
        (std::vector<std::string>{"Network Variables", "Configuration Properties",
                                  "Functional Profile Templates", "Enumeration Types", "Lamps"}));
    const auto* nvs = tree().Root()->Children()[0].get();
    EXPECT_EQ(labels(nvs), (std::vector<std::string>{"SNVT_lev_percent", "UNVT_lamp"}));
    EXPECT_EQ(labels(nvs->Children()[1].get()), (std::vector<std::string>{"level", "colour"}));
    const auto* profile = tree().Root()->Children()[2]->FirstChild();
    // Members of a profile lie one level deeper than those of a network variable, because two
    // headings stand between the profile and its members.
    EXPECT_EQ(labels(profile), (std::vector<std::string>{"Member Network Variables",
                                                         "Member Configuration Properties"}));
    EXPECT_EQ(labels(profile->FirstChild()), (std::vector<std::string>{"nviLevel", "nvoLevel"}));
    EXPECT_EQ(labels(tree().Root()->Children()[3]->FirstChild()),
              (std::vector<std::string>{"LM_OFF", "LM_ON"}));
    EXPECT_EQ(f.ui.boxes.size(), 0u);
}

// An id joins the labels from the item down with "::" and leaves headings out. So nvoLevel, which
// sits below "Member Network Variables" in UFPTlamp, has the id "UFPTlamp::nvoLevel".
TEST_F(LampsTree, IdsSkipHeadingsAndFindTheirRows) {
    open();
    const char* ids[] = {
        "SNVT_lev_percent",   "UNVT_lamp::colour::green", "UNVT_lamp::level",   "UCPTfadeTime",
        "UFPTlamp::nvoLevel", "UFPTlamp::cpFade",         "lamp_mode_t::LM_ON", "Lamps"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        CPmlTreeNode* found = row(id);
        ASSERT_NE(found, nullptr);
        // The reverse direction: the row found by an id must give the same id back, or a hint
        // stored from that row would carry an id that leads elsewhere.
        EXPECT_EQ(tree().GetItemId(found), id);
        EXPECT_EQ(found->Kind(), kRowNoHint);
    }
    // An id has to match from the item on and to its end: "colour" and "nviLevel" lack their item,
    // "UNVT_lamp::colour::red::x" goes on below a row without children of that name, and a heading
    // has no id to be found by.
    const char* missing[] = {"UNVT_lamp::blue", "colour", "Network Variables", "nviLevel",
                             "UNVT_lamp::colour::red::x"};
    for (const char* id : missing) {
        SCOPED_TRACE(id);
        EXPECT_EQ(row(id), nullptr);
    }
}

TEST_F(LampsTree, FirstVersionFileOpensToTheTitleRow) {
    open();
    const std::string before = readFile(dir.path() / "usage.xml");
    EXPECT_EQ(tree().Current(), row("Lamps"));
    EXPECT_EQ(f.ui.shown, row("Lamps"));
    EXPECT_FALSE(row("Lamps")->HasHint());
    EXPECT_TRUE(f.ui.editorEnabled);
    EXPECT_EQ(f.ui.editor, "");
    EXPECT_EQ(row("set"), nullptr);
    pugi::xml_document& dom = f.doc.Dom();
    EXPECT_FALSE(dom.select_node("//hint"));
    // The walk starts at the root element and goes on through its later siblings, so it covers
    // comments after the root but not the one before it, which is checked next.
    for (pugi::xml_node n = dom.document_element(); n; n = n.next_sibling()) {
        EXPECT_NE(n.type(), pugi::node_comment);
    }
    // The first child is the XML declaration, so the note is the second.
    EXPECT_EQ(dom.first_child().next_sibling().type(), pugi::node_comment)
        << "the note before the root stays";
    EXPECT_FALSE(f.doc.IsModified());
    // Opening changes the document in memory, but neither marks it modified nor writes to the
    // file.
    EXPECT_EQ(readFile(dir.path() / "usage.xml"), before);
}

// Eight hints meet the different fates a hint can have at load: two attach to items, two become
// orphans, one goes to the "set" row, one to the title row, the empty one is dropped, and the one
// without an id stays in the document without a row.
TEST_F(LampsTree, HintsAttachToTheirRowsAndOrphansAreKept) {
    open(
        usageWith("\t\t<hint id=\"UFPTlamp::nvoLevel\">out</hint>\r\n"
                  "\t\t<hint id=\"UNVT_lamp::colour::red\">r</hint>\r\n"
                  "\t\t<hint id=\"gone::x\">o1</hint>\r\n"
                  "\t\t<hint id=\"UNVT_lamp::colour::red\">second</hint>\r\n"
                  "\t\t<hint id=\"set\">whole</hint>\r\n"
                  "\t\t<hint id=\"Lamps\">title</hint>\r\n"
                  "\t\t<hint id=\"empty\"></hint>\r\n"
                  "\t\t<hint>no id</hint>\r\n"));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Warning);
    // The two are "gone::x", which has no row, and the second hint for "UNVT_lamp::colour::red",
    // whose row is already taken by the first.
    EXPECT_NE(f.ui.boxes[0].text.find("contains 2 hints that do not relate"), std::string::npos);

    CPmlTreeNode* member = row("UFPTlamp::nvoLevel");
    EXPECT_EQ(member->Kind(), kRowHint);
    EXPECT_EQ(member->Image(), 2);
    EXPECT_EQ(member->SelectedImage(), 3);
    EXPECT_EQ(member->GetHintText(), "out");
    EXPECT_EQ(row("UNVT_lamp::colour::red")->GetHintText(), "r");

    const auto& top = tree().Root()->Children();
    // Four report headings, the heading of orphans, "set" and the title row make seven, in that
    // order.
    ASSERT_EQ(top.size(), 7u);
    EXPECT_EQ(top[4]->Label(), "Orphan Hints");
    EXPECT_EQ(labels(top[4].get()),
              (std::vector<std::string>{"gone::x", "UNVT_lamp::colour::red"}));
    // The duplicate keeps its own text as an orphan instead of being merged into the first or
    // lost.
    EXPECT_EQ(top[4]->Children()[1]->GetHintText(), "second");
    EXPECT_EQ(top[5]->Label(), "set");
    EXPECT_EQ(top[5]->GetHintText(), "whole");
    EXPECT_EQ(top[6]->Label(), "Lamps");
    EXPECT_EQ(tree().Current(), top[6].get());
    EXPECT_EQ(f.ui.editor, "title");
    EXPECT_FALSE(f.doc.Dom().select_node("//hint[@id='empty']")) << "empty hints go at load";
    EXPECT_TRUE(f.doc.Dom().select_node("//hint[not(@id)]")) << "hints without id stay";
}

TEST_F(LampsTree, TwoItemsWithOneLabelTakeTheHintOnTheFirst) {
    copyLamps(dir);
    std::string cps = readFile(dir.path() / "cps.xml");
    // 12 is the length of "UCPTfadeTime". The renamed property now shares its label, and so its
    // id, with a network variable, whose report comes earlier in the tree.
    cps.replace(cps.find("UCPTfadeTime"), 12, "UNVT_lamp");
    writeFile(dir.path() / "cps.xml", cps);
    writeFile(dir.path() / "usage.xml", usageWith("<hint id='UNVT_lamp'>first</hint>"));
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    EXPECT_EQ(tree().Root()->Children()[0]->Children()[1]->GetHintText(), "first");
    EXPECT_FALSE(tree().Root()->Children()[1]->FirstChild()->HasHint());
}

// An id with both kinds of quotes cannot be written as one XPath 1.0 string literal, so a lookup
// that pasted the id into an expression would fail on a'b"c.
TEST_F(LampsTree, TitlesAndIdsWithQuotesFindTheirRows) {
    const char* titles[] = {"O'Neil", "say \"hi\"", "a'b\"c", "R&amp;D"};
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        TempDir d;
        copyLamps(d);
        std::string attr = title;
        // The id goes into an attribute in double quotes, so these must be escaped there, while
        // the title is element text and may hold them as they are. The search may resume at the
        // same place, since "&quot;" contains no double quote. "R&amp;D" is escaped already and
        // suits both places.
        for (size_t at = attr.find('"'); at != std::string::npos; at = attr.find('"', at)) {
            attr.replace(at, 1, "&quot;");
        }
        writeFile(d.path() / "usage.xml",
                  usageWith("<hint id=\"" + attr + "\">mine</hint>" + "<hint id=\"set\">s</hint>",
                            title));
        DocFixture g;
        ASSERT_TRUE(g.doc.OpenReportFolder(d.str("usage.xml")));
        CPmlTreeNode* current = g.doc.Tree().Current();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(g.ui.editor, "mine");
        // The title row is the last one, after the row of the "set" hint, and the hint with the
        // title as its id belongs to it.
        EXPECT_EQ(g.doc.Tree().Root()->Children().back()->GetHintText(), "mine");
        EXPECT_EQ(g.ui.boxes.size(), 0u);
    }
}

TEST_F(LampsTree, LeavingARowStoresItsEditedText) {
    open(
        usageWith("<hint id='UCPTfadeTime' user='ann' modified='then'>old</hint>"
                  "<hint id='lamp_mode_t' user='ann' modified='then'>keep</hint>"));
    // The row has no hint yet, so leaving it must create one, stamped with the fixture's user and
    // fixed clock.
    f.select("UNVT_lamp::colour::green");
    f.type("g\r\nline");
    f.select("lamp_mode_t");
    CPmlTreeNode* green = row("UNVT_lamp::colour::green");
    EXPECT_EQ(green->Kind(), kRowHint);
    EXPECT_STREQ(green->Hint().attribute("user").value(), "kim");
    EXPECT_STREQ(green->Hint().attribute("modified").value(), "Thu Dec 17 01:25:12 2026");
    EXPECT_EQ(green->GetHintText(), "g\r\nline");
    // The text of the row left is stored before the editor is filled with that of the row entered.
    EXPECT_EQ(f.ui.editor, "keep");

    // Passing through a row without changing its text leaves it as it was.
    f.select("UCPTfadeTime");
    // The document is still marked modified from the first edit, so the flag alone must not cause
    // a store: the text is compared too, and "ann" stays instead of becoming "kim".
    EXPECT_STREQ(row("lamp_mode_t")->Hint().attribute("user").value(), "ann");
    f.type("");
    f.select("Lamps");
    // An item's row outlives its hint: it goes back to the kind without a hint, and only the
    // element leaves the document.
    EXPECT_EQ(row("UCPTfadeTime")->Kind(), kRowNoHint);
    EXPECT_FALSE(f.doc.Dom().select_node("//hint[@id='UCPTfadeTime']"));
    EXPECT_EQ(f.ui.statuses.back(), "Lamps");
}

TEST_F(LampsTree, NothingIsStoredWhileTheDocumentIsUnmodified) {
    open();
    f.select("UCPTfadeTime");
    // Sets the text directly instead of through type(), which would mark the document modified.
    f.ui.editor = "typed but not marked";
    f.select("Lamps");
    EXPECT_FALSE(row("UCPTfadeTime")->HasHint());
}

TEST_F(LampsTree, AFailedStoreKeepsTheUserOnTheRow) {
    open();
    CPmlTreeNode* level = f.select("UNVT_lamp::level");
    f.type("<b>unclosed");
    CPmlTreeNode* next = row("UCPTfadeTime");
    // False tells the caller that the selection did not move. The typed text stays in the editor,
    // so the user can correct it.
    EXPECT_FALSE(tree().OnSelChanged(next));
    EXPECT_EQ(tree().Current(), level);
    EXPECT_EQ(f.ui.shown, level) << "the row is selected again";
    EXPECT_EQ(f.ui.editor, "<b>unclosed");
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    // rfind with position 0 tests for a prefix; the parser's reason follows it.
    EXPECT_EQ(f.ui.boxes[0].text.rfind("Cannot store changes to hint \"UNVT_lamp::level\":\r\n", 0),
              0u)
        << f.ui.boxes[0].text;
    EXPECT_FALSE(level->HasHint());
}

// Blanks alone empty a row, as an empty text does: the row showed a hint until the next open
// dropped it. An emptied orphan takes its heading with it when it is the last.
class EmptiedRows : public LampsTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptiedRows, EmptiedOrphanAndSetRowsDisappear) {
    open(usageWith("<hint id='lost'>o</hint><hint id='set'>s</hint><hint id='Lamps'>t</hint>"));
    // Opening warned about the orphan "lost", so that box is cleared away.
    f.ui.boxes.clear();
    struct Case {
        // Rows that exist only because of their hint are deleted with it, while the title row
        // stays and merely loses its hint.
        const char* id;
        bool deleted;
    } cases[] = {{"lost", true}, {"set", true}, {"Lamps", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CPmlTreeNode* r = nullptr;
        for (const auto& top : tree().Root()->Children()) {
            // Looking at the top rows and their first children is enough: "lost" is the first
            // child below the heading of orphans, and the other two are top rows.
            for (CPmlTreeNode* n : {top.get(), top->FirstChild()}) {
                if (n && tree().GetItemId(n) == c.id) {
                    r = n;
                }
            }
        }
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(tree().OnSelChanged(r));
        f.type(GetParam());
        ASSERT_TRUE(tree().OnSelChanged(row("UCPTfadeTime")));
        // The front is compared because the orphan's heading may be deleted right after it. The
        // list is cleared for the next case, so a row deleted earlier cannot count again.
        const bool gone = !f.ui.deleted.empty() && f.ui.deleted.front() == c.id;
        EXPECT_EQ(gone, c.deleted);
        f.ui.deleted.clear();
    }
    EXPECT_FALSE(f.doc.Dom().select_node("//hint"));
    EXPECT_EQ(row("Lamps")->Kind(), kRowNoHint);
    EXPECT_EQ(
        labels(tree().Root()),
        (std::vector<std::string>{"Network Variables", "Configuration Properties",
                                  "Functional Profile Templates", "Enumeration Types", "Lamps"}))
        << "the heading of orphans goes with the last";
    // Saved and opened again, the tree is as it was left.
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    DocFixture again;
    // Given the folder this time, not the path of usage.xml; both are accepted.
    ASSERT_TRUE(again.doc.OpenReportFolder(dir.str()));
    EXPECT_EQ(labels(again.doc.Tree().Root()), labels(tree().Root()));
}

INSTANTIATE_TEST_SUITE_P(Texts, EmptiedRows, ::testing::Values("", " ", "\r\n\t \r\n"));

// Leaving the last orphan, emptied, for the heading of orphans: the heading goes with it, and
// the set's row is selected in its place.
TEST_F(LampsTree, TheHeadingOfTheLastOrphanEmptiedGivesWayToTheSetsRow) {
    open(usageWith("<hint id='lost'>o</hint><hint id='astray'>a</hint>"));
    CPmlTreeNode* heading = tree().Root()->Children()[4].get();
    ASSERT_EQ(heading->Label(), "Orphan Hints");
    for (const char* id : {"lost", "astray"}) {
        SCOPED_TRACE(id);
        // Index 0 serves both rounds, as "lost" is gone by the second and "astray" has moved up.
        ASSERT_TRUE(tree().OnSelChanged(heading->Children()[0].get()));
        f.type(" ");
        // Asked before the selection changes, because emptying the last orphan deletes the heading
        // and leaves this pointer dangling; after that it is not used again.
        const bool last = heading->Children().size() == 1;
        ASSERT_TRUE(tree().OnSelChanged(heading));
        if (!last) {
            EXPECT_EQ(tree().Current(), heading);
            continue;
        }
        EXPECT_EQ(tree().Current(), row("Lamps"));
        // OnSelChanged is called directly here, not through select(), so the row shown was set by
        // the tree itself.
        EXPECT_EQ(f.ui.shown, row("Lamps"));
        EXPECT_TRUE(f.ui.editorEnabled);
        // Collected over both rounds: the child is reported before its heading.
        EXPECT_EQ(f.ui.deleted, (std::vector<std::string>{"lost", "astray", "Orphan Hints"}));
    }
    EXPECT_FALSE(f.doc.Dom().select_node("//hint"));
}

TEST_F(LampsTree, HeadingsAreReadOnly) {
    open();
    ASSERT_TRUE(tree().OnSelChanged(tree().FirstRow()));
    EXPECT_FALSE(f.ui.editorEnabled);
    EXPECT_EQ(f.ui.editor, "");
    // Marks the document modified as well, so nothing but the heading itself prevents a store.
    f.type("x");
    ASSERT_TRUE(tree().OnSelChanged(row("Lamps")));
    EXPECT_TRUE(f.ui.editorEnabled);
    EXPECT_FALSE(f.doc.Dom().select_node("//hint"));
}

TEST_F(LampsTree, ASetHintHasOneRowOnly) {
    struct Case {
        const char* name;
        std::string usage;
        // Without a title, or with a blank one, the title row is labelled "set" and takes the
        // set's hint, so a second row for it must not appear. With a title both rows exist.
        std::vector<std::string> setRows;  // top-level rows after the report headings
    } cases[] = {
        {"no title: the set row is the title row",
         "<usage><control/><hints><hint id='set'>s</hint></hints></usage>",
         {"set"}},
        {"empty title", "<usage><control><title> </title></control><hints/></usage>", {"set"}},
        {"title and set hint", usageWith("<hint id='set'>s</hint>"), {"set", "Lamps"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        copyLamps(d);
        writeFile(d.path() / "usage.xml", c.usage);
        DocFixture g;
        ASSERT_TRUE(g.doc.OpenReportFolder(d.str("usage.xml")));
        std::vector<std::string> top = labels(g.doc.Tree().Root());
        // Drops the four report headings, which come from the copied fixture.
        top.erase(top.begin(), top.begin() + 4);
        EXPECT_EQ(top, c.setRows);
        // Emptying the set's hint through its row leaves no row with a removed element.
        g.select("set");
        g.type("");
        g.select("UCPTfadeTime");
        EXPECT_FALSE(g.doc.Dom().select_node("//hint[@id='set']"));
    }
}

TEST_F(LampsTree, AHintOnAnItemNamedSetGetsNoSecondRow) {
    copyLamps(dir);
    std::string cps = readFile(dir.path() / "cps.xml");
    cps.replace(cps.find("UCPTfadeTime"), 12, "set");
    writeFile(dir.path() / "cps.xml", cps);
    writeFile(dir.path() / "usage.xml", usageWith("<hint id='set'>item</hint>"));
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    // The item's row is found first and takes the hint, so the id "set" is not special while an
    // item bears it.
    EXPECT_EQ(tree().Root()->Children()[1]->FirstChild()->GetHintText(), "item");
    EXPECT_EQ(labels(tree().Root()).back(), "Lamps");
    EXPECT_EQ(tree().Root()->Children().size(), 5u) << "no extra row \"set\"";
}

TEST(ReportFiles, HeadingsFollowWhatTheFilesHold) {
    struct Case {
        const char* name;
        // Reports not listed here are absent from the folder, and an absent report gets no
        // heading. The first case shows that the reports differ: with no items, nvs.xml gives no
        // heading, while enums.xml does.
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> top;
    } cases[] = {
        {"no items in nvs.xml, empty enums.xml",
         {{"nvs.xml", "<vesk><control/></vesk>"}, {"enums.xml", "<vesk><control/></vesk>"}},
         {"Enumeration Types", "Lamps"}},
        {"only cps.xml",
         {{"cps.xml", "<vesk><items><cpt id='C'/></items></vesk>"}},
         {"Configuration Properties", "Lamps"}},
        {"label from text",
         {{"nvs.xml", "<vesk><items><nvt>T</nvt></items></vesk>"}},
         {"Network Variables", "Lamps"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.path() / "usage.xml", usageWith(""));
        for (const auto& [name, text] : c.files) {
            writeFile(dir.path() / name, text);
        }
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
        EXPECT_EQ(labels(f.doc.Tree().Root()), c.top);
    }
}

}  // namespace
}  // namespace pemlin

namespace pemlin {
namespace {

// Nine ids are split between rows and orphans at load, and the result is held against what
// FindItem gives for the same ids.
TEST(MapHints, EachHintGoesWhereTheSearchByIdFindsItsRow) {
    // Two items of one label, a member label that repeats across items, a profile member
    // under its heading, and ids whose first part matches a row without the rest below it.
    TempDir dir;
    writeFile(dir.path() / "nvs.xml",
              "<vesk><items>"
              "<nvt id='T'><aggregate><members><member><p-name>a</p-name></member></members>"
              "</aggregate></nvt>"
              "<nvt id='T'><aggregate><members><member><p-name>b</p-name></member></members>"
              "</aggregate></nvt>"
              "<nvt id='U'><aggregate><members><member><p-name>a</p-name></member></members>"
              "</aggregate></nvt>"
              "</items></vesk>");
    writeFile(dir.path() / "fps.xml",
              "<vesk><items><fpt id='P'><f-nvs><f-nv id='nvoX'/></f-nvs></fpt></items></vesk>");
    struct Case {
        const char* id;
        // "T::b" is an orphan although the second T has a member b, because the search settles on
        // the first T and does not go back. "T::a::z" does not fall back to the row "T::a" either.
        bool attaches;
    } cases[] = {
        {"T::a", true}, {"T::b", false},  // the first T decides
        {"U::a", true}, {"P::nvoX", true},  {"nvoX", false}, {"a", false},
        {"T", true},    {"T::a::z", false}, {"Q", false},
    };
    std::string hints;
    for (const Case& c : cases) {
        hints += std::string("<hint id='") + c.id + "'>text</hint>";
    }
    writeFile(dir.path() / "usage.xml", usageWith(hints));
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    CPmlTree& tree = f.doc.Tree();
    const CPmlTreeNode* orphans = nullptr;
    for (const auto& row : tree.Root()->Children()) {
        if (row->Label() == "Orphan Hints") {
            orphans = row.get();
        }
    }
    ASSERT_NE(orphans, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Looked up for orphans too, but checked only for ids that attach.
        CPmlTreeNode* found = tree.FindItem(tree.FirstRow(), c.id);
        const bool orphan = std::any_of(orphans->Children().begin(), orphans->Children().end(),
                                        [&](const auto& row) { return row->Label() == c.id; });
        EXPECT_EQ(!orphan, c.attaches);
        if (c.attaches) {
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(found->HasHint());
            // Shows that the row found is the one holding the hint, not merely one with an equal
            // label.
            EXPECT_EQ(usage::textContent(found->Hint()), "text");
        }
    }
}

}  // namespace
}  // namespace pemlin
