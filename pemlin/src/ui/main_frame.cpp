// The editor's main window.
#include "main_frame.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "clipboard_watch.h"
#include "command_ids.h"
#include "hint_printout.h"
#include "images.h"
#include "obudyn/obudyn.h"
#include "pemlin/insert_commands.h"
#include "pemlin/strings.h"
#include "pemlin/usage_file.h"
#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "platform/gui/keep_on_screen.h"
#include "platform/gui/print_dialog.h"
#include "platform/gui/tool_bar_pane.h"
#include "platform/gui/tool_prompts.h"
#include "pml_edit.h"
#include "pml_tree_view.h"

namespace pemlin::ui {

namespace {

using platform::gui::pathFromWx;
using platform::gui::pathToWx;
using platform::gui::toWx;

// Descriptions and patterns alternate between the bars, and semicolons separate the patterns of
// one entry. The chooser uses this list for opening only.
constexpr const char* kOpenFilter =
    "Resource Report Files (various files)|nvs.xml;cps.xml;fps.xml;enums.xml;usage.xml|"
    "Resoure Usage Hint Files (usage.xml)|usage.xml|XML files (*.xml)|*.xml|All Files (*.*)|*";

// The window's sizes were chosen for a smaller system font than a desktop's here: the tree gets
// at least the width its top-level headings need, and the frame grows by as much.
constexpr int kFrameWidth = 500;
constexpr int kFrameHeight = 350;
constexpr int kTreeWidth = 200;

// Measures in the font the tree has now, so the tree must exist and have its final font before the
// call.
int treeWidthFor(wxTreeCtrl& tree) {
    int widest = 0;
    for (const char* heading :
         {"Network Variables", "Configuration Properties", "Functional Profile Templates",
          "Enumeration Types", "Orphan Hints"}) {
        widest = std::max(widest, tree.GetTextExtent(heading).GetWidth());
    }
    // Expander, image and the gaps around them, and the border: the scroll bars sit beside the
    // rows, so a heading one pixel too wide shows a bar across the pane.
    int chrome = static_cast<int>(tree.GetIndent()) + 16 + tree.FromDIP(24) +
                 2 * tree.GetWindowBorderSize().x + tree.FromDIP(20);
    // With a widest heading of 180 pixels, an indent of 20, a border of 2 and no display scaling,
    // the chrome is 20 + 16 + 24 + 4 + 20 = 84 and the tree gets 264. Short headings never take it
    // below kTreeWidth.
    return std::max(kTreeWidth, widest + chrome);
}

CPmlTree::Options treeOptions(const CProfile& profile) {
    CPmlTree::Options options;
    options.phrases.Load(profile);
    options.user = hintUserName(profile, systemUserName());
    return options;
}

/// The editor's search flags of the find box's.
int searchFlags(int findFlags) {
    // Only case and whole word carry over. The direction, wxFR_DOWN, is left to the callers, which
    // express it by the range they search.
    int flags = 0;
    if (findFlags & wxFR_MATCHCASE) {
        flags |= wxSTC_FIND_MATCHCASE;
    }
    if (findFlags & wxFR_WHOLEWORD) {
        flags |= wxSTC_FIND_WHOLEWORD;
    }
    return flags;
}

// The id is the full command number, not the menu id; the same number also finds the entry's help
// text among the strings. An id of 0 makes a separator.
struct InsertItem {
    int id;
    const char* text;
};

// The part of a text after the tab is the shortcut, which the menu itself makes work, so these
// keys need no entry in the accelerator table.
constexpr InsertItem kInsertItems[] = {
    {kCmdInsertImage, "&Link to Image\tCtrl+M"},
    {kCmdInsertHyperlink, "&Hyperlink\tCtrl+L"},
    {0, nullptr},
    {kCmdInsertParagraph, "New &Paragraph\tCtrl+P"},
    {kCmdInsertCdata, "C&DATA Section\tCtrl+D"},
    {0, nullptr},
    {kCmdInsertBold, "B&old Typeface\tCtrl+B"},
    {kCmdInsertItalics, "I&talics Typeface\tCtrl+I"},
    {kCmdInsertUnderlined, "&Underlined Text\tCtrl+U"},
};

}  // namespace

// The order matters: the bars and panes are made first, then the document, which is given this
// frame as its user interface, and then the views are joined to it. The command handlers are bound
// last, so none of them can run before doc_ and clipboard_ exist. Members are initialised in the
// order of their declaration, so profile_ has to be declared ahead of recent_.
CMainFrame::CMainFrame(CProfile profile)
    : wxFrame(nullptr, wxID_ANY, toWx(loadString(kIdsAppTitle)), wxDefaultPosition,
              wxSize(kFrameWidth, kFrameHeight)),
      profile_(std::move(profile)),
      recent_(profile_, kRecentFileCount) {
    platform::gui::setMessageBoxCaption(loadString(kIdsAppTitle));
    // The docking manager needs its window before it can take panes; the destructor undoes this
    // with UnInit.
    docking_.SetManagedWindow(this);
    CreateMenus();
    CreateToolBarButtons();
    wxStatusBar* status = CreateStatusBar(4, wxSTB_DEFAULT_STYLE, kIdStatusBar);
    // The first field takes the width that is left; the three narrow ones show the lock keys that
    // OnIdle writes.
    const int widths[] = {-1, 40, 40, 40};
    status->SetStatusWidths(4, widths);

    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE);
    treeView_ = new CPmlTreeView(splitter_, kIdTreePane);
    editPane_ = new CPmlEditPane(splitter_, kIdEditorPane);
    // Without a minimum, dragging the sash to an edge would close a pane. The size handler below
    // also counts on this width for the editor.
    splitter_->SetMinimumPaneSize(40);
    docking_.AddPane(splitter_, wxAuiPaneInfo().Name("panes").CenterPane());
    docking_.AddPane(toolBar_, platform::gui::toolBarPane());
    docking_.Update();
    // A tree of 264 pixels makes the frame 500 + 264 - 200 = 564 wide, unless the tool bar and the
    // frame's borders need more.
    int treeWidth = treeWidthFor(*treeView_);
    // Wide enough that every tool shows, none behind an overflow arrow.
    const int frameWidth = std::max(kFrameWidth + treeWidth - kTreeWidth,
                                    toolBar_->GetBestSize().x + GetSize().x - GetClientSize().x);
    SetSize(wxSize(frameWidth, kFrameHeight));
    splitter_->SplitVertically(treeView_, editPane_, treeWidth);
    // The desktop may lay the window out small before it shows it at its size, which pushes
    // the sash left for good; until the user moves it, the tree gets its width back.
    treeWidth_ = treeWidth;
    splitter_->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& event) {
        event.Skip();
        // Zero means that the user has chosen a position, and the size handler then leaves the
        // sash alone.
        treeWidth_ = 0;
    });
    splitter_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Put off until the splitter has handled the size event itself, as it may move the sash
        // while doing so.
        CallAfter([this] {
            const int room = splitter_->GetClientSize().x - splitter_->GetMinimumPaneSize() -
                             splitter_->GetSashSize();
            // room is the widest the tree may be while the editor keeps its minimum: a splitter of
            // 564 with a minimum of 40 and a sash of 5 leaves 519. In a smaller window the sash
            // stays until a later size event finds enough room.
            if (treeWidth_ > 0 && splitter_->GetSashPosition() < treeWidth_ && room >= treeWidth_) {
                splitter_->SetSashPosition(treeWidth_);
            }
        });
    });

    // The document calls back into this frame through the methods under CPmlUi below, so the views
    // they use must be made by now.
    doc_ = std::make_unique<CPmlDoc>(*this, treeOptions(profile_));
    // The tools are brought up to date at the next idle.
    clipboard_ = std::make_unique<CClipboardWatch>([] { wxWakeUpIdle(); });
    // Asks for a path, for saving when the argument is true; an empty string means that the user
    // cancelled. The open dialog accepts existing files only, and the save dialog asks before it
    // overwrites one.
    chooseFile_ = [this](bool save) {
        wxFileDialog dialog(
            this, save ? "Save As" : "Open", pathToWx(doc_->GetTitle()), save ? "usage.xml" : "",
            save ? "Usage Hint Files(*.xml)|*.xml" : kOpenFilter,
            save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        platform::gui::keepOnScreen(dialog);
        return dialog.ShowModal() == wxID_OK ? pathFromWx(dialog.GetPath()) : std::string();
    };
    // Answers true only when the pages were printed, and then keeps the chosen settings for the
    // next time. A cancelled dialog also ends in false, but without a message.
    print_ = [this](wxPrintout& printout) {
        wxPrinter printer(&printSetup_);
        if (platform::gui::printWithDialog(printer, this, printout)) {
            printSetup_ = printer.GetPrintDialogData();
            return true;
        }
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
            Message("The hint could not be printed.", MsgIcon::Error);
        }
        return false;
    };
    // The view keeps a pointer into the document's tree, which is why the destructor has to take
    // it back.
    treeView_->SetTree(&doc_->Tree());
    Editor()->SetChangeHandler([this] { doc_->SetModifiedFlag(true); });
    Editor()->ResetView(profile_);
    doc_->OnNewDocument();
    SetStatusText(std::string("Ready"));

    Bind(wxEVT_MENU, &CMainFrame::OnOpen, this, kIdFileOpen);
    // The range covers four ids, kIdFileMru1 to kIdFileMru1 + 3, and OnRecent turns the id back
    // into a list index.
    Bind(wxEVT_MENU, &CMainFrame::OnRecent, this, kIdFileMru1, kIdFileMru1 + kRecentFileCount - 1);
    Bind(wxEVT_MENU, &CMainFrame::OnSave, this, kIdFileSave);
    Bind(wxEVT_MENU, &CMainFrame::OnSaveAs, this, kIdFileSaveAs);
    Bind(wxEVT_MENU, &CMainFrame::OnPrint, this, kIdFilePrint);
    Bind(wxEVT_MENU, &CMainFrame::OnExit, this, kIdAppExit);
    Bind(wxEVT_MENU, &CMainFrame::OnAbout, this, kIdAppAbout);
    for (int id : {kIdEditUndo, kIdEditCut, kIdEditCopy, kIdEditPaste}) {
        Bind(wxEVT_MENU, &CMainFrame::OnEdit, this, id);
    }
    for (int id : {kIdEditFind, kIdEditReplace, kIdEditRepeat, kIdEditFindPrevious}) {
        Bind(wxEVT_MENU, &CMainFrame::OnFind, this, id);
    }
    // One range binds all four bookmark commands, so their ids must stay consecutive, with toggle
    // first and clear last.
    Bind(wxEVT_MENU, &CMainFrame::OnBookmark, this, kIdToggleBookmark, kIdClearBookmarks);
    // An Insert command is reached only if its menu id lies between these two. OnUpdateUi tests
    // the same range, so the two places have to change together.
    Bind(wxEVT_MENU, &CMainFrame::OnInsert, this, menuId(kCmdInsertImage),
         menuId(kCmdInsertHyperlink));
    Bind(wxEVT_MENU, &CMainFrame::OnToggleBar, this, kIdViewToolbar, kIdViewStatusBar);
    Bind(wxEVT_MENU, &CMainFrame::OnPane, this, kIdNextPane, kIdPrevPane);
    // Bound without an id, so it receives the update events of every command and must skip those
    // it does not know.
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUi, this);
    Bind(wxEVT_FIND, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE_ALL, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &CMainFrame::OnFindDialog, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
}

