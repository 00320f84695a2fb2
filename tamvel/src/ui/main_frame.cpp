// The host's main frame.
#include "main_frame.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "command_ids.h"
#include "obudyn/obudyn.h"
#include "platform/gui/gui.h"
#include "platform/gui/tool_bar_pane.h"
#include "platform/gui/tool_prompts.h"
#include "settings.h"
#include "tamvel_strings.h"
#include "tamvel_view.h"

namespace tamvel {

namespace {

/// The message-pane prompt of a command: the text before the line feed.
wxString promptOf(int id) {
    // Without a line feed, find gives npos and substr then returns the whole text, so a string
    // with no tip is all prompt. "Opens it\n Open" gives "Opens it".
    std::string text = LoadString(id);
    return platform::gui::toWx(text.substr(0, text.find('\n')));
}

/// The tool tip of a command: the text after the line feed, without its leading blank.
wxString toolTipOf(int id) {
    std::string text = LoadString(id);
    size_t lf = text.find('\n');
    // A string without a line feed has no tip, and the result is empty. "Opens it\n Open" gives
    // "Open".
    std::string tip = lf == std::string::npos ? std::string() : text.substr(lf + 1);
    while (!tip.empty() && tip.front() == ' ') {
        tip.erase(0, 1);
    }
    return platform::gui::toWx(tip);
}

/// A tool's picture when it cannot be chosen: grey, its tones drawn together into the middle
/// and a little see-through. A fade toward white alone (the toolkit's) keeps a white page white,
/// and a tool drawn mostly as one would look as live as ever.
wxBitmap disabledLookOf(const wxBitmap& bitmap) {
    wxImage image = bitmap.ConvertToImage();
    // GetAlpha returns null for an image without an alpha channel, and the loop below writes to it
    // for each pixel.
    if (!image.HasAlpha()) {
        image.InitAlpha();
    }
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const int pixels = image.GetWidth() * image.GetHeight();
    // The colours are three bytes a pixel and the alpha values lie in an array of their own, so
    // rgb moves by 3 while i counts pixels.
    for (int i = 0; i < pixels; ++i, rgb += 3) {
        // The weights add up to 1000, so the luminance stays within 0 to 255. Halving it and
        // adding 96 gives greys from 96 for black to 223 for white (96 + 127), which cannot
        // overflow the byte.
        const int luminance = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
        const auto grey = static_cast<unsigned char>(96 + luminance / 2);
        rgb[0] = rgb[1] = rgb[2] = grey;
        // Three quarters of the alpha: an opaque 255 becomes 191, and a fully clear pixel stays at
        // 0.
        alpha[i] = static_cast<unsigned char>(alpha[i] * 3 / 4);
    }
    return wxBitmap(image);
}

/// The commands that the host forwards or decides on.
constexpr int kHostCommands[] = {
    ID_NEW_CATALOG,
    ID_OPEN_CATALOG,
    ID_ADD_FOLDER,
    ID_NEW_FILE_SET,
    ID_REFRESH_CATALOG,
    ID_SAVE_ALL,
    ID_CATALOG_PROPERTIES,
    ID_NEW,
    ID_OPEN,
    ID_REMOVE,
    ID_RENAME,
    ID_SEARCH,
    ID_COPY,
    ID_PASTE,
    ID_TRANSLATE,
    ID_PROPERTIES,
    ID_OPTIONS,
    ID_PROPERTIES_TOOLBAR,
    ID_NEW_RESOURCE_TOOLBAR,
    ID_REMOVE_TOOLBAR,
};

// The values are the field numbers of the status bar, and kPanes is their count. The array of
// widths in createStatusBar follows this order, and widthForPrompts relies on the message pane
// being first.
enum StatusPane { kMessagePane, kActiveSetPane, kCapsPane, kNumPane, kScrollPane, kPanes };

}  // namespace

// The order matters: the bars are made first because the view's status handler writes to the
// status bar and the first width is measured from the prompts and the tool bar. The command
// handlers are bound last, so that view_ is set by the time they use it.
CMainFrame::CMainFrame()
    : wxFrame(nullptr, wxID_ANY, wxString::Format("%s %s", "Quenvar Talvo", "Resource Editor"),
              wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "VarselTamvel") {
    docking_.SetManagedWindow(this);
    createMenus();
    createToolBar();
    createStatusBar();
    // Next and previous pane: the control is the only pane.
    wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_F6, menuIdOf(ID_NEXT_PANE)},
                                 {wxACCEL_SHIFT, WXK_F6, menuIdOf(ID_PREV_PANE)}};
    SetAcceleratorTable(wxAcceleratorTable(2, keys));

    view_ = new CVarselTamvelView(this);
    view_->setStatusHandler([this](const std::string& text) {
        if (GetStatusBar()) {
            GetStatusBar()->SetStatusText(platform::gui::nameToWx(text), kActiveSetPane);
            // Paints the new text at once, so it shows even when the control goes on working
            // without returning to the event loop.
            GetStatusBar()->Update();
        }
    });
    docking_.AddPane(view_, wxAuiPaneInfo().Name("view").CenterPane());
    docking_.AddPane(toolBar_, platform::gui::toolBarPane());
    // The docking manager only records panes and their changes; the layout takes effect with
    // Update.
    docking_.Update();

    FramePlacement p = readFramePlacement();
    // The first window shows every prompt and tool whole; a placement the user left stays.
    if (!p.stored) {
        // The largest of the default width, the width for the prompts and the width for the tools.
        // The frame's borders are added to the tools' width: tools 600 wide in a frame with 16
        // pixels of border need 616.
        p.width = std::max({p.width, widthForPrompts(),
                            toolBar_->GetBestSize().x + GetSize().x - GetClientSize().x});
    }
    // Either stays on the screen: the first one on a small screen with a large font, a stored
    // one that was left on a larger screen.
    const int display = wxDisplay::GetFromPoint(wxPoint(p.left, p.top));
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    p = fitToScreen(p, area.x, area.y, area.width, area.height);
    SetSize(p.left, p.top, p.width, p.height);

    // Each command gets both handlers under the same menu id, so a menu item, its shortcut and a
    // tool with that id are run and greyed by the same code.
    for (int id : kHostCommands) {
        Bind(wxEVT_MENU, &CMainFrame::onCommand, this, menuIdOf(id));
        Bind(wxEVT_UPDATE_UI, &CMainFrame::onUpdateCommand, this, menuIdOf(id));
    }
    Bind(wxEVT_MENU, &CMainFrame::onAbout, this, menuIdOf(ID_APP_ABOUT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, menuIdOf(ID_APP_EXIT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { showHelp(0); }, menuIdOf(ID_HELP_FINDER));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { view_->focusControl(); }, menuIdOf(ID_NEXT_PANE));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { view_->focusControl(); }, menuIdOf(ID_PREV_PANE));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            // Whether the bar is shown is kept by the docking manager, not by the window. The
            // update handler below reads the same flag for the menu's tick, so the two agree.
            wxAuiPaneInfo& pane = docking_.GetPane(toolBar_);
            pane.Show(!pane.IsShown());
            docking_.Update();
        },
        menuIdOf(ID_VIEW_TOOLBAR));
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            GetStatusBar()->Show(!GetStatusBar()->IsShown());
            // Makes the frame lay out its client area again, which gives the view the room of a
            // hidden status bar or takes it back for a shown one.
            SendSizeEvent();
        },
        menuIdOf(ID_VIEW_STATUS_BAR));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Check(docking_.GetPane(toolBar_).IsShown()); },
        menuIdOf(ID_VIEW_TOOLBAR));
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar()->IsShown()); },
        menuIdOf(ID_VIEW_STATUS_BAR));
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { showHelp(kHelpTopicF1); });
    // The toolkit turns F1 into no help request of its own here.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
            showHelp(kHelpTopicF1);
        } else {
            // A character hook that does not skip swallows the key, so everything but plain F1
            // must be passed on for typing and shortcuts to work.
            e.Skip();
        }
    });
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::onClose, this);
    Bind(wxEVT_ACTIVATE, &CMainFrame::onActivate, this);
    Bind(wxEVT_IDLE, &CMainFrame::onIdle, this);
}

