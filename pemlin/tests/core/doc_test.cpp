// The hint document: opening report folders, their messages, saving and unsaved edits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "pemlin/usage_file.h"
#include "test_support.h"

namespace pemlin {
namespace {

using namespace pemlin::testing;

/// A usage.xml whose hints hold elements that nest `depth` deep from the root.
std::string nestedUsage(int depth) {
    std::string open, close;
    // Starts at 3 because three levels are taken by the elements around the b elements: a depth of
    // 257 adds 254 of them and is one more than the limit of 256 in the messages below.
    for (int i = 3; i < depth; ++i) {
        open += "<b>";
        close += "</b>";
    }
    return usageWith("<hint id='UNVT_lamp'>" + open + "x" + close + "</hint>");
}

// Each way to fail gives one error box and leaves the document as empty as before. The columns in
// the messages count from 1: in the malformed usage.xml the two opening tags take 14 characters,
// and the name in the closing tag starts at column 17.
TEST(OpenReportFolder, BadFoldersSayWhyAndOpenNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // "" text: none
        std::string open;                                        // relative to the folder
        std::string message;                                     // with {dir} for the folder
    } cases[] = {
        {"missing path",
         {},
         "nowhere/usage.xml",
         "{dir}/nowhere/usage.xml cannot be loaded: File doesn't exist."},
        {"no usage.xml",
         {{"nvs.xml", "<vesk/>"}},
         "nvs.xml",
         "Failed loading {dir}/usage.xml: File was not found (No such file or directory)"},
        {"malformed usage.xml",
         {{"usage.xml", "<usage><hints></usage>"}},
         "usage.xml",
         "Failed loading {dir}/usage.xml: Start-end tags mismatch at line 1, column 17"},
        {"wrong root",
         {{"usage.xml", "<vesk/>"}},
         "usage.xml",
         "Not a valid usage.xml file, document node by name 'usage' expected"},
        {"malformed cps.xml",
         {{"usage.xml", usageWith("")}, {"cps.xml", "<vesk><items>"}},
         "usage.xml",
         "Failed loading {dir}/cps.xml: Start-end tags mismatch at line 1, column 13"},
        {"usage.xml nested deeper than readers take",
         {{"usage.xml", nestedUsage(257)}},
         "usage.xml",
         "Failed loading {dir}/usage.xml: its elements nest more than 256 deep"},
        {"usage.xml nested a million deep",
         {{"usage.xml", nestedUsage(1000000)}},
         "usage.xml",
         "Failed loading {dir}/usage.xml: its elements nest more than 256 deep"},
        {"member without name",
         {{"usage.xml", usageWith("")},
          {"nvs.xml",
           "<vesk><items><nvt id='T'><aggregate><members><member/></members></aggregate></nvt>"
           "</items></vesk>"}},
         "usage.xml",
         "Cannot locate reported items of type \"Network Variables\": a member of \"T\" has no "
         "\"p-name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The folder holds the files of the case and nothing else, so the first case leaves it
        // empty.
        for (const auto& [name, text] : c.files) {
            writeFile(dir.path() / name, text);
        }
        DocFixture f;
        EXPECT_FALSE(f.doc.OpenReportFolder(dir.str(c.open)));
        // Stops here on a failure, since boxes[0] is read next.
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        std::string expected = c.message;
        // The folder is made anew for each case, so the table writes {dir} for it; 5 is the length
        // of that mark. Messages without it stay as they are.
        if (const auto at = expected.find("{dir}"); at != std::string::npos) {
            expected.replace(at, 5, dir.str());
        }
        EXPECT_EQ(f.ui.boxes[0].text, expected);
        EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(f.doc.GetPathName(), "");
        EXPECT_EQ(f.doc.Tree().FirstRow(), nullptr);
        EXPECT_FALSE(f.ui.editorEnabled);
    }
}

// A file that is there but cannot be read (a link that leads to itself) is neither missing nor
// skipped: the open says why, where a skipped report turned its hints into orphans.
TEST(OpenReportFolder, AFileThatCannotBeReadSaysWhy) {
    struct Case {
        const char* loop;     // the file that is a link to itself
        const char* open;     // relative to the folder
        const char* message;  // after "Failed loading {dir}/"
    } cases[] = {
        {"usage.xml", "usage.xml",
         "usage.xml: File could not be read (Too many levels of symbolic links)"},
        {"usage.xml", "", "usage.xml: File could not be read (Too many levels of symbolic links)"},
        {"nvs.xml", "usage.xml",
         "nvs.xml: File could not be read (Too many levels of symbolic links)"},
        {"enums.xml", "cps.xml",
         "enums.xml: File could not be read (Too many levels of symbolic links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loop) + " opened by '" + c.open + "'");
        TempDir dir;
        copyLamps(dir);
        // The file from copyLamps has to go first, as a link cannot be made over an existing name.
        fs::remove(dir.path() / c.loop);
        // The target is a bare name, which the system looks up in the link's own folder, so it
        // leads back to the link itself and opening it fails with ELOOP.
        fs::create_symlink(c.loop, dir.path() / c.loop);
        DocFixture f;
        // An empty open stands for the folder itself, without a file name.
        EXPECT_FALSE(f.doc.OpenReportFolder(*c.open ? dir.str(c.open) : dir.str()));
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes[0].text, "Failed loading " + dir.str() + "/" + c.message);
        EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(f.doc.GetPathName(), "");
    }
}

// A folder's name that is no UTF-8 reads in a message as in the title and the recent-file list:
// its stray byte as U+FFFD, not as the Latin-1 letter of that byte.
TEST(OpenReportFolder, MessagesNameAFolderThatIsNoUtf8AsTheTitleShowsIt) {
    struct Case {
        const char* name;
        std::string usage;  // "" for none
        const char* open;   // relative to the odd folder
        bool opens;
    } cases[] = {
        {"missing path", "", "nowhere/usage.xml", false},
        {"no usage.xml", "", "", false},
        {"malformed usage.xml", "<usage><hints></usage>", "usage.xml", false},
        {"orphans", usageWith("<hint id='a'>1</hint>"), "usage.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The byte E9 alone is not valid UTF-8, but a file name may hold it, as Linux takes names
        // as bytes.
        const fs::path odd = dir.path() / "caf\xe9";
        fs::create_directory(odd);
        if (!c.usage.empty()) {
            writeFile(odd / "usage.xml", c.usage);
        }
        DocFixture f;
        // The orphans case opens and still shows one box, the warning, so the name is checked in a
        // warning as well as in errors.
        EXPECT_EQ(f.doc.OpenReportFolder((odd / c.open).string()), c.opens);
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        const std::string& text = f.ui.boxes[0].text;
        // EF BF BD is U+FFFD in UTF-8. A Latin-1 reading would give C3 A9 and fail here; the raw
        // byte passed on would fail the next check too.
        EXPECT_NE(text.find(dir.str() + "/caf\xef\xbf\xbd"), std::string::npos) << text;
        EXPECT_EQ(text.find('\xe9'), std::string::npos) << text;
    }
}

TEST(OpenReportFolder, WarnsOfFoldersWithoutReportsAndOfOrphans) {
    TempDir dir;
    // At first usage.xml is alone, so there are no resources at all; further down copyLamps adds
    // reports, and the same three hints bring up the other message.
    writeFile(dir.path() / "usage.xml",
              usageWith("<hint id='a'>1</hint><hint id='b'>2</hint><hint id='c'>3</hint>"));
    {
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        // rfind with position 0 tests for a prefix, so the rest of the message is left open.
        EXPECT_EQ(f.ui.boxes[0].text.rfind("No resources were found in folder " + dir.str() +
                                               ". \r\nThe usage hints in " + dir.str("usage.xml") +
                                               " have nothing",
                                           0),
                  0u)
            << f.ui.boxes[0].text;
        EXPECT_EQ(labels(f.doc.Tree().Root()), (std::vector<std::string>{"Orphan Hints", "Lamps"}));
    }
    copyLamps(dir);
    // Comes after copyLamps, whose own usage.xml it replaces.
    writeFile(dir.path() / "usage.xml",
              usageWith("<hint id='a'>1</hint><hint id='b'>2</hint><hint id='c'>3</hint>"));
    DocFixture f;
    // Opened through a report this time; the message still names usage.xml, and its count of 3 is
    // the hints a, b and c.
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("nvs.xml")));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes[0].text,
              "The usage hint file " + dir.str("usage.xml") +
                  " contains 3 hints that do not relate to any reported resource found in "
                  "folder " +
                  dir.str() +
                  ".\r\nYou are advised to remove those orphan hints, or to link their content "
                  "with the appropriate report resource.");
    EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Warning);
}