// The panes are child windows, which the base class destroys after this class's members are gone.
// Whatever ties them to doc_ has to be cut here.
CMainFrame::~CMainFrame() {
    docking_.UnInit();
    // The views go before the document they show.
    treeView_->SetTree(nullptr);
    // A change reported while the editor is torn down would otherwise reach a document that no
    // longer exists.
    Editor()->SetChangeHandler(nullptr);
}

CPmlEdit* CMainFrame::Editor() const {
    return editPane_->Editor();
}

// The menu texts also define most shortcuts. Enabled and checked states are not set here but come
// from OnUpdateUi; only the empty recent list is disabled by hand.
void CMainFrame::CreateMenus() {
    auto* bar = new wxMenuBar;
    fileMenu_ = new wxMenu;
    fileMenu_->Append(kIdFileOpen, "&Open...\tCtrl+O");
    fileMenu_->Append(kIdFileSave, "&Save\tCtrl+S");
    fileMenu_->Append(kIdFileSaveAs, "Save &As...");
    fileMenu_->AppendSeparator();
    // Two separators in a row: the recent files go between them, at position 4 after Open, Save,
    // Save As and the first separator. An entry added above them shifts that position, which
    // RebuildRecentMenu has as a fixed number.
    fileMenu_->AppendSeparator();
    fileMenu_->Append(kIdAppExit, "E&xit");
    bar->Append(fileMenu_, "&File");

    auto* edit = new wxMenu;
    edit->Append(kIdEditUndo, "&Undo\tCtrl+Z");
    edit->AppendSeparator();
    edit->Append(kIdEditFind, "&Find\tCtrl+F");
    edit->Append(kIdEditReplace, "Replace\tCtrl+H");
    edit->AppendSeparator();
    edit->Append(kIdEditCut, "Cu&t\tCtrl+X");
    edit->Append(kIdEditCopy, "&Copy\tCtrl+C");
    edit->Append(kIdEditPaste, "&Paste\tCtrl+V");
    edit->AppendSeparator();
    edit->Append(kIdToggleBookmark, "Toggle &Bookmark\tCtrl+F2");
    edit->Append(kIdPrevBookmark, "Goto Pre&vious Bookmark\tShift+F4");
    edit->Append(kIdNextBookmark, "Goto &Next Bookmark\tF4");
    edit->Append(kIdClearBookmarks, "Clea&r All Bookmarks\tCtrl+Shift+F2");
    bar->Append(edit, "&Edit");

    auto* view = new wxMenu;
    view->AppendCheckItem(kIdViewToolbar, "&Toolbar");
    view->AppendCheckItem(kIdViewStatusBar, "&Status Bar");
    bar->Append(view, "&View");

    auto* insert = new wxMenu;
    for (const InsertItem& item : kInsertItems) {
        if (item.id == 0) {
            insert->AppendSeparator();
            continue;
        }
        // The menu gets the low 15 bits of the command as its id, while the help text and the
        // image are looked up by the full number.
        auto* entry = new wxMenuItem(insert, menuId(item.id), item.text,
                                     toWx(loadString(static_cast<uint32_t>(item.id))));
        // The image is set before the entry joins the menu, since some platforms ignore one that
        // comes later.
        entry->SetBitmap(insertCommandBitmap(item.id));
        insert->Append(entry);
    }
    bar->Append(insert, "&Insert");

    auto* help = new wxMenu;
    help->Append(kIdAppAbout, "&About Pemlin...");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    // Needs fileMenu_ with both separators in place.
    RebuildRecentMenu();

    // Keys that no menu text shows: the second keys of the editing commands, and the panes.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_ALT, WXK_BACK, kIdEditUndo},    {wxACCEL_SHIFT, WXK_DELETE, kIdEditCut},
        {wxACCEL_CTRL, WXK_INSERT, kIdEditCopy}, {wxACCEL_SHIFT, WXK_INSERT, kIdEditPaste},
        {wxACCEL_NORMAL, WXK_F6, kIdNextPane},   {wxACCEL_SHIFT, WXK_F6, kIdPrevPane},
        {wxACCEL_NORMAL, WXK_F3, kIdEditRepeat}, {wxACCEL_SHIFT, WXK_F3, kIdEditFindPrevious},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

// The tools carry the ids of the menu commands, so the same handlers and the same update events
// serve both.
void CMainFrame::CreateToolBarButtons() {
    toolBar_ = new wxAuiToolBar(this, kIdToolBar, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    wxAuiToolBar* tools = toolBar_;
    const wxSize size(16, 16);
    // Disabled tools are drawn grey, so that none looks live while it does nothing.
    auto add = [&](int id, const char* label, const wxArtID& art, const char* help) {
        const wxBitmap image = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, size);
        // The one help text serves as the short prompt and as the long description.
        tools->AddTool(id, label, image, image.ConvertToDisabled(), wxITEM_NORMAL, help, help,
                       nullptr);
    };
    add(kIdFileOpen, "Open", wxART_FILE_OPEN, "Open a report folder");
    add(kIdFileSave, "Save", wxART_FILE_SAVE, "Save the usage hints");
    tools->AddSeparator();
    add(kIdFilePrint, "Print", wxART_PRINT, "Print the hint");
    tools->AddSeparator();
    add(kIdEditCut, "Cut", wxART_CUT, "Cut");
    add(kIdEditCopy, "Copy", wxART_COPY, "Copy");
    add(kIdEditPaste, "Paste", wxART_PASTE, "Paste");
    tools->AddSeparator();
    add(kIdEditFind, "Find", wxART_FIND, "Find");
    tools->AddSeparator();
    add(kIdEditFindPrevious, "Find previous", wxART_GO_BACK, "Find previous");
    add(kIdEditRepeat, "Find next", wxART_GO_FORWARD, "Find next");
    add(kIdEditReplace, "Replace", wxART_FIND_AND_REPLACE, "Replace");
    tools->AddSeparator();
    add(kIdToggleBookmark, "Toggle bookmark", wxART_ADD_BOOKMARK, "Toggle bookmark");
    add(kIdNextBookmark, "Next bookmark", wxART_GO_DOWN, "Next bookmark");
    add(kIdPrevBookmark, "Previous bookmark", wxART_GO_UP, "Previous bookmark");
    add(kIdClearBookmarks, "Clear bookmarks", wxART_DEL_BOOKMARK, "Clear all bookmarks");
    tools->AddSeparator();
    add(kIdAppAbout, "About", wxART_INFORMATION, "About Pemlin");
    // Lays out the tools added so far, so it follows the last of them; the constructor then takes
    // the bar's best size for the frame's width.
    tools->Realize();
    platform::gui::showToolPrompts(*tools, *this);
}

// Removes the old entries, the placeholder included, and inserts the present list again. Ids
// follow the position in the list, so any change of recent_ has to be followed by this call or
// OnRecent opens the wrong path.
void CMainFrame::RebuildRecentMenu() {
    for (int i = 0; i < kRecentFileCount; ++i) {
        while (fileMenu_->FindItem(kIdFileMru1 + i)) {
            fileMenu_->Destroy(kIdFileMru1 + i);
        }
    }
    // The list sits between the two separators after Save As; an empty list shows its place.
    size_t at = 4;
    if (recent_.Items().empty()) {
        // The placeholder borrows the first recent id, so the loop above finds and removes it at
        // the next rebuild.
        fileMenu_->Insert(at, kIdFileMru1, "Recent File")->Enable(false);
        return;
    }
    int number = 1;
    for (const std::string& path : recent_.Items()) {
        wxString shown = platform::gui::pathToShow(path);
        shown.Replace("&", "&&");  // a path's own '&' is no mnemonic
        // The first path gets "&1" and kIdFileMru1, the second "&2" and the next id. The list must
        // not exceed kRecentFileCount, or the ids would run past the range that is bound and
        // cleaned up.
        fileMenu_->Insert(at++, kIdFileMru1 + number - 1,
                          wxString::Format("&%d %s", number, shown));
        ++number;
    }
}

// ---- CPmlUi

void CMainFrame::SetStatusText(const std::string& text) {
    if (GetStatusBar()) {
        // This method hides the base class's of the same name, so the call must be qualified. Only
        // field 0 is written, as the others belong to OnIdle.
        wxFrame::SetStatusText(platform::gui::textWithPathToWx(text), 0);
        GetStatusBar()->Refresh();
    }
}

// An icon that is neither Error nor Warning shows as a question, and a result other than yes, no
// or cancel counts as Ok.
Answer CMainFrame::Message(const std::string& text, MsgIcon icon, Buttons buttons) {
    long style = buttons == Buttons::YesNoCancel ? wxYES_NO | wxCANCEL
                 : buttons == Buttons::YesNo     ? wxYES_NO
                                                 : wxOK;
    style |= icon == MsgIcon::Error     ? wxICON_ERROR
             : icon == MsgIcon::Warning ? wxICON_WARNING
                                        : wxICON_QUESTION;
    const int answer = platform::gui::messageBox(text, style, this);
    return answer == wxYES      ? Answer::Yes
           : answer == wxNO     ? Answer::No
           : answer == wxCANCEL ? Answer::Cancel
                                : Answer::Ok;
}

// Calls may nest: for true, true, false, false the cursor changes at the first and returns at the
// last. A false without a matching true is ignored, so the count never goes below zero.
void CMainFrame::SetBusy(bool busy) {
    if (busy) {
        if (busy_++ == 0) {
            wxBeginBusyCursor();
        }
    } else if (busy_ > 0 && --busy_ == 0) {
        wxEndBusyCursor();
    }
}

std::string CMainFrame::EditorText() {
    return Editor()->GetHintText();
}

void CMainFrame::SetEditorText(const std::string& text) {
    Editor()->SetHintText(text);
}

void CMainFrame::ResetEditor() {
    Editor()->ResetBuffer();
    Editor()->ResetView(profile_);
}

void CMainFrame::EnableEditor(bool enable) {
    editPane_->EnableEditor(enable);
}

void CMainFrame::TreeRebuilt() {
    treeView_->Rebuild();
    Editor()->ResetView(profile_);
}

void CMainFrame::RowChanged(CPmlTreeNode& row) {
    treeView_->UpdateRow(row);
}

// The view takes the node by reference, so this must be called while the node still exists.
void CMainFrame::RowDeleting(CPmlTreeNode& row) {
    treeView_->DeleteRow(row);
}

void CMainFrame::ShowSelection(CPmlTreeNode* row) {
    treeView_->ShowSelection(row);
}

void CMainFrame::TitleChanged(const std::string& title) {
    const std::string app = loadString(kIdsAppTitle);
    // An empty title leaves the application's name alone; otherwise the path comes first, then " -
    // " and the name.
    SetTitle(title.empty() ? toWx(app) : platform::gui::pathToShow(title) + toWx(" - " + app));
}

void CMainFrame::RecentFileAdded(const std::string& path) {
    recent_.Add(path);
    RebuildRecentMenu();
}

// ---- commands

void CMainFrame::OnOpen(wxCommandEvent&) {
    // Unsaved hints are settled before the dialog appears; a false answer gives up the whole
    // command.
    if (!doc_->SaveModified()) {
        return;
    }
    const std::string path = chooseFile_(false);
    if (!path.empty()) {
        doc_->OpenReportFolder(path);
    }
}

void CMainFrame::OnRecent(wxCommandEvent& event) {
    const size_t index = static_cast<size_t>(event.GetId() - kIdFileMru1);
    // The index is tested first, so an entry that does not exist raises no question about saving.
    // An id below the first would wrap to a huge index and be refused as well.
    if (index >= recent_.Items().size() || !doc_->SaveModified()) {
        return;
    }
    // A copy, because the list can change while the folder opens, through RecentFileAdded, and
    // because Remove should not be handed a reference to the very entry it erases.
    const std::string path = recent_.Items()[index];
    if (!doc_->OpenReportFolder(path)) {
        // A folder that could not be opened leaves the list, and the menu is renumbered to match.
        recent_.Remove(path);
        RebuildRecentMenu();
    }
}

void CMainFrame::OnSave(wxCommandEvent&) {
    doc_->OnSaveDocument(doc_->GetPathName());
}

void CMainFrame::OnSaveAs(wxCommandEvent&) {
    const std::string path = chooseFile_(true);
    if (!path.empty()) {
        doc_->OnSaveDocument(path);
    }
}

void CMainFrame::OnPrint(wxCommandEvent&) {
    if (!editPane_->EditorEnabled()) {
        return;
    }
    // The printout lives on the stack, so print_ must have finished with it when it returns. The
    // window's title names the print job.
    CHintPrintout printout(*Editor(), GetTitle());
    print_(printout);
}

void CMainFrame::OnExit(wxCommandEvent&) {
    // Goes through OnClose, so leaving by the menu asks about unsaved hints just as the window's
    // close button does.
    Close();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    // A close that cannot be refused skips the question, since a cancel could not be honoured.
    if (event.CanVeto() && !doc_->SaveModified()) {
        event.Veto();
        return;
    }
    if (findDialog_) {
        // The find box works on findData_, a member of this frame, so it must not outlive the
        // frame.
        findDialog_->Destroy();
        findDialog_ = nullptr;
    }
    Destroy();
}

void CMainFrame::OnAbout(wxCommandEvent&) {
    const wxBitmap picture = aboutBitmap();
    const std::string program = runningProgramPath();
    // The picture and the program's path are passed as pointers to locals, valid only until this
    // method returns.
    QuenvarAboutDialogEx(program.empty() ? "pemlin" : program.c_str(), &picture, "", "",
                         ObuProduct(64), 10, this);
}

// The commands go to the editor whichever pane has the focus; OnUpdateUi decides when they are
// available.
void CMainFrame::OnEdit(wxCommandEvent& event) {
    CPmlEdit* editor = Editor();
    switch (event.GetId()) {
        case kIdEditUndo:
            editor->Undo();
            break;
        case kIdEditCut:
            editor->Cut();
            break;
        case kIdEditCopy:
            editor->Copy();
            break;
        case kIdEditPaste:
            editor->Paste();
            break;
        default:
            break;
    }
}

// Shared by OnInsert and OnUpdateUi, so that the menu's state and the command follow one rule. The
// focus counts too: while the tree has it, the Insert keys do nothing.
bool CMainFrame::InsertAllowed() const {
    return editPane_->EditorEnabled() && !Editor()->GetReadOnly() &&
           wxWindow::FindFocus() == Editor();
}

void CMainFrame::OnInsert(wxCommandEvent& event) {
    if (InsertAllowed()) {
        // Sets bit 15 again, which the menu id lost: 24833 becomes 57601. This restores only
        // commands from 32768 to 65535.
        Editor()->InsertCommand(commandOf(event.GetId()));
    }
}

std::string CMainFrame::CurrentRowId() const {
    const CPmlTree& tree = doc_->Tree();
    return tree.GetItemId(tree.Current());
}

// Selects the next match in the given direction and answers whether there was one. It does not
// wrap round at the end of the text, and without a match the selection stays as it was.
bool CMainFrame::Find(const wxString& text, int flags, bool forward, bool report) {
    CPmlEdit* editor = Editor();
    const int stcFlags = searchFlags(flags);
    // Starting at the far edge of the selection keeps the present match from being found again.
    // With 10 to 14 selected, a forward search runs from 14 to the end and a backward one from 10
    // down to 0; the editor searches backward when the start lies after the end.
    const int from = forward ? editor->GetSelectionEnd() : editor->GetSelectionStart();
    const int to = forward ? editor->GetLength() : 0;
    int end = 0;
    const int found = editor->FindText(from, to, text, stcFlags, &end);
    if (report) {
        // The pane shows the row's id again once a search finds something.
        SetStatusText(found < 0 ? std::string("Text not found") : CurrentRowId());
    }
    if (found < 0) {
        return false;
    }
    // The selected match is the starting point of the next search and the text that Replace
    // overwrites.
    editor->SetSelection(found, end);
    editor->EnsureCaretVisible();
    return true;
}

void CMainFrame::OnFind(wxCommandEvent& event) {
    const int id = event.GetId();
    // The repeat commands search at once when there is a text to look for; without one they fall
    // through and open the box.
    if ((id == kIdEditRepeat || id == kIdEditFindPrevious) && !findData_.GetFindString().empty()) {
        Find(findData_.GetFindString(), findData_.GetFlags(), id == kIdEditRepeat);
        return;
    }
    // Only one box exists at a time: if it is open, it comes to the front in the form it has, even
    // when the other form was asked for.
    if (findDialog_) {
        findDialog_->Raise();
        return;
    }
    const bool replace = id == kIdEditReplace;
    // Every new box starts out searching downward, with case and whole word switched off; the last
    // search text stays.
    findData_.SetFlags(wxFR_DOWN);
    // The box is not modal, so the editor stays usable beside it. Its work arrives as events in
    // OnFindDialog, and findDialog_ stays set until the box is closed.
    findDialog_ = new wxFindReplaceDialog(this, &findData_, replace ? "Replace" : "Find",
                                          replace ? wxFR_REPLACEDIALOG : 0);
    // The toolkit's box gives its labels a fixed width that cut "Replace with:", and its edits
    // a height too small for a large font.
    platform::gui::fitToFont(*findDialog_);
    if (wxSizer* sizer = findDialog_->GetSizer()) {
        // The new control sizes count only once the sizer has fitted the box and its minimum size
        // to them.
        sizer->SetSizeHints(findDialog_);
    }
    findDialog_->Show();
}

void CMainFrame::OnFindDialog(wxFindDialogEvent& event) {
    const wxEventType type = event.GetEventType();
    CPmlEdit* editor = Editor();
    // The toolkit leaves a closed box alive, so it is destroyed here, and the pointer is cleared
    // so that OnFind can open another.
    if (type == wxEVT_FIND_CLOSE) {
        findDialog_->Destroy();
        findDialog_ = nullptr;
        return;
    }
    const bool forward = (event.GetFlags() & wxFR_DOWN) != 0;
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT) {
        Find(event.GetFindString(), event.GetFlags(), forward);
        return;
    }
    // Searching works in a read-only hint, so this test comes after the find events and stops only
    // the replacing ones.
    if (editor->GetReadOnly() || !editPane_->EditorEnabled()) {
        return;
    }
    if (type == wxEVT_FIND_REPLACE) {
        // A selection that already equals the search text is replaced at once; otherwise the next
        // match is looked up first. The search after the replacement selects the following match,
        // so pressing Replace repeatedly walks down the text.
        if (editor->GetSelectedText() == event.GetFindString() ||
            Find(event.GetFindString(), event.GetFlags(), true)) {
            editor->ReplaceSelection(event.GetReplaceString());
            Find(event.GetFindString(), event.GetFlags(), true);
        }
        return;
    }
    SetBusy(true);
    const int replaced = editor->ReplaceAll(event.GetFindString(), event.GetReplaceString(),
                                            searchFlags(event.GetFlags()));
    SetBusy(false);
    if (replaced > 0) {
        // The caret goes where the last match was, as after a replace of one.
        editor->GotoPos(editor->GetTargetEnd());
    }
    // Clears a "Text not found" left by an earlier search.
    SetStatusText(CurrentRowId());
}

