// The editor's windows under a real display: layout, the road of one edit, the editor view.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/aui/auibar.h>
#include <wx/dcgraph.h>
#include <wx/fdrepdlg.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include "clipboard_owner.h"
#include "command_ids.h"
#include "images.h"
#include "main_frame.h"
#include "pemlin/colourer.h"
#include "pemlin/insert_commands.h"
#include "pemlin/pml_tree.h"
#include "pemlin/profile.h"
#include "pemlin_app.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "platform/registry.h"
#include "pml_edit.h"
#include "pml_tree_view.h"

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {
// A toolkit assertion fails the test instead of waiting in a dialog.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}
// The comma expression installs the handler while the program's globals are initialised, before a
// test runs, and yields true so that there is a value to keep.
[[maybe_unused]] const bool kAssertsFail = (wxSetAssertHandler(failOnAssert), true);
}  // namespace

namespace pemlin::ui {
namespace {

namespace fs = std::filesystem;
using platform::gui::testkit::MessageBoxRecorder;
using platform::gui::testkit::processPendingEvents;

std::string readFile(const fs::path& path) {
    // Binary mode keeps the \r\n line ends that the tests compare. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A copy of the fixture folder "lamps", removed at the end.
class LampsCopy {
public:
    LampsCopy() {
        std::string pattern = (fs::temp_directory_path() / "pemlin-gui-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, which is why the pattern is a
        // mutable string. The copy goes one level below the new folder, so a test can put sibling
        // folders next to "Lamps" and have them removed with it.
        dir_ = fs::path(::mkdtemp(pattern.data())) / "Lamps";
        fs::copy(fs::path(PEMLIN_FIXTURES) / "lamps", dir_);
    }
    ~LampsCopy() {
        // With an error code, remove_all reports a failure there instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(dir_.parent_path(), ec);
    }
    std::string usage() const { return (dir_ / "usage.xml").string(); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

/// Closes a frame at the end of a test.
struct FrameCloser {
    CMainFrame* frame;
    ~FrameCloser() {
        // A null frame, from a start that failed, is left alone. Destroy only marks a top-level
        // window for deletion; running the events lets it go before the next test. Declare the
        // closer after the LampsCopy, so that the window goes before its folder does.
        if (frame) {
            frame->Destroy();
            processPendingEvents();
        }
    }
};

wxTreeItemId findItem(CMainFrame* frame, const std::string& id) {
    // The search starts at the first row. An unknown id gives an invalid item, which IsOk() tells
    // apart.
    CPmlTreeNode* node = frame->Doc().Tree().FindItem(frame->Doc().Tree().FirstRow(), id);
    return node ? wxTreeItemId(node->Handle()) : wxTreeItemId();
}

void command(wxWindow* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    // The event goes straight to the window's handlers, as if the menu item had been chosen. No
    // enabled state is looked at on this road, so a disabled command arrives too.
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    processPendingEvents();
}

/// The main window over a copy of "lamps", with its message boxes recorded.
class LampsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder is a member and so exists before SetUp runs: a box shown during the start
        // is recorded instead of waiting for a click.
        frame = StartMainWindow(lamps.usage());
        // A fatal failure in SetUp keeps the test's body from running, so the bodies may use frame
        // without a check of their own.
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            processPendingEvents();
        }
    }
    LampsCopy lamps;
    MessageBoxRecorder boxes;
    CMainFrame* frame = nullptr;
};

/// Runs events until `done` holds or a minute has passed (the display answers a resize late on
/// a loaded machine); answers `done`.
template <class Done>
bool runEventsUntil(Done done) {
    // The steady clock is not moved by changes of the system time. Events are run once before the
    // condition is first asked, so a change that is already due costs no sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    processPendingEvents();
    while (!done() && std::chrono::steady_clock::now() < end) {
        wxMilliSleep(5);
        processPendingEvents();
    }
    // Asked once more, because the last round of events may have brought the change just as the
    // time ran out.
    return done();
}

/// Gives window the keyboard focus; false when the display gives none.
bool giveFocus(wxTopLevelWindow* frame, wxWindow* window) {
    frame->Raise();
    window->SetFocus();
    processPendingEvents();
    // Without a window manager a display may grant no focus. The callers skip their test then,
    // since the failure would say nothing about the editor.
    return wxWindow::FindFocus() == window;
}

bool enabled(wxWindow* frame, int id) {
    wxUpdateUIEvent event(id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    // An update event that no handler has answered leaves GetSetEnabled() false. The toolkit
    // leaves such a command as it is, so it counts as enabled here.
    return !event.GetSetEnabled() || event.GetEnabled();
}

// 500 x 350 with the tree at 200, widened by what the top-level headings need in this font.
TEST(MainFrame, StartsEmpty500By350WithTheTreeAt200) {
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow("");
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    processPendingEvents();
    int sash = frame->Splitter()->GetSashPosition();
    EXPECT_GE(sash, 200);
    // What the sash needs beyond 200 is added to the width of the window: a sash at 230 gives 530
    // by 350, so the editor pane keeps its share.
    EXPECT_EQ(frame->GetSize(), wxSize(500 + sash - 200, 350));
    wxTreeCtrl* tree = frame->TreeView();
    // A top-level heading takes its text, one indent and 16 pixels more; together they must end
    // before the sash. This heading stands for the others in the check.
    EXPECT_LE(tree->GetTextExtent("Functional Profile Templates").GetWidth() +
                  static_cast<int>(tree->GetIndent()) + 16,
              sash);
    EXPECT_EQ(frame->FindWindow(kIdTreePane), frame->TreeView());
    EXPECT_EQ(frame->FindWindow(kIdEditorPane), frame->EditorPane());
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 4);
    EXPECT_EQ(frame->ToolBar()->GetId(), kIdToolBar);
    EXPECT_EQ(frame->TreeView()->GetCount(), 0u);
    EXPECT_FALSE(frame->EditorPane()->EditorEnabled());
    EXPECT_TRUE(frame->Editor()->GetReadOnly());
    EXPECT_FALSE(enabled(frame, kIdFileSave));
    EXPECT_FALSE(enabled(frame, kIdFileSaveAs));
    EXPECT_FALSE(enabled(frame, menuId(kCmdInsertBold)));
    // GetToolEnabled reads the state stored in the tool bar, so the update handlers have to run
    // once before the tools are checked.
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxAuiToolBar* tools = frame->ToolBar();
    for (int id : {kIdFileSave, kIdEditCut, kIdEditPaste, kIdEditFind, kIdEditReplace,
                   kIdToggleBookmark, kIdClearBookmarks}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(tools->GetToolEnabled(id)) << "nothing to act on yet";
    }
    EXPECT_TRUE(tools->GetToolEnabled(kIdFileOpen));
    EXPECT_TRUE(tools->GetToolEnabled(kIdAppAbout));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The desktop may lay the window out small before it shows it at its size: the tree must come
// back to its width then, or the headings are cut off for good.
TEST(MainFrame, TheTreeGetsItsWidthBackAfterASmallFirstLayout) {
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow("");
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    processPendingEvents();
    const wxSize size = frame->GetSize();
    const int sash = frame->Splitter()->GetSashPosition();
    // Narrower than the tree itself: with the sash at 200 the window becomes 160 wide, which
    // forces the splitter to move the sash in.
    frame->SetSize(wxSize(sash / 2 + 60, size.y));
    // The sash must really have shrunk first; otherwise the check for its return would hold
    // without anything having happened.
    ASSERT_TRUE(runEventsUntil([&] { return frame->Splitter()->GetSashPosition() < sash; }));
    frame->SetSize(size);
    EXPECT_TRUE(runEventsUntil([&] { return frame->Splitter()->GetSashPosition() == sash; }))
        << frame->Splitter()->GetSashPosition() << " for " << sash;

    // A width the user chose stays.
    frame->Splitter()->SetSashPosition(sash - 30);
    // SetSashPosition alone sends no event. A drag by the user does, so the event is sent by hand
    // to make this position count as the user's choice.
    wxSplitterEvent moved(wxEVT_SPLITTER_SASH_POS_CHANGING, frame->Splitter());
    moved.SetSashPosition(sash - 30);
    frame->Splitter()->ProcessWindowEvent(moved);
    const int splitterWidth = frame->Splitter()->GetSize().x;
    frame->SetSize(wxSize(size.x + 50, size.y));
    // Waits until the wider size has reached the splitter. Checked earlier, the sash would still
    // stand at its place simply because no layout had been done.
    EXPECT_TRUE(runEventsUntil([&] { return frame->Splitter()->GetSize().x > splitterWidth; }));
    processPendingEvents();
    EXPECT_EQ(frame->Splitter()->GetSashPosition(), sash - 30);
}

TEST(MainFrame, AMissingPathSaysSoAndEndsTheStart) {
    MessageBoxRecorder boxes;
    // A null window is how the start says that the program is to end. The box has been shown by
    // then, so the reason is known to the user.
    EXPECT_EQ(StartMainWindow("/nonexistent/usage.xml"), nullptr);
    processPendingEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "/nonexistent/usage.xml cannot be loaded: File doesn't exist.");
    EXPECT_NE(boxes.boxes[0].style & wxICON_ERROR, 0);
}

TEST(MainFrame, AUsageFileThatIsAFifoIsRefusedAtOnce) {
    LampsCopy lamps;
    fs::remove(lamps.usage());
    // Opening a FIFO for reading blocks until some process opens it for writing. The kind of file
    // therefore has to be checked without such an open, or this test hangs instead of failing.
    ASSERT_EQ(::mkfifo(lamps.usage().c_str(), 0600), 0);
    MessageBoxRecorder boxes;
    // The start used to wait in the open for a writer that never comes.
    EXPECT_EQ(StartMainWindow(lamps.usage()), nullptr);
    processPendingEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Failed loading " + lamps.usage() + ": the file is not a regular file");
}

TEST(MainFrame, AHintTypedAndSavedIsThereAfterARestart) {
    LampsCopy lamps;
    MessageBoxRecorder boxes;
    {
        CMainFrame* frame = StartMainWindow(lamps.usage());
        // The closer at the end of this scope takes the first window away, so the second start
        // below knows nothing but what is on the disk.
        FrameCloser closer{frame};
        ASSERT_NE(frame, nullptr);
        processPendingEvents();
        EXPECT_EQ(frame->GetTitle(),
                  lamps.dir().string() + " - Quenvar Resource Report Usage Hint Editor");
        const wxTreeItemId item = findItem(frame, "UFPTlamp::nviLevel");
        ASSERT_TRUE(item.IsOk());
        frame->TreeView()->SelectItem(item);  // as a click would
        processPendingEvents();
        ASSERT_TRUE(frame->EditorPane()->EditorEnabled());
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "UFPTlamp::nviLevel");
        // The line end is part of the text typed. It shows below that the hint's own \r\n survives
        // the indenting done by the save and the unindenting done by the load.
        frame->Editor()->AddText("Level <b>in</b>\r\nper cent");
        EXPECT_TRUE(frame->Doc().IsModified());
        EXPECT_TRUE(enabled(frame, kIdFileSave));
        command(frame, kIdFileSave);
        EXPECT_FALSE(frame->Doc().IsModified());
    }
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string saved = readFile(lamps.usage());
    EXPECT_NE(saved.find("id=\"UFPTlamp::nviLevel\""), std::string::npos) << saved;
    // The file holds the hint's lines indented by three tabs, with a line end after the last. The
    // second start must give back the text without them, as the check of GetHintText shows.
    EXPECT_NE(saved.find("\t\t\tLevel <b>in</b>\r\n\t\t\tper cent\r\n"), std::string::npos)
        << saved;

    CMainFrame* again = StartMainWindow(lamps.usage());
    FrameCloser closer{again};
    ASSERT_NE(again, nullptr);
    const wxTreeItemId item = findItem(again, "UFPTlamp::nviLevel");
    EXPECT_EQ(again->TreeView()->GetItemImage(item), 2) << "a row with a hint";
    again->TreeView()->SelectItem(item);
    processPendingEvents();
    EXPECT_EQ(again->Editor()->GetHintText(), "Level <b>in</b>\r\nper cent");
    // Putting a loaded hint in the editor is no edit: the flag may be set by the user's changes
    // alone, or closing would ask about nothing.
    EXPECT_FALSE(again->Doc().IsModified());
}

TEST(MainFrame, TypedCharactersBeyondLatin1AreSavedWhole) {
    LampsCopy lamps;
    MessageBoxRecorder boxes;
    // The characters lie outside ISO-8859-1 and stand in plain text and in a CDATA section, the
    // two places that are saved differently.
    const wxString typed = wxString::FromUTF8(
        "price 5\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d \xce\xa9 <![CDATA[\xce\xa9]]>");
    {
        CMainFrame* frame = StartMainWindow(lamps.usage());
        FrameCloser closer{frame};
        ASSERT_NE(frame, nullptr);
        frame->TreeView()->SelectItem(findItem(frame, "UCPTfadeTime"));
        processPendingEvents();
        frame->Editor()->AddText(typed);  // as typing or a paste puts it
        EXPECT_EQ(frame->Editor()->GetText(), typed) << "shown as typed";
        command(frame, kIdFileSave);
        EXPECT_FALSE(frame->Doc().IsModified());
    }
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string saved = readFile(lamps.usage());
    // 8364, 8220, 8221 and 937 are the decimal values of U+20AC, U+201C, U+201D and U+03A9. In the
    // CDATA section the reference stands between two sections, as within one it would be plain
    // characters.
    EXPECT_NE(saved.find("price 5&#8364; &#8220;quoted&#8221; &#937; <![CDATA[]]>&#937;"
                         "<![CDATA[]]>"),
              std::string::npos)
        << saved;
    // A question mark is what a lossy conversion would put for a character. The search starts at
    // "<hints" because the XML declaration before it has question marks of its own.
    EXPECT_EQ(saved.find('?', saved.find("<hints")), std::string::npos) << saved;

    CMainFrame* again = StartMainWindow(lamps.usage());
    FrameCloser closer{again};
    ASSERT_NE(again, nullptr);
    // The document is asked directly and not through the editor, to show that the references were
    // resolved when the file was parsed.
    const pugi::xml_node hint = again->Doc().Dom().select_node("//hint[@id='UCPTfadeTime']").node();
    EXPECT_NE(std::string(hint.text().get()).find("price 5\xe2\x82\xac"), std::string::npos)
        << "the DOM holds the characters themselves";
}

/// Declares encoding in the copy's usage.xml (whose own text is ASCII).
void declareEncoding(const LampsCopy& lamps, const std::string& encoding) {
    std::string usage = readFile(lamps.usage());
    // 10 is the length of "iso-8859-1". The fixture has to declare that encoding in these letters:
    // if it is not found, replace throws.
    usage.replace(usage.find("iso-8859-1"), 10, encoding);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a window opens it.
    std::ofstream(lamps.usage(), std::ios::binary | std::ios::trunc) << usage;
}

// A comment or processing instruction takes no character reference: what is typed there is
// saved as it is where the file's encoding holds it, and refuses the save where it does not.
TEST(MainFrame, WhatIsTypedInACommentIsSavedAsTypedOrRefused) {
    struct Case {
        const char* encoding;
        const char* typed;  // UTF-8
        const char* saved;  // bytes the file then holds; "" where the save is refused
        const char* why;    // the reason of the refusal
    } cases[] = {
        {"iso-8859-1", "a <!-- 5\xe2\x82\xac --> b", "",
         "the character U+20AC in a comment cannot be written in ISO-8859-1 (inside <hint "
         "id=\"UCPTfadeTime\">)"},
        {"US-ASCII", "<?note \xce\xa9?>", "",
         "the character U+03A9 in a processing instruction cannot be written in US-ASCII "
         "(inside <hint id=\"UCPTfadeTime\">)"},
        {"windows-1252", "a <!-- \xe2\x80\x9cq\xe2\x80\x9d 5\xe2\x82\xac --> <?note \xe2\x82\xac?>",
         "a <!-- \x93q\x94 5\x80 --> <?note \x80?>", ""},
        {"ISO-8859-15", "t <!-- 5\xe2\x82\xac -->", "t <!-- 5\xa4 -->", ""},
        {"utf-8", "t <!-- \xce\xa9 5\xe2\x82\xac -->", "t <!-- \xce\xa9 5\xe2\x82\xac -->", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        LampsCopy lamps;
        declareEncoding(lamps, c.encoding);
        // Kept to compare byte for byte: a refused save must not have touched the file, not even
        // have cut it short.
        const std::string old = readFile(lamps.usage());
        const wxString typed = wxString::FromUTF8(c.typed);
        MessageBoxRecorder boxes;
        {
            CMainFrame* frame = StartMainWindow(lamps.usage());
            FrameCloser closer{frame};
            ASSERT_NE(frame, nullptr);
            frame->TreeView()->SelectItem(findItem(frame, "UCPTfadeTime"));
            processPendingEvents();
            frame->Editor()->AddText(typed);
            command(frame, kIdFileSave);
            // An empty string in the column marks a refusal. One box with the place of the
            // character must be shown, and both the file and the typed text must be as they were.
            if (*c.saved == '\0') {
                ASSERT_EQ(boxes.boxes.size(), 1u);
                EXPECT_EQ(boxes.boxes[0].text, "Failed saving " + lamps.usage() + ": " + c.why);
                EXPECT_EQ(readFile(lamps.usage()), old);
                EXPECT_TRUE(frame->Doc().IsModified());
                EXPECT_EQ(frame->Editor()->GetText(), typed) << "the text stays to be put right";
                frame->Doc().SetModifiedFlag(false);
                // Nothing was saved, so there is nothing to read back; continue still runs the
                // destructors of the window and the folder.
                continue;
            }
            EXPECT_FALSE(frame->Doc().IsModified());
        }
        EXPECT_TRUE(boxes.boxes.empty());
        const std::string saved = readFile(lamps.usage());
        EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        // No reference may stand anywhere in the file. Inside a comment it would be read back as
        // the characters of the reference and not as the one it names.
        EXPECT_EQ(saved.find("&#"), std::string::npos) << saved;
        CMainFrame* again = StartMainWindow(lamps.usage());
        FrameCloser closer{again};
        ASSERT_NE(again, nullptr);
        again->TreeView()->SelectItem(findItem(again, "UCPTfadeTime"));
        processPendingEvents();
        EXPECT_EQ(again->Editor()->GetText(), typed) << "read back as typed";
    }
}

// What a file holds in a hint's comment stays when another part of the hint is edited.
TEST(MainFrame, AnEditedHintKeepsTheCharactersOfItsComment) {
    struct Case {
        const char* encoding;
        const char* hint;   // the hint's bytes in the file
        const char* shown;  // UTF-8, as the editor shows the hint
    } cases[] = {
        {"windows-1252", "Lamp <!-- \x93q\x94 \x80 --> <?note \x85?> level",
         "Lamp <!-- \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac --> <?note \xe2\x80\xa6?> level"},
        {"utf-8", "Lamp <!-- \xce\xa9 --> level", "Lamp <!-- \xce\xa9 --> level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        LampsCopy lamps;
        declareEncoding(lamps, c.encoding);
        std::string usage = readFile(lamps.usage());
        // 25 is the length of the placeholder element, which is replaced as a whole. The hint goes
        // in as raw bytes of the declared encoding: in windows-1252 byte 80 is the euro sign, 93
        // and 94 are curly quotes and 85 is the ellipsis.
        usage.replace(usage.find("<hint id=\"replace_this\"/>"), 25,
                      std::string("<hint id=\"UNVT_lamp\">") + c.hint + "</hint>");
        std::ofstream(lamps.usage(), std::ios::binary | std::ios::trunc) << usage;
        MessageBoxRecorder boxes;
        {
            CMainFrame* frame = StartMainWindow(lamps.usage());
            FrameCloser closer{frame};
            ASSERT_NE(frame, nullptr);
            frame->TreeView()->SelectItem(findItem(frame, "UNVT_lamp"));
            processPendingEvents();
            EXPECT_EQ(frame->Editor()->GetText(), wxString::FromUTF8(c.shown));
            // AddText inserts at the caret, so the caret is moved behind the hint's last character
            // first. The edit then leaves the comment alone.
            frame->Editor()->DocumentEnd();
            frame->Editor()->AddText(" more");
            command(frame, kIdFileSave);
            EXPECT_FALSE(frame->Doc().IsModified());
        }
        EXPECT_TRUE(boxes.boxes.empty());
        const std::string saved = readFile(lamps.usage());
        // The old bytes followed by the new text show that the comment went from file to editor
        // and back without a change.
        EXPECT_NE(saved.find(std::string(c.hint) + " more"), std::string::npos) << saved;
    }
}

TEST(MainFrame, ASaveThatFailsSaysWhyAndExitAsksAgain) {
    LampsCopy lamps;
    const CProfile profile;
    // "///" is no valid XPath. The window takes the phrase over when it starts, so it fails at the
    // save and not at the start.
    profile.WriteString("XPathPhrases", "Control", "///");
    CMainFrame* frame = StartMainWindow(lamps.usage());
    // Removed right after the start and before the check of the frame, so that it cannot leak into
    // later tests even if this one stops here. The window goes on with the phrase it has read.
    profile.DeleteValue("XPathPhrases", "Control");
    ASSERT_NE(frame, nullptr);
    frame->Editor()->AddText("set note");
    // The second round shows that a failed save does not clear the modified flag: the question
    // comes again instead of the window closing with the hints lost.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        MessageBoxRecorder yes(wxYES);
        // Close() is false when the window refuses to close. The recorder answers Yes to the
        // question, the save fails, and the second box tells why.
        EXPECT_FALSE(frame->Close()) << "the window stays while the hints are not saved";
        processPendingEvents();
        ASSERT_EQ(yes.boxes.size(), 2u);
        EXPECT_EQ(yes.boxes[0].text, "Save changes to " + lamps.usage() + "?");
        EXPECT_EQ(yes.boxes[1].text,
                  "Failed saving " + lamps.usage() +
                      ": the XPath phrase Control \"///\" is not valid: Unrecognized node test");
        EXPECT_TRUE(frame->Doc().IsModified());
    }
    MessageBoxRecorder no(wxNO);
    // No gives the edits up, and the window goes. That is also why this test has no FrameCloser:
    // it would destroy a window that is already gone.
    EXPECT_TRUE(frame->Close());
    processPendingEvents();
}

// The question about a file that another program changed offers Yes and No only: its No kept
// the file and the edits and stayed in the window, as its Cancel did.
TEST(MainFrame, AFileChangedByAnotherProgramIsAskedAboutWithYesOrNo) {
    LampsCopy lamps;
    CMainFrame* frame = StartMainWindow(lamps.usage());
    ASSERT_NE(frame, nullptr);
    frame->Editor()->AddText("mine");
    const std::string theirs = readFile(lamps.usage()) + "<!-- theirs -->\r\n";
    // The comment is appended behind the window's back, so the file differs from the one that was
    // loaded when the save looks at it.
    std::ofstream(lamps.usage(), std::ios::binary | std::ios::trunc) << theirs;
    std::vector<platform::gui::MessageBoxRequest> boxes;
    // A recorder gives the same answer to each box, but here the first needs Yes and the second
    // No, so a handler of its own decides by the text. It refers to the local list.
    auto previous = platform::gui::setMessageBoxHandler([&](const auto& r) {
        boxes.push_back(r);
        return r.text.rfind("Save changes", 0) == 0 ? wxYES : wxNO;
    });
    EXPECT_FALSE(frame->Close()) << "No to saving over it stays in the window";
    // The old handler must be back before the list goes out of scope and before the recorder below
    // takes its turn.
    platform::gui::setMessageBoxHandler(std::move(previous));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find("was changed by another program"), std::string::npos);
    // Masking with both flags shows that Yes and No are there and that Cancel is not.
    EXPECT_EQ(boxes[1].style & (wxYES_NO | wxCANCEL), wxYES_NO);
    // The other program's bytes are still on the disk and the edits are still in the window:
    // neither side has lost anything.
    EXPECT_EQ(readFile(lamps.usage()), theirs);
    EXPECT_TRUE(frame->Doc().IsModified());
    MessageBoxRecorder no(wxNO);
    EXPECT_TRUE(frame->Close());
    processPendingEvents();
}

TEST(MainFrame, UnsavedEditsAreAskedForBeforeClosing) {
    LampsCopy lamps;
    CMainFrame* frame = StartMainWindow(lamps.usage());
    ASSERT_NE(frame, nullptr);
    frame->Editor()->AddText("set note");
    {
        MessageBoxRecorder cancel(wxCANCEL);
        // Cancel stops the close after a single question, without a save and without a further
        // box.
        EXPECT_FALSE(frame->Close());
        ASSERT_EQ(cancel.boxes.size(), 1u);
    }
    MessageBoxRecorder yes(wxYES);
    // Yes saves and then lets the window go, so the file can be read right after the events have
    // run.
    EXPECT_TRUE(frame->Close());
    processPendingEvents();
    EXPECT_NE(readFile(lamps.usage()).find("set note"), std::string::npos);
}

TEST_F(LampsWindow, AScrollRepaintsTheTreeOnce) {
    // Scroll bars drawn over the rows fade in and out after a scroll or a pointer movement, and
    // each frame of the fade repainted the whole tree, whose painting walks every row shown:
    // some thirty walks for one movement over a large report folder.
    frame->SetClientSize(400, 120);
    frame->Show();
    wxTreeCtrl* tree = frame->TreeView();
    // With the rows expanded in a window 120 pixels high, more rows exist than fit, so moving
    // three lines down and two up really scrolls the tree.
    tree->ExpandAll();
    for (int lines : {3, -2}) {
        SCOPED_TRACE(lines);
        const int paints = platform::gui::testkit::paintsAfterScrolling(*tree, lines);
        // One paint; a few where the server splits the exposed area.
        EXPECT_GE(paints, 1);
        EXPECT_LE(paints, 5);
    }
}

TEST_F(LampsWindow, AFailedStoreStaysOnTheRow) {
    // At the start a row is already selected; it is the one whose hint the box below names.
    const wxTreeItemId title = frame->TreeView()->GetSelection();
    frame->Editor()->AddText("<b>open");
    // Leaving a row stores its hint first. "<b>open" has no end tag and is not well-formed, so the
    // store fails and the selection has to go back to the row it came from.
    frame->TreeView()->SelectItem(findItem(frame, "UCPTfadeTime"));
    processPendingEvents();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // rfind from position 0 compares the beginning only. The parser's own words that follow are
    // left out of the check.
    EXPECT_EQ(boxes.boxes[0].text.rfind("Cannot store changes to hint \"Lamps\":\r\n", 0), 0u);
    EXPECT_EQ(frame->TreeView()->GetSelection(), title);
    // The text that could not be stored stays in the editor, where the user can put it right.
    EXPECT_EQ(frame->Editor()->GetHintText(), "<b>open");
}

TEST_F(LampsWindow, InsertCommandsFollowTheEditorsFocus) {
    if (!giveFocus(frame, frame->TreeView())) {
        GTEST_SKIP() << "the display gives no keyboard focus";
    }
    // The insert commands act on the editor, so with the focus in the tree they are off although a
    // hint is open.
    EXPECT_FALSE(enabled(frame, menuId(kCmdInsertBold)));
    frame->Editor()->SetFocus();
    processPendingEvents();
    EXPECT_TRUE(enabled(frame, menuId(kCmdInsertBold)));
    // With nothing selected the markup goes in at the caret of the empty hint. It counts as an
    // edit and sets the document's modified flag.
    command(frame, menuId(kCmdInsertItalics));
    EXPECT_EQ(frame->Editor()->GetHintText(), "<i></i>");
    EXPECT_TRUE(frame->Doc().IsModified());

    // A heading takes the editor away, and the commands with it.
    frame->TreeView()->SelectItem(frame->TreeView()->GetFirstVisibleItem());
    processPendingEvents();
    EXPECT_FALSE(frame->EditorPane()->EditorEnabled());
    EXPECT_FALSE(enabled(frame, menuId(kCmdInsertBold)));
    EXPECT_TRUE(boxes.boxes.empty());
}

// The editor's own keys must not take the keys of the Insert menu: Ctrl+U lower-cased the
// selection, Ctrl+L cut the line and Ctrl+D doubled it instead of typing the markup.
TEST_F(LampsWindow, TheInsertMenusKeysTypeTheirMarkup) {
    CPmlEdit* edit = frame->Editor();
    if (!giveFocus(frame, edit)) {
        GTEST_SKIP() << "the display gives no keyboard focus";
    }
    const std::pair<int, int> keys[] = {
        {'M', kCmdInsertImage},      {'L', kCmdInsertHyperlink}, {'P', kCmdInsertParagraph},
        {'D', kCmdInsertCdata},      {'B', kCmdInsertBold},      {'I', kCmdInsertItalics},
        {'U', kCmdInsertUnderlined},
    };
    // In this loop command is the id from the pair and hides the helper function of the same name.
    for (const auto& [key, command] : keys) {
        SCOPED_TRACE(static_cast<char>(key));
        // A fresh text for each key, so that one key's markup does not disturb the next. 4 to 8
        // selects WORD; its capitals would show a key that merely lower-cased it.
        edit->SetHintText("one WORD\r\ntwo");
        edit->SetSelection(4, 8);
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.m_controlDown = true;
        down.SetEventObject(edit);
        // The key goes in as a key-down event of the toolkit, the point where the editor's own key
        // bindings compete with the menu's.
        edit->ProcessWindowEvent(down);
        processPendingEvents();
        const InsertTexts texts = insertTexts(command);
        wxString typed = texts.before + texts.after;
        // The insert texts mark a line end with \r alone, while the editor holds \r\n, so the
        // expected text is brought to the editor's form. The selected word is gone: the markup
        // takes its place.
        typed.Replace("\r", "\r\n");
        EXPECT_EQ(edit->GetHintText(), "one " + typed.ToStdString() + "\r\ntwo");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(MainFrame, ARecentFileThatFailsToOpenLeavesTheList) {
    LampsCopy lamps;
    CProfile profile;
    // The list is prepared before the window starts and reads it. The first entry does not exist,
    // the second does, and the third and fourth are cleared so that exactly two are left.
    profile.WriteString("Recent File List", "File1", "/nonexistent/usage.xml");
    profile.WriteString("Recent File List", "File2", lamps.usage());
    profile.DeleteValue("Recent File List", "File3");  // what earlier opens left
    profile.DeleteValue("Recent File List", "File4");
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow("");
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->RecentFiles().Items().size(), 2u);
    command(frame, kIdFileMru1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "/nonexistent/usage.xml cannot be loaded: File doesn't exist.");
    EXPECT_EQ(frame->RecentFiles().Items(), std::vector<std::string>{lamps.usage()});
    // The failed entry has left, so the second file has moved up: the same command now opens it.
    command(frame, kIdFileMru1);
    EXPECT_EQ(frame->Doc().GetPathName(), lamps.usage());
    EXPECT_TRUE(frame->EditorPane()->EditorEnabled());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // The profile outlives the test, and the next window must not find this path of a removed
    // folder.
    profile.DeleteValue("Recent File List", "File1");
}

TEST(MainFrame, RecentFilesShowTheirPathsWhole) {
    LampsCopy lamps;
    // In a menu label "&" marks the key of the item and is not shown. Unless it is doubled when
    // the label is made, the path loses it in the text read back below. The quotes and the space
    // test the rest of the name.
    const fs::path odd = lamps.dir().parent_path() / "Q&A \"x\"";
    fs::copy(lamps.dir(), odd);
    const std::string usage = (odd / "usage.xml").string();
    CMainFrame* frame = StartMainWindow(usage);
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    wxMenuItem* first = frame->GetMenuBar()->FindItem(kIdFileMru1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->GetItemLabelText().utf8_str()), "1 " + usage);
    // Chosen from the menu, the entry must lead to the real path and not to a path taken from its
    // label.
    command(frame, kIdFileMru1);
    EXPECT_EQ(frame->Doc().GetPathName(), usage);
}

// What the file dialog picks opens, and the title and the recent-file list read as the name.
TEST(MainFrame, FoldersOfAnyNameOpenFromTheFileDialogAndReadRight) {
    for (const auto& c : platform::gui::testkit::kUnusualNames) {
        SCOPED_TRACE(c.name);
        // An open moves into its folder; the last test's folder is gone.
        fs::current_path(fs::temp_directory_path());
        LampsCopy lamps;
        const fs::path odd = lamps.dir().parent_path() / c.bytes;
        fs::copy(lamps.dir(), odd);
        const std::string usage = (odd / "usage.xml").string();
        MessageBoxRecorder boxes;
        CMainFrame* frame = StartMainWindow("");
        FrameCloser closer{frame};
        ASSERT_NE(frame, nullptr);
        // wxTEST_DIALOG answers the modal file dialog with the given path while the command runs;
        // a dialog that does not come up fails the test.
        wxTEST_DIALOG(command(frame, kIdFileOpen), platform::gui::testkit::PickFile(usage));
        // The message is evaluated just when the check fails, so boxes[0] is there whenever it is
        // read.
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(frame->Doc().GetPathName(), usage);
        const wxString shown = wxString::FromUTF8(c.bytes);
        // The title begins with the folder as the toolkit's text, converted from the bytes of its
        // name; the check after it looks for the name itself as readable UTF-8.
        EXPECT_TRUE(frame->GetTitle().StartsWith(platform::gui::pathToWx(odd.string())))
            << frame->GetTitle();
        EXPECT_NE(frame->GetTitle().Find(shown), wxNOT_FOUND) << frame->GetTitle();
        wxMenuItem* first = frame->GetMenuBar()->FindItem(kIdFileMru1);
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first->GetItemLabelText().Find(shown), wxNOT_FOUND);
        // Saved under the same name through the dialog, and opened again from the list.
        wxTEST_DIALOG(command(frame, kIdFileSaveAs), platform::gui::testkit::PickFile(usage));
        EXPECT_TRUE(boxes.boxes.empty());
        command(frame, kIdFileMru1);
        EXPECT_EQ(frame->Doc().GetPathName(), usage);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// A folder's name that is no UTF-8 reads in the title and the recent-file list as the desktop
// shows it, not as a private character that no font draws; the file opened keeps its bytes.
TEST(MainFrame, AFolderNameThatIsNoUtf8ShowsAsTheDesktopShowsIt) {
    fs::current_path(fs::temp_directory_path());
    LampsCopy lamps;
    // Byte E9 followed by a space is no UTF-8, while the two bytes of U+03A9 are. The name thus
    // mixes a part that cannot be shown with one that can.
    const fs::path odd = lamps.dir().parent_path() / "caf\xe9 \xce\xa9";
    fs::copy(lamps.dir(), odd);
    const std::string usage = (odd / "usage.xml").string();
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow(usage);
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    // The bytes EF BF BD are U+FFFD, the replacement character: just the bad byte is replaced, and
    // the Greek letter after it stays.
    const wxString folder =
        wxString::FromUTF8(lamps.dir().parent_path().string() + "/caf\xef\xbf\xbd \xce\xa9");
    EXPECT_EQ(frame->GetTitle(), folder + " - Quenvar Resource Report Usage Hint Editor");
    wxMenuItem* first = frame->GetMenuBar()->FindItem(kIdFileMru1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItemLabelText(), "1 " + folder + "/usage.xml");
    command(frame, kIdFileMru1);
    EXPECT_TRUE(boxes.boxes.empty());
    // Opening by the list must use the stored bytes. The text shown has lost byte E9, and a path
    // made from it would name no file.
    EXPECT_EQ(frame->Doc().GetPathName(), usage);
}

TEST(MainFrame, AnUnknownSwitchIsNamedAndEndsTheStart) {
    fs::current_path(fs::temp_directory_path());
    LampsCopy lamps;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* named;  // the switch the box names; none where the folder opens
    } cases[] = {
        {"malformed", {"-x/..."}, "-x/..."},
        {"before a path", {"-x", lamps.usage()}, "-x"},
        {"after a path", {lamps.usage(), "--help"}, "--help"},
        {"a lone hyphen", {"-"}, "-"},
        {"a file's name that begins with a hyphen", {"-Lamps/usage.xml"}, nullptr},
    };
    // A folder whose name begins with a hyphen makes "-Lamps/usage.xml" an argument that looks
    // like a switch but names a file that exists.
    fs::copy(lamps.dir(), lamps.dir().parent_path() / "-Lamps");
    // The argument is relative, so it can be found from this folder alone. The check below expects
    // the document to hold the absolute path.
    fs::current_path(lamps.dir().parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        // An earlier test has started the editor and may have left its caption set. Emptied here,
        // the caption checked below must come from this start, even though no window is made.
        platform::gui::setMessageBoxCaption("");  // as at the program's start
        CMainFrame* frame = StartFromCommandLine(platform::gui::parseCommandLine(c.args));
        FrameCloser closer{frame};
        processPendingEvents();
        if (c.named == nullptr) {
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(frame->Doc().GetPathName(),
                      (lamps.dir().parent_path() / "-Lamps" / "usage.xml").string());
            continue;
        }
        EXPECT_EQ(frame, nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text,
                  "Unknown switch \"" + std::string(c.named) +
                      "\".\r\nStart the editor with the path of a report folder or of a file in "
                      "it, such as its usage.xml.");
        EXPECT_NE(boxes.boxes[0].style & wxICON_ERROR, 0);
        EXPECT_EQ(boxes.boxes[0].caption, "Quenvar Resource Report Usage Hint Editor");
    }
    // The test steps out of the folder before the copy is removed at its end, so later tests do
    // not begin in a folder that is gone.
    fs::current_path(fs::temp_directory_path());
}

TEST(MainFrame, AMissingFolderOfAnOddNameIsNamedRightInTheBox) {
    MessageBoxRecorder boxes;
    EXPECT_EQ(StartMainWindow("/nonexistent/caf\xc3\xa9/usage.xml"), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The recorded text holds the path's bytes; this conversion gives what the box shows on the
    // screen, with the accented letter whole.
    EXPECT_EQ(platform::gui::textWithPathToWx(boxes.boxes[0].text),
              wxString::FromUTF8("/nonexistent/caf\xc3\xa9/usage.xml cannot be loaded: File "
                                 "doesn't exist."));
}

TEST_F(LampsWindow, BookmarksWrapAroundTheText) {
    CPmlEdit* edit = frame->Editor();
    edit->SetHintText("a\r\nb\r\nc\r\nd\r\ne");
    for (int line : {1, 3}) {
        edit->GotoLine(line);
        command(frame, kIdToggleBookmark);
    }
    struct Step {
        int command;
        int line;
    } steps[] = {{kIdNextBookmark, 1},
                 {kIdNextBookmark, 3},
                 {kIdNextBookmark, 1},
                 {kIdPrevBookmark, 3},
                 {kIdPrevBookmark, 1}};
    edit->GotoLine(0);
    for (const Step& step : steps) {
        command(frame, step.command);
        EXPECT_EQ(edit->GetCurrentLine(), step.line);
    }
    command(frame, kIdToggleBookmark);  // off again on line 1
    command(frame, kIdNextBookmark);
    EXPECT_EQ(edit->GetCurrentLine(), 3);
    command(frame, kIdClearBookmarks);
    edit->GotoLine(0);
    command(frame, kIdNextBookmark);
    EXPECT_EQ(edit->GetCurrentLine(), 0) << "no bookmark is left";
}

TEST_F(LampsWindow, FindAndReplaceWorkOnTheHint) {
    CPmlEdit* edit = frame->Editor();
    edit->SetHintText("one Two two");
    // Sends the event that the toolkit's find dialog would send, so no dialog has to be open. The
    // search text is "two" throughout; the flags decide about direction and case.
    auto find = [&](wxEventType type, int flags, const char* replace = "") {
        wxFindDialogEvent event(type, wxID_ANY);
        event.SetFindString("two");
        event.SetReplaceString(replace);
        event.SetFlags(flags);
        frame->ProcessWindowEvent(event);
    };
    // Without wxFR_MATCHCASE "Two" at position 4 is found.
    find(wxEVT_FIND, wxFR_DOWN);
    EXPECT_EQ(edit->GetSelectionStart(), 4);
    // With the case matched, the search goes on behind the selection and finds "two" at 8. One
    // more find from there reaches the end and says so in the status bar instead of starting again
    // at the top.
    find(wxEVT_FIND_NEXT, wxFR_DOWN | wxFR_MATCHCASE);
    EXPECT_EQ(edit->GetSelectionStart(), 8);
    find(wxEVT_FIND_NEXT, wxFR_DOWN | wxFR_MATCHCASE);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Text not found");
    // A later find that succeeds takes the stale message away again.
    edit->GotoPos(0);
    find(wxEVT_FIND_NEXT, wxFR_DOWN);
    EXPECT_EQ(edit->GetSelectionStart(), 4);
    // The status bar is back to the name of the selected row.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Lamps");
    // Both spellings are replaced, since the case is not matched.
    find(wxEVT_FIND_REPLACE_ALL, wxFR_DOWN, "2");
    EXPECT_EQ(edit->GetHintText(), "one 2 2");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Lamps") << "a replace that did replace";
    EXPECT_TRUE(frame->Doc().IsModified());
    edit->Undo();
    EXPECT_EQ(edit->GetHintText(), "one Two two") << "one undo step for the whole replace";
}

// Replace All over a long hint works under the wait cursor; the hint is changed as a whole.
TEST_F(LampsWindow, ReplaceAllOverManyMatchesWorksUnderTheWaitCursor) {
    CPmlEdit* edit = frame->Editor();
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        // Ten matches a line make 5000 lines, the tenth match of a line being followed by the line
        // end.
        text += i % 10 == 9 ? "ab\r\n" : "ab ";
    }
    // "aB" differs in case from what is searched and must be left alone at the very end of the
    // text.
    edit->SetHintText(text + "aB");
    // The caret is placed behind the first line to show that Replace All covers the text before
    // the caret too.
    edit->GotoLine(1);
    int changes = 0;
    bool busyAtEachChange = true;
    // Set after the text has been put in, so the loading is not counted. It stands in for the
    // handler that was there, which is why it sets the modified flag itself.
    edit->SetChangeHandler([&] {
        ++changes;
        busyAtEachChange = busyAtEachChange && wxIsBusy();
        frame->Doc().SetModifiedFlag(true);
    });
    wxFindDialogEvent event(wxEVT_FIND_REPLACE_ALL, wxID_ANY);
    event.SetFindString("ab");
    // The replacement contains the text searched for. If the search went on inside what it had
    // just written, it would find the same match again and again, and the exact text compared
    // below would not come out.
    event.SetReplaceString("xab");
    event.SetFlags(wxFR_DOWN | wxFR_MATCHCASE);
    frame->ProcessWindowEvent(event);
    // Without a change the next check would hold on its starting value alone.
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(busyAtEachChange) << "the wait cursor shows while the hint changes";
    EXPECT_FALSE(wxIsBusy()) << "and goes when it is done";
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        expected += i % 10 == 9 ? "xab\r\n" : "xab ";
    }
    EXPECT_EQ(edit->GetHintText(), expected + "aB") << "each match once, none of other case";
    EXPECT_TRUE(frame->Doc().IsModified());
    edit->Undo();
    EXPECT_EQ(edit->GetHintText(), text + "aB") << "one undo step for the whole replace";
}

TEST_F(LampsWindow, TheWindowAndItsSearchBoxesFitWithTheDesktopsLargerFonts) {
    // layoutFaults gives a list of texts; joined, an empty string means that nothing is cut off or
    // overlaps, and otherwise the failure shows the faults themselves.
    EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*frame)), "");
    const struct {
        const char* name;
        int command;
    } kBoxes[] = {{"find", kIdEditFind}, {"replace", kIdEditReplace}};
    for (const auto& box : kBoxes) {
        SCOPED_TRACE(box.name);
        command(frame, box.command);
        wxFindReplaceDialog* shown = nullptr;
        // The search boxes are not modal and the command returns at once, so the box is looked up
        // among the top-level windows. The check for being shown passes over one that was closed
        // in an earlier round.
        for (wxWindow* w : wxTopLevelWindows) {
            if (auto* d = dynamic_cast<wxFindReplaceDialog*>(w); d != nullptr && d->IsShown()) {
                shown = d;
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*shown)), "");
        shown->Close();
        processPendingEvents();
    }
    // Each text handed back becomes a failure of its own, so one run shows them together.
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST(MainFrame, OpeningAnotherFolderAsksAboutUnsavedHintsFirst) {
    LampsCopy lamps, other;
    CMainFrame* frame = StartMainWindow(lamps.usage());
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    frame->Editor()->AddText("never saved");
    // The chooser takes the place of the file dialog and checks that it is asked for an open, not
    // a save. It picks nvs.xml, yet the document opened below is the usage.xml beside it: a file
    // of a report folder stands for the folder.
    frame->SetFileChooser([&](bool save) {
        EXPECT_FALSE(save);
        return (other.dir() / "nvs.xml").string();
    });
    {
        MessageBoxRecorder cancel(wxCANCEL);
        command(frame, kIdFileOpen);
        // Cancel leaves the old document open with its edits, so the next command can ask about
        // them again.
        EXPECT_EQ(frame->Doc().GetPathName(), lamps.usage()) << "the user stays";
    }
    MessageBoxRecorder no(wxNO);
    command(frame, kIdFileOpen);
    // The cancelled round has its own recorder, which is gone by now, so the count here is that of
    // the second round alone.
    ASSERT_EQ(no.boxes.size(), 1u);
    EXPECT_NE(no.boxes[0].style & wxCANCEL, 0) << "the user may also stay";
    EXPECT_EQ(frame->Doc().GetPathName(), other.usage());
    EXPECT_FALSE(frame->Doc().IsModified());
    // The answer No must have dropped the edit and not written it on the way out.
    EXPECT_EQ(readFile(lamps.usage()).find("never saved"), std::string::npos);

    // Save As writes the hints of the open folder elsewhere and moves the title there.
    LampsCopy third;
    frame->SetFileChooser([&](bool save) {
        EXPECT_TRUE(save);
        return third.usage();
    });
    // The document now open is the other folder's. After Save As both the path and the title
    // follow the new file.
    frame->Editor()->AddText("moved");
    command(frame, kIdFileSaveAs);
    EXPECT_EQ(frame->Doc().GetPathName(), third.usage());
    EXPECT_EQ(frame->GetTitle(),
              third.dir().string() + " - Quenvar Resource Report Usage Hint Editor");
    EXPECT_NE(readFile(third.usage()).find("moved"), std::string::npos);
}

