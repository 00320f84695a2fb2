// The calculator's window: builds the controls and forwards every event to the dialog model.
#include "ui/abaxen_dlg.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "abaxen_strings.h"
#include "obudyn/obudyn.h"
#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "ui/name_list.h"
#include "ui/spid_edit_ctrl.h"

namespace abaxen {

using platform::gui::fromWx;
using platform::gui::toWx;

namespace {

constexpr int kNumberEdits[] = {kManufacturerNumber, kClassMajor,  kClassMinor,
                                kModelNumber,        kUsageNumber, kChannelNumber};
constexpr int kNameLists[] = {kManufacturerList, kCategory, kClassList, kUsageList, kChannelList};

void setText(wxTextCtrl* edit, const std::string& text) {
    if (fromWx(edit->GetValue()) != text) {
        edit->ChangeValue(toWx(text));
    }
}

// A name wider than the list's room for it (a long name of the data file, or any in a list
// narrowed to fit a small screen) reads whole as the list's tip.
void tipWhenCut(wxWindow* list) {
    wxString shown;
    int room = 0;
    if (auto* names = dynamic_cast<wxComboCtrl*>(list)) {
        shown = names->GetValue();
        room = names->GetTextRect().width;
    }
    if (!shown.empty() && list->GetTextExtent(shown).x > room) {
        if (list->GetToolTipText() != shown) {
            list->SetToolTip(shown);
        }
    } else if (list->GetToolTip() != nullptr) {
        list->UnsetToolTip();
    }
}

std::string selectedText(const CNameList* choice) {
    int i = choice->GetSelection();
    return i == wxNOT_FOUND ? std::string() : fromWx(choice->GetString(static_cast<unsigned>(i)));
}

}  // namespace

wxBitmap AbaxenBitmap(int size) {
    wxBitmap bmp(size, size);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(0, 70, 140)));
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(size / 4).Family(wxFONTFAMILY_TELETYPE).Bold()));
    dc.DrawLabel("ID", wxRect(0, 0, size, size), wxALIGN_CENTER);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

CAbaxenDlg::CAbaxenDlg(wxWindow* parent, CProgIDMgr& manager, std::string programPath,
                       std::string helpFile)
    : wxDialog(parent, wxID_ANY, kDialogTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "CAbaxenDlg"),
      model_(manager),
      programPath_(std::move(programPath)),
      helpFile_(std::move(helpFile)) {
    createControls();
    wxIconBundle icons;
    for (int size : {16, 32}) {
        wxIcon icon;
        icon.CopyFromBitmap(AbaxenBitmap(size));
        icons.AddIcon(icon);
    }
    SetIcons(icons);
    model_.OnInitDialog();
    setUpMasks();
    wxFont fixed(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));
    programId_->SetFont(fixed);
    fieldMap_->SetFont(fixed);
    showMembers();
    platform::gui::fitToFont(*this);
    fitScreen();
    GetSizer()->SetSizeHints(this);
}

CAbaxenDlg::~CAbaxenDlg() {
    // The children outlive this part of the dialog and lose their focus while going.
    for (int id : kNumberEdits) {
        wxWindow* edit = FindWindow(id);
        edit->Unbind(wxEVT_TEXT, &CAbaxenDlg::onNumberText, this);
        edit->Unbind(wxEVT_KILL_FOCUS, &CAbaxenDlg::onNumberFocusLost, this);
    }
    programId_->Unbind(wxEVT_TEXT, &CAbaxenDlg::onProgramIdText, this);
    cancel_->Unbind(wxEVT_LEFT_DOWN, &CAbaxenDlg::onCancelPress, this);
}