void CMainFrame::OnBookmark(wxCommandEvent& event) {
    CPmlEdit* editor = Editor();
    // Adding and deleting take the marker's number, while reading and searching take a bit mask,
    // here 1 << 1 = 2.
    constexpr int kMarker = 1;
    const int line = editor->GetCurrentLine();
    int target = -1;
    switch (event.GetId()) {
        case kIdToggleBookmark:
            if (editor->MarkerGet(line) & (1 << kMarker)) {
                editor->MarkerDelete(line, kMarker);
            } else {
                editor->MarkerAdd(line, kMarker);
            }
            return;
        case kIdNextBookmark:
            target = editor->MarkerNext(line + 1, 1 << kMarker);
            if (target < 0) {
                target = editor->MarkerNext(0, 1 << kMarker);
            }
            break;
        case kIdPrevBookmark:
            target = editor->MarkerPrevious(line - 1, 1 << kMarker);
            if (target < 0) {
                target = editor->MarkerPrevious(editor->GetLineCount(), 1 << kMarker);
            }
            break;
        case kIdClearBookmarks:
            editor->MarkerDeleteAll(kMarker);
            return;
        default:
            return;
    }
    // Still negative when the text has no mark at all; the caret then stays where it is.
    if (target >= 0) {
        editor->GotoLine(target);
    }
}

