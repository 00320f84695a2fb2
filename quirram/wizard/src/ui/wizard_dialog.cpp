// The report wizard's window and the window side of a report run.
#include "wizard_dialog.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "long_choice.h"
#include "obudyn/obudyn.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"
#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "platform/gui/keep_on_screen.h"
#include "platform/gui/message_dialog.h"
#include "platform/gui/scrolled_part.h"

namespace quirram {

using platform::gui::fromWx;
using platform::gui::pathFromWx;
using platform::gui::pathToWx;
using platform::gui::toWx;
using platform::gui::utf8Of;

namespace {

enum class Kind {
    Explanation,
    Label,
    Edit,
    Log,
    Check,
    Radio,
    FirstRadio,
    Button,
    Choice,
    LongChoice,  // a choice that may hold hundreds of items
    List,
    Group
};

struct WidgetSpec {
    int id;
    Kind kind;
};

// The Welcome page's label of the target list, which has no control id of its own.
constexpr int kTargetLabel = wxID_STATIC;

// The controls of each page in the order they stand on it.
const std::map<int, std::vector<WidgetSpec>>& PageWidgets() {
    static const std::map<int, std::vector<WidgetSpec>> kPages = {
        {dialog::kWelcome,
         {{202, Kind::Explanation},
          {203, Kind::Label},
          {204, Kind::Edit},
          {205, Kind::Button},
          {206, Kind::Check},
          {241, Kind::Check},
          {242, Kind::Edit},
          {kTargetLabel, Kind::Label},
          {245, Kind::Choice}}},
        {dialog::kUser,
         {{202, Kind::Explanation},
          {210, Kind::Label},
          {209, Kind::LongChoice},
          {213, Kind::Check},
          {215, Kind::Group},
          {216, Kind::FirstRadio},
          {217, Kind::Radio},
          {218, Kind::Edit}}},
        {dialog::kLanguages,
         {{202, Kind::Explanation},
          {236, Kind::Label},
          {220, Kind::List},
          {223, Kind::Button},
          {224, Kind::Button},
          {221, Kind::Label},
          {222, Kind::List},
          {226, Kind::Button},
          {227, Kind::Button}}},
        {dialog::kTools,
         {{202, Kind::Explanation},
          {227, Kind::FirstRadio},
          {228, Kind::Radio},
          {229, Kind::Label},
          {230, Kind::Edit},
          {231, Kind::Button}}},
        {dialog::kAutoDependencies, {{202, Kind::Explanation}, {232, Kind::Check}}},
        {dialog::kServer,
         {{202, Kind::Explanation},
          {234, Kind::Label},
          {233, Kind::Edit},
          {237, Kind::Button},
          {235, Kind::Label},
          {236, Kind::Edit},
          {238, Kind::Button}}},
        {dialog::kFinish, {{202, Kind::Explanation}, {235, Kind::Check}, {243, Kind::Check}}},
        {dialog::kProgress, {{202, Kind::Explanation}, {240, Kind::Log}}},
    };
    return kPages;
}

Kind KindOf(int dialogId, int id) {
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        if (spec.id == id) {
            return spec.kind;
        }
    }
    return Kind::Label;
}

// The edits that hold a folder or file name.
bool IsPathEdit(int dialogId, int id) {
    return (dialogId == dialog::kWelcome && id == CPageWelcome::kOutputFolder) ||
           (dialogId == dialog::kTools && id == CPageTools::kLocation) ||
           (dialogId == dialog::kServer &&
            (id == CPageServer::kRootIndex || id == CPageServer::kTransformation));
}

// What an edit of the page holds, as the page keeps it.
std::string EditText(int dialogId, const wxTextCtrl& edit) {
    return IsPathEdit(dialogId, edit.GetId()) ? pathFromWx(edit.GetValue())
                                              : fromWx(edit.GetValue());
}

// The edits whose text the preferences keep as Latin-1 text, by the name a message gives them;
// null for the others (path edits keep the file system's bytes).
const char* StoredTextName(int dialogId, int id) {
    if (dialogId == dialog::kWelcome && id == CPageWelcome::kHost) {
        return "host";
    }
    if (dialogId == dialog::kUser && id == CPageUser::kHref) {
        return "remote report location";
    }
    return nullptr;
}

// Why a stored text edit cannot take `text`: it holds a character that Latin-1 cannot; empty
// when it can.
std::string RefusalOfText(const char* name, const wxString& text) {
    const std::optional<char32_t> c = platform::base::firstBeyondLatin1(utf8Of(text));
    if (!c) {
        return {};
    }
    std::string shown;
    platform::base::appendUtf8(shown, *c);
    return platform::base::format(
        "The %s cannot hold the character \"%s\" (U+%04X): the preferences keep Latin-1 text "
        "only.",
        name, shown.c_str(), static_cast<unsigned>(*c));
}

// "\r\n" and a lone "\r" as the toolkit's line ends.
std::string DisplayLines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Texts of the pages and the log name folders and files.
wxString DisplayText(const std::string& text) {
    return platform::gui::textWithPathToWx(DisplayLines(text));
}

// The sizes of a page's picture (the place of bitmap 202), explanation and log: the dialog
// units of the templates in pixels of the page's font. On a small screen they give way, the
// picture first.
wxSize PictureSize(wxWindow* panel) {
    return panel->ConvertDialogToPixels(wxSize(120, 155));
}
wxSize ExplanationSize(wxWindow* panel, int dialogId) {
    return panel->ConvertDialogToPixels(dialogId == dialog::kProgress ? wxSize(320, 35)
                                                                      : wxSize(180, 60));
}
wxSize LogSize(wxWindow* panel) {
    return panel->ConvertDialogToPixels(wxSize(320, 135));
}

// The explanation's height for its text: at least the page's standard height, and tall enough
// that a long title or folder does not push the last lines out of sight.
int ExplanationHeight(wxTextCtrl* text, const wxString& shown, int standard) {
    // What the frame and the margins of the text take.
    const int margin = text->FromDIP(12);
    // A window cut to the screen gave it less than the least its page gives it.
    const int width = std::max(text->GetSize().x, text->GetMinSize().x) - 2 * margin;
    // Word-wrapped lines, measured in the control's own font.
    int lines = 0;
    for (const wxString& paragraph : wxSplit(shown, '\n', '\0')) {
        ++lines;
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            wxString longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && text->GetTextExtent(longer).x > width) {
                ++lines;
                line = word;
            } else {
                line = longer;
            }
        }
    }
    return std::max(standard, lines * text->GetCharHeight() + margin);
}

