// The converter's dialog window: builds the controls with their ids and forwards every event to
// the model.
#include "brindo_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "brindo/util.h"
#include "folder_services.h"
#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "platform/gui/scrolled_part.h"
#include "platform/gui/text_lines.h"
#include "set_list.h"

namespace brindo {
namespace {

wxString label(unsigned id) {
    return platform::gui::toWx(CUtil::LoadString(id));
}

// A field the user cannot type into wears the window's face, not an edit's white: GTK draws an
// enabled read-only edit as if it took input.
wxTextCtrl* showReadOnly(wxTextCtrl* edit) {
    edit->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    return edit;
}

wxTextCtrl* readOnlyEdit(wxWindow* parent, int id) {
    auto* edit = showReadOnly(
        new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY));
    edit->Disable();
    return edit;
}

// A text wider than the `room` its window gives it is the window's tip too, so a long path,
// name or failure reads whole where the window cannot be scrolled.
void tipWhenWider(wxWindow* window, const wxString& text, int room) {
    if (window->GetTextExtent(text).x > room) {
        window->SetToolTip(text);
    } else {
        window->UnsetToolTip();
    }
}

// Shows `text` in a field that the user cannot scroll (a disabled edit, the status lines).
void showText(wxTextCtrl* field, const wxString& text) {
    field->ChangeValue(text);
    tipWhenWider(field, text, field->GetClientSize().x);
}

}  // namespace