CMainFrame::~CMainFrame() {
    // The docking manager has hooked its event handling into this frame and must let go before the
    // frame is gone. The destroyed handler runs after that; it is empty when its owner has
    // withdrawn it.
    docking_.UnInit();
    if (destroyed_) {
        destroyed_();
    }
}

void CMainFrame::createMenus() {
    // One id gives both the menu id and the prompt, so an item cannot show another command's
    // prompt. Text after a tab in the label is the shortcut, which the toolkit installs itself.
    auto item = [](wxMenu* menu, int id, const char* text) {
        menu->Append(menuIdOf(id), text, promptOf(id));
    };
    auto* file = new wxMenu;
    item(file, ID_NEW_CATALOG, "New &Catalog...");
    item(file, ID_OPEN_CATALOG, "&Open Catalog...");
    item(file, ID_ADD_FOLDER, "Add Fol&der...");
    item(file, ID_NEW_FILE_SET, "&New Resource File Set...");
    item(file, ID_REFRESH_CATALOG, "&Refresh Catalog\tF5");
    item(file, ID_SAVE_ALL, "&Save All");
    file->AppendSeparator();
    item(file, ID_CATALOG_PROPERTIES, "Catalog &Properties");
    file->AppendSeparator();
    item(file, ID_APP_EXIT, "E&xit");

    auto* resource = new wxMenu;
    item(resource, ID_NEW, "&New...");
    item(resource, ID_OPEN, "&Open");
    item(resource, ID_REMOVE, "Remo&ve");
    item(resource, ID_RENAME, "Re&name");
    resource->AppendSeparator();
    item(resource, ID_SEARCH, "S&earch...");
    resource->AppendSeparator();
    item(resource, ID_COPY, "&Copy\tCtrl+C");
    item(resource, ID_PASTE, "&Paste\tCtrl+V");
    resource->AppendSeparator();
    item(resource, ID_TRANSLATE, "&Translate...");
    resource->AppendSeparator();
    item(resource, ID_PROPERTIES, "P&roperties");

    auto* view = new wxMenu;
    // The ticks of these two items are not set here: the update handlers bound in the constructor
    // take them from what is really shown.
    view->AppendCheckItem(menuIdOf(ID_VIEW_TOOLBAR), "&Toolbar", promptOf(ID_VIEW_TOOLBAR));
    view->AppendCheckItem(menuIdOf(ID_VIEW_STATUS_BAR), "&Status Bar",
                          promptOf(ID_VIEW_STATUS_BAR));
    view->AppendSeparator();
    view->Append(menuIdOf(ID_OPTIONS), "&Options...");

    auto* help = new wxMenu;
    item(help, ID_HELP_FINDER, "&Help Topics");
    help->AppendSeparator();
    std::string about = LoadString(IDS_ABOUT_FORMAT);
    // The format text must hold a "%s": without one, find gives npos and replace throws
    // std::out_of_range.
    about.replace(about.find("%s"), 2, LoadString(IDS_APP_TITLE));
    help->Append(menuIdOf(ID_APP_ABOUT), platform::gui::toWx(about), promptOf(ID_APP_ABOUT));

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(resource, "&Resource");
    bar->Append(view, "&View");
    bar->Append(help, "&Help");
    // The frame owns the menu bar from here on, and through it the menus and their items.
    SetMenuBar(bar);
}