// However the folder is spelt, it has one name in the title and the recent-file list: "dir/."
// and "dir//" were entries of their own beside "dir".
TEST(OpenReportFolder, AnyFileOrTheFolderItselfOpensTheFolder) {
    TempDir dir;
    copyLamps(dir);
    for (std::string name : {"/usage.xml", "/nvs.xml", "/enums.xml", "", "/", "/.", "/./", "//",
                             "/./usage.xml", "//nvs.xml", "/././/enums.xml"}) {
        SCOPED_TRACE(name);
        DocFixture f;
        // The name is appended as it stands, so that the odd spelling reaches the document.
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str() + name));
        EXPECT_EQ(f.doc.GetPathName(), dir.str("usage.xml"));
        EXPECT_EQ(f.doc.GetTitle(), dir.str());
        EXPECT_EQ(f.ui.title, dir.str());
        // One entry, spelt with the plain folder name, however the folder was given.
        EXPECT_EQ(f.ui.recent, std::vector<std::string>{dir.str("usage.xml")});
        EXPECT_FALSE(f.doc.IsModified());
        EXPECT_TRUE(f.ui.editorEnabled);
        EXPECT_TRUE(f.ui.boxes.empty());
    }
}

// The open makes the folder the current directory: a path given relative to the directory
// before must not be saved relative to the folder, nor kept so in the recent-file list.
TEST(OpenReportFolder, ARelativePathIsTakenFromTheDirectoryOfTheStart) {
    TempDir dir;
    fs::create_directory(dir.path() / "Lamps");
    // copyLamps fills a folder of its own, from which the loop copies the files into the subfolder
    // that the relative names need.
    TempDir lamps;
    copyLamps(lamps);
    for (const auto& entry : fs::directory_iterator(lamps.path())) {
        fs::copy_file(entry.path(), dir.path() / "Lamps" / entry.path().filename());
    }
    const std::string want = (dir.path() / "Lamps" / "usage.xml").string();
    for (std::string name : {"Lamps/usage.xml", "./Lamps/nvs.xml", "Lamps", "Lamps/../Lamps/"}) {
        SCOPED_TRACE(name);
        // Set again for each name, because the open before has moved the current directory into
        // Lamps, where Lamps/usage.xml would not be found.
        fs::current_path(dir.path());
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(name));
        EXPECT_EQ(f.doc.GetPathName(), want);
        EXPECT_EQ(f.doc.GetTitle(), (dir.path() / "Lamps").string());
        EXPECT_EQ(f.ui.recent, std::vector<std::string>{want});
        f.select("UNVT_lamp");
        f.type("relative " + name);
        // The current directory is the folder itself by now, so a path kept as relative would lead
        // to Lamps/Lamps; the text is looked for in the right file.
        ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
        EXPECT_NE(readFile(want).find("relative " + name), std::string::npos);
    }
}