void CAbaxenDlg::createControls() {
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, text); };
    auto number = [this](int id, int chars) {
        auto* edit = new CSPIDEditCtrl(this, id, wxSize(GetCharWidth() * (chars + 4), -1));
        edit->Bind(wxEVT_TEXT, &CAbaxenDlg::onNumberText, this);
        edit->Bind(wxEVT_KILL_FOCUS, &CAbaxenDlg::onNumberFocusLost, this);
        return edit;
    };
    const wxSize listSize(GetCharWidth() * 36, -1);
    manufacturerList_ = new CNameList(this, kManufacturerList, listSize);
    manufacturerNumber_ = number(kManufacturerNumber, 7);
    // A pick list: a typed category would filter nothing, only its entries do. A data file may
    // name thousands of categories, one for each class.
    category_ = new CNameList(this, kCategory, listSize);
    classList_ = new CNameList(this, kClassList, listSize);
    classMajor_ = number(kClassMajor, 3);
    classMinor_ = number(kClassMinor, 3);
    usageList_ = new CNameList(this, kUsageList, listSize);
    usageNumber_ = number(kUsageNumber, 3);
    channelList_ = new CNameList(this, kChannelList, listSize);
    channelNumber_ = number(kChannelNumber, 3);
    modelNumber_ = number(kModelNumber, 2);
    development_ = new wxCheckBox(this, kDevelopment, "&Standard development program ID");
    changeable_ = new wxCheckBox(this, kChangeable, "&Has changeable interface");
    byProfile_ =
        new wxCheckBox(this, kByProfile, "Usa&ge field values defined by functional profile");
    fieldMap_ = new wxStaticText(this, kFieldMap, "FM:MM:MM:CC:CC:UU:TT:NN");
    programId_ = new CSPIDEditCtrl(this, kProgramId, wxSize(GetCharWidth() * 30, -1));
    programId_->Bind(wxEVT_TEXT, &CAbaxenDlg::onProgramIdText, this);
    ok_ = new wxButton(this, kIdOk, "OK");
    cancel_ = new wxButton(this, kIdCancel, "Cancel");
    SetAffirmativeId(kIdOk);
    SetEscapeId(kIdCancel);

    auto* grid = new wxFlexGridSizer(3, wxSize(8, 6));
    auto row = [&](const char* text, wxWindow* main, wxSizer* extra) {
        grid->Add(label(text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(main, 0, wxEXPAND);
        if (extra) {
            grid->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
        } else {
            grid->AddSpacer(0);
        }
    };
    auto box = [](std::initializer_list<wxWindow*> windows) {
        auto* s = new wxBoxSizer(wxHORIZONTAL);
        for (wxWindow* w : windows) {
            s->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        }
        return s;
    };
    row("&Manufacturer (M:MM:MM) :", manufacturerList_, box({manufacturerNumber_}));
    row("C&ategory:", category_, nullptr);
    row("&Device class (CC:CC) :", classList_,
        box({classMajor_, new wxStaticText(this, wxID_ANY, "."), classMinor_}));
    row("&Usage (UU) :", usageList_, box({usageNumber_}));
    row("&Channel type (TT) :", channelList_, box({channelNumber_}));
    grid->Add(label("Model &number (NN) :"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(box({new wxStaticText(this, wxID_ANY, "x"), modelNumber_}), 0);
    grid->AddSpacer(0);

    auto* checks = new wxBoxSizer(wxVERTICAL);
    for (wxCheckBox* c : {development_, changeable_, byProfile_}) {
        checks->Add(c, 0, wxBOTTOM, 4);
        c->Bind(wxEVT_CHECKBOX, &CAbaxenDlg::onCheck, this);
    }
    auto* id = new wxFlexGridSizer(2, wxSize(8, 2));
    id->AddSpacer(0);
    id->Add(fieldMap_);
    id->Add(label("&Program ID:"), 0, wxALIGN_CENTER_VERTICAL);
    id->Add(programId_, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok_, 0, wxRIGHT, 8);
    buttons->Add(cancel_);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL | wxEXPAND, 10);
    all->Add(checks, 0, wxLEFT | wxRIGHT, 10);
    all->Add(id, 0, wxALL, 10);
    all->Add(buttons, 0, wxALL | wxEXPAND, 10);
    SetSizer(all);

    for (int listId : {kManufacturerList, kUsageList, kChannelList}) {
        Bind(wxEVT_COMBOBOX, &CAbaxenDlg::onNameList, this, listId);
    }
    Bind(wxEVT_COMBOBOX, &CAbaxenDlg::onClassList, this, kClassList);
    // The room for a name is known once the dialog is laid out.
    for (int listId : kNameLists) {
        FindWindow(listId)->Bind(wxEVT_SIZE, [this, listId](wxSizeEvent& e) {
            e.Skip();
            tipWhenCut(FindWindow(listId));
        });
    }
    Bind(wxEVT_COMBOBOX, &CAbaxenDlg::onCategory, this, kCategory);
    Bind(wxEVT_BUTTON, &CAbaxenDlg::onOk, this, kIdOk);
    Bind(wxEVT_BUTTON, &CAbaxenDlg::onCancel, this, kIdCancel);
    // A press on Cancel reaches the dialog before the focus loss that it causes.
    cancel_->Bind(wxEVT_LEFT_DOWN, &CAbaxenDlg::onCancelPress, this);
    Bind(wxEVT_CLOSE_WINDOW, &CAbaxenDlg::onClose, this);
    Bind(wxEVT_SHOW, &CAbaxenDlg::onShow, this);
    Bind(wxEVT_HELP, &CAbaxenDlg::onHelp, this);
    // The toolkit turns F1 into no help request of its own here.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
            wxHelpEvent help(wxEVT_HELP, GetId());
            onHelp(help);
        } else {
            e.Skip();
        }
    });
    // No system menu to extend here: the about item sits in the dialog's context menu.
    Bind(wxEVT_CONTEXT_MENU, &CAbaxenDlg::onContextMenu, this);
    Bind(wxEVT_MENU, &CAbaxenDlg::onAbout, this, kAboutCommand);
}