/// Runs a few rounds of idle time, as a window that waits for the user has.
void idle(wxWindow* frame) {
    // Twenty rounds give a handler that asks at idle time many chances to do so. A single round
    // could miss it.
    for (int round = 0; round < 20; ++round) {
        processPendingEvents();
        wxTheApp->ProcessIdle();
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
}

// Paste follows what another client puts on the clipboard, learnt once for each change: the
// window asked the owner on every idle, a round trip each time.
TEST_F(LampsWindow, PasteFollowsTheClipboardOfAnotherClient) {
    testing::CClipboardOwner owner;
    ASSERT_TRUE(owner.Connected());
    ASSERT_TRUE(frame->EditorPane()->EditorEnabled());
    frame->Show();
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        bool paste;
    } cases[] = {
        {"UTF-8 text", {"UTF8_STRING", "text/plain;charset=utf-8"}, true},
        {"an image", {"image/png"}, false},
        {"Latin-1 text", {"STRING"}, true},
        {"text of kinds Paste cannot read", {"text/plain", "COMPOUND_TEXT"}, false},
        {"no targets", {}, false},
        {"text again", {"STRING", "UTF8_STRING"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Offer clears the owner's counts, so what Asked tells below belongs to this case alone.
        owner.Offer(c.targets, "from elsewhere");
        // Both conditions are needed: when the state wanted is the one the last case left, it
        // holds at once, and only the count shows that the change has been heard.
        ASSERT_TRUE(runEventsUntil(
            [&] { return owner.Asked("TARGETS") > 0 && enabled(frame, kIdEditPaste) == c.paste; }));
        idle(frame);
        EXPECT_EQ(enabled(frame, kIdEditPaste), c.paste);
        EXPECT_EQ(frame->ToolBar()->GetToolEnabled(kIdEditPaste), c.paste);
        // The idle rounds have run since the first ask, so a count of 1 shows that the answer was
        // remembered.
        EXPECT_EQ(owner.Asked("TARGETS"), 1) << "asked again while nothing changed";
    }
    frame->Editor()->SetHintText("");
    // The last case offered text again, so Paste is on and fetches it from the other client, whose
    // own thread answers while this one waits.
    command(frame, kIdEditPaste);
    EXPECT_EQ(frame->Editor()->GetHintText(), "from elsewhere");

    owner.Clear();
    // With the owner gone the clipboard is empty. The change has to be noticed without anyone to
    // ask.
    EXPECT_TRUE(runEventsUntil([&] { return !enabled(frame, kIdEditPaste); }));
    idle(frame);
    EXPECT_FALSE(frame->ToolBar()->GetToolEnabled(kIdEditPaste));

    // The editor's own Copy changes the clipboard too.
    frame->Editor()->SetHintText("copied");
    frame->Editor()->SelectAll();
    command(frame, kIdEditCopy);
    EXPECT_TRUE(runEventsUntil([&] { return enabled(frame, kIdEditPaste); }));
    // The copied text is still selected and would be replaced by itself; with the caret at the end
    // the paste shows as a second "copied".
    frame->Editor()->GotoPos(frame->Editor()->GetLength());
    command(frame, kIdEditPaste);
    EXPECT_EQ(frame->Editor()->GetHintText(), "copiedcopied");

    // A read-only editor takes nothing, whatever the clipboard holds.
    frame->Editor()->SetReadOnly(true);
    EXPECT_FALSE(enabled(frame, kIdEditPaste));
    EXPECT_TRUE(boxes.boxes.empty());
}

// An owner that never answers is asked once and leaves Paste off; the next owner is heard as
// soon as it takes the clipboard. Asking on every idle waited on the hung owner each time.
TEST_F(LampsWindow, AHungClipboardOwnerIsAskedOnceAndPassedOver) {
    testing::CClipboardOwner hung;
    ASSERT_TRUE(hung.Connected());
    frame->Show();
    hung.Offer({"UTF8_STRING"}, "never sent", false);
    // Waits for the ask that the change sets off; after it the idle rounds must not lead to
    // another.
    ASSERT_TRUE(runEventsUntil([&] { return hung.Asked("TARGETS") > 0; }));
    idle(frame);
    EXPECT_FALSE(enabled(frame, kIdEditPaste));
    EXPECT_EQ(hung.Asked("TARGETS"), 1);

    // A second connection takes the clipboard away from the first. The window must hear of this
    // although the earlier ask was never answered.
    testing::CClipboardOwner next;
    next.Offer({"UTF8_STRING"}, "answered");
    EXPECT_TRUE(runEventsUntil([&] { return enabled(frame, kIdEditPaste); }));
    // The hung owner is not asked again when the new one is, and the new one is asked just once.
    EXPECT_EQ(hung.Asked("TARGETS"), 1);
    EXPECT_EQ(next.Asked("TARGETS"), 1);
}

/// Sends a key as the keyboard does to `window`.
void pressKey(wxWindow* window, int key, int modifiers) {
    // Only the key-down event is made, without the character event that a real key brings after
    // it. The commands under test are bound to the key-down.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    down.SetEventObject(window);
    window->ProcessWindowEvent(down);
    processPendingEvents();
}

/// Whether item `id` of a menu shown over `window` would be enabled.
bool enabledInMenu(wxMenu& menu, wxWindow* window, int id) {
    // Asks the update handlers as the toolkit does before it shows a menu, so the state can be
    // read without a menu on the screen that would wait for a click.
    menu.UpdateUI(window->GetEventHandler());
    return menu.IsEnabled(id);
}

// The editor's own paste keys and right-click menu asked the clipboard and waited for the
// owner's answer: with a hung owner, Ctrl+V or a right click hung the editor for good.
TEST_F(LampsWindow, PasteKeysAndTheRightClickMenuNeverWaitForTheClipboard) {
    testing::CClipboardOwner hung;
    ASSERT_TRUE(hung.Connected());
    frame->Show();
    CPmlEdit* edit = frame->Editor();
    edit->SetHintText("");
    // One typed character gives the undo command something to undo, so the menu below has both an
    // enabled and a disabled item to show.
    edit->TypeChar('a');
    hung.Offer({"UTF8_STRING"}, "never sent", false);
    ASSERT_TRUE(runEventsUntil([&] { return hung.Asked("TARGETS") > 0; }));
    // Ctrl+V and Shift+Insert are the editor's two paste keys. With the owner silent they must
    // return at once and leave the text alone.
    for (const auto& [key, modifiers] :
         {std::pair{'V', wxMOD_CONTROL}, {WXK_INSERT, wxMOD_SHIFT}}) {
        pressKey(edit, key, modifiers);
    }
    EXPECT_EQ(edit->GetHintText(), "a");
    // The same menu object is used to the end of the test; its state is worked out anew each time
    // it is asked.
    std::unique_ptr<wxMenu> menu = edit->ContextMenu();
    EXPECT_FALSE(enabledInMenu(*menu, edit, kIdEditPaste));
    EXPECT_TRUE(enabledInMenu(*menu, edit, kIdEditUndo));
    // Still the single ask made when the clipboard changed: neither the keys nor the menu have
    // asked, and the text itself was not requested.
    EXPECT_EQ(hung.Asked("TARGETS"), 1);
    EXPECT_EQ(hung.Asked("UTF8_STRING"), 0);

    // Text on the clipboard: each key pastes it once, and so does the menu's Paste.
    testing::CClipboardOwner owner;
    owner.Offer({"UTF8_STRING"}, "b");
    ASSERT_TRUE(runEventsUntil([&] { return enabled(frame, kIdEditPaste); }));
    EXPECT_TRUE(enabledInMenu(*menu, edit, kIdEditPaste));
    pressKey(edit, 'V', wxMOD_CONTROL);
    pressKey(edit, WXK_INSERT, wxMOD_SHIFT);
    wxCommandEvent chosen(wxEVT_MENU, kIdEditPaste);
    chosen.SetEventObject(edit);
    edit->ProcessWindowEvent(chosen);
    processPendingEvents();
    // One "b" for each of the two keys and one for the menu's command. A key handled twice, by the
    // control and by the command, would show as a further letter.
    EXPECT_EQ(edit->GetHintText(), "abbb");

    // The control's own commands of the menu.
    EXPECT_FALSE(enabledInMenu(*menu, edit, wxID_DELETE));
    EXPECT_FALSE(enabledInMenu(*menu, edit, wxID_REDO));
    command(edit, wxID_SELECTALL);
    EXPECT_TRUE(enabledInMenu(*menu, edit, wxID_DELETE));
    command(edit, wxID_DELETE);
    EXPECT_EQ(edit->GetHintText(), "");
    // Undo brings the deleted text back, which is what gives Redo something to do.
    edit->Undo();
    EXPECT_TRUE(enabledInMenu(*menu, edit, wxID_REDO));
    command(edit, wxID_REDO);
    EXPECT_EQ(edit->GetHintText(), "");
    EXPECT_TRUE(boxes.boxes.empty());
}

// A bare editor in a plain frame, without document, tree or commands, for what the control does by
// itself. The frame owns the control and deletes it with itself.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxDefaultPosition, wxSize(400, 300));
        edit = new CPmlEdit(frame, wxID_ANY);
        frame->Show();
        edit->SetHintText("");
        processPendingEvents();
    }
    void TearDown() override {
        frame->Destroy();
        processPendingEvents();
    }
    wxFrame* frame = nullptr;
    CPmlEdit* edit = nullptr;
};