TEST(OpenReportFolder, AFailedOpenLeavesThePreviousFolderAsItWas) {
    TempDir good, bad;
    copyLamps(good);
    writeFile(bad.path() / "usage.xml", usageWith(""));
    // The usage.xml here is good and the report breaks off inside a tag, so the open fails
    // although the hints themselves could be loaded.
    writeFile(bad.path() / "fps.xml", "<vesk><items><fpt");
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(good.str("usage.xml")));
    // An edit that is still unsaved when the second open fails; it has to survive that and go into
    // the first folder's file.
    f.select("UCPTfadeTime");
    f.type("typed");
    EXPECT_FALSE(f.doc.OpenReportFolder(bad.str("usage.xml")));
    EXPECT_EQ(f.doc.GetPathName(), good.str("usage.xml"));
    EXPECT_TRUE(f.ui.editorEnabled);
    EXPECT_EQ(f.doc.Tree().FirstRow()->Label(), "Network Variables");
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(good.str("usage.xml").c_str()));
    EXPECT_EQ(usage::readHintText(saved.select_node("//hint[@id='UCPTfadeTime']").node()), "typed");
    EXPECT_STREQ(saved.select_node("/usage/control/title").node().child_value(), "Lamps");
}

TEST(SaveDocument, WritesTheLastEditAndTheControlBlock) {
    TempDir dir;
    copyLamps(dir);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    f.select("UFPTlamp::nviLevel");
    f.type("level in");
    // No other row is selected after the typing, so the save itself has to fetch the text from the
    // editor.
    ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    EXPECT_FALSE(f.doc.IsModified());
    EXPECT_EQ(f.doc.Tree().Current()->Label(), "nviLevel") << "the row stays current";

    const std::string bytes = readFile(dir.path() / "usage.xml");
    // The file starts with the XML declaration, and its lines end in CR LF.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<!--\r\nDo NOT", 0),
              0u)
        << bytes;
    EXPECT_EQ(bytes.find("{{Zmp-Generated}}"), std::string::npos);
    // The time and the user are compared as fixed text, so the test relies on the fixture to give
    // the same ones in every run.
    EXPECT_NE(bytes.find("\t\t<version>1.0</version>\r\n\t\t<editor>Usage Hint Editor "
                         "4.40.08</editor>\r\n\t\t<last-modified>Thu Dec 17 01:25:12 "
                         "2026</last-modified>\r\n\t\t<last-user>kim</last-user>\r\n\t</control>"),
              std::string::npos)
        << bytes;

    // After a restart the hint is there.
    DocFixture again;
    ASSERT_TRUE(again.doc.OpenReportFolder(dir.str("usage.xml")));
    // Read by a document of its own, so the text can come from the file alone.
    EXPECT_EQ(again.select("UFPTlamp::nviLevel")->GetHintText(), "level in");
    EXPECT_EQ(again.ui.editor, "level in");
}