// Calls `f` on the window thread and waits for it (runs it at once when already there). Gives
// `fallback` instead once `closing` is set, so a worker never waits on a window that is gone.
template <typename F, typename R = decltype(std::declval<F>()())>
R OnWindowThread(F f, const std::atomic<bool>& closing, R fallback) {
    if (wxThread::IsMain() || wxTheApp == nullptr) {
        return f();
    }
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    wxTheApp->CallAfter([promise, f]() mutable {
        try {
            promise->set_value(f());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (closing.load()) {
            return fallback;
        }
    }
    return future.get();
}

}  // namespace

// ---- the window side of a run ----

void CWxReportUi::Log(int, const std::string&) {
    if (wxTheApp == nullptr) {
        return;
    }
    if (shared_->logPending.exchange(true)) {
        return;
    }
    wxTheApp->CallAfter([shared = shared_] {
        shared->logPending.store(false);
        if (CWizardDialog* dialog = shared->dialog.load()) {
            dialog->RefreshLog();
        }
    });
}

Answer CWxReportUi::AskAbortRetryIgnore(const std::string& text) {
    if (shared_->closing.load()) {
        return Answer::Abort;
    }
    return OnWindowThread(
        [shared = shared_, text] {
            if (shared->closing.load()) {
                return Answer::Abort;
            }
            long style = wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_ERROR;
            wxWindow* parent = shared->dialog.load();
            // Tests install a handler that records boxes; else the box names its three answers.
            auto installed = platform::gui::setMessageBoxHandler({});
            bool recorded = static_cast<bool>(installed);
            platform::gui::setMessageBoxHandler(std::move(installed));
            int answer;
            if (recorded) {
                answer = platform::gui::messageBox(text, style, parent);
            } else {
                platform::gui::MessageDialog box(parent, DisplayText(text), toWx(kProductName),
                                                 style);
                box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
                answer = platform::gui::showMessageDialog(box);
            }
            return answer == wxYES  ? Answer::Abort
                   : answer == wxNO ? Answer::Retry
                                    : Answer::Ignore;
        },
        shared_->closing, Answer::Abort);
}

void CWxReportUi::Message(const std::string& text, BoxIcon icon) {
    if (shared_->closing.load()) {
        return;
    }
    long style = wxOK | (icon == BoxIcon::Error         ? wxICON_ERROR
                         : icon == BoxIcon::Information ? wxICON_INFORMATION
                                                        : wxICON_EXCLAMATION);
    OnWindowThread(
        [shared = shared_, text, style] {
            return platform::gui::messageBox(DisplayLines(text), style, shared->dialog.load());
        },
        shared_->closing, static_cast<int>(wxOK));
}

void CWxReportUi::BeginWaitCursor() {
    if (wxTheApp != nullptr) {
        wxTheApp->CallAfter([] { wxBeginBusyCursor(); });
    }
}

void CWxReportUi::EndWaitCursor() {
    if (wxTheApp != nullptr) {
        wxTheApp->CallAfter([] {
            if (wxIsBusy()) {
                wxEndBusyCursor();
            }
        });
    }
}

void CWxReportUi::EnableFinish() {
    if (wxTheApp == nullptr) {
        return;
    }
    wxTheApp->CallAfter([shared = shared_] {
        if (CWizardDialog* dialog = shared->dialog.load()) {
            dialog->RefreshLog();
            dialog->RefreshPage();
        }
    });
}

std::optional<std::string> CWxFolderBrowser::BrowseFolder(const std::string& title,
                                                          uint32_t flags) {
    char buffer[kObuPathSize] = {};
    if (ObuBrowseFolder(*owner_, buffer, title.c_str(), flags, 0) == 0) {
        return std::nullopt;
    }
    return std::string(buffer);
}

std::optional<std::string> CWxFileDialog::ChooseFile(const FileDialogRequest& request) {
    // The filter as the toolkit takes it: without the closing "||".
    std::string filter = request.filter;
    while (filter.size() >= 2 && filter.compare(filter.size() - 2, 2, "||") == 0) {
        filter.erase(filter.size() - 2);
    }
    long style = request.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT)
                              : (wxFD_OPEN | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0));
    // A folder that does not exist yet cannot be shown: the dialog starts in the nearest one
    // that does. Saving there as it stands then means the folder that was asked for, not
    // that parent (a report folder typed but not made yet would else move one level up).
    std::string asked = request.initialFolder;
    while (asked.size() > 1 && asked.back() == '/') {
        asked.pop_back();
    }
    std::string start = asked;
    std::error_code ec;
    while (!start.empty() && !std::filesystem::is_directory(start, ec)) {
        size_t slash = start.find_last_of('/');
        start = slash == std::string::npos ? std::string()
                : slash == 0               ? "/"
                                           : start.substr(0, slash);
    }
    wxFileDialog dialog(*owner_, wxFileSelectorPromptStr, pathToWx(start),
                        pathToWx(request.initialName), toWx(filter), style);
    platform::gui::keepOnScreen(dialog);
    if (dialog.ShowModal() != wxID_OK) {
        return std::nullopt;
    }
    std::string path = pathFromWx(dialog.GetPath());
    if (request.save && start != asked) {
        size_t slash = path.find_last_of('/');
        std::string folder = slash == 0 ? "/" : path.substr(0, slash);
        if (slash != std::string::npos && std::filesystem::equivalent(folder, start, ec)) {
            path = asked + "/" + path.substr(slash + 1);
        }
    }
    // The toolkit adds no default extension of its own.
    std::string chosen = path.substr(path.find_last_of('/') + 1);
    if (!request.defaultExtension.empty() && chosen.find('.') == std::string::npos) {
        path += "." + request.defaultExtension;
    }
    return path;
}

