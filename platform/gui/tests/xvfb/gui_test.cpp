// Tests of message boxes, placement, help requests and control lookup on a display.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "platform/gui/keep_on_screen.h"
#include "platform/gui/message_dialog.h"
#include "platform/gui/print_dialog.h"
#include "platform/gui/scrolled_part.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/child_program.h"
#include "platform/gui/testing/layout.h"
#include "platform/gui/testing/x_windows.h"

MIRABUS_GUI_TEST_ENVIRONMENT();

namespace {

using namespace platform::gui;

TEST(MessageBoxes, ReachTheHandlerWithIdTextAndCaption) {
    setMessageBoxCaption("Calc");
    testkit::MessageBoxRecorder recorder(wxYES);
    StringTable table = [](unsigned id) {
        return id == 108 ? std::string("Out of range \xe9") : std::string();
    };
    EXPECT_EQ(messageBoxId(table, 108, wxYES_NO), wxYES);
    EXPECT_EQ(messageBox("composed", wxOK | wxICON_ERROR), wxYES);
    EXPECT_EQ(messageBoxId(table, 999), wxYES);
    ASSERT_EQ(recorder.boxes.size(), 3u);
    EXPECT_EQ(recorder.boxes[0].stringId, 108u);
    EXPECT_EQ(recorder.boxes[0].text, "Out of range \xe9");
    EXPECT_EQ(recorder.boxes[0].caption, "Calc");
    EXPECT_EQ(recorder.boxes[0].style, wxYES_NO);
    EXPECT_EQ(recorder.boxes[1].stringId, 0u);
    EXPECT_EQ(recorder.boxes[1].text, "composed");
    EXPECT_EQ(recorder.boxes[2].text, "");
}

// Reads what the toolkit's message box shows, then answers it.
class ReadBox : public wxExpectModalBase<wxDialog, ReadBox> {
public:
    ReadBox(int answer, int* width, int* titleWidth, wxString* title, wxString* text,
            int* widestLine = nullptr)
        : answer_(answer),
          width_(width),
          titleWidth_(titleWidth),
          title_(title),
          text_(text),
          widestLine_(widestLine) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        *width_ = dlg->GetSize().x;
        *title_ = dlg->GetTitle();
        *titleWidth_ = dlg->GetTextExtent(dlg->GetTitle()).x;
        wxWindowList children = dlg->GetChildren();
        for (wxWindow* child : children) {
            if (auto* label = dynamic_cast<wxStaticText*>(child)) {
                *text_ += label->GetLabelText();
                if (widestLine_ != nullptr) {
                    *widestLine_ = std::max(*widestLine_, label->GetBestSize().x);
                }
            }
        }
        return answer_;
    }

private:
    int answer_;
    int* width_;
    int* titleWidth_;
    wxString* title_;
    wxString* text_;
    int* widestLine_;
};

TEST(MessageBoxes, AShortTextKeepsTheCaptionWhole) {
    struct Case {
        const char* name;
        std::string text;
        std::string caption;
        long style;
        int answer;         // the dialog's
        int expected;       // the caller's
        const char* shown;  // UTF-8
    } cases[] = {
        {"short text, long caption", "Quit?", "Quenvar Talvo Resource Editor", wxYES_NO, wxID_YES,
         wxYES, "Quit?"},
        {"one letter", "x", "Quenvar Resource Report Usage Hint Editor", wxOK, wxID_OK, wxOK, "x"},
        {"a path in the text", "/tmp/caf\xc3\xa9 \xe9", "Abaxen", wxOK | wxCANCEL, wxID_CANCEL,
         wxCANCEL, "/tmp/caf\xc3\xa9 \xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMessageBoxCaption(c.caption);
        int width = 0, titleWidth = 0, answer = 0;
        wxString title, text;
        wxTEST_DIALOG(answer = messageBox(c.text, c.style),
                      ReadBox(c.answer, &width, &titleWidth, &title, &text));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(title, toWx(c.caption));
        EXPECT_GT(titleWidth, 0);
        EXPECT_GE(width, titleWidth + 64) << "room for the title bar's buttons";
        EXPECT_NE(text.Find(wxString::FromUTF8(c.shown)), wxNOT_FOUND) << text;
    }
    setMessageBoxCaption("");
}

// Presses Escape on the modal box that is showing, as the user's key reaches it; a box that
// stays open after the key is closed with wxID_ABORT, so a failing test ends.
void pressEscapeOnTheBox() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* box = dynamic_cast<wxDialog*>(window);
        if (box == nullptr || !box->IsModal()) {
            continue;
        }
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(escape);
        if (box->IsModal()) {
            box->EndModal(wxID_ABORT);
        }
        return;
    }
}