// The blanks between two elements are part of the hint: "<b>a</b> <i>b</i>" must not come
// back as "<b>a</b><i>b</i>" after a save, nor a fresh paragraph lose its blank line.
TEST(SaveDocument, BlanksInsideHintsSurviveSaveAndReopen) {
    const std::string texts[] = {
        "<b>bold</b> <i>italics</i>",
        "\r\n<p>\r\n   \r\n</p>",
        "<p>\r\n   <b>x</b> <u>y</u>\r\n</p>\r\n<a href=\"z\"> </a>",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempDir dir;
        copyLamps(dir);
        {
            DocFixture f;
            ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
            f.select("UNVT_lamp");
            f.type(text);
            ASSERT_TRUE(f.doc.OnSaveDocument(f.doc.GetPathName()));
        }
        // Blanks around the whole hint are not promised to last, so the text is compared as
        // usage::trim leaves it; those between the elements must match exactly.
        const std::string want = usage::trim(text);
        // Each round changes another hint and saves, so the second one reads a file that the first
        // has rewritten: blanks that grow or shrink with each save show there.
        for (int round = 0; round < 2; ++round) {
            DocFixture again;
            ASSERT_TRUE(again.doc.OpenReportFolder(dir.str("usage.xml")));
            EXPECT_EQ(again.select("UNVT_lamp")->GetHintText(), want) << "round " << round;
            again.select("SNVT_lev_percent");
            again.type("other");
            ASSERT_TRUE(again.doc.OnSaveDocument(again.doc.GetPathName()));
        }
        // Looks for a line with three tabs and nothing else, which is what indentation written on
        // top of kept blanks would leave.
        EXPECT_EQ(readFile(dir.path() / "usage.xml").find("\r\n\t\t\t\r\n"), std::string::npos)
            << "the file's own layout is not kept twice";
    }
}

