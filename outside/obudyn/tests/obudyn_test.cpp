// Tests of the about box and the folder browser, answered as modal dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/generic/dirctrlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"

// Runs the real dialog code with modal hooks answering in place of a user. wxTEST_DIALOG makes a
// call and hands the dialog it opens to an expectation, whose OnInvoked reads the controls and
// returns the id that ShowModal then gives back. The dialog is a local of the called function and
// gone when the call returns, so what was seen travels out through pointers to the test's own
// variables. The checks on it come after the call. The folder tests work on real directories and
// remove those they make.
MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

// What the about box shows: its title and size, its texts, its picture and whether every control
// lies whole inside it at its best size.
struct AboutView {
    wxString title;
    int width = 0;
    // Width of the title's text alone, measured in the dialog's font.
    int titleWidth = 0;
    wxString name;
    wxString first;
    bool second = false;
    bool bitmap = false;
    bool ok = false;
    // Labels of the controls that are cut off. A label may be empty, as a picture's can be, so
    // whether the list has entries is what counts, not the text in them.
    std::vector<std::string> clipped;
};

// OnInvoked is const and the testing framework may run a copy of the expectation, so results are
// written through the pointer; the view must outlive the call under test.
class ExpectAbout : public wxExpectModalBase<wxDialog, ExpectAbout> {
public:
    explicit ExpectAbout(AboutView* view) : view_(view) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        if (dlg->GetName() != obudyn::kAboutDialogName) {
            // wxID_NONE tells the framework that this is not the expected dialog, which fails the
            // test instead of closing the box with a made-up answer.
            return wxID_NONE;
        }
        AboutView& v = *view_;
        v.title = dlg->GetTitle();
        v.width = dlg->GetSize().x;
        v.titleWidth = dlg->GetTextExtent(v.title).x;
        auto* name = platform::gui::findControl<wxStaticText>(dlg, obudyn::kAboutProgramName);
        auto* first = platform::gui::findControl<wxStaticText>(dlg, obudyn::kAboutFirstText);
        v.name = name ? name->GetLabel() : wxString();
        // A missing control reads as an empty text, the same as one with an empty label.
        v.first = first ? first->GetLabel() : wxString();
        v.second = dlg->FindWindow(obudyn::kAboutSecondText) != nullptr;
        v.bitmap = dlg->FindWindow(obudyn::kAboutBitmap) != nullptr;
        v.ok = dlg->FindWindow(wxID_OK) != nullptr;
        // Child rectangles are relative to the client area, so the area to compare with starts at
        // (0, 0) and leaves out the title bar and frame.
        const wxRect inside(wxPoint(0, 0), dlg->GetClientSize());
        for (wxWindow* child : dlg->GetChildren()) {
            const wxRect r = child->GetRect();
            const wxSize best = child->GetBestSize();
            // Lying inside is not enough: a control squeezed below its best size would cut its own
            // text or picture.
            if (!inside.Contains(r) || r.width < best.x || r.height < best.y) {
                v.clipped.push_back(child->GetLabel().utf8_string());
            }
        }
        return wxID_OK;
    }

private:
    AboutView* view_;
};