TEST_F(Editor, BoldAroundTheCaretOrInPlaceOfASelection) {
    edit->SetHintText("one word");
    edit->GotoPos(6);
    edit->InsertCommand(kCmdInsertBold);
    EXPECT_EQ(edit->GetHintText(), "one wo<b></b>rd");
    // The caret ends up between the tags: 6 plus the three characters of "<b>" is 9.
    EXPECT_EQ(edit->GetCurrentPos(), 9);
    edit->SetHintText("one word");
    edit->SetSelection(4, 8);
    edit->InsertCommand(kCmdInsertBold);
    // The selected word is replaced and not wrapped. The caret stands at 4 plus 3, between the
    // tags.
    EXPECT_EQ(edit->GetHintText(), "one <b></b>");
    EXPECT_EQ(edit->GetCurrentPos(), 7);
    // One undo step a character.
    edit->Undo();
    // A single undo takes back the final ">" alone, not the whole tag pair.
    EXPECT_EQ(edit->GetHintText(), "one <b></b");
}

TEST_F(Editor, NewParagraphOnAnEmptyLineGivesFiveLines) {
    edit->InsertCommand(kCmdInsertParagraph);
    EXPECT_EQ(edit->GetHintText(), "\r\n<p>\r\n   \r\n</p>\r\n");
    EXPECT_EQ(edit->GetLineCount(), 5);
    EXPECT_EQ(edit->GetCurrentLine(), 2);
    EXPECT_EQ(edit->GetCurrentPos(), edit->GetLineEndPosition(2));
}