// Each failed save says why, naming the file once; the edits stay and so does the file.
TEST(SaveDocument, FailedSavesSayWhyAndKeepTheEdits) {
    struct Case {
        const char* name;
        const char* readOnly;  // "usage.xml" or "." (the folder), read-only also for a user
                               // whom the system lets write everything; "" none
        const char* control;   // the phrase "Control" ("" the default)
        std::string reason;
    } cases[] = {
        {"read-only file", "usage.xml", "", "Permission denied"},
        {"read-only folder", ".", "", "its folder cannot be written: Permission denied"},
        {"invalid phrase of the control block", "", "///",
         "the XPath phrase Control \"///\" is not valid: Unrecognized node test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        // Built without the fixture, because one case needs options with a phrase of its own.
        FakeUi ui;
        CPmlTree::Options options;
        if (*c.control) {
            options.phrases.Control = c.control;
        }
        CPmlDoc doc(ui, options);
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OpenReportFolder(dir.str("usage.xml")));
        const std::string before = readFile(dir.path() / "usage.xml");
        if (*c.readOnly) {
            ::chmod((dir.path() / c.readOnly).c_str(), 0555);
        }
        // The edit is made by hand: the row is selected, the text put into the fake editor and the
        // document marked as modified.
        doc.Tree().OnSelChanged(doc.Tree().FindItem(doc.Tree().FirstRow(), "UCPTfadeTime"));
        ui.editor = "t";
        doc.SetModifiedFlag(true);
        // Boxes shown so far are counted rather than assumed to be none.
        const size_t boxes = ui.boxes.size();
        EXPECT_FALSE(doc.OnSaveDocument(doc.GetPathName()));
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(ui.boxes.size(), boxes + 1);
        EXPECT_EQ(ui.boxes.back().text, "Failed saving " + dir.str("usage.xml") + ": " + c.reason);
        EXPECT_EQ(ui.boxes.back().icon, MsgIcon::Error);
        // Byte for byte the old file: a failed save may not leave a cut or half-written one.
        EXPECT_EQ(readFile(dir.path() / "usage.xml"), before);
        // Asked again, the user hears of it again, and the edits are not given up.
        ui.answer = Answer::Yes;
        EXPECT_FALSE(doc.SaveModified());
        // One box from the failed save above, then the question and, after the Yes, the message of
        // the second failure: 1 + 2 = 3.
        EXPECT_EQ(ui.boxes.size(), boxes + 3);
        EXPECT_TRUE(doc.IsModified());
    }
}

// A usage.xml that is a link is written where the link points: the folder of the target says
// whether it may be written, not the folder of the link.
TEST(SaveDocument, ALinkedFileIsSavedWhereItsTargetsFolderAllows) {
    for (const bool targetReadOnly : {false, true}) {
        SCOPED_TRACE(targetReadOnly ? "target's folder read-only" : "link's folder read-only");
        TempDir dir, shared;
        copyLamps(dir);
        fs::rename(dir.path() / "usage.xml", shared.path() / "usage.xml");
        // The target is given in full, as it lies in another folder than the link.
        fs::create_symlink(shared.path() / "usage.xml", dir.path() / "usage.xml");
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str()));
        f.select("UNVT_lamp");
        f.type("linked");
        ::chmod((targetReadOnly ? shared : dir).str().c_str(), 0555);
        // The target's folder decides: with the link's folder read-only the save works, with the
        // target's it fails.
        EXPECT_EQ(f.doc.OnSaveDocument(f.doc.GetPathName()), !targetReadOnly)
            << (f.ui.boxes.empty() ? "" : f.ui.boxes.back().text);
        EXPECT_EQ(readFile(shared.path() / "usage.xml").find("linked") != std::string::npos,
                  !targetReadOnly);
        // Still a link either way, so the save has not put a plain file in its place.
        EXPECT_TRUE(fs::is_symlink(dir.path() / "usage.xml"));
    }
}

TEST(SaveDocument, AFailedStoreFailsTheSave) {
    TempDir dir;
    copyLamps(dir);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    const std::string before = readFile(dir.path() / "usage.xml");
    // The element is not closed, so the text cannot be stored as markup in the hint and the save
    // has to stop before it writes.
    f.type("<i>");
    EXPECT_FALSE(f.doc.OnSaveDocument(f.doc.GetPathName()));
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(readFile(dir.path() / "usage.xml"), before);
}

TEST(SaveDocument, SaveAsOverItselfSpeltAnotherWayKeepsTheTitle) {
    TempDir dir;
    copyLamps(dir);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str()));
    f.select("UNVT_lamp");
    f.type("again");
    // The path differs from the open one in spelling alone, so title and recent-file list stay as
    // they were.
    ASSERT_TRUE(f.doc.OnSaveDocument(dir.str() + "/./usage.xml"));
    EXPECT_EQ(f.doc.GetPathName(), dir.str("usage.xml"));
    EXPECT_EQ(f.ui.title, dir.str());
    EXPECT_EQ(f.ui.recent, std::vector<std::string>{dir.str("usage.xml")});
    EXPECT_NE(readFile(dir.path() / "usage.xml").find("again"), std::string::npos);
}

