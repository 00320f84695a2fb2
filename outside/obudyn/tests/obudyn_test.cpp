// Tests of the about box and the folder browser, answered as modal dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <wx/bitmap.h>
#include <wx/generic/dirctrlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"
#include "platform/gui/testing.h"

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

// Reads the about box's texts, then closes it.
class ExpectAbout : public wxExpectModalBase<wxDialog, ExpectAbout> {
public:
    ExpectAbout(wxString* name, wxString* first, bool* second, bool* bitmap)
        : name_(name), first_(first), second_(second), bitmap_(bitmap) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        if (dlg->GetName() != obudyn::kAboutDialogName) {
            return wxID_NONE;
        }
        auto* name = platform::gui::findControl<wxStaticText>(dlg, obudyn::kAboutProgramName);
        auto* first = platform::gui::findControl<wxStaticText>(dlg, obudyn::kAboutFirstText);
        *name_ = name ? name->GetLabel() : wxString();
        *first_ = first ? first->GetLabel() : wxString();
        *second_ = dlg->FindWindow(obudyn::kAboutSecondText) != nullptr;
        *bitmap_ = dlg->FindWindow(obudyn::kAboutBitmap) != nullptr;
        return wxID_OK;
    }

private:
    wxString* name_;
    wxString* first_;
    bool* second_;
    bool* bitmap_;
};

TEST(AboutBox, ShowsTheProgramAndItsText) {
    wxString name, first;
    bool second = true, bitmap = false;
    wxBitmap picture(16, 16);
    wxTEST_DIALOG(QuenvarAboutDialogEx("/opt/suite/abaxen.exe", &picture,
                                       "Data File Version: 12\xe9", "", ObuProduct(8), 11, nullptr),
                  ExpectAbout(&name, &first, &second, &bitmap));
    EXPECT_EQ(name, "abaxen");
    EXPECT_EQ(platform::gui::fromWx(first), "Data File Version: 12\xe9");
    EXPECT_FALSE(second);
    EXPECT_TRUE(bitmap);
}

TEST(AboutBox, WithoutTextsOrBitmap) {
    wxString name, first = "x";
    bool second = true, bitmap = true;
    wxTEST_DIALOG(
        QuenvarAboutDialogEx(nullptr, nullptr, nullptr, nullptr, ObuProduct(64), 10, nullptr),
        ExpectAbout(&name, &first, &second, &bitmap));
    EXPECT_EQ(first, "");
    EXPECT_FALSE(second);
    EXPECT_FALSE(bitmap);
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

TEST(BrowseFolder, CancelLeavesTheBuffer) {
    char buf[kObuPathSize] = {};
    std::strcpy(buf, "/keep");
    wxString title, start;
    int r = 1;
    wxTEST_DIALOG(r = ObuBrowseFolder(nullptr, buf, "Report Output Location", 0x1041, 0),
                  ExpectFolder("", &title, &start));
    EXPECT_EQ(r, 0);
    EXPECT_STREQ(buf, "/keep");
}

TEST(BrowseFolder, NullBufferIsRefused) {
    EXPECT_EQ(ObuBrowseFolder(nullptr, nullptr, "t", 0, 0), 0);
}

}  // namespace