TEST_F(Editor, LinesAreColouredByTheParser) {
    edit->SetHintText("<hint id='x'>A \"word\"</hint>\r\n<!-- a\r\nb --> c <![CDATA[d]]>");
    // Colours the whole text now, -1 meaning to its end; otherwise the styles would be set when
    // the text is painted.
    edit->Colourise(0, -1);
    // Positions count the \r\n as two characters. 9 is the quote before x, 16 lies in the quoted
    // word of the text, 30 begins the comment, 38 is the b on the comment's second line and 46
    // begins the CDATA section. The pair 30 and 38 shows that the state is carried over a line
    // end.
    struct Case {
        int pos;
        int colour;
    } cases[] = {{0, kColorKeyword},     {5, kColorNormalText},  {9, kColorString},
                 {12, kColorKeyword},    {13, kColorNormalText}, {16, kColorString},
                 {23, kColorKeyword},    {30, kColorComment},    {38, kColorComment},
                 {43, kColorNormalText}, {46, kColorNumber}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(edit->GetStyleAt(c.pos), c.colour);
    }
}

TEST_F(Editor, ColoursChangeAtTheNextViewReset) {
    namespace reg = platform::registry;
    // A root of its own keeps the test away from the settings of the editor; the tree is deleted
    // at the end.
    CProfile profile("Software\\PemlinGuiTest");
    edit->ResetView(profile);
    EXPECT_EQ(edit->StyleGetForeground(kColorKeyword), wxColour(0, 0, 128));
    reg::Key key;
    ASSERT_EQ(reg::Key::root(reg::Hive::CurrentUser)
                  .create("Software\\PemlinGuiTest\\Colors", reg::kAllAccess, key),
              reg::kSuccess);
    // The number holds red in its lowest byte, so 255 is pure red, as the colour read back below
    // shows.
    key.setDword("Tag", 255);
    // Writing the value changes nothing on the screen yet: the colours are read from the profile
    // in ResetView.
    EXPECT_EQ(edit->StyleGetForeground(kColorKeyword), wxColour(0, 0, 128));
    edit->ResetView(profile);
    EXPECT_EQ(edit->StyleGetForeground(kColorKeyword), wxColour(255, 0, 0));
    // No value was stored for this colour, so it keeps its default.
    EXPECT_EQ(edit->StyleGetForeground(kColorNumber), wxColour(128, 0, 0));
    reg::Key::root(reg::Hive::CurrentUser).deleteTree("Software\\PemlinGuiTest");
}

}  // namespace
}  // namespace pemlin::ui