TEST(SaveDocument, SaveAsMovesTheTitle) {
    TempDir dir, other;
    copyLamps(dir);
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    // No row is selected first, so the text belongs to the one that the open left current.
    f.type("set hint");
    // Another folder, so the document goes over to the new file and its title follows.
    ASSERT_TRUE(f.doc.OnSaveDocument(other.str("usage.xml")));
    EXPECT_EQ(f.doc.GetTitle(), other.str());
    EXPECT_EQ(f.ui.title, other.str());
    EXPECT_NE(readFile(other.path() / "usage.xml").find("set hint"), std::string::npos);
}

// A name that the file system takes is one that Save As writes, and writes again.
TEST(SaveDocument, SaveAsTakesTheLongestNameThatTheFileSystemTakes) {
    TempDir dir;
    copyLamps(dir);
    // 251 + 4 = 255 bytes, the longest name that the usual Linux file systems take. A save that
    // wrote first to a temporary file with something added to this name would fail.
    const std::string name = std::string(251, 'h') + ".xml";
    DocFixture f;
    ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
    // The first save makes the file and the second replaces it; both have to cope with the long
    // name.
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        f.type(text);
        ASSERT_TRUE(f.doc.OnSaveDocument(dir.str(name)))
            << (f.ui.boxes.empty() ? "" : f.ui.boxes.back().text);
        EXPECT_NE(readFile(dir.path() / name).find(text), std::string::npos);
    }
}

// Two editors on one folder: the second save must not drop the hints of the first unasked.
TEST(SaveDocument, AFileSavedByAnotherEditorIsNotOverwrittenUnasked) {
    struct Case {
        Answer answer;
        bool overwrites;
    } cases[] = {{Answer::Yes, true}, {Answer::No, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        TempDir dir;
        copyLamps(dir);
        DocFixture first, second;
        // Both read the file in the same state, so whichever saves later holds outdated hints of
        // the other.
        ASSERT_TRUE(first.doc.OpenReportFolder(dir.str()));
        ASSERT_TRUE(second.doc.OpenReportFolder(dir.str()));
        first.select("SNVT_lev_percent");
        first.type("from the first");
        ASSERT_TRUE(first.doc.OnSaveDocument(first.doc.GetPathName()));
        // Its own next save finds the file as it left it.
        first.type("from the first again");
        ASSERT_TRUE(first.doc.OnSaveDocument(first.doc.GetPathName()));
        // Its second save asked nothing, so a save also renews what the document remembers of the
        // file.
        EXPECT_TRUE(first.ui.boxes.empty());

        second.select("UNVT_lamp");
        second.type("from the second");
        second.ui.answer = c.answer;
        // A No makes the save return false, as a failure does.
        EXPECT_EQ(second.doc.OnSaveDocument(second.doc.GetPathName()), c.overwrites);
        ASSERT_EQ(second.ui.boxes.size(), 1u);
        EXPECT_EQ(second.ui.boxes[0].text,
                  dir.str("usage.xml") +
                      " was changed by another program since it was read. Save over it and "
                      "lose those changes?");
        EXPECT_EQ(second.ui.boxes[0].icon, MsgIcon::Warning);
        // No keeps the file and the edits, as a Cancel would: one of them is enough.
        EXPECT_EQ(second.ui.boxes[0].buttons, Buttons::YesNo);
        const std::string bytes = readFile(dir.path() / "usage.xml");
        // The second document still holds the hint as it was before the first one's edit, so
        // saving over the file drops that edit: its text is missing exactly if the answer was Yes.
        EXPECT_EQ(bytes.find("from the first again") == std::string::npos, c.overwrites);
        EXPECT_EQ(bytes.find("from the second") != std::string::npos, c.overwrites);
        EXPECT_EQ(second.doc.IsModified(), !c.overwrites) << "a refused save keeps the edits";
        if (c.overwrites) {
            second.type("from the second again");
            EXPECT_TRUE(second.doc.OnSaveDocument(second.doc.GetPathName()));
            EXPECT_EQ(second.ui.boxes.size(), 1u) << "asked once for one change";
        }
    }
}

// A file that another program deleted loses nothing to the save, which writes the report's
// usage hints back; one that it wrote anew in its place is a change, asked about.
TEST(SaveDocument, AFileDeletedByAnotherProgramIsWrittenAgainUnasked) {
    for (const bool writtenAnew : {false, true}) {
        SCOPED_TRACE(writtenAnew ? "written anew" : "deleted");
        TempDir dir;
        copyLamps(dir);
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str()));
        f.select("UNVT_lamp");
        f.type("kept");
        // Removed after the read and after the edit, so the document still holds the hints that
        // the file had.
        fs::remove(dir.path() / "usage.xml");
        if (writtenAnew) {
            writeFile(dir.path() / "usage.xml", usageWith("<hint id='theirs'>t</hint>"));
        }
        // Set in both rounds. If the deleted file led to a question, the No would stop the save
        // and the check below would fail.
        f.ui.answer = Answer::No;
        EXPECT_EQ(f.doc.OnSaveDocument(f.doc.GetPathName()), !writtenAnew);
        EXPECT_EQ(f.ui.boxes.size(), writtenAnew ? 1u : 0u);
        const std::string bytes = readFile(dir.path() / "usage.xml");
        // After the refusal the file is the other program's, without the typed text.
        EXPECT_EQ(bytes.find("kept") != std::string::npos, !writtenAnew);
        EXPECT_EQ(f.doc.IsModified(), writtenAnew);
    }
}