TEST(MessageBoxes, EscapeAnswersCancelOrElseNo) {
    struct Case {
        const char* name;
        long style;
        int expected;
    } cases[] = {
        {"yes and no", wxYES_NO | wxICON_QUESTION, wxNO},
        {"yes and no, yes the default", wxYES_NO | wxYES_DEFAULT, wxNO},
        {"yes, no and cancel", wxYES_NO | wxCANCEL, wxCANCEL},
        {"ok and cancel", wxOK | wxCANCEL, wxCANCEL},
        {"ok alone", wxOK, wxOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A real modal run: the key comes while the box shows.
        wxTheApp->CallAfter([] { pressEscapeOnTheBox(); });
        EXPECT_EQ(messageBox("Specified file does not exist. Create it?", c.style), c.expected);
    }
}

TEST(MessageBoxes, ALongTextWrapsToFitTheScreen) {
    const std::string reason =
        "Failure converting file stdtypes.fpt to version 1: Access denied. [BDO]\nThe key that "
        "opens standard resources for writing could not be created: the folder for volatile "
        "keys /tmp/walk/volatile is refused: it is not private to this user (it must be a folder "
        "of this user with mode 0700, and under /tmp so must the folder above it); set "
        "MIRABUS_REGISTRY_VOLATILE to such a folder";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"a reason with blanks", reason},
        {"a path without a blank", "Cannot open /" + std::string(300, 'a') + "/usage.xml"},
    };
    const int screen = wxDisplay(0u).GetClientArea().GetWidth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, titleWidth = 0, widestLine = 0;
        wxString title, text;
        wxTEST_DIALOG(messageBox(c.text, wxOK | wxICON_WARNING),
                      ReadBox(wxID_OK, &width, &titleWidth, &title, &text, &widestLine));
        // The toolkit keeps the box on the screen and cut the lines that did not fit.
        EXPECT_LE(width, screen);
        EXPECT_LE(widestLine, screen / 2);
        // Every character is there, in order (the box's lines are read without what stood
        // between them).
        auto words = [](wxString s) {
            s.Replace("\n", "");
            s.Replace(" ", "");
            return s;
        };
        EXPECT_EQ(words(text), words(toWx(c.text)));
    }
}

// What a box shows and where, read before it is answered.
struct BoxLayout {
    wxRect area;    // the work area of the screen the box opens on
    wxRect box;     // on the screen
    wxRect inside;  // the box's client area, where the buttons lie
    std::vector<wxRect> buttons;
    wxString text;               // every line, in order
    int widestLine = 0;          // of the lines as they are drawn
    bool lastLineShown = false;  // once the text is scrolled to its end
};

void readLines(wxWindow* window, BoxLayout& layout, wxStaticText*& last) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* line = dynamic_cast<wxStaticText*>(child)) {
            layout.text += line->GetLabelText();
            layout.widestLine = std::max(layout.widestLine, line->GetBestSize().x);
            last = line;
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            layout.buttons.push_back(button->GetRect());
        } else {
            readLines(child, layout, last);
        }
    }
}

class ReadLayout : public wxExpectModalBase<wxDialog, ReadLayout> {
public:
    ReadLayout(int answer, BoxLayout* layout) : answer_(answer), layout_(layout) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        layout_->area = wxDisplay(dlg).GetClientArea();
        // The box is not shown yet: its children's places are read in its client area.
        layout_->box = dlg->GetRect();
        layout_->inside = wxRect(dlg->GetClientSize());
        wxStaticText* last = nullptr;
        readLines(dlg, *layout_, last);
        if (last == nullptr) {
            return answer_;
        }
        wxWindow* pane = last->GetParent();
        if (auto* scrolled = dynamic_cast<wxScrollHelper*>(pane)) {
            scrolled->Scroll(0, pane->GetVirtualSize().y);
        }
        // The end of the last line (a wrapped path is one label of many rows) is in sight.
        const int end = last->GetRect().GetBottom();
        layout_->lastLineShown = end >= 0 && end < pane->GetClientSize().y;
        return answer_;
    }

private:
    int answer_;
    BoxLayout* layout_;
};

// The characters of a text without the breaks that wrapping puts in or takes out.
wxString withoutBreaks(wxString text) {
    text.Replace("\n", "");
    text.Replace(" ", "");
    return text;
}