namespace pemlin::ui {
namespace {

/// The text of a PostScript or PDF file, as Ghostscript reads it.
std::string printedText(const fs::path& file) {
    const fs::path text = file.string() + ".txt";
    // The quotes keep paths with spaces in one piece, such as "one line.pdf" of the print test.
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile='" +
                                text.string() + "' '" + file.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        // A missing Ghostscript or a file it cannot read gives an empty text, which the caller's
        // search then reports as text not found.
        return {};
    }
    return readFile(text);
}

/// A PDF file of A4 pages that a printout draws on, as the print-to-file printer of the print
/// dialog makes it: the toolkit's drawing on a cairo PDF surface (cairo is in the process with
/// the toolkit; its functions are found there, so the test needs no headers of its own).
class PdfPrinter {
public:
    explicit PdfPrinter(const fs::path& file) {
        auto create = function<void* (*)(const char*, double, double)>("cairo_pdf_surface_create");
        auto context = function<void* (*)(void*)>("cairo_create");
        // If a function is not found, cairo_ stays null, Print answers 0 pages and the destructor
        // has nothing to release.
        if (!create || !context) {
            return;
        }
        surface_ = create(file.c_str(), kWidth, kHeight);
        cairo_ = context(surface_);
    }
    ~PdfPrinter() {
        if (cairo_) {
            function<void (*)(void*)>("cairo_destroy")(cairo_);
        }
        if (surface_) {
            // The drawing context goes first, then the surface is finished, which writes out the
            // rest of the PDF. The file is complete only once this destructor has run.
            function<void (*)(void*)>("cairo_surface_finish")(surface_);
            function<void (*)(void*)>("cairo_surface_destroy")(surface_);
        }
    }
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    /// Runs the printout over all its pages, as a printer does; answers the number of pages.
    int Print(wxPrintout& printout) {
        if (!cairo_) {
            return 0;
        }
        wxGraphicsContext* gc =
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo_);
        // wxGCDC takes the graphics context over and deletes it, so gc is valid as long as dc is
        // and must not be deleted here.
        wxGCDC dc(gc);
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        // At 72 units an inch, the page of 595 by 842 units agrees with the 210 by 297 millimetres
        // given below. The sizes must fit together, or the printout scales its text wrongly.
        printout.SetPPIPrinter(72, 72);  // a PDF unit is a point
        printout.SetPageSizePixels(kWidth, kHeight);
        printout.SetPageSizeMM(210, 297);
        printout.SetPaperRectPixels(wxRect(0, 0, kWidth, kHeight));
        // The calls keep the order that a toolkit printer uses. A printout may count its pages in
        // OnPreparePrinting, so GetPageInfo comes after it.
        printout.OnPreparePrinting();
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        printout.OnBeginPrinting();
        int pages = 0;
        if (printout.OnBeginDocument(from, to)) {
            auto showPage = function<void (*)(void*)>("cairo_show_page");
            for (int page = from; page <= to && printout.HasPage(page); ++page) {
                printout.OnPrintPage(page);
                // The drawing is flushed before the page is ended; what is still held back would
                // otherwise land on the next page or be lost.
                gc->Flush();
                showPage(cairo_);
                ++pages;
            }
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        // dc is a local and ends with this function, so the printout must not keep a pointer to
        // it.
        printout.SetDC(nullptr);
        return pages;
    }

private:
    static constexpr int kWidth = 595;  // A4 in points
    static constexpr int kHeight = 842;
    template <class F>
    static F function(const char* name) {
        // RTLD_DEFAULT searches the libraries that are already loaded. F must match the function's
        // real signature, as nothing checks the cast.
        return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    void* surface_ = nullptr;
    void* cairo_ = nullptr;
};

/// Prints into the PDF file `file` and tells how many pages it has.
CMainFrame::Printer printInto(const fs::path& file, int* pages) {
    // The path is copied into the printer, but pages is a pointer: the variable behind it has to
    // outlive the last print.
    return [file, pages](wxPrintout& printout) {
        // A local, so the PDF is finished when the call returns and the test can read it straight
        // away.
        PdfPrinter printer(file);
        *pages = printer.Print(printout);
        // No page drawn is reported as a failed print.
        return *pages > 0;
    };
}

TEST_F(LampsWindow, PrintPutsTheHintOnPaper) {
    ASSERT_TRUE(frame->EditorPane()->EditorEnabled());
    // The tool's stored state is brought up to date before it is read.
    frame->ToolBar()->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
    EXPECT_TRUE(frame->ToolBar()->GetToolEnabled(kIdFilePrint));
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> printed;  // what must be on paper
        bool severalPages;
    } cases[] = {
        {"one line", "<p>Dims the lamp <b>slowly</b></p>", {"Dims the lamp", "slowly"}, false},
        {"many lines", "", {"line 1 of the hint", "line 150 of the hint"}, true},
    };
    for (int i = 1; i <= 150; ++i) {
        // 150 lines are more than one A4 page takes, so the last one can appear on paper only if
        // the printout goes on to further pages.
        cases[1].text += "line " + std::to_string(i) + " of the hint\r\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is emptied first, so a case prints its own text and not the rest of the one
        // before.
        frame->Editor()->ClearAll();
        frame->Editor()->AddText(c.text);
        const fs::path file = lamps.dir().parent_path() / (std::string(c.name) + ".pdf");
        int pages = 0;
        frame->SetPrinter(printInto(file, &pages));
        command(frame, kIdFilePrint);
        ASSERT_TRUE(fs::exists(file));
        const std::string text = printedText(file);
        for (const std::string& part : c.printed) {
            EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
        }
        // The page count is checked both ways: a short hint must not spill onto a second page.
        EXPECT_EQ(pages > 1, c.severalPages) << pages;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(MainFrame, NoPrintWithoutAHint) {
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow("");
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    bool asked = false;
    // The assignment records the call and, as its value is true, also reports success.
    frame->SetPrinter([&](wxPrintout&) { return asked = true; });
    EXPECT_FALSE(enabled(frame, kIdFilePrint));
    // The command is sent although it is disabled, so it is the handler itself that must do
    // nothing without a hint.
    command(frame, kIdFilePrint);
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace pemlin::ui

namespace pemlin::ui {
namespace {

TEST(MainFrame, TheToolBarStartsWholeAtTheTopAndDocksOnEverySide) {
    MessageBoxRecorder boxes;
    CMainFrame* frame = StartMainWindow("");
    FrameCloser closer{frame};
    ASSERT_NE(frame, nullptr);
    processPendingEvents();
    wxAuiToolBar* tools = frame->ToolBar();
    wxAuiPaneInfo& pane = frame->Docking().GetPane(tools);
    ASSERT_TRUE(pane.IsOk());
    EXPECT_TRUE(pane.IsToolbar());
    EXPECT_TRUE(pane.IsDocked());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
    EXPECT_TRUE(pane.IsLeftDockable() && pane.IsRightDockable() && pane.IsTopDockable() &&
                pane.IsBottomDockable());
    // The first window shows every tool: none hides behind an overflow arrow.
    std::vector<int> ids;
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        SCOPED_TRACE(i);
        // Tells whether the tool lies within the bar's present size. One that does not would be
        // reached through the overflow menu alone.
        EXPECT_TRUE(tools->GetToolFitsByIndex(static_cast<int>(i)));
        // Separators are left out, so the list compared below holds the commands in the order in
        // which they stand.
        if (tools->FindToolByIndex(static_cast<int>(i))->GetKind() != wxITEM_SEPARATOR) {
            ids.push_back(tools->FindToolByIndex(static_cast<int>(i))->GetId());
        }
    }
    const std::vector<int> expected = {
        kIdFileOpen,       kIdFileSave,     kIdFilePrint,        kIdEditCut,        kIdEditCopy,
        kIdEditPaste,      kIdEditFind,     kIdEditFindPrevious, kIdEditRepeat,     kIdEditReplace,
        kIdToggleBookmark, kIdNextBookmark, kIdPrevBookmark,     kIdClearBookmarks, kIdAppAbout};
    EXPECT_EQ(ids, expected);
    // The low fifteen bits of 57607, which is 24839.
    EXPECT_EQ(kIdFilePrint, 57607 & 0x7FFF);
    EXPECT_LE(tools->GetScreenRect().GetRight(), frame->GetScreenRect().GetRight());

    // Docked on the left it stands upright beside the panes.
    pane.Left();
    frame->Docking().Update();
    processPendingEvents();
    EXPECT_EQ(frame->Docking().GetPane(tools).dock_direction, wxAUI_DOCK_LEFT);
    // Higher than wide means that the bar has turned upright, and its right edge must not reach
    // into the splitter.
    EXPECT_GT(tools->GetSize().y, tools->GetSize().x);
    EXPECT_LE(tools->GetRect().GetRight(), frame->Splitter()->GetRect().GetLeft());

    // View > Toolbar hides it and shows it again.
    command(frame, kIdViewToolbar);
    // The same command toggles, so it is sent twice: once to hide the bar and once to bring it
    // back.
    EXPECT_FALSE(frame->Docking().GetPane(tools).IsShown());
    command(frame, kIdViewToolbar);
    EXPECT_TRUE(frame->Docking().GetPane(tools).IsShown());
}

}  // namespace
}  // namespace pemlin::ui

namespace pemlin::ui {
namespace {

// The about picture keeps its pixels whatever the desktop's scale of text: its white texts stay
// off its right margin.
TEST(AboutPicture, ItsTextsStayWithinItsMargins) {
    const wxImage picture = aboutBitmap().ConvertToImage();
    // The loops below reach into the pixels and the margin is counted from the width, so a picture
    // of another size stops the test here.
    ASSERT_EQ(picture.GetWidth(), 140);
    ASSERT_EQ(picture.GetHeight(), 300);
    int textPixels = 0;
    int beyond = 0;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            // The background's red is 20 throughout; the texts are white.
            if (picture.GetRed(x, y) > 100) {
                ++textPixels;
                // Counts text in the last eight columns, 132 to 139.
                beyond += x >= 140 - 8 ? 1 : 0;
            }
        }
    }
    // Makes sure that text was drawn at all; an empty picture would keep its margin without
    // proving anything.
    EXPECT_GT(textPixels, 100);
    EXPECT_EQ(beyond, 0);
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

}  // namespace
}  // namespace pemlin::ui
