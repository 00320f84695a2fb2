// The converter's dialog window: a thin view over CBrindoDlgModel.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include "brindo/converter_dialog_model.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxScrolledWindow;
class wxSizer;
class wxTextCtrl;
class wxUpdateUIEvent;

namespace brindo {

class CSetList;

/// Control ids of the dialog; the window ids of its controls.
enum ControlId {
    IDC_SET_LABEL = 1000,
    IDC_SET = 1001,
    IDC_FPT_CONVERT = 1003,
    IDC_FPT_GROUP = 1004,
    IDC_FPT_CURRENT = 1007,
    IDC_FPT_NEW_LABEL = 1008,
    IDC_FPT_VERSION = 1009,
    IDC_TYPE_CONVERT = 1010,
    IDC_TYPE_GROUP = 1011,
    IDC_TYPE_CURRENT = 1012,
    IDC_TYPE_NEW_LABEL = 1013,
    IDC_TYPE_VERSION = 1014,
    IDC_TYPE_CURRENT_LABEL = 1015,
    IDC_LANG_CURRENT_LABEL = 1016,
    IDC_REPLACE = 1017,
    IDC_TARGET_GROUP = 1018,
    IDC_OUTPUT_LABEL = 1019,
    IDC_LANG_CONVERT = 1020,
    IDC_LANG_GROUP = 1021,
    IDC_LANG_CURRENT = 1022,
    IDC_LANG_NEW_LABEL = 1023,
    IDC_LANG_VERSION = 1024,
    IDC_OUTPUT = 1025,
    IDC_BROWSE = 1026,
    IDC_FPT_CURRENT_LABEL = 1027,
    IDC_FPT_LATEST_LABEL = 1028,
    IDC_FPT_LATEST = 1029,
    IDC_TYPE_LATEST_LABEL = 1030,
    IDC_TYPE_LATEST = 1031,
    IDC_LANG_LATEST_LABEL = 1032,
    IDC_LANG_LATEST = 1033,
    IDC_CONVERT = 1034,
    IDC_STATUS = 1035,
    IDC_LANG_COUNT_LABEL = 1040,
    IDC_LANG_COUNT = 1041,
    IDC_LOCATION_LABEL = 1044,
    IDC_LOCATION = 1045,
    IDC_LANG_PURGE = 1046,
    IDC_TYPE_PURGE = 1047,
    IDC_FPT_PURGE = 1048,
    // The framework's help command 57670 lies outside the toolkit's id range: its help id serves.
    IDC_HELP_BUTTON = wxID_HELP,
    IDC_EXIT = 2,
};

class CBrindoDlg : public wxDialog {
public:
    /// `model` must outlive the dialog.
    CBrindoDlg(wxWindow* parent, CBrindoDlgModel& model);
    ~CBrindoDlg() override;

    /// Moves the model's state into the controls.
    bool TransferDataToWindow() override;
    /// Moves the controls' state into the model.
    bool TransferDataFromWindow() override;

private:
    struct Section {
        wxCheckBox* convert;
        wxTextCtrl* current;
        wxChoice* version;
        wxTextCtrl* latest;
        wxCheckBox* purge;
    };

    void OnRuleClick(wxCommandEvent& event);
    void OnVersionChange(wxCommandEvent& event);
    void OnSetChange(wxCommandEvent& event);
    void OnOutputChange(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void ApplyEnabling();
    /// Makes the set list, the path fields and the status line wide enough for their texts.
    void SizeForTexts();
    /// Scrolls the kinds and the target as far as the dialog is taller than its screen, and
    /// narrows those fields as far as it is wider.
    void FitScreen();
    /// Narrows the fields sized for whole texts as far as the dialog is wider than its screen.
    void FitWidth();
    /// Gives the dialog the height its parts need, the status's lines included, as far as the
    /// screen has room: the kinds and the target scroll in what is left of it.
    void FitHeight();
    /// Shows `text` in the status lines.
    void ShowStatus(const std::string& text);

    CBrindoDlgModel& model_;
    CSetList* set_ = nullptr;
    wxTextCtrl* location_ = nullptr;
    Section sections_[3] = {};
    wxTextCtrl* languageCount_ = nullptr;
    wxCheckBox* replace_ = nullptr;
    wxTextCtrl* output_ = nullptr;
    wxButton* browse_ = nullptr;
    wxButton* convert_ = nullptr;
    wxTextCtrl* status_ = nullptr;
    /// The kinds' sections and the target.
    wxSizer* middle_ = nullptr;
    /// The pane they scroll in on a screen too low for them; null while they need none.
    wxScrolledWindow* pane_ = nullptr;
    /// The height of two status lines.
    int statusHeight_ = 0;
    bool transferring_ = false;
    /// True while a Convert click runs.
    bool converting_ = false;
    /// True from the second press of a double click on Convert to the click it makes.
    bool secondClick_ = false;
};

}  // namespace brindo