void CMainFrame::createToolBar() {
    toolBar_ = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    toolBar_->SetName("ToolBar");
    wxAuiToolBar* bar = toolBar_;
    struct Tool {
        int id;
        const char* art;
    } tools[] = {
        {ID_NEW_CATALOG, wxART_NEW},
        {ID_OPEN_CATALOG, wxART_FILE_OPEN},
        {0, nullptr},
        {ID_ADD_FOLDER, wxART_NEW_DIR},
        {ID_REFRESH_CATALOG, wxART_REDO},
        {ID_PROPERTIES_TOOLBAR, wxART_REPORT_VIEW},
        {0, nullptr},
        {ID_NEW_RESOURCE_TOOLBAR, wxART_PLUS},
        {ID_OPEN, wxART_EDIT},
        {ID_SAVE_ALL, wxART_FILE_SAVE},
        {ID_COPY, wxART_COPY},
        {ID_PASTE, wxART_PASTE},
        {ID_REMOVE_TOOLBAR, wxART_DELETE},
        {0, nullptr},
        {ID_SEARCH, wxART_FIND},
        {0, nullptr},
        {ID_HELP_FINDER, wxART_HELP},
    };
    for (const auto& t : tools) {
        // An id of 0 marks a separator, so it can never stand for a command in this table.
        if (t.id == 0) {
            bar->AddSeparator();
            continue;
        }
        wxBitmap bitmap = wxArtProvider::GetBitmap(t.art, wxART_TOOLBAR);
        // Each tool gets its own greyed picture, which the bar shows while onUpdateCommand has the
        // tool disabled.
        wxBitmap disabled = disabledLookOf(bitmap);
        bar->AddTool(menuIdOf(t.id), toolTipOf(t.id), bitmap, disabled, wxITEM_NORMAL,
                     toolTipOf(t.id), promptOf(t.id), nullptr);
    }
    // Must follow the last AddTool: it measures and lays out the tools, and the constructor then
    // asks for the bar's best size.
    bar->Realize();
    platform::gui::showToolPrompts(*bar, *this);
}