void CAbaxenDlg::fitScreen() {
    // With a large font the dialog grows past the edge of a small screen. What the sizer needs
    // counts, not what the window got: the toolkit cuts a window to the screen.
    const int screen = wxDisplay(this).GetClientArea().width;
    auto excess = [this, screen] { return ClientToWindowSize(GetSizer()->CalcMin()).x - screen; };
    if (excess() <= 0) {
        return;
    }
    // A number field holds a few digits: as wide as they are and the entry's margins, where the
    // width it was given for its font has room for more.
    for (const FieldMask& f : FieldMasks()) {
        if (f.controlId == kProgramId) {
            continue;
        }
        wxWindow* edit = FindWindow(f.controlId);
        const int digits =
            edit->GetTextExtent(wxString(f.hexadecimal ? 'D' : '0', size_t(f.maxLength))).x;
        edit->SetMinSize(wxSize(std::min(edit->GetMinSize().x, digits + 3 * edit->GetCharWidth()),
                                edit->GetMinSize().y));
    }
    // The name lists give up what is still lacking, down to a third of their width; a name
    // they then cut reads whole as their tip.
    if (const int lacking = excess(); lacking > 0) {
        for (int id : kNameLists) {
            wxWindow* list = FindWindow(id);
            const wxSize min = list->GetMinSize();
            list->SetMinSize(wxSize(std::max(min.x - lacking, min.x / 3), min.y));
        }
    }
}

void CAbaxenDlg::setUpMasks() {
    for (const FieldMask& f : FieldMasks()) {
        if (auto* edit = platform::gui::findControl<CSPIDEditCtrl>(this, f.controlId)) {
            edit->SetMask(f.maxLength, f.hexadecimal, ":", f.literals);
        }
    }
}