// ---- the dialog ----

CWizardDialog::CWizardDialog(CSheet& sheet, CWxReportUi& ui, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, toWx(sheet.GetCaption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      sheet_(sheet),
      ui_(ui) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    book_ = new wxSimplebook(this, wxID_ANY);
    for (const auto& page : sheet_.GetPages()) {
        BuildPage(page->GetDialogId());
    }
    top->Add(book_, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    back_ = new wxButton(this, kBackButton, "< &Back");
    next_ = new wxButton(this, kNextButton, "&Next >");
    finish_ = new wxButton(this, kFinishButton, "Finish");
    cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->AddStretchSpacer();
    for (wxButton* b : {back_, next_, finish_, cancel_}) {
        buttons->Add(b, 0, wxLEFT, 5);
        b->Bind(wxEVT_SET_FOCUS, &CWizardDialog::OnFocus, this);
    }
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    platform::gui::fitToFont(*this);
    SetSizerAndFit(top);
    FitScreen();
    SetEscapeId(wxID_NONE);  // Escape goes through the cancel check
    Bind(wxEVT_BUTTON, &CWizardDialog::OnButton, this, kBackButton);
    Bind(wxEVT_BUTTON, &CWizardDialog::OnButton, this, kNextButton);
    Bind(wxEVT_BUTTON, &CWizardDialog::OnButton, this, kFinishButton);
    Bind(wxEVT_BUTTON, &CWizardDialog::OnButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CWizardDialog::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CWizardDialog::OnCharHook, this);
    ui_.SetDialog(this);
}

CWizardDialog::~CWizardDialog() {
    ui_.SetDialog(nullptr);
}

void CWizardDialog::BuildPage(int dialogId) {
    auto* panel = new wxPanel(book_, wxID_ANY);
    panel->SetName(wxString::Format("page%d", dialogId));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The page's picture: the place of bitmap 202 (120 x 155 dialog units).
    if (dialogId != dialog::kProgress) {
        auto* picture = new wxPanel(panel, control::kBitmap, wxDefaultPosition, PictureSize(panel));
        picture->SetBackgroundColour(wxColour(0x00, 0x89, 0xA6));
        row->Add(picture, 0, wxALL, 5);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* group = nullptr;
    // A browse button stands at the end of the edit before it, as the dialog templates have it.
    wxBoxSizer* editRow = nullptr;
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        wxWindow* w = nullptr;
        // The radio buttons and the edit after a group box stand inside it (so the radio
        // buttons form one group).
        bool inGroup = group != nullptr && (spec.kind == Kind::FirstRadio ||
                                            spec.kind == Kind::Radio || spec.kind == Kind::Edit);
        wxWindow* parent = inGroup ? group->GetStaticBox() : static_cast<wxWindow*>(panel);
        switch (spec.kind) {
            case Kind::Explanation: {
                auto* text = new wxTextCtrl(panel, spec.id, "", wxDefaultPosition,
                                            ExplanationSize(panel, dialogId),
                                            wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE);
                // It reads as the page's own text: the theme's tool-tip colours may be light
                // on dark, which in a page looks like a field gone wrong.
                text->SetBackgroundColour(panel->GetBackgroundColour());
                text->SetForegroundColour(
                    wxStaticText::GetClassDefaultAttributes().colFg.IsOk()
                        ? wxStaticText::GetClassDefaultAttributes().colFg
                        : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
                w = text;
                break;
            }
            case Kind::Log:
                w = new wxTextCtrl(panel, spec.id, "", wxDefaultPosition, LogSize(panel),
                                   wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxVSCROLL);
                break;
            case Kind::Label:
                w = new wxStaticText(panel, spec.id,
                                     spec.id == kTargetLabel ? "&Target Platform" : "");
                break;
            case Kind::Edit:
                w = new wxTextCtrl(parent, spec.id, "");
                Bind(wxEVT_TEXT, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::Check:
                w = new wxCheckBox(panel, spec.id, "");
                Bind(wxEVT_CHECKBOX, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::FirstRadio:
            case Kind::Radio:
                w = new wxRadioButton(parent, spec.id, "", wxDefaultPosition, wxDefaultSize,
                                      spec.kind == Kind::FirstRadio ? wxRB_GROUP : 0);
                Bind(wxEVT_RADIOBUTTON, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::Button:
                w = new wxButton(panel, spec.id, "");
                Bind(wxEVT_BUTTON, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::Choice:
                w = new wxChoice(panel, spec.id);
                Bind(wxEVT_CHOICE, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::LongChoice:
                w = new CLongChoice(panel, spec.id);
                Bind(wxEVT_COMBOBOX, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::List:
                w = new wxListBox(panel, spec.id, wxDefaultPosition,
                                  panel->ConvertDialogToPixels(wxSize(80, 60)));
                Bind(wxEVT_LISTBOX, &CWizardDialog::OnWidget, this, spec.id);
                Bind(wxEVT_LISTBOX_DCLICK, &CWizardDialog::OnWidget, this, spec.id);
                break;
            case Kind::Group:
                group = new wxStaticBoxSizer(wxVERTICAL, panel, "");
                group->GetStaticBox()->SetId(spec.id);
                column->Add(group, 0, wxEXPAND | wxALL, 3);
                continue;
        }
        w->Bind(wxEVT_SET_FOCUS, &CWizardDialog::OnFocus, this);
        if (inGroup) {
            group->Add(w, 0, wxEXPAND | wxALL, 2);
        } else if (spec.kind == Kind::Button && editRow != nullptr) {
            editRow->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
        } else if (spec.kind == Kind::Edit) {
            editRow = new wxBoxSizer(wxHORIZONTAL);
            editRow->Add(w, 1, wxALIGN_CENTER_VERTICAL);
            column->Add(editRow, 0, wxEXPAND | wxALL, 3);
            continue;
        } else {
            column->Add(w, spec.kind == Kind::Log ? 1 : 0, wxEXPAND | wxALL, 3);
        }
        editRow = nullptr;
    }
    row->Add(column, 1, wxEXPAND | wxALL, 5);
    columns_[dialogId] = column;
    panel->SetSizer(row);
    pageIndex_[dialogId] = book_->GetPageCount();
    panels_[dialogId] = panel;
    book_->AddPage(panel, "");
}

wxPanel* CWizardDialog::GetPagePanel(int dialogId) const {
    auto it = panels_.find(dialogId);
    return it == panels_.end() ? nullptr : it->second;
}

wxPanel* CWizardDialog::GetActivePanel() const {
    return GetPagePanel(sheet_.GetActivePage().GetDialogId());
}

void CWizardDialog::RefreshPage() {
    CPage& page = sheet_.GetActivePage();
    const int dialogId = page.GetDialogId();
    wxPanel* panel = GetActivePanel();
    updating_ = true;
    // Only what differs from what the window shows is written: a keystroke in an edit must not
    // set the page's texts, labels and lists again.
    bool resized = false;
    for (const ControlChange& change : shown_[dialogId].Update(page.GetControls())) {
        const int id = change.id;
        const ControlState& state = *page.FindControl(id);
        wxWindow* w = panel->FindWindow(id);
        if (w == nullptr) {
            continue;
        }
        if (change.enabled) {
            w->Enable(state.enabled);
        }
        const Kind kind = KindOf(dialogId, id);
        resized = resized || (change.text && kind != Kind::Edit) || change.items;
        switch (kind) {
            case Kind::Explanation:
                if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && change.text) {
                    t->ChangeValue(DisplayText(state.text));
                    FitExplanation(dialogId);
                }
                break;
            case Kind::Edit:
                // Read back below: the user types there.
                break;
            case Kind::Log:
                break;
            case Kind::Label:
            case Kind::Button:
                if (change.text) {
                    w->SetLabel(toWx(state.text));
                }
                break;
            case Kind::Group:
                // A group box has no state of its own but a label.
                if (change.text) {
                    w->SetLabel(toWx(state.text));
                }
                break;
            case Kind::Check:
                if (change.text) {
                    static_cast<wxCheckBox*>(w)->SetLabel(toWx(state.text));
                }
                if (change.checked) {
                    static_cast<wxCheckBox*>(w)->SetValue(state.checked);
                }
                break;
            case Kind::FirstRadio:
            case Kind::Radio:
                if (change.text) {
                    static_cast<wxRadioButton*>(w)->SetLabel(toWx(state.text));
                }
                if (change.checked) {
                    static_cast<wxRadioButton*>(w)->SetValue(state.checked);
                }
                break;
            case Kind::Choice:
            case Kind::LongChoice:
            case Kind::List: {
                if (change.items) {
                    wxArrayString shown;
                    shown.reserve(state.items.size());
                    for (const std::string& item : state.items) {
                        shown.Add(toWx(item));
                    }
                    dynamic_cast<wxItemContainer*>(w)->Set(shown);
                }
                auto* selectable = dynamic_cast<wxItemContainerImmutable*>(w);
                if (change.selection && selectable->GetSelection() != state.selection) {
                    selectable->SetSelection(state.selection);
                }
                break;
            }
        }
    }
    // An edit is compared with what it holds, which is the user's; its text needs no layout.
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        const ControlState* state = page.FindControl(spec.id);
        auto* edit = spec.kind == Kind::Edit ? dynamic_cast<wxTextCtrl*>(panel->FindWindow(spec.id))
                                             : nullptr;
        if (state != nullptr && edit != nullptr && EditText(dialogId, *edit) != state->text) {
            edit->ChangeValue(IsPathEdit(dialogId, spec.id) ? pathToWx(state->text)
                                                            : DisplayText(state->text));
        }
    }
    updating_ = false;
    unsigned buttons = sheet_.GetButtons();
    // Showing or hiding a button moves the others.
    resized = back_->Show((buttons & (kBack | kNext)) != 0 || buttons == kNoButtons) || resized;
    resized = next_->Show((buttons & (kFinish | kDisabledFinish)) == 0) || resized;
    resized = finish_->Show((buttons & (kFinish | kDisabledFinish)) != 0) || resized;
    back_->Enable((buttons & kBack) != 0);
    next_->Enable((buttons & kNext) != 0);
    finish_->Enable((buttons & kFinish) != 0);
    cancel_->Enable(sheet_.CanCancelNow());
    if (resized || layoutPending_) {
        layoutPending_ = false;
        panel->Layout();
        GrowToFit();
    }
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        if (spec.kind != Kind::LongChoice) {
            continue;
        }
        // A choice narrowed to fit a small screen shows the start of a long name: the name
        // reads whole as its tip.
        if (auto* choice = dynamic_cast<CLongChoice*>(panel->FindWindow(spec.id))) {
            const wxString shown = choice->GetValue();
            if (choice->GetTextExtent(shown).x > choice->GetTextArea().width) {
                if (choice->GetToolTipText() != shown) {
                    choice->SetToolTip(shown);
                }
            } else if (choice->GetToolTip() != nullptr) {
                choice->UnsetToolTip();
            }
        }
    }
    KeepFocus();
}

bool CWizardDialog::FitExplanation(int dialogId) {
    wxPanel* panel = GetPagePanel(dialogId);
    auto* text = dynamic_cast<wxTextCtrl*>(panel->FindWindow(control::kExplanation));
    if (text == nullptr) {
        return false;
    }
    const wxSize min = text->GetMinSize();
    const int height =
        ExplanationHeight(text, text->GetValue(), ExplanationSize(panel, dialogId).y);
    if (height == min.y) {
        return false;
    }
    text->SetMinSize(wxSize(min.x, height));
    return true;
}

void CWizardDialog::FitScreen() {
    const wxSize screen = wxDisplay(this).GetClientArea().GetSize();
    // What gives way is as large as the templates make it again (a long choice as wide as its
    // widest item), and is made smaller below only as far as the screen needs.
    std::map<wxWindow*, wxSize> before;
    for (const auto& [dialogId, panel] : panels_) {
        for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
            wxWindow* w = panel->FindWindow(spec.id);
            before[w] = w->GetMinSize();
            if (spec.kind == Kind::LongChoice) {
                w->SetMinSize(wxDefaultSize);
            } else if (spec.kind == Kind::Explanation || spec.kind == Kind::Log) {
                const int width =
                    spec.kind == Kind::Log ? LogSize(panel).x : ExplanationSize(panel, dialogId).x;
                w->SetMinSize(wxSize(width, w->GetMinSize().y));
            }
        }
        if (wxWindow* picture = panel->FindWindow(control::kBitmap)) {
            before[picture] = picture->GetMinSize();
            picture->SetMinSize(PictureSize(panel));
        }
        if (auto pane = scrolled_.find(dialogId); pane != scrolled_.end()) {
            before[pane->second] = pane->second->GetMinSize();
        }
        panel->InvalidateBestSize();
    }
    const size_t panes = scrolled_.size();
    // What the sizers need, not what the window got: the toolkit cuts a window to the screen.
    auto pageSize = [](wxPanel* panel) { return panel->GetSizer()->CalcMin(); };
    // A page that comes to scroll is wider by its scroll bar: it is fitted once more.
    for (int round = 0; round < 2; ++round) {
        wxSize largest;
        for (const auto& [dialogId, panel] : panels_) {
            largest.IncTo(pageSize(panel));
        }
        // The room a page has beside the buttons and the margins.
        const wxSize room = screen - (ClientToWindowSize(GetSizer()->CalcMin()) - largest);
        for (const auto& [dialogId, panel] : panels_) {
            FitPage(dialogId, room);
        }
    }
    bool changed = scrolled_.size() != panes;
    for (const auto& [w, min] : before) {
        changed = changed || w->GetMinSize() != min;
    }
    if (changed) {
        book_->InvalidateBestSize();
        GetSizer()->SetSizeHints(this);
    }
}

void CWizardDialog::FitPage(int dialogId, wxSize room) {
    wxPanel* panel = GetPagePanel(dialogId);
    auto pageSize = [panel] { return panel->GetSizer()->CalcMin(); };
    // The picture gives way first: it shows nothing that the page asks. It stays within the
    // page's height, and gives up what the page lacks of its width, down to a third of its
    // size.
    if (wxWindow* picture = panel->FindWindow(control::kBitmap)) {
        const wxSize full = PictureSize(panel);
        const wxSize min = picture->GetMinSize();
        const int lacking = std::max(pageSize().x - room.x, 0);
        // Less its margins on the page.
        const int height = room.y - 2 * 5;
        picture->SetMinSize(wxSize(std::max(min.x - lacking, std::min(min.x, full.x / 3)),
                                   std::max(std::min(min.y, height), std::min(min.y, full.y / 3))));
    }
    wxSize excess = pageSize() - room;
    std::vector<wxWindow*> scrolling;
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        wxWindow* w = panel->FindWindow(spec.id);
        if (spec.kind == Kind::List || spec.kind == Kind::Log) {
            scrolling.push_back(w);
        }
        if (excess.x <= 0) {
            continue;
        }
        if (spec.kind == Kind::LongChoice) {
            // It shows the start of a longer name, and the name whole as its tip.
            const int best = w->GetBestSize().x;
            const int lowest = 20 * w->GetCharWidth();
            const int width = std::max(best - excess.x, std::min(best, lowest));
            if (width < best) {
                w->SetMinSize(wxSize(width, -1));
            }
        } else if (spec.kind == Kind::Explanation || spec.kind == Kind::Log) {
            // The explanation wraps into more lines; the log scrolls sideways.
            const int full =
                spec.kind == Kind::Log ? LogSize(panel).x : ExplanationSize(panel, dialogId).x;
            const wxSize min = w->GetMinSize();
            w->SetMinSize(wxSize(std::max(min.x - excess.x, std::min(min.x, full / 3)), min.y));
        }
    }
    excess = pageSize() - room;
    for (wxWindow* w : scrolling) {
        if (excess.y <= 0) {
            break;
        }
        // Lists and the log scroll: each gives up its share, down to three lines.
        const int share = (excess.y + static_cast<int>(scrolling.size()) - 1) /
                          static_cast<int>(scrolling.size());
        const wxSize min = w->GetMinSize();
        const int lowest = 3 * w->GetCharHeight() + w->FromDIP(8);
        const int height = std::max(min.y - share, std::min(min.y, lowest));
        if (height < min.y) {
            w->SetMinSize(wxSize(min.x, height));
        }
    }
    // What is still too tall scrolls beside the picture, a few lines of it at least.
    excess = pageSize() - room;
    if (excess.y > 0) {
        const int lowest = 4 * panel->GetCharHeight();
        auto pane = scrolled_.find(dialogId);
        if (pane == scrolled_.end()) {
            wxSizer* column = columns_.at(dialogId);
            if (wxScrolledWindow* made = platform::gui::scrollPart(
                    *panel, *column, std::max(column->CalcMin().y - excess.y, lowest))) {
                scrolled_[dialogId] = made;
            }
        } else {
            const int height = pane->second->GetMinSize().y;
            pane->second->SetMinSize(
                wxSize(wxDefaultCoord, std::max(height - excess.y, std::min(height, lowest))));
        }
    }
    panel->InvalidateBestSize();
}

void CWizardDialog::GrowToFit() {
    const int dialogId = sheet_.GetActivePage().GetDialogId();
    wxPanel* panel = GetPagePanel(dialogId);
    auto* explanation = panel->FindWindow(control::kExplanation);
    for (int round = 0; round < 3; ++round) {
        FitScreen();
        // The window was fitted to its pages before they had their texts and lists.
        const wxSize now = GetClientSize();
        const wxSize fitting = GetSizer()->ComputeFittingClientSize(this);
        const wxSize wanted(std::max(now.x, fitting.x), std::max(now.y, fitting.y));
        if (wanted != now) {
            SetClientSize(wanted);
            // A window on screen that grew past its display's edge moves back onto it; one not
            // shown yet is placed when it shows.
            if (IsShown()) {
                const wxRect area = wxDisplay(this).GetClientArea();
                wxRect frame = GetRect();
                frame.x = std::max(area.x, std::min(frame.x, area.GetRight() + 1 - frame.width));
                frame.y = std::max(area.y, std::min(frame.y, area.GetBottom() + 1 - frame.height));
                Move(frame.GetPosition());
            }
        }
        Layout();
        auto pane = scrolled_.find(dialogId);
        if (pane != scrolled_.end()) {
            // A page that scrolls scrolls as far as its content reaches now.
            panel->Layout();
            pane->second->FitInside();
            pane->second->Layout();
        }
        // An explanation that gave way to a small screen was measured for the width it had
        // before: it is measured again for the width it got.
        const bool narrowed = explanation != nullptr &&
                              explanation->GetMinSize().x < ExplanationSize(panel, dialogId).x;
        if (!narrowed || !FitExplanation(dialogId)) {
            break;
        }
    }
}

void CWizardDialog::KeepFocus() {
    // Enter presses the button that goes on; the keyboard must not be left on a button that
    // went away (Next on the progress page), where neither Enter nor Escape would reach us.
    wxButton* forward = next_->IsShown() && next_->IsEnabled()       ? next_
                        : finish_->IsShown() && finish_->IsEnabled() ? finish_
                                                                     : nullptr;
    // The toolkit's own default button is what Enter in an edit presses.
    if (forward != nullptr) {
        forward->SetDefault();
    } else {
        SetDefaultItem(nullptr);
    }
    // The toolkit's answer is taken only when it names a window of the wizard: while a host's
    // popup menu is still current it names the menu's window, and the keyboard is then still
    // where the user put it in the wizard.
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr || !IsDescendant(focus)) {
        focus = focused_;
    }
    // Focus is kept on a usable button of the wizard or on a control of the page shown.
    bool inPage = false;
    for (wxWindow* w = focus; w != nullptr && !inPage; w = w->GetParent()) {
        inPage = w == GetActivePanel();
    }
    bool onButton = focus == back_ || focus == next_ || focus == finish_ || focus == cancel_;
    bool lost =
        focus == nullptr || !(inPage || onButton) || !focus->IsShown() || !focus->IsEnabled();
    // Once the run is over, Finish takes the keyboard from the log.
    bool finished = forward == finish_ && focus != finish_ &&
                    sheet_.GetActivePage().GetDialogId() == dialog::kProgress;
    if (!lost && !finished) {
        return;
    }
    if (forward != nullptr) {
        forward->SetFocus();
        return;
    }
    // Else the page's first control that takes input (the log on the progress page); the
    // explanation above them is only read.
    int dialogId = sheet_.GetActivePage().GetDialogId();
    for (const WidgetSpec& spec : PageWidgets().at(dialogId)) {
        if (spec.kind == Kind::Explanation || spec.kind == Kind::Label ||
            spec.kind == Kind::Group) {
            continue;
        }
        wxWindow* w = GetActivePanel()->FindWindow(spec.id);
        // Shown as the page's part: before the window first shows, nothing is on screen.
        if (w != nullptr && w->IsShown() && w->IsEnabled()) {
            w->SetFocus();
            return;
        }
    }
    GetActivePanel()->SetFocus();
}

void CWizardDialog::RefreshLog() {
    wxPanel* panel = GetPagePanel(dialog::kProgress);
    auto* log = panel != nullptr ? dynamic_cast<wxTextCtrl*>(panel->FindWindow(CPageProgress::kLog))
                                 : nullptr;
    if (log == nullptr) {
        return;
    }
    // Only the new lines go in, on top: a long run's log is not set anew for every line.
    CProgressLog::Update update = sheet_.GetLog().GetUpdate(logShown_);
    if (update.replace) {
        log->ChangeValue(DisplayText(update.text));
    } else if (!update.text.empty()) {
        log->SetInsertionPoint(0);
        log->WriteText(DisplayText(update.text));
        log->ShowPosition(0);
    }
}

void CWizardDialog::ShowActive() {
    book_->SetSelection(pageIndex_.at(sheet_.GetActivePage().GetDialogId()));
    layoutPending_ = true;
    RefreshPage();
    if (sheet_.GetActivePage().GetDialogId() == dialog::kProgress) {
        RefreshLog();
    }
}

void CWizardDialog::OnWidget(wxCommandEvent& event) {
    if (updating_) {
        return;
    }
    int id = event.GetId();
    CPage& page = sheet_.GetActivePage();
    wxWindow* w = GetActivePanel()->FindWindow(id);
    if (w == nullptr || page.FindControl(id) == nullptr) {
        return;
    }
    ControlState& state = page.Control(id);
    ControlEvent what = ControlEvent::Clicked;
    switch (KindOf(page.GetDialogId(), id)) {
        case Kind::Edit: {
            auto* edit = static_cast<wxTextCtrl*>(w);
            if (const char* name = StoredTextName(page.GetDialogId(), id)) {
                // Refused rather than stored with '?': the edit keeps what it held.
                if (std::string why = RefusalOfText(name, edit->GetValue()); !why.empty()) {
                    edit->ChangeValue(DisplayText(state.text));
                    edit->SetInsertionPointEnd();
                    platform::gui::messageBox(why, wxOK | wxICON_EXCLAMATION, this);
                    return;
                }
            }
            state.text = EditText(page.GetDialogId(), *edit);
            what = ControlEvent::Changed;
            break;
        }
        case Kind::Check:
            state.checked = static_cast<wxCheckBox*>(w)->GetValue();
            break;
        case Kind::FirstRadio:
        case Kind::Radio:
            state.checked = static_cast<wxRadioButton*>(w)->GetValue();
            break;
        case Kind::Choice:
        case Kind::LongChoice:
        case Kind::List:
            state.selection = dynamic_cast<wxItemContainerImmutable*>(w)->GetSelection();
            what = event.GetEventType() == wxEVT_LISTBOX_DCLICK ? ControlEvent::DoubleClicked
                                                                : ControlEvent::SelectionChanged;
            break;
        default:
            break;
    }
    // The widget shows what the user made of it; a radio button also unchecked the others of
    // its group, which the next refresh writes again as the page has them.
    CShownControls& shown = shown_[page.GetDialogId()];
    shown.Took(id, state);
    if (KindOf(page.GetDialogId(), id) == Kind::FirstRadio ||
        KindOf(page.GetDialogId(), id) == Kind::Radio) {
        for (const WidgetSpec& spec : PageWidgets().at(page.GetDialogId())) {
            if (spec.id != id && (spec.kind == Kind::FirstRadio || spec.kind == Kind::Radio)) {
                shown.Forget(spec.id);
            }
        }
    }
    sheet_.OnControl(id, what);
    RefreshPage();
}

void CWizardDialog::PressNext() {
    if (sheet_.Next()) {
        ShowActive();
    }
}

void CWizardDialog::PressBack() {
    if (sheet_.Back()) {
        ShowActive();
    }
}

void CWizardDialog::PressFinish() {
    if (sheet_.Finish()) {
        EndWizard(wxID_OK);
    }
}

void CWizardDialog::PressCancel() {
    if (sheet_.Cancel()) {
        EndWizard(wxID_CANCEL);
    }
}

void CWizardDialog::EndWizard(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void CWizardDialog::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
        case kBackButton:
            PressBack();
            break;
        case kNextButton:
            PressNext();
            break;
        case kFinishButton:
            PressFinish();
            break;
        default:
            PressCancel();
            break;
    }
}

void CWizardDialog::OnClose(wxCloseEvent& event) {
    if (event.CanVeto() && !sheet_.Cancel()) {
        event.Veto();
        return;
    }
    EndWizard(wxID_CANCEL);
}

void CWizardDialog::OnFocus(wxFocusEvent& event) {
    focused_ = dynamic_cast<wxWindow*>(event.GetEventObject());
    event.Skip();
}

void CWizardDialog::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        PressCancel();
        return;
    }
    event.Skip();
}

int CWizardDialog::RunModal() {
    sheet_.Start();
    ShowActive();
    int result = ShowModal();
    // Should the window go while the worker still runs, it must not wait on it.
    ui_.Close();
    return result;
}

}  // namespace quirram