void CMainFrame::createStatusBar() {
    // The active set's pane has a tip of its own: the bar's tips for cut texts would clash
    // with it.
    wxStatusBar* bar =
        CreateStatusBar(kPanes, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS, wxID_ANY, "StatusBar");
    // The lock panes are 40 pixels wide, or as wide as their longest text ("SCRL") and the
    // pane's frame and margins need in a larger font.
    const int lock = std::max(40, bar->GetTextExtent("SCRL").x + 7);
    // A width of -1 gives the message pane whatever the fixed panes leave over, so it alone grows
    // and shrinks with the frame.
    const int widths[kPanes] = {-1, 350, lock, lock, lock};
    bar->SetStatusWidths(kPanes, widths);
    bar->SetStatusText("Ready", kMessagePane);
    // Bound on the bar rather than on the frame, so the mouse position arrives in the bar's own
    // coordinates, the same ones that GetFieldRect uses.
    bar->Bind(wxEVT_MOTION, &CMainFrame::onStatusMotion, this);
}

int CMainFrame::widthForPrompts() const {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) {
        // Zero drops out of the maximum that the constructor takes.
        return 0;
    }
    int widest = bar->GetTextExtent("Ready").x;
    for (int id : kHostCommands) {
        widest = std::max(widest, bar->GetTextExtent(promptOf(id)).x);
    }
    // These commands are handled by the frame itself and are not in kHostCommands, but their
    // prompts show in the same pane. A new command outside that table has to be added here to be
    // counted.
    for (int id :
         {ID_HELP_FINDER, ID_APP_ABOUT, ID_APP_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        widest = std::max(widest, bar->GetTextExtent(promptOf(id)).x);
    }
    int others = 0;
    // Starts after the message pane, whose -1 is no width in pixels. With the usual lock panes the
    // others take 350 + 3 * 40 = 470.
    for (int pane = kActiveSetPane; pane < kPanes; ++pane) {
        others += bar->GetStatusWidth(pane);
    }
    // The pane's borders and the bar's size grip.
    const int chrome = FromDIP(16) * kPanes + FromDIP(24);
    // At normal scaling the chrome is 16 * 5 + 24 = 104, so a longest prompt of 300 pixels asks
    // for 300 + 470 + 104 = 874, plus the frame's borders.
    return widest + others + chrome + GetSize().x - GetClientSize().x;
}