// The whole box on the work area, its lines no wider than half of it and every button inside.
void expectOnTheScreen(const BoxLayout& layout, size_t buttons) {
    EXPECT_TRUE(layout.area.Contains(layout.box))
        << "box " << layout.box.y << "+" << layout.box.height;
    EXPECT_LE(layout.widestLine, layout.area.width / 2);
    ASSERT_EQ(layout.buttons.size(), buttons);
    for (const wxRect& button : layout.buttons) {
        EXPECT_TRUE(layout.inside.Contains(button)) << "button at " << button.y;
    }
}

TEST(MessageBoxes, ATextTallerThanTheScreenScrollsAndKeepsItsButtonsOnIt) {
    std::string path = "/tmp";
    while (path.size() < 3900) {
        path += "/" + std::string(180, 'd');
    }
    std::string lines;
    for (int n = 1; n <= 200; ++n) {
        lines += "Line " + std::to_string(n) + " of the log\n";
    }
    lines += "the end";
    struct Case {
        const char* name;
        std::string text;
        long style;
        int answer;    // the dialog's
        int expected;  // the caller's
        size_t buttons;
    } cases[] = {
        {"a path near 4000 bytes without a blank", "Failed loading " + path + ": not a file",
         wxOK | wxICON_ERROR, wxID_OK, wxOK, 1},
        {"a text of many lines", lines, wxYES_NO | wxICON_QUESTION, wxID_NO, wxNO, 2},
        {"short lines and one long path", "Abort?\n" + path + "\nRetry?", wxYES_NO | wxCANCEL,
         wxID_CANCEL, wxCANCEL, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxLayout layout;
        int answer = 0;
        wxTEST_DIALOG(answer = messageBox(c.text, c.style), ReadLayout(c.answer, &layout));
        EXPECT_EQ(answer, c.expected);
        expectOnTheScreen(layout, c.buttons);
        EXPECT_LE(layout.box.height, layout.area.height * 3 / 4 + 1);
        EXPECT_TRUE(layout.lastLineShown) << "the end of the text cannot be scrolled to";
        EXPECT_EQ(withoutBreaks(layout.text), withoutBreaks(toWx(c.text)));
    }
}

// A CR LF line end is one line break, as a LF is: the box showed a blank row after each line.
// The layout faults of a box, read before it is answered.
class ReadFaults : public wxExpectModalBase<wxDialog, ReadFaults> {
public:
    ReadFaults(int answer, std::string* faults) : answer_(answer), faults_(faults) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        *faults_ =
            testkit::joined(testkit::layoutFaults(*dlg, wxDisplay(dlg).GetClientArea().GetSize()));
        return answer_;
    }

private:
    int answer_;
    std::string* faults_;
};

TEST(MessageBoxes, FitTheScreenWithTheDesktopsLargerFonts) {
    std::string lines;
    for (int n = 1; n <= 60; ++n) {
        lines += "Line " + std::to_string(n) + " of the log\n";
    }
    const struct {
        const char* name;
        std::string text;
        long style;
    } kCases[] = {
        {"a short text", "Resource Editor Control 1.0", wxOK | wxICON_INFORMATION},
        {"a long reason",
         "The key that opens standard resources for writing could not be created: the folder "
         "for volatile keys /tmp/walk/volatile is refused: it is not private to this user",
         wxYES_NO | wxCANCEL | wxICON_ERROR},
        {"a long path", "Cannot open /" + std::string(300, 'a') + "/usage.xml", wxOK},
        {"many lines", lines, wxYES_NO},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string faults;
        wxTEST_DIALOG(messageBox(c.text, c.style), ReadFaults(wxID_CANCEL, &faults));
        EXPECT_EQ(faults, "");
    }
    for (const std::string& failure : testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST(MessageBoxes, CrLfEndsALineOnce) {
    const std::string texts[] = {"one\r\ntwo\r\n\r\nthree", "one\ntwo\n\nthree"};
    int heights[2] = {0, 0};
    wxString shown[2];
    for (int i = 0; i < 2; ++i) {
        BoxLayout layout;
        int answer = 0;
        wxTEST_DIALOG(answer = messageBox(texts[i], wxOK), ReadLayout(wxID_OK, &layout));
        EXPECT_EQ(answer, wxOK);
        heights[i] = layout.box.height;
        shown[i] = layout.text;
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(shown[0].Find('\r'), wxNOT_FOUND);
}

// The wizard's prompt names its answers and is shown without the toolkit-free wrapping.
TEST(MessageBoxes, ALongPromptWithItsOwnLabelsFitsTheScreen) {
    const std::string reason = "Cannot write " + std::string(3000, 'x') + ".xml: disk full";
    BoxLayout layout;
    int answer = 0;
    MessageDialog box(nullptr, toWx(reason), "Report", wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT);
    box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    wxTEST_DIALOG(answer = showMessageDialog(box), ReadLayout(wxID_NO, &layout));
    EXPECT_EQ(answer, wxNO);
    expectOnTheScreen(layout, 3);
    if (auto* retry = dynamic_cast<wxButton*>(box.FindWindow(wxID_NO))) {
        EXPECT_EQ(retry->GetLabelText(), "Retry");
    } else {
        ADD_FAILURE() << "no Retry button";
    }
    EXPECT_EQ(withoutBreaks(layout.text), withoutBreaks(toWx(reason)));
}

TEST(MessageBoxes, RecorderRestoresThePreviousHandler) {
    int outer = 0;
    MessageBoxHandler before = setMessageBoxHandler([&](const MessageBoxRequest&) {
        ++outer;
        return wxOK;
    });
    {
        testkit::MessageBoxRecorder inner;
        messageBox("a");
        EXPECT_EQ(inner.boxes.size(), 1u);
    }
    messageBox("b");
    EXPECT_EQ(outer, 1);
    setMessageBoxHandler(std::move(before));
}

TEST(Placement, RoundTripAndOffScreen) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "placement");
    applyPlacement(*frame, {40, 30, 320, 200});
    WindowPlacement p = capturePlacement(*frame);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);

    // A monitor that is gone: the window comes back onto the primary display.
    applyPlacement(*frame, {100000, 100000, 320, 200});
    p = capturePlacement(*frame);
    wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Intersects(wxRect(p.left, p.top, p.width, p.height)));

    // Too small a size is raised to the minimum.
    applyPlacement(*frame, {10, 10, 1, 1}, wxSize(120, 80));
    p = capturePlacement(*frame);
    EXPECT_EQ(p.width, 120);
    EXPECT_EQ(p.height, 80);
    frame->Destroy();
    testkit::processPendingEvents();
}