void CMainFrame::OnToggleBar(wxCommandEvent& event) {
    if (event.GetId() == kIdViewToolbar) {
        // A reference to the manager's own record: Show only changes the record, and Update then
        // moves the windows. Hiding the bar directly would leave its space empty.
        wxAuiPaneInfo& pane = docking_.GetPane(toolBar_);
        pane.Show(!pane.IsShown());
        docking_.Update();
        return;
    }
    if (wxStatusBar* bar = GetStatusBar()) {
        bar->Show(!bar->IsShown());
        // Makes the frame lay itself out again, so the panes take over the bar's space or give it
        // back.
        SendSizeEvent();
    }
}

void CMainFrame::OnPane(wxCommandEvent&) {
    // Two panes: next and previous are the same move.
    if (wxWindow::FindFocus() == treeView_ && editPane_->EditorEnabled()) {
        // With the editor disabled the focus stays on the tree or goes there.
        Editor()->SetFocus();
    } else {
        treeView_->SetFocus();
    }
}

// Runs for menu entries and tools alike, and often, as the toolkit sends these events when idle.
// Nothing here should wait or do lengthy work.
void CMainFrame::OnUpdateUi(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    CPmlEdit* editor = Editor();
    // Undo, Cut and Paste need a hint that may be changed; Copy, Print, Find and the bookmarks ask
    // only for an enabled editor.
    const bool editing = editPane_->EditorEnabled() && !editor->GetReadOnly();
    const bool open = !doc_->GetPathName().empty();
    switch (id) {
        case kIdFileSave:
            event.Enable(open && doc_->IsModified());
            break;
        case kIdFileSaveAs:
            event.Enable(open);
            break;
        case kIdEditUndo:
            event.Enable(editing && editor->CanUndo());
            break;
        case kIdEditCut:
            event.Enable(editing && editor->GetSelectionStart() != editor->GetSelectionEnd());
            break;
        case kIdEditCopy:
            event.Enable(editPane_->EditorEnabled() &&
                         editor->GetSelectionStart() != editor->GetSelectionEnd());
            break;
        case kIdEditPaste:
            // Asking the clipboard itself waits for its owner; where the display cannot tell
            // of its changes, that is the only way left.
            event.Enable(editing &&
                         (clipboard_->Watching() ? clipboard_->OffersText() : editor->CanPaste()));
            break;
        case kIdFilePrint:
        case kIdEditFind:
        case kIdEditReplace:
        case kIdToggleBookmark:
        case kIdNextBookmark:
        case kIdPrevBookmark:
        case kIdClearBookmarks:
            event.Enable(editPane_->EditorEnabled());
            break;
        case kIdEditRepeat:
        case kIdEditFindPrevious:
            event.Enable(editPane_->EditorEnabled() && !findData_.GetFindString().empty());
            break;
        case kIdViewToolbar:
            event.Check(docking_.GetPane(toolBar_).IsShown());
            break;
        case kIdViewStatusBar:
            event.Check(GetStatusBar() && GetStatusBar()->IsShown());
            break;
        default:
            // The Insert commands are caught by their range, the same one the constructor binds.
            // Any other id is passed on, so its state is left to other handlers.
            if (id >= menuId(kCmdInsertImage) && id <= menuId(kCmdInsertHyperlink)) {
                event.Enable(InsertAllowed());
            } else {
                event.Skip();
            }
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    // Lets the toolkit do its own idle work as well.
    event.Skip();
    wxStatusBar* status = GetStatusBar();
    if (!status) {
        return;
    }
    const std::pair<wxKeyCode, const char*> keys[] = {
        {WXK_CAPITAL, "CAP"}, {WXK_NUMLOCK, "NUM"}, {WXK_SCROLL, "SCRL"}};
    for (int i = 0; i < 3; ++i) {
        // For these three keys the state is whether the lock is on, not whether the key is held
        // down.
        const wxString text = wxGetKeyState(keys[i].first) ? keys[i].second : "";
        // Idle events come often, so a field is written only when its text differs; this spares
        // needless repainting.
        if (status->GetStatusText(i + 1) != text) {
            status->SetStatusText(text, i + 1);
        }
    }
}

}  // namespace pemlin::ui