void CMainFrame::onCommand(wxCommandEvent& event) {
    // A disabled command cannot be chosen, not even by a key pressed before the next update.
    const int command = commandOfMenuId(event.GetId());
    // Asks the same commandUi that onUpdateCommand uses for greying, so what is refused here is
    // what is shown as disabled once the display is up to date.
    if (!view_->commandUi(command).enabled) {
        return;
    }
    view_->forwarder().execute(command);
}

void CMainFrame::onUpdateCommand(wxUpdateUIEvent& event) {
    CommandUi ui = view_->commandUi(commandOfMenuId(event.GetId()));
    event.Enable(ui.enabled);
    // An empty text leaves the label alone. A command that is only on the tool bar has no menu
    // item to find, and for it just the enabling above applies.
    if (!ui.text.empty() && GetMenuBar() && GetMenuBar()->FindItem(event.GetId())) {
        wxMenuItem* item = GetMenuBar()->FindItem(event.GetId());
        // The new text comes without a shortcut, so the old one is kept and put back behind it:
        // "&Copy\tCtrl+C" with the new text "&Copy Set" becomes "&Copy Set\tCtrl+C".
        wxString accel = item->GetItemLabel().AfterFirst('\t');
        wxString text = platform::gui::toWx(ui.text);
        // Update events come again and again, so the label is written only when its text has
        // changed.
        if (item->GetItemLabel().BeforeFirst('\t') != text) {
            item->SetItemLabel(accel.empty() ? text : text + "\t" + accel);
        }
    }
}

void CMainFrame::onClose(wxCloseEvent& event) {
    // A close that cannot be vetoed, such as a forced one, skips both questions and goes straight
    // to storing the placement. Otherwise a busy control keeps the frame open without being asked,
    // and an idle one may refuse through QueryClose.
    if (event.CanVeto()) {
        if (view_->state().busy != 0) {
            view_->focusControl();
            event.Veto();
            return;
        }
        if (!view_->control().QueryClose()) {
            event.Veto();
            return;
        }
    }
    // Stored while the window still has its size and place. Destroy does not delete the frame on
    // the spot but once pending events are done, so the handler can return normally.
    storePlacement();
    Destroy();
}

void CMainFrame::storePlacement() {
    // The placement is written once in the frame's life, so a further close request before the
    // frame is gone does not write it again.
    if (placementStored_) {
        return;
    }
    placementStored_ = true;
    wxRect r = GetRect();
    writeFramePlacement(r.x, r.y, r.width, r.height, IsMaximized());
}

void CMainFrame::onActivate(wxActivateEvent& event) {
    // Lets the toolkit go on with its own handling of the activation, such as giving the focus
    // back.
    event.Skip();
    if (event.GetActive() && view_) {
        view_->requestRepaint();
        view_->activate();
    }
}