TEST(Controls, FoundByTheirIds) {
    auto* dlg = new wxDialog(nullptr, wxID_ANY, "ids");
    new wxTextCtrl(dlg, 1012, "90:00");
    new wxButton(dlg, 1, "OK");
    EXPECT_NE(findControl<wxTextCtrl>(dlg, 1012), nullptr);
    EXPECT_EQ(findControl<wxTextCtrl>(dlg, 1012)->GetValue(), "90:00");
    EXPECT_EQ(findControl<wxTextCtrl>(dlg, 1), nullptr);  // a button, not a text
    EXPECT_NE(findControl<wxButton>(dlg, 1), nullptr);
    EXPECT_EQ(findControl<wxButton>(dlg, 7), nullptr);
    EXPECT_EQ(findControl<wxButton>(nullptr, 1), nullptr);
    dlg->Destroy();
    testkit::processPendingEvents();
}

TEST(FitToFont, EditsAndFixedLabelsGrowToTheirTextAndNoOtherControlChanges) {
    // Fonts as the desktop may give them: the theme's edit keeps its height for the default.
    const struct {
        const char* name;
        int points;  // 0: the default font
        bool grows;
    } kCases[] = {
        {"default font", 0, false},
        {"14 points", 14, true},
        {"24 points", 24, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* dlg = new wxDialog(nullptr, wxID_ANY, "Fit");
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* edit = new wxTextCtrl(dlg, 1, "Xg", wxDefaultPosition, wxSize(120, -1));
        auto* lines =
            new wxTextCtrl(dlg, 2, "Xg", wxDefaultPosition, wxSize(200, 40), wxTE_MULTILINE);
        auto* label = new wxStaticText(dlg, 3, "Xg");
        // A label of a fixed width, as the toolkit's search box has them.
        auto* fixed = new wxStaticText(dlg, 4, "Replace with:", wxDefaultPosition, wxSize(40, -1));
        if (c.points != 0) {
            const wxFont large(wxFontInfo(c.points));
            for (wxWindow* w : {static_cast<wxWindow*>(edit), static_cast<wxWindow*>(lines),
                                static_cast<wxWindow*>(label), static_cast<wxWindow*>(fixed)}) {
                w->SetFont(large);
            }
        }
        for (wxWindow* w : {static_cast<wxWindow*>(edit), static_cast<wxWindow*>(lines),
                            static_cast<wxWindow*>(label), static_cast<wxWindow*>(fixed)}) {
            column->Add(w, 0, wxALL, 4);
        }
        dlg->SetSizer(column);
        const wxSize editBefore = edit->GetBestSize();
        const wxSize linesBefore = lines->GetMinSize();
        const wxSize labelBefore = label->GetMinSize();
        platform::gui::fitToFont(*dlg);
        column->SetSizeHints(dlg);
        dlg->Show();
        testkit::processPendingEvents();
        EXPECT_EQ(edit->GetSize().y > editBefore.y, c.grows);
        EXPECT_GE(edit->GetSize().y, edit->GetCharHeight() + 8);
        EXPECT_EQ(edit->GetSize().x, 120);
        EXPECT_EQ(lines->GetMinSize(), linesBefore);
        EXPECT_EQ(label->GetMinSize(), labelBefore);
        EXPECT_GE(fixed->GetSize().x, fixed->GetTextExtent("Replace with:").x);
        EXPECT_EQ(testkit::joined(testkit::layoutFaults(*dlg)), "");
        dlg->Destroy();
        testkit::processPendingEvents();
    }
}

TEST(LayoutFaults, NameWhatIsCutOffOutsideOverlappingOrTooBig) {
    auto* dlg = new wxDialog(nullptr, wxID_ANY, "Faults", wxDefaultPosition, wxSize(400, 300));
    dlg->Show();
    testkit::processPendingEvents();
    EXPECT_EQ(testkit::joined(testkit::layoutFaults(*dlg)), "");
    // A label cut short, a button partly outside the dialog and two that overlap.
    auto* label = new wxStaticText(dlg, 11, "A label longer than its room", wxPoint(5, 5),
                                   wxSize(30, 30), wxST_NO_AUTORESIZE);
    auto* outside = new wxButton(dlg, 12, "Out", wxPoint(dlg->GetClientSize().x - 20, 5));
    auto* first = new wxButton(dlg, 13, "A", wxPoint(100, 100), wxSize(80, 40));
    auto* second = new wxButton(dlg, 14, "B", wxPoint(150, 120), wxSize(80, 40));
    // A button beyond where its pane scrolls, and one that it scrolls to.
    auto* pane = new wxScrolledWindow(dlg, 15, wxPoint(250, 150), wxSize(60, 60));
    pane->SetScrollRate(0, 10);
    pane->SetVirtualSize(60, 200);
    auto* reached = new wxButton(pane, 16, "In", wxPoint(0, 100), wxSize(40, 40));
    auto* beyond = new wxButton(pane, 17, "Past", wxPoint(0, 180), wxSize(40, 40));
    testkit::processPendingEvents();
    const std::vector<std::string> faults = testkit::layoutFaults(*dlg, wxSize(300, 200));
    const std::string all = testkit::joined(faults);
    auto names = [&](const std::string& what) { return all.find(what) != std::string::npos; };
    EXPECT_TRUE(names("wxDialog")) << all;  // bigger than the screen given
    EXPECT_TRUE(names("wxStaticText 11 \"A label longer than its room\": text of")) << all;
    EXPECT_TRUE(names("wxButton 12 \"Out\": at ")) << all;
    EXPECT_TRUE(names("wxButton 13 \"A\" overlaps wxButton 14 \"B\"")) << all;
    EXPECT_TRUE(
        names("wxButton 17 \"Past\": at 0,180 size 40x40 beyond the scrolling of "
              "wxScrolledWindow 15"))
        << all;
    EXPECT_FALSE(names("wxButton 16")) << all;
    EXPECT_EQ(faults.size(), 5u) << all;
    reached->Destroy();
    beyond->Destroy();
    pane->Destroy();
    label->Destroy();
    outside->Destroy();
    first->Destroy();
    second->Destroy();
    EXPECT_EQ(testkit::joined(testkit::layoutFaults(*dlg)), "");
    dlg->Destroy();
    testkit::processPendingEvents();
}

// A dialog of a heading, a part of ten edits and a group box, and a button below them.
struct PartDialog {
    PartDialog() {
        dialog = new wxDialog(nullptr, wxID_ANY, "Part");
        auto* top = new wxBoxSizer(wxVERTICAL);
        heading = new wxStaticText(dialog, wxID_ANY, "Heading");
        top->Add(heading);
        part = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < 10; ++i) {
            edits.push_back(new wxTextCtrl(dialog, 100 + i));
            part->Add(edits.back(), 0, wxEXPAND | wxALL, 2);
        }
        group = new wxStaticBoxSizer(wxVERTICAL, dialog, "Group");
        grouped = new wxCheckBox(group->GetStaticBox(), 200, "In the group");
        group->Add(grouped);
        part->Add(group, 0, wxEXPAND);
        top->Add(part, 1, wxEXPAND | wxLEFT, 7);
        button = new wxButton(dialog, wxID_OK, "OK");
        top->Add(button);
        dialog->SetSizerAndFit(top);
    }
    ~PartDialog() {
        dialog->Destroy();
        testkit::processPendingEvents();
    }
    wxDialog* dialog;
    wxStaticText* heading;
    wxBoxSizer* part;
    std::vector<wxTextCtrl*> edits;
    wxStaticBoxSizer* group;
    wxCheckBox* grouped;
    wxButton* button;
};