// The fields are numbers and names to look up, none of them stored: a character that Latin-1
// cannot hold may stand as '?' here, which is no digit.
void CAbaxenDlg::readControls() {
    CAbaxenDlgData& d = model_.Data();
    d.manufacturerName = selectedText(manufacturerList_);
    d.manufacturerNumber = fromWx(manufacturerNumber_->GetValue());
    d.model = fromWx(modelNumber_->GetValue());
    d.programId = fromWx(programId_->GetValue());
    d.development = development_->GetValue();
    d.changeable = changeable_->GetValue();
    d.usageName = selectedText(usageList_);
    d.usageNumber = fromWx(usageNumber_->GetValue());
    d.channelTypeName = selectedText(channelList_);
    d.channelTypeNumber = fromWx(channelNumber_->GetValue());
    d.deviceClassName = selectedText(classList_);
    d.deviceClassMajor = fromWx(classMajor_->GetValue());
    d.deviceClassMinor = fromWx(classMinor_->GetValue());
    d.byProfile = byProfile_->GetValue();
    d.category = selectedText(category_);
    // Names may repeat: the row says which entry of a name is chosen.
    d.manufacturerRow = manufacturerList_->GetSelection();
    d.usageRow = usageList_->GetSelection();
    d.channelTypeRow = channelList_->GetSelection();
    d.deviceClassRow = classList_->GetSelection();
    d.categoryRow = category_->GetSelection();
}

void CAbaxenDlg::showMembers() {
    showing_ = true;
    const CAbaxenDlgData& d = model_.Data();
    manufacturerList_->ShowItems(model_.Items(kManufacturerList), model_.Row(kManufacturerList));
    classList_->ShowItems(model_.Items(kClassList), model_.Row(kClassList));
    usageList_->ShowItems(model_.Items(kUsageList), model_.Row(kUsageList));
    channelList_->ShowItems(model_.Items(kChannelList), model_.Row(kChannelList));
    category_->ShowItems(model_.Items(kCategory), model_.Row(kCategory));
    setText(manufacturerNumber_, d.manufacturerNumber);
    setText(modelNumber_, d.model);
    setText(programId_, d.programId);
    setText(usageNumber_, d.usageNumber);
    setText(channelNumber_, d.channelTypeNumber);
    setText(classMajor_, d.deviceClassMajor);
    setText(classMinor_, d.deviceClassMinor);
    development_->SetValue(d.development);
    changeable_->SetValue(d.changeable);
    byProfile_->SetValue(d.byProfile);
    for (int id : {kManufacturerNumber, kClassMajor, kClassMinor, kUsageNumber, kChannelNumber,
                   kManufacturerList, kCategory, kClassList, kUsageList, kChannelList, kIdOk}) {
        FindWindow(id)->Enable(model_.IsEnabled(id));
    }
    for (int id : kNameLists) {
        tipWhenCut(FindWindow(id));
    }
    showing_ = false;
}

void CAbaxenDlg::showRangeMessage(const std::optional<RangeMessage>& message) {
    if (!message) {
        return;
    }
    // Shown after the handler that found it, never inside a focus change.
    CallAfter([this, text = message->text, focus = message->focusControl] {
        platform::gui::messageBoxId([&text](unsigned) { return text; }, IDS_OUT_OF_RANGE, wxOK,
                                    this);
        if (wxWindow* w = FindWindow(focus)) {
            w->SetFocus();
        }
        model_.OnRangeMessageDone();
    });
}

void CAbaxenDlg::onNameList(wxCommandEvent& event) {
    readControls();
    showRangeMessage(model_.OnNameSelected(event.GetId()));
    showMembers();
}

void CAbaxenDlg::onClassList(wxCommandEvent&) {
    readControls();
    showRangeMessage(model_.OnClassSelected());
    showMembers();
}

void CAbaxenDlg::onCategory(wxCommandEvent&) {
    readControls();
    model_.Data().category = selectedText(category_);
    model_.Data().categoryRow = category_->GetSelection();
    showRangeMessage(model_.OnCategorySelected());
    showMembers();
}