// Save As onto the file that is open, named another way, is a save over it: another editor's
// changes since the read are not dropped unasked.
TEST(SaveDocument, SaveAsOverItselfByAnotherNameAsksToo) {
    struct Case {
        const char* name;
        // A function, since the folder's name is known only once the loop has made it; the lambdas
        // capture nothing and so convert to this pointer.
        std::string (*path)(const TempDir& dir);
    } cases[] = {
        {"doubled slash", [](const TempDir& dir) { return dir.str() + "//usage.xml"; }},
        {"dot folder", [](const TempDir& dir) { return dir.str() + "/./usage.xml"; }},
        {"through a link to the folder",
         [](const TempDir& dir) { return dir.str("link/usage.xml"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyLamps(dir);
        // The link lies in the folder that it points to. Its path cannot be made equal to the open
        // one by tidying slashes and dots; the links have to be followed or the files themselves
        // compared.
        fs::create_directory_symlink(dir.path(), dir.path() / "link");
        DocFixture first, second;
        ASSERT_TRUE(first.doc.OpenReportFolder(dir.str()));
        ASSERT_TRUE(second.doc.OpenReportFolder(dir.str()));
        first.select("SNVT_lev_percent");
        first.type("from the first");
        ASSERT_TRUE(first.doc.OnSaveDocument(first.doc.GetPathName()));

        second.select("UNVT_lamp");
        second.type("from the second");
        second.ui.answer = Answer::No;
        EXPECT_FALSE(second.doc.OnSaveDocument(c.path(dir)));
        ASSERT_EQ(second.ui.boxes.size(), 1u);
        // The question names the path as it was given, not in the tidied spelling.
        EXPECT_EQ(second.ui.boxes[0].text,
                  c.path(dir) +
                      " was changed by another program since it was read. Save over it and "
                      "lose those changes?");
        EXPECT_NE(readFile(dir.path() / "usage.xml").find("from the first"), std::string::npos);
        EXPECT_TRUE(second.doc.IsModified());
    }
}

TEST(SaveModified, AsksBeforeUnsavedEditsAreReplaced) {
    struct Case {
        Answer answer;
        // What SaveModified returns: true lets the caller replace the document. After a No that
        // holds although the edits were not saved; Cancel alone stops it.
        bool proceeds;
        bool saved;
    } cases[] = {
        {Answer::Yes, true, true}, {Answer::No, true, false}, {Answer::Cancel, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        TempDir dir;
        copyLamps(dir);
        DocFixture f;
        ASSERT_TRUE(f.doc.OpenReportFolder(dir.str("usage.xml")));
        EXPECT_TRUE(f.doc.SaveModified()) << "nothing to ask";
        EXPECT_TRUE(f.ui.boxes.empty());
        f.type("pending");
        f.ui.answer = c.answer;
        EXPECT_EQ(f.doc.SaveModified(), c.proceeds);
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        EXPECT_EQ(f.ui.boxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(f.ui.boxes[0].buttons, Buttons::YesNoCancel);
        // With Yes the file has the edit as soon as SaveModified returns; with No and Cancel it
        // does not.
        EXPECT_EQ(readFile(dir.path() / "usage.xml").find("pending") != std::string::npos, c.saved);
    }
}

}  // namespace
}  // namespace pemlin