TEST(ScrolledPart, TakesThePartsPlaceAndScrollsToTheKeyboard) {
    PartDialog d;
    const wxSize content = d.part->CalcMin();
    wxScrolledWindow* pane = scrollPart(*d.dialog, *d.part, 80);
    ASSERT_NE(pane, nullptr);
    // The part's windows are the pane's; the group's check box stays the group's.
    for (wxTextCtrl* edit : d.edits) {
        EXPECT_EQ(edit->GetParent(), pane);
    }
    EXPECT_EQ(d.group->GetStaticBox()->GetParent(), pane);
    EXPECT_EQ(d.grouped->GetParent(), d.group->GetStaticBox());
    EXPECT_EQ(pane->GetSizer(), d.part);
    // In the dialog's sizer and in the keyboard's order, the pane stands where the part stood.
    const wxSizerItem* item = d.dialog->GetSizer()->GetItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetWindow(), pane);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetFlag(), wxEXPAND | wxLEFT);
    EXPECT_EQ(item->GetBorder(), 7);
    const std::vector<wxWindow*> order(d.dialog->GetChildren().begin(),
                                       d.dialog->GetChildren().end());
    EXPECT_EQ(order, (std::vector<wxWindow*>{d.heading, pane, d.button}));
    // As high as it was asked, as wide as the part and a scroll bar.
    d.dialog->GetSizer()->SetSizeHints(d.dialog);
    EXPECT_EQ(pane->GetMinSize().y, 80);
    EXPECT_EQ(pane->GetBestSize().x,
              content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, pane));
    EXPECT_LT(d.dialog->GetSize().y, content.y);
    d.dialog->Show();
    testkit::processPendingEvents();
    EXPECT_EQ(pane->GetViewStart().y, 0);
    EXPECT_GE(pane->GetVirtualSize().y, content.y);
    // The last control, taking the keyboard, is scrolled into view. The toolkit tells the
    // control's parents so when it gives the keyboard to a control of a focused window.
    wxChildFocusEvent focused(d.grouped);
    d.grouped->GetEventHandler()->ProcessEvent(focused);
    testkit::processPendingEvents();
    EXPECT_GT(pane->GetViewStart().y, 0);
    const wxRect shown(pane->GetClientSize());
    EXPECT_TRUE(shown.Contains(pane->ScreenToClient(d.grouped->GetScreenPosition())));
    // Scrolled to its end, it shows the end of the part with no more than a few pixels of blank
    // below it.
    pane->Scroll(0, 100000);
    testkit::processPendingEvents();
    const int end = pane->CalcScrolledPosition(wxPoint(0, content.y)).y;
    EXPECT_LE(end, shown.height);
    EXPECT_GT(end, shown.height - pane->GetCharHeight() / 2);
}