CBrindoDlg::CBrindoDlg(wxWindow* parent, CBrindoDlgModel& model)
    : wxDialog(parent, wxID_ANY, "Quenvar Talvo Resource File Converter", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxSYSTEM_MENU),
      model_(model) {
    SetId(102);
    SetIcons(programIcons());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, IDC_SET_LABEL, label(137)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    set_ = new CSetList(this, IDC_SET);
    top->Add(set_, 0, wxEXPAND | wxALL, 8);
    auto* locationRow = new wxBoxSizer(wxHORIZONTAL);
    locationRow->Add(new wxStaticText(this, IDC_LOCATION_LABEL, label(169)), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    location_ = readOnlyEdit(this, IDC_LOCATION);
    locationRow->Add(location_, 1);
    top->Add(locationRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    struct SectionIds {
        int group, convert, convertLabel, currentLabel, current, newLabel, version, latestLabel,
            latest, purge, purgeLabel;
    };
    const SectionIds ids[3] = {
        {IDC_FPT_GROUP, IDC_FPT_CONVERT, 141, IDC_FPT_CURRENT_LABEL, IDC_FPT_CURRENT,
         IDC_FPT_NEW_LABEL, IDC_FPT_VERSION, IDC_FPT_LATEST_LABEL, IDC_FPT_LATEST, IDC_FPT_PURGE,
         170},
        {IDC_TYPE_GROUP, IDC_TYPE_CONVERT, 142, IDC_TYPE_CURRENT_LABEL, IDC_TYPE_CURRENT,
         IDC_TYPE_NEW_LABEL, IDC_TYPE_VERSION, IDC_TYPE_LATEST_LABEL, IDC_TYPE_LATEST,
         IDC_TYPE_PURGE, 171},
        {IDC_LANG_GROUP, IDC_LANG_CONVERT, 143, IDC_LANG_CURRENT_LABEL, IDC_LANG_CURRENT,
         IDC_LANG_NEW_LABEL, IDC_LANG_VERSION, IDC_LANG_LATEST_LABEL, IDC_LANG_LATEST,
         IDC_LANG_PURGE, 172},
    };
    // The kinds and the target, which scroll where the screen is too low for them.
    middle_ = new wxBoxSizer(wxVERTICAL);
    top->Add(middle_, 0, wxEXPAND);
    for (int i = 0; i < 3; ++i) {
        const SectionIds& s = ids[i];
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, s.group, wxEmptyString), wxVERTICAL);
        wxWindow* area = box->GetStaticBox();
        Section& view = sections_[i];
        // Two lines a kind, so that the dialog fits a screen of 768 lines: the check boxes on
        // one, the versions side by side on the other.
        view.convert = new wxCheckBox(area, s.convert, label(s.convertLabel));
        view.purge = new wxCheckBox(area, s.purge, label(s.purgeLabel));
        auto* checks = new wxBoxSizer(wxHORIZONTAL);
        checks->Add(view.convert, 0, wxALIGN_CENTER_VERTICAL);
        checks->AddStretchSpacer();
        checks->Add(view.purge, 0, wxALIGN_CENTER_VERTICAL);
        box->Add(checks, 0, wxEXPAND | wxALL, 4);
        auto* grid = new wxFlexGridSizer(4, 4, 8);
        grid->AddGrowableCol(1);
        grid->AddGrowableCol(3);
        grid->Add(new wxStaticText(area, s.currentLabel, label(139)), 0, wxALIGN_CENTER_VERTICAL);
        view.current = readOnlyEdit(area, s.current);
        grid->Add(view.current, 1, wxEXPAND);
        grid->Add(new wxStaticText(area, s.newLabel, label(140)), 0, wxALIGN_CENTER_VERTICAL);
        view.version = new wxChoice(area, s.version);
        grid->Add(view.version, 1, wxEXPAND);
        auto* latestLabel = new wxStaticText(area, s.latestLabel, label(149));
        view.latest = showReadOnly(new wxTextCtrl(area, s.latest, wxEmptyString, wxDefaultPosition,
                                                  wxDefaultSize, wxTE_READONLY));
        latestLabel->Hide();
        view.latest->Hide();
        if (i == 2) {
            grid->Add(new wxStaticText(area, IDC_LANG_COUNT_LABEL, label(168)), 0,
                      wxALIGN_CENTER_VERTICAL);
            languageCount_ = readOnlyEdit(area, IDC_LANG_COUNT);
            grid->Add(languageCount_, 1, wxEXPAND);
        }
        box->Add(grid, 0, wxEXPAND | wxALL, 4);
        middle_->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }

    auto* target =
        new wxStaticBoxSizer(new wxStaticBox(this, IDC_TARGET_GROUP, wxEmptyString), wxVERTICAL);
    wxWindow* targetArea = target->GetStaticBox();
    replace_ = new wxCheckBox(targetArea, IDC_REPLACE, label(144));
    target->Add(replace_, 0, wxALL, 4);
    auto* outputRow = new wxBoxSizer(wxHORIZONTAL);
    outputRow->Add(new wxStaticText(targetArea, IDC_OUTPUT_LABEL, label(145)), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    output_ = new wxTextCtrl(targetArea, IDC_OUTPUT);
    outputRow->Add(output_, 1, wxRIGHT, 6);
    browse_ = new wxButton(targetArea, IDC_BROWSE, label(146));
    outputRow->Add(browse_);
    target->Add(outputRow, 0, wxEXPAND | wxALL, 4);
    middle_->Add(target, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    convert_ = new wxButton(this, IDC_CONVERT, label(147));
    convert_->Disable();
    buttons->Add(convert_, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_HELP_BUTTON, "&Help"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_EXIT, label(148)));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // Two lines, more where a failure that names a file and its reason needs them; wrapped at
    // words, and a path wider than the field where it must.
    status_ = showReadOnly(new wxTextCtrl(this, IDC_STATUS, wxEmptyString, wxDefaultPosition,
                                          wxDefaultSize,
                                          wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL));
    statusHeight_ = 2 * status_->GetCharHeight() + 12;
    status_->SetMinSize(wxSize(-1, statusHeight_));
    top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SizeForTexts();
    platform::gui::fitToFont(*this);
    SetSizerAndFit(top);
    FitScreen();
    SetEscapeId(IDC_EXIT);

    for (int id : {IDC_FPT_CONVERT, IDC_TYPE_CONVERT, IDC_REPLACE, IDC_LANG_CONVERT, IDC_FPT_PURGE,
                   IDC_TYPE_PURGE, IDC_LANG_PURGE}) {
        Bind(wxEVT_CHECKBOX, &CBrindoDlg::OnRuleClick, this, id);
    }
    for (int id : {IDC_FPT_VERSION, IDC_TYPE_VERSION, IDC_LANG_VERSION}) {
        Bind(wxEVT_CHOICE, &CBrindoDlg::OnVersionChange, this, id);
    }
    Bind(wxEVT_COMBOBOX, &CBrindoDlg::OnSetChange, this, IDC_SET);
    Bind(wxEVT_TEXT, &CBrindoDlg::OnOutputChange, this, IDC_OUTPUT);
    Bind(wxEVT_BUTTON, &CBrindoDlg::OnConvert, this, IDC_CONVERT);
    convert_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        secondClick_ = false;
        e.Skip();
    });
    convert_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        secondClick_ = true;
        e.Skip();
    });
    Bind(wxEVT_BUTTON, &CBrindoDlg::OnBrowse, this, IDC_BROWSE);
    Bind(wxEVT_BUTTON, &CBrindoDlg::OnHelp, this, IDC_HELP_BUTTON);
    Bind(wxEVT_HELP, [this](wxHelpEvent&) {
        wxCommandEvent e;
        OnHelp(e);
    });
    Bind(wxEVT_MENU, &CBrindoDlg::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Alt+A opens the about box: the system menu item of the original has no wx equivalent.
        if (e.AltDown() && (e.GetKeyCode() == 'A' || e.GetKeyCode() == 'a')) {
            wxCommandEvent about;
            OnAbout(about);
            return;
        }
        // The toolkit turns F1 into no help request of its own here.
        if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
            wxCommandEvent help;
            OnHelp(help);
            return;
        }
        e.Skip();
    });
    platform::gui::watchHiddenText(*status_, [this](int needed) {
        status_->SetMinSize(wxSize(status_->GetMinSize().x, needed));
        FitHeight();
    });
    model_.onStatus = [this](const std::string& text) {
        ShowStatus(text);
        status_->Update();
    };
    TransferDataToWindow();
}