void CAbaxenDlg::onNumberText(wxCommandEvent& event) {
    if (showing_) {
        return;
    }
    // Applied once the typing message is done, as the original's posted message was.
    int id = event.GetId();
    CallAfter([this, id] {
        readControls();
        showRangeMessage(model_.ApplyField(id, true));
        showMembers();
    });
}

void CAbaxenDlg::onNumberFocusLost(wxFocusEvent& event) {
    event.Skip();
    if (showing_ || IsBeingDeleted()) {
        return;
    }
    readControls();
    showRangeMessage(model_.ApplyField(event.GetId(), true));
    showMembers();
}

void CAbaxenDlg::onCheck(wxCommandEvent& event) {
    readControls();
    showRangeMessage(model_.OnCheckBox(event.GetId()));
    showMembers();
}

void CAbaxenDlg::onProgramIdText(wxCommandEvent&) {
    if (showing_) {
        return;
    }
    // Only the mask keeps the field whole: a drop, a middle-click paste or the entry's own
    // Delete would change its length and shift the digits, so they are undone.
    if (!programId_->IsReplacingText() &&
        programId_->GetValue().length() != static_cast<size_t>(CProgIDMgr::kLength)) {
        setText(programId_, model_.Data().programId);
        return;
    }
    long from = 0;
    long to = 0;
    programId_->GetSelection(&from, &to);
    bool atStart = programId_->IsReplacingText() || from == 0;
    readControls();
    model_.OnProgramIdChanged(atStart);
    showMembers();
    programId_->SetSelection(from, to);
    programId_->ShowPosition(from);
}

void CAbaxenDlg::onCancelPress(wxMouseEvent& event) {
    model_.OnCancelPressed();
    event.Skip();
}

bool CAbaxenDlg::CanExit() {
    if (automationOwned_) {
        Hide();
        return false;
    }
    return true;
}

void CAbaxenDlg::endDialog(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void CAbaxenDlg::onOk(wxCommandEvent&) {
    readControls();
    model_.OnOk();
    if (CanExit()) {
        endDialog(wxID_OK);
    }
}

void CAbaxenDlg::cancelEdits() {
    // A modal run answers its caller: dismissed, it changed nothing. The automation object's
    // own dialog only hides and keeps what its client may have put meanwhile.
    if (IsModal()) {
        model_.OnCancel();
    }
}

void CAbaxenDlg::onCancel(wxCommandEvent&) {
    cancelEdits();
    if (CanExit()) {
        endDialog(wxID_CANCEL);
    }
}

void CAbaxenDlg::onClose(wxCloseEvent& event) {
    cancelEdits();
    if (CanExit()) {
        endDialog(wxID_CANCEL);
    } else if (event.CanVeto()) {
        event.Veto();
    }
}

void CAbaxenDlg::onShow(wxShowEvent& event) {
    event.Skip();
    if (event.IsShown() && model_.OnShowWindow()) {
        showMembers();
    }
}

void CAbaxenDlg::FollowManager() {
    // A hidden dialog reads the ID when it is shown: with thousands of classes a re-read takes
    // a while, which a script setting many IDs would otherwise wait for each time.
    if (IsShown() && model_.OnIdSetElsewhere()) {
        showMembers();
    }
}

void CAbaxenDlg::onHelp(wxHelpEvent&) {
    // F1 that does nothing looks broken: say why nothing opens.
    if (!platform::gui::showHelpContext(helpFile_, 1)) {
        platform::gui::messageBox("No help viewer is available for " + helpFile_ + ".",
                                  wxOK | wxICON_INFORMATION, this);
    }
}

void CAbaxenDlg::onContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(kAboutCommand, toWx(LoadString(IDS_ABOUTBOX)));
    PopupMenu(&menu);
}

void CAbaxenDlg::onAbout(wxCommandEvent&) {
    wxBitmap picture = AbaxenBitmap(64);
    std::string text = model_.AboutText();
    QuenvarAboutDialogEx(programPath_.c_str(), &picture, text.c_str(), "", ObuProduct(8), 11,
                         nullptr);
}

}  // namespace abaxen