TEST(ScrolledPart, LeavesWhatItCannotScrollAsItIs) {
    PartDialog d;
    wxBoxSizer elsewhere(wxVERTICAL);
    const struct {
        const char* name;
        wxSizer* part;
    } kCases[] = {
        {"a sizer that is not the window's", &elsewhere},
        {"a group box of its own", d.group},
        {"the window's own sizer", d.dialog->GetSizer()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrollPart(*d.dialog, *c.part, 80), nullptr);
        EXPECT_EQ(d.edits[0]->GetParent(), d.dialog);
        EXPECT_EQ(d.dialog->GetChildren().size(), 13u);
    }
}

// A folder of its own for the choosers to list: the toolkit's chooser aborts when entries of
// the folder it lists come and go under it, as they do in /tmp while other tests run.
class QuietFolder {
public:
    QuietFolder() {
        char name[] = "/tmp/gui-test-chooser-XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            path_ = name;
        }
    }
    QuietFolder(const QuietFolder&) = delete;
    QuietFolder& operator=(const QuietFolder&) = delete;
    ~QuietFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    wxString path() const { return path_.empty() ? wxString("/") : wxString(path_); }

private:
    std::string path_;
};

TEST(KeepOnScreen, TheFileChooserFitsTheWorkAreaOfItsScreen) {
    const struct {
        const char* name;
        long style;
        bool typed;  // a location typed into the chooser, whose entry it makes only then
    } kDialogs[] = {
        {"open", wxFD_OPEN, false},
        {"open with a typed location", wxFD_OPEN, true},
        {"save", wxFD_SAVE, false},
    };
    const wxRect area = wxDisplay(0u).GetClientArea();
    const QuietFolder folder;
    for (const auto& d : kDialogs) {
        SCOPED_TRACE(d.name);
        wxFileDialog dialog(nullptr, "Choose", folder.path(), "", "*", d.style);
        keepOnScreen(dialog);
        platform::gui::testing::XWindows x;
        ASSERT_TRUE(x.connected());
        platform::gui::testing::XWindows::Geometry seen;
        bool fits = false;
        bool typed = false;
        auto waitUntilItFits = [&] {
            fits = false;
            for (wxStopWatch watch; watch.Time() < 30000 && !fits;) {
                wxTheApp->Yield(true);
                wxMilliSleep(10);
                fits = x.geometryOf(x.shownWindowOf(::getpid()), &seen) && seen.width > 100 &&
                       area.Contains(wxRect(seen.x, seen.y, seen.width, seen.height));
            }
        };
        dialog.CallAfter([&] {
            // The toolkit maps the chooser and sizes it; it is fitted after that.
            waitUntilItFits();
            if (fits && d.typed) {
                // The chooser's key for typing a location, as a user presses it.
                wxUIActionSimulator keys;
                typed = keys.Char('l', wxMOD_CONTROL) && keys.Text("/tmp/");
                for (wxStopWatch watch; watch.Time() < 500;) {
                    wxTheApp->Yield(true);
                    wxMilliSleep(10);
                }
                waitUntilItFits();
            }
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.ShowModal();
        EXPECT_TRUE(fits) << seen.x << "," << seen.y << " " << seen.width << "x" << seen.height
                          << " on " << area.width << "x" << area.height;
        EXPECT_EQ(typed, d.typed);
    }
    for (const std::string& failure : testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST(KeepOnScreen, TheFileChooserFitsWithTheFrameOfTheWindowManager) {
    // Fitted to the work area without the frame, the chooser's title bar pushed its buttons
    // below a 768-pixel screen's edge.
    if (::access("/usr/bin/openbox", X_OK) != 0) {
        GTEST_SKIP() << "no window manager (openbox) is installed";
    }
    platform::gui::testing::XWindows x;
    ASSERT_TRUE(x.connected());
    ASSERT_FALSE(x.windowManagerRunning()) << "the display has a window manager already";
    const pid_t manager = platform::gui::testing::spawnProgram({"/usr/bin/openbox"});
    ASSERT_GT(manager, 0);
    for (wxStopWatch watch; watch.Time() < 30000 && !x.windowManagerRunning();) {
        wxMilliSleep(20);
    }
    const bool managed = x.windowManagerRunning();
    const wxRect area = wxDisplay(0u).GetClientArea();
    platform::gui::testing::XWindows::Geometry frame;
    bool fits = false;
    bool framed = false;
    if (managed) {
        const QuietFolder folder;
        wxFileDialog dialog(nullptr, "Choose", folder.path(), "Vesk.cat", "*", wxFD_SAVE);
        keepOnScreen(dialog);
        dialog.CallAfter([&] {
            // The toolkit sizes the chooser, then the window manager frames it: on a busy
            // machine that can take seconds.
            for (wxStopWatch watch; watch.Time() < 30000 && !fits;) {
                wxTheApp->Yield(true);
                wxMilliSleep(10);
                platform::gui::testing::XWindows::Geometry window;
                const unsigned long shown = x.shownWindowOf(::getpid());
                framed = x.geometryOf(shown, &window) && x.frameOf(shown, &frame) &&
                         frame.height > window.height;
                fits = framed && frame.width > 100 &&
                       area.Contains(wxRect(frame.x, frame.y, frame.width, frame.height));
            }
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.ShowModal();
    }
    platform::gui::testing::stopProgram(manager);
    ASSERT_TRUE(managed) << "the window manager did not start";
    EXPECT_TRUE(framed);
    EXPECT_TRUE(fits) << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                      << " on " << area.width << "x" << area.height;
    // On a small screen with a large font the chooser is as large as the screen.
    for (const std::string& failure : testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

// One page that says what printed it.
class OnePage : public wxPrintout {
public:
    OnePage() : wxPrintout("One page") {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override {
        *minPage = *maxPage = *pageFrom = *pageTo = 1;
    }
    bool OnPrintPage(int) override {
        GetDC()->SetFont(wxFontInfo(12));
        GetDC()->DrawText("Printed through the dialog", 100, 100);
        return true;
    }
};

// The toolkit's own calls, found in the toolkit that wxWidgets has loaded.
template <class F>
F toolkitCall(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

// The toolkit's print dialog while it is shown, or null.
void* shownPrintDialog() {
    struct List {
        void* data;
        List* next;
        List* previous;
    };
    const auto toplevels = toolkitCall<List* (*)()>("gtk_window_list_toplevels");
    const auto freeList = toolkitCall<void (*)(List*)>("g_list_free");
    const auto dialogType = toolkitCall<unsigned long (*)()>("gtk_print_unix_dialog_get_type");
    const auto isA = toolkitCall<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
    const auto mapped = toolkitCall<int (*)(void*)>("gtk_widget_get_mapped");
    if (!toplevels || !freeList || !dialogType || !isA || !mapped) {
        return nullptr;
    }
    void* found = nullptr;
    List* all = toplevels();
    for (List* l = all; l != nullptr; l = l->next) {
        if (isA(l->data, dialogType()) && mapped(l->data)) {
            found = l->data;
        }
    }
    freeList(all);
    return found;
}

TEST(PrintDialog, OffersNoPreviewAndPrintsToAFile) {
    const auto forResponse =
        toolkitCall<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response");
    const auto visible = toolkitCall<int (*)(void*)>("gtk_widget_get_visible");
    const auto respond = toolkitCall<void (*)(void*, int)>("gtk_dialog_response");
    const auto newSettings = toolkitCall<void* (*)()>("gtk_print_settings_new");
    const auto setPrinter =
        toolkitCall<void (*)(void*, const char*)>("gtk_print_settings_set_printer");
    const auto setValue =
        toolkitCall<void (*)(void*, const char*, const char*)>("gtk_print_settings_set");
    const auto useSettings =
        toolkitCall<void (*)(void*, void*)>("gtk_print_unix_dialog_set_settings");
    const auto selected =
        toolkitCall<void* (*)(void*)>("gtk_print_unix_dialog_get_selected_printer");
    const auto unref = toolkitCall<void (*)(void*)>("g_object_unref");
    ASSERT_TRUE(forResponse && visible && respond && newSettings && setPrinter && setValue &&
                useSettings && selected && unref);
    constexpr int kPreview = -10;  // the dialog's answers
    constexpr int kPrint = -5;
    char folder[] = "/tmp/print-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/printed.pdf";
    bool shown = false;
    bool preview = true;
    wxTheApp->CallAfter([&] {
        void* dialog = nullptr;
        for (wxStopWatch watch; watch.Time() < 5000 && dialog == nullptr;) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
            dialog = shownPrintDialog();
        }
        if (dialog == nullptr) {
            return;
        }
        shown = true;
        void* button = forResponse(dialog, kPreview);
        preview = button != nullptr && visible(button);
        // The user picks the printer into a file and names the file.
        void* settings = newSettings();
        setPrinter(settings, "Print to File");
        setValue(settings, "output-uri", ("file://" + file).c_str());
        setValue(settings, "output-file-format", "pdf");
        useSettings(dialog, settings);
        unref(settings);
        for (wxStopWatch watch; watch.Time() < 5000 && selected(dialog) == nullptr;) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        respond(dialog, kPrint);
    });
    wxPrintDialogData data;
    wxPrinter printer(&data);
    OnePage page;
    EXPECT_TRUE(printWithDialog(printer, nullptr, page));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(preview);
    // A PDF file that holds the page's text, as Ghostscript reads it.
    std::ifstream in(file, std::ios::binary);
    std::string start(5, '\0');
    in.read(start.data(), 5);
    EXPECT_EQ(start, "%PDF-");
    const std::string text = std::string(folder) + "/printed.txt";
    const std::string read = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile='" +
                             text + "' '" + file + "' 2>/dev/null";
    ASSERT_EQ(std::system(read.c_str()), 0);
    std::ifstream printed(text);
    const std::string words((std::istreambuf_iterator<char>(printed)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(words.find("Printed through the dialog"), std::string::npos) << words;
    std::filesystem::remove_all(folder);
}

TEST(Help, DefaultShowsNothingAndTheHandlerSeesTheContext) {
    EXPECT_FALSE(showHelpContext("abaxen.chm", 1));
    std::string file;
    int context = 0;
    HelpHandler before = setHelpHandler([&](const std::string& f, int c) {
        file = f;
        context = c;
        return true;
    });
    EXPECT_TRUE(showHelpContext("abaxen.chm", 1));
    EXPECT_EQ(file, "abaxen.chm");
    EXPECT_EQ(context, 1);
    setHelpHandler(std::move(before));
}

}  // namespace