void CBrindoDlg::SizeForTexts() {
    // Widths that show a path of 60 characters, a set's name with its program ID and every
    // status text whole; digits stand for the wider characters.
    auto widthOf = [](wxWindow* window, const std::string& text) {
        return window->GetTextExtent(platform::gui::toWx(text)).x + 3 * window->GetCharWidth();
    };
    const int path = widthOf(location_, std::string(60, '0'));
    location_->SetMinSize(wxSize(path, -1));
    output_->SetMinSize(wxSize(path, -1));
    const std::string set = std::string(20, '0') + " 80:00:00:00:00:00:00:00 / 0";
    set_->SetMinSize(wxSize(widthOf(set_, set) + 2 * set_->GetCharHeight(), -1));
    int status = 0;
    for (const std::string& text : {CUtil::FormatId(162, set.c_str()), CUtil::LoadString(163),
                                    CUtil::LoadString(164), CUtil::LoadString(165)}) {
        status = std::max(status, widthOf(status_, text));
    }
    status_->SetMinSize(wxSize(status, status_->GetMinSize().y));
}

void CBrindoDlg::ShowStatus(const std::string& text) {
    const wxString shown = platform::gui::textWithPathToWx(text);
    // A new text starts from two lines; the toolkit tells below what it needs more.
    if (shown != status_->GetValue() && status_->GetMinSize().y != statusHeight_) {
        status_->SetMinSize(wxSize(status_->GetMinSize().x, statusHeight_));
        FitHeight();
    }
    showText(status_, shown);
}

void CBrindoDlg::FitHeight() {
    // With a large font the dialog grows past the edges of a small screen. What the sizer needs
    // counts, not what the window got: the toolkit cuts a window to the screen.
    const wxRect area = wxDisplay(this).GetClientArea();
    auto lacking = [this, area] {
        return ClientToWindowSize(GetSizer()->CalcMin()).y - area.height;
    };
    // The set, its folder, the buttons and the status stay in view; the kinds and the target
    // scroll between them, at least a few lines of them.
    const int whole = middle_->CalcMin().y;
    const int fewest = std::min(whole, 4 * GetCharHeight());
    if (pane_ != nullptr) {
        pane_->SetMinSize(wxSize(wxDefaultCoord, whole));
    }
    if (const int missing = lacking(); missing > 0) {
        const int height = std::max(whole - missing, fewest);
        if (pane_ == nullptr) {
            pane_ = platform::gui::scrollPart(*this, *middle_, height);
            // Its scroll bar takes width.
            FitWidth();
        } else {
            pane_->SetMinSize(wxSize(wxDefaultCoord, height));
        }
    }
    // A status longer than the screen can show is cut at its bottom; its tip shows it whole.
    if (const int missing = lacking(); missing > 0) {
        const wxSize min = status_->GetMinSize();
        status_->SetMinSize(wxSize(min.x, std::max(statusHeight_, min.y - missing)));
    }
    GetSizer()->SetSizeHints(this);
    // A dialog as high as the screen already keeps its size and lays out nothing by itself.
    Layout();
    // Grown at its bottom, the dialog stays on the screen.
    if (IsShown()) {
        const wxRect at = GetRect();
        if (at.GetBottom() > area.GetBottom()) {
            Move(at.x, std::max(area.y, area.GetBottom() + 1 - at.height));
        }
    }
}

void CBrindoDlg::FitScreen() {
    FitHeight();
    FitWidth();
}

void CBrindoDlg::FitWidth() {
    const wxSize screen = wxDisplay(this).GetClientArea().GetSize();
    auto excess = [this, screen] { return ClientToWindowSize(GetSizer()->CalcMin()).x - screen.x; };
    if (excess() <= 0) {
        return;
    }
    // A version or a count has a few digits; the toolkit's own width for an edit grows with
    // the font.
    for (Section& view : sections_) {
        view.current->SetMinSize(
            wxSize(view.current->GetTextExtent("00000").x + 3 * view.current->GetCharWidth(),
                   view.current->GetMinSize().y));
    }
    languageCount_->SetMinSize(
        wxSize(sections_[2].current->GetMinSize().x, languageCount_->GetMinSize().y));
    // The fields sized for whole texts give up what is still lacking, down to a third of their
    // width; their tips show what they then cut.
    if (const int lacking = excess(); lacking > 0) {
        for (wxWindow* field :
             std::initializer_list<wxWindow*>{set_, location_, output_, status_}) {
            const wxSize min = field->GetMinSize();
            field->SetMinSize(wxSize(std::max(min.x - lacking, min.x / 3), min.y));
        }
    }
    GetSizer()->SetSizeHints(this);
}