TEST(AboutBox, EachCallerGetsAReadableBox) {
    struct Case {
        const char* name;
        const char* path;
        const char* first;
        int product;
        unsigned value;
        const char* title;
        const char* program;
    } cases[] = {
        {"Pemlin", "/opt/suite/pemlin.exe", "", 64, 10, "About Pemlin", "Pemlin"},
        {"Tamvel", "/opt/suite/tamvel.exe", "", 4, 10, "About Tamvel", "Tamvel"},
        {"Brindo", "/opt/suite/brindo", "", 64, 10, "About Brindo", "Brindo"},
        {"Abaxen", "/opt/suite/abaxen.exe", "Data File Version: 12\xe9", 8, 11, "About Abaxen",
         "Abaxen"},
        {"a folder beyond ASCII", "/opt/caf\xc3\xa9/abaxen.exe", "", 8, 11, "About Abaxen",
         "Abaxen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AboutView view;
        wxBitmap picture(140, 300);
        wxTEST_DIALOG(QuenvarAboutDialogEx(c.path, &picture, c.first, "", ObuProduct(c.product),
                                           c.value, nullptr),
                      ExpectAbout(&view));
        EXPECT_EQ(view.title, c.title);
        // The box must be 64 pixels wider than the text: a title of 100 pixels needs a box of at
        // least 164.
        EXPECT_GE(view.width, view.titleWidth + 64) << "the title bar shows the title whole";
        EXPECT_EQ(view.name, c.program);
        // The Abaxen text ends in the single Latin-1 byte e9, and converting the label back must
        // give that one byte again. For an empty text no control is made, and both sides are
        // empty.
        EXPECT_EQ(platform::gui::fromWx(view.first), c.first);
        EXPECT_FALSE(view.second);
        EXPECT_TRUE(view.bitmap);
        EXPECT_TRUE(view.ok);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(view.clipped.empty()) << view.clipped.front();
    }
}

// A program file whose name is no UTF-8 is named as the desktop shows it.
TEST(AboutBox, AProgramNameThatIsNoUtf8ReadsAsTheDesktopShowsIt) {
    AboutView view;
    wxTEST_DIALOG(QuenvarAboutDialogEx("/opt/suite/caf\xe9.exe", nullptr, "", "", ObuProduct(64),
                                       10, nullptr),
                  ExpectAbout(&view));
    // A lone e9 is an unfinished UTF-8 sequence, so U+FFFD (bytes ef bf bd) takes its place; the
    // first letter is still raised from c to C.
    EXPECT_EQ(view.title, wxString::FromUTF8("About Caf\xef\xbf\xbd"));
    EXPECT_EQ(view.name, wxString::FromUTF8("Caf\xef\xbf\xbd"));
}

TEST(AboutBox, WithoutTextsOrBitmap) {
    AboutView view;
    // A value the box cannot show, so the empty text checked below proves that the expectation ran
    // and overwrote it.
    view.first = "x";
    wxTEST_DIALOG(
        QuenvarAboutDialogEx(nullptr, nullptr, nullptr, nullptr, ObuProduct(64), 10, nullptr),
        ExpectAbout(&view));
    // A null path gives an empty name, and the title is then the bare word without a trailing
    // space.
    EXPECT_EQ(view.title, "About");
    EXPECT_EQ(view.first, "");
    EXPECT_FALSE(view.second);
    EXPECT_FALSE(view.bitmap);
    EXPECT_TRUE(view.ok);
    EXPECT_TRUE(view.clipped.empty());
}

// Picks `path` in the folder browser, or cancels when it is empty.
class ExpectFolder : public wxExpectModalBase<wxDialog, ExpectFolder> {
public:
    ExpectFolder(wxString path, wxString* title, wxString* start)
        : path_(std::move(path)), title_(title), start_(start) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        if (dlg->GetName() != obudyn::kBrowseDialogName) {
            return wxID_NONE;
        }
        auto* tree = platform::gui::findControl<wxGenericDirCtrl>(dlg, obudyn::kBrowseTree);
        if (tree == nullptr) {
            return wxID_NONE;
        }
        *title_ = dlg->GetTitle();
        *start_ = tree->GetPath();
        if (path_.empty()) {
            return wxID_CANCEL;
        }
        // ObuBrowseFolder reads the tree's path after ShowModal returns, so the choice must be set
        // before OK is answered, and the start folder read before this line replaces it.
        tree->SetPath(path_);
        return wxID_OK;
    }

private:
    wxString path_;
    wxString* title_;
    wxString* start_;
};