void CMainFrame::onIdle(wxIdleEvent& event) {
    event.Skip();
    // The menus' texts follow the selection before a menu opens: the toolkit sizes a menu
    // before the frame hears that it opens, so a text that grew then ("New..." to "New Resource
    // File Set...") was cut off at the menu's edge.
    const HostState& state = view_->state();
    // While nothing has been selected yet the key is -1. The field starts at -2, which differs
    // from it, so the first idle event brings the texts up to date in that case too.
    const int menuTexts = state.noSelectionYet ? -1 : state.selection.itemType;
    if (menuTexts != menuTextsFor_ && GetMenuBar() != nullptr) {
        menuTextsFor_ = menuTexts;
        // Sends the update events for the menu items now, and onUpdateCommand then sets their
        // labels.
        DoMenuUpdates();
    }
    wxStatusBar* bar = GetStatusBar();
    if (!bar) {
        return;
    }
    const std::string& status = view_->state().statusText;
    const wxString shown = platform::gui::nameToWx(status);
    // Catches a status text that the view's handler has not put into the pane. An empty status
    // leaves the last text standing, and an equal one is not written again, since idle events are
    // frequent and each write would repaint the pane.
    if (!status.empty() && bar->GetStatusText(kActiveSetPane) != shown) {
        bar->SetStatusText(shown, kActiveSetPane);
    }
    struct {
        int pane;
        wxKeyCode key;
        const char* text;
    } locks[] = {{kCapsPane, WXK_CAPITAL, "CAP"},
                 {kNumPane, WXK_NUMLOCK, "NUM"},
                 {kScrollPane, WXK_SCROLL, "SCRL"}};
    for (const auto& l : locks) {
        // For the lock keys wxGetKeyState tells whether the lock is on, not whether the key is
        // held down.
        wxString text = wxGetKeyState(l.key) ? l.text : "";
        if (bar->GetStatusText(l.pane) != text) {
            bar->SetStatusText(text, l.pane);
        }
    }
}

void CMainFrame::onStatusMotion(wxMouseEvent& event) {
    event.Skip();
    wxStatusBar* bar = GetStatusBar();
    wxRect pane;
    if (!bar || !bar->GetFieldRect(kActiveSetPane, pane)) {
        return;
    }
    const std::string& status = view_->state().statusText;
    // The name after the pane's label, which may hold colons of its own.
    size_t colon = status.find(':');
    // Only the first colon splits off the label: "Set: a:b" gives "a:b". A text without a colon is
    // taken whole.
    std::string rest = colon == std::string::npos ? status : status.substr(colon + 1);
    // When nothing but blanks is left, find_first_not_of gives npos, and erase then clears the
    // string, which means no tip.
    rest.erase(0, rest.find_first_not_of(' '));
    wxClientDC dc(this);
    dc.SetFont(bar->GetFont());
    // The whole status is measured in the bar's font, label included, because that is what the
    // pane has to hold. A text exactly as wide as the pane does not count as cut off.
    bool clipped = dc.GetTextExtent(platform::gui::nameToWx(status)).x > pane.width;
    wxString tip =
        pane.Contains(event.GetPosition()) && clipped ? platform::gui::nameToWx(rest) : wxString();
    // Motion events come in a stream, so the tip is set only when it changes. Leaving the pane
    // makes it empty and so removes it.
    if (bar->GetToolTipText() != tip) {
        bar->SetToolTip(tip);
    }
}

void CMainFrame::onAbout(wxCommandEvent&) {
    wxBitmap bitmap = wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX);
    // The path is whatever setProgramPath was given; HostStart sets it before the frame is shown.
    QuenvarAboutDialogEx(programPath_.c_str(), &bitmap, "", "", ObuProduct{4}, 10, this);
}

void CMainFrame::showHelp(int topic) {
    // A false result is told to the user with the name of the help file, so a help request does
    // not end in silence.
    if (!platform::gui::showHelpContext(helpFile_, topic)) {
        platform::gui::messageBox("No help viewer is available for " + helpFile_ + ".",
                                  wxOK | wxICON_INFORMATION, this);
    }
}

void CMainFrame::raiseToUser() {
    // Raising alone does not restore a minimised window, so this comes first.
    if (IsIconized()) {
        Iconize(false);
    }
    // The last active pop-up, or the frame itself.
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        // A modal dialog keeps the frame from taking input, so the dialog is raised in its place;
        // the frame in front would not respond. Modeless dialogs are passed over.
        if (dialog && dialog->IsModal()) {
            dialog->Raise();
            return;
        }
    }
    Raise();
    // Some window managers do not let a program put itself in front, and the user then at least
    // gets a sign in the task bar.
    RequestUserAttention();
}

}  // namespace tamvel