CBrindoDlg::~CBrindoDlg() {
    model_.onStatus = nullptr;
}

bool CBrindoDlg::TransferDataToWindow() {
    transferring_ = true;
    set_->ShowSets(model_.setTexts, model_.selected);
    // The list's arrow takes about two lines' height of the width.
    tipWhenWider(set_, set_->GetStringSelection(),
                 set_->GetClientSize().x - 2 * set_->GetCharHeight());
    showText(location_, platform::gui::pathToShow(model_.folder));
    for (int i = 0; i < 3; ++i) {
        const KindSection& s = model_.sections[size_t(i)];
        Section& view = sections_[i];
        view.convert->SetValue(s.convert);
        view.convert->Enable(s.hasFiles);
        view.current->ChangeValue(platform::gui::toWx(s.current));
        view.latest->ChangeValue(platform::gui::toWx(s.latest));
        view.version->Clear();
        for (const std::string& item : s.versions) {
            view.version->Append(platform::gui::toWx(item));
        }
        view.version->SetStringSelection(platform::gui::toWx(s.versionText));
        view.purge->SetValue(s.purge);
    }
    languageCount_->ChangeValue(platform::gui::toWx(model_.languageCount));
    replace_->SetValue(model_.replace);
    output_->ChangeValue(platform::gui::pathToWx(model_.outputFolder));
    ShowStatus(model_.status);
    transferring_ = false;
    ApplyEnabling();
    return true;
}

bool CBrindoDlg::TransferDataFromWindow() {
    for (int i = 0; i < 3; ++i) {
        KindSection& s = model_.sections[size_t(i)];
        const Section& view = sections_[i];
        s.convert = view.convert->GetValue();
        s.purge = view.purge->GetValue();
        s.versionText = platform::gui::fromWx(view.version->GetStringSelection());
    }
    model_.replace = replace_->GetValue();
    model_.outputFolder = platform::gui::pathFromWx(output_->GetValue());
    return true;
}

void CBrindoDlg::ApplyEnabling() {
    const Enabling e = model_.Enabled();
    output_->Enable(e.outputFolder);
    browse_->Enable(e.outputFolder);
    for (int i = 0; i < 3; ++i) {
        sections_[i].version->Enable(e.kindControls[size_t(i)]);
        sections_[i].current->Enable(e.kindControls[size_t(i)]);
        sections_[i].purge->Enable(e.kindControls[size_t(i)]);
    }
    convert_->Enable(e.convert);
}

void CBrindoDlg::OnRuleClick(wxCommandEvent&) {
    TransferDataFromWindow();
    model_.Touch();
    ApplyEnabling();
    ShowStatus(model_.status);
}

void CBrindoDlg::OnVersionChange(wxCommandEvent&) {
    TransferDataFromWindow();
    model_.Touch();
    ShowStatus(model_.status);
}

void CBrindoDlg::OnSetChange(wxCommandEvent&) {
    TransferDataFromWindow();
    model_.SelectSet(set_->GetSelection());
    TransferDataToWindow();
}

void CBrindoDlg::OnOutputChange(wxCommandEvent&) {
    if (transferring_) {
        return;
    }
    TransferDataFromWindow();
    ApplyEnabling();
}

void CBrindoDlg::OnConvert(wxCommandEvent&) {
    // The second click of a double click would convert the set once more, back to where it was;
    // a click while a question of the run is open would start a run inside it.
    if (converting_ || secondClick_) {
        secondClick_ = false;
        return;
    }
    converting_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{converting_};
    TransferDataFromWindow();
    {
        wxBusyCursor wait;
        model_.Convert();
    }
    TransferDataToWindow();
}

void CBrindoDlg::OnBrowse(wxCommandEvent&) {
    model_.Touch();
    ShowStatus(model_.status);
    std::string chosen;
    if (browseForFolder(this, CUtil::LoadString(166), &chosen)) {
        output_->SetValue(platform::gui::pathToWx(chosen));
    }
}

void CBrindoDlg::OnAbout(wxCommandEvent&) {
    showAbout(this);
}

void CBrindoDlg::OnHelp(wxCommandEvent&) {
    showHelpTopic(this, 1);
}

}  // namespace brindo