TEST(BrowseFolder, ChosenFolderFillsTheBuffer) {
    std::string tmp = std::filesystem::temp_directory_path().string();
    char buf[kObuPathSize] = {};
    wxString title, start;
    int r = 0;
    wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Select the output folder...", 0x1041, 0),
                  ExpectFolder(tmp, &title, &start));
    EXPECT_NE(r, 0);
    EXPECT_EQ(std::string(buf), tmp);
    EXPECT_EQ(title, "Select the output folder...");

    // The folder in the buffer is where the browser starts.
    wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Specify Templates Folder", 0x1241, 0),
                  ExpectFolder(tmp, &title, &start));
    EXPECT_EQ(start, tmp);
}

TEST(BrowseFolder, AFolderOfAnyNameComesBackAsTheFileSystemNamesIt) {
    // The process id keeps runs going on at the same time out of each other's folders.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("obudyn-test-" + std::to_string(::getpid()));
    // A two-byte UTF-8 character, then an ampersand with both kinds of quote, which labels or
    // markup could alter, then a three-byte character.
    for (const char* name : {"caf\xc3\xa9", "A&B 'q' \"x\"", "\xe2\x82\xac"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = base / name;
        std::filesystem::create_directories(folder);
        char buf[kObuPathSize] = {};
        wxString title, start;
        int r = 0;
        wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Report Output Location", 0x1041, 0),
                      ExpectFolder(platform::gui::pathToWx(folder.string()), &title, &start));
        EXPECT_NE(r, 0);
        EXPECT_EQ(std::string(buf), folder.string());
        // Started in that folder the next time, the browser shows it.
        wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Report Output Location", 0x1041, 0),
                      ExpectFolder(platform::gui::pathToWx(folder.string()), &title, &start));
        EXPECT_EQ(start, platform::gui::pathToWx(folder.string()));
    }
    // A failed EXPECT does not end the test, so the folders are removed in that case too.
    std::filesystem::remove_all(base);
}

TEST(BrowseFolder, StartsAtTheNamedFolderOrTheNearestOneAboveIt) {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("obudyn-start-" + std::to_string(::getpid()));
    const fs::path folder = base / "R\xc3\xa9ports & <co>";
    fs::create_directories(folder);
    { std::ofstream(base / "a file") << "x"; }
    // Where the relative case ends: its name is made absolute against the working folder, does not
    // exist there, and one step up is the working folder itself.
    const std::string here = fs::current_path().string();
    const std::string home = platform::gui::pathFromWx(wxGetHomeDir());
    struct Case {
        const char* name;
        std::string named;
        std::string start;
    } cases[] = {
        {"an existing folder", folder.string(), folder.string()},
        {"with a closing slash", folder.string() + "/", folder.string()},
        {"not made yet", (folder / "new" / "deeper").string(), folder.string()},
        {"a file's name", (base / "a file").string(), base.string()},
        {"under a file", (base / "a file" / "x").string(), base.string()},
        {"relative", "no-such-folder-here", here},
        {"none", "", home},
    };
    // For "new/deeper" the search climbs two steps, past "deeper" and "new", to the folder that
    // exists; "a file/x" also climbs two, because a file is no folder to start in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buf[kObuPathSize] = {};
        // copy writes no terminator; the zeroed buffer supplies it, so a name must be shorter than
        // kObuPathSize.
        c.named.copy(buf, c.named.size());
        wxString title, start;
        wxTEST_DIALOG(ObuBrowseFolder(nullptr, buf, "Report Output Location", 0x1041, 0),
                      ExpectFolder("", &title, &start));
        EXPECT_EQ(platform::gui::pathFromWx(start), c.start);
    }
    fs::remove_all(base);
}

TEST(BrowseFolder, CancelLeavesTheBuffer) {
    char buf[kObuPathSize] = {};
    std::strcpy(buf, "/keep");
    wxString title, start;
    // Starts non-zero so that the 0 checked below can only come from the call.
    int r = 1;
    wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Report Output Location", 0x1041, 0),
                  ExpectFolder("", &title, &start));
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(buf, "/keep");
}

TEST(BrowseFolder, NullBufferIsRefused) {
    // The null check comes before a dialog is made, so no expectation is needed here.
    EXPECT_EQ(ObuBrowseFolder(nullptr, nullptr, "t", 0, 0), 0);
}

}  // namespace
