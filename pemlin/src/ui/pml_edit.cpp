// The hint editor on the styled text control: colouring by the line parser, Insert commands.
#include "pml_edit.h"

#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <memory>

#include "command_ids.h"
#include "pemlin/colourer.h"
#include "pemlin/insert_commands.h"
#include "pemlin/profile.h"
#include "platform/gui/gui.h"

namespace pemlin::ui {

namespace {

// Marker number, not a mask: the margin mask in the constructor shifts 1 by it, so marker 1 gives
// mask 2.
constexpr int kBookmarkMarker = 1;

// Red sits in the lowest byte and blue in the third: 0x00FF8000 becomes red 0, green 128, blue
// 255. fromColour is the way back.
wxColour toColour(ColorRef c) {
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

ColorRef fromColour(const wxColour& c) {
    return rgb(c.Red(), c.Green(), c.Blue());
}

SystemColours systemColours() {
    return {fromColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
            fromColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
            fromColour(wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR))};
}

}  // namespace

// The handlers are bound before the closing ResetBuffer, which leaves the control empty and
// read-only until SetHintText fills it.
CPmlEdit::CPmlEdit(wxWindow* parent, int id)
    : wxStyledTextCtrl(parent, id), colours_(systemColours()) {
    // With the container lexer the control does no colouring itself; it raises the style-needed
    // event, which OnStyleNeeded answers.
    SetLexer(wxSTC_LEX_CONTAINER);
    SetEOLMode(wxSTC_EOL_CRLF);
    SetPasteConvertEndings(true);
    SetTabWidth(4);
    SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
    SetMarginWidth(0, 0);
    SetMarginType(1, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(1, 14);
    // Margin 1 shows just the markers whose bit is set here, so another marker needs its bit added
    // to appear in it.
    SetMarginMask(1, 1 << kBookmarkMarker);
    MarkerDefine(kBookmarkMarker, wxSTC_MARK_ROUNDRECT, wxColour(0, 0, 128),
                 wxColour(120, 170, 255));
    wxFontInfo info(10);
    info.Family(wxFONTFAMILY_TELETYPE);
    if (wxFontEnumerator::IsValidFacename("Courier New")) {
        info.FaceName("Courier New");
    }
    wxFont font(info);
    // The bound is inclusive so that the default style gets the font along with the numbered
    // styles below it.
    for (int style = 0; style <= wxSTC_STYLE_DEFAULT; ++style) {
        StyleSetFont(style, font);
    }
    // The control's own menu asks the clipboard and waits for its owner's answer, which a hung
    // owner never gives.
    UsePopUp(wxSTC_POPUP_NEVER);
    Bind(wxEVT_CONTEXT_MENU, &CPmlEdit::OnContextMenu, this);
    // These are the commands of ContextMenu that the control handles itself; Undo, Cut, Copy and
    // Paste are not bound here and travel up to the parent windows.
    for (int id : {wxID_REDO, wxID_DELETE, wxID_SELECTALL}) {
        Bind(wxEVT_MENU, &CPmlEdit::OnOwnCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CPmlEdit::OnOwnUpdate, this, id);
    }
    Bind(wxEVT_KEY_DOWN, &CPmlEdit::OnKeyDown, this);
    Bind(wxEVT_STC_STYLENEEDED, &CPmlEdit::OnStyleNeeded, this);
    Bind(wxEVT_STC_MODIFIED, &CPmlEdit::OnModified, this);
    ResetBuffer();
}

CPmlEdit::~CPmlEdit() = default;

// Makes each line break CR LF, whatever mix the control holds: "a\rb\nc" comes out as
// "a\r\nb\r\nc". SetHintText stores its text without such a conversion, so the mix can be real.
std::string CPmlEdit::GetHintText() const {
    // Taken whole, as UTF-8: a comment keeps what Latin-1 cannot hold, and nothing becomes '?'.
    const std::string text = platform::gui::utf8Of(GetText());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // The LF of a CR LF pair is skipped, or one break would become two. In "\r\r\n" the
            // first CR stands alone, which gives two breaks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// While loading_ is set, OnModified does not report the new text as a change by the user. The
// editor is left writable.
void CPmlEdit::SetHintText(const std::string& text) {
    loading_ = true;
    // A read-only control ignores changes of its text, so this has to come before SetText.
    SetReadOnly(false);
    SetText(wxString::FromUTF8(text.data(), text.size()));
    // Without this, Undo could bring back the text that was there before the load.
    EmptyUndoBuffer();
    SetSavePoint();
    GotoPos(0);
    loading_ = false;
}

// The order matters: SetHintText makes the control writable, so read-only is set after it.
void CPmlEdit::ResetBuffer() {
    SetHintText("");
    SetReadOnly(true);
}

// Reloads the colours and scrolls back to the top left; the text, the caret and the undo steps
// stay as they are.
void CPmlEdit::ResetView(const CProfile& profile) {
    colours_.Load(profile, systemColours());
    const wxColour background = toColour(colours_.Get(kColorBackground));
    StyleSetBackground(wxSTC_STYLE_DEFAULT, background);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, toColour(colours_.Get(kColorNormalText)));
    // A colour index doubles as the style number: StyleLines writes run.colour as the style, so
    // both must keep the same numbering.
    for (int index = 0; index <= kColorPreprocessor; ++index) {
        StyleSetForeground(index, toColour(colours_.Get(index)));
        StyleSetBackground(index, background);
    }
    SetSelBackground(true, toColour(colours_.Get(kColorSelBackground)));
    SetSelForeground(true, toColour(colours_.Get(kColorSelText)));
    SetMarginBackground(1, toColour(colours_.Get(kColorSelMargin)));
    SetCaretForeground(toColour(colours_.Get(kColorNormalText)));
    SetFirstVisibleLine(0);
    SetXOffset(0);
    SetTabWidth(4);
    // The end -1 means the end of the text. The whole of it is styled again through OnStyleNeeded.
    Colourise(0, -1);
}

void CPmlEdit::StyleLines(int firstLine, int lastLine) {
    std::vector<ColourBlock> blocks;
    std::vector<StyleRun> runs;
    for (int line = firstLine; line <= lastLine; ++line) {
        const LineState in = line == 0 ? LineState{} : LineState::unpack(GetLineState(line - 1));
        const int start = PositionFromLine(line);
        const int end = GetLineEndPosition(line);
        // The tokens are ASCII, so the parser works on the bytes the control keeps.
        const wxCharBuffer raw = GetTextRangeRaw(start, end);
        const std::string_view text(raw.data() ? raw.data() : "", raw.length());
        blocks.clear();
        const LineState out = colourLine(in, text, &blocks);
        SetLineState(line, out.pack());
        // The last line has no break, so its end is the end of the text. The difference to end is
        // the break's length in bytes: 2 for CR LF, 0 on the last line.
        const int lineEnd = line + 1 < GetLineCount() ? PositionFromLine(line + 1) : GetLength();
        styleRuns(blocks, static_cast<int>(text.size()), lineEnd - end, &runs);
        StartStyling(start);
        for (const StyleRun& run : runs) {
            SetStyling(run.length, run.colour);
        }
    }
}

// Styling may have stopped in the middle of a line, but the parser's state is kept per line, so
// work restarts at the beginning of that line and covers whole lines.
void CPmlEdit::OnStyleNeeded(wxStyledTextEvent& event) {
    const int first = LineFromPosition(GetEndStyled());
    const int last = LineFromPosition(event.GetPosition());
    StyleLines(first, last);
}

void CPmlEdit::OnModified(wxStyledTextEvent& event) {
    event.Skip();
    // The control also raises this event for changes of style or markers, so StyleLines would
    // count as an edit without the test for inserted or deleted text.
    if (!loading_ &&
        (event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) != 0 &&
        onChange_) {
        onChange_();
    }
}

std::unique_ptr<wxMenu> CPmlEdit::ContextMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kIdEditUndo, "&Undo");
    menu->Append(wxID_REDO, "&Redo");
    menu->AppendSeparator();
    menu->Append(kIdEditCut, "Cu&t");
    menu->Append(kIdEditCopy, "&Copy");
    menu->Append(kIdEditPaste, "&Paste");
    menu->Append(wxID_DELETE, "&Delete");
    menu->AppendSeparator();
    menu->Append(wxID_SELECTALL, "Select &All");
    return menu;
}

void CPmlEdit::OnContextMenu(wxContextMenuEvent& event) {
    const std::unique_ptr<wxMenu> menu = ContextMenu();
    const wxPoint at = event.GetPosition();
    // A menu opened from the keyboard may carry no position; the default is then passed on
    // unchanged. Otherwise the event gives screen coordinates, while PopupMenu wants the control's
    // own.
    PopupMenu(menu.get(), at == wxDefaultPosition ? at : ScreenToClient(at));
}

void CPmlEdit::OnOwnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case wxID_REDO:
            Redo();
            break;
        case wxID_DELETE:
            Clear();
            break;
        case wxID_SELECTALL:
            SelectAll();
            break;
        default:
            break;
    }
}

// Redo and Delete change the text and need a writable control; Select All also works while the
// text is read-only.
void CPmlEdit::OnOwnUpdate(wxUpdateUIEvent& event) {
    const bool writable = IsEnabled() && !GetReadOnly();
    switch (event.GetId()) {
        case wxID_REDO:
            event.Enable(writable && CanRedo());
            break;
        case wxID_DELETE:
            event.Enable(writable && GetSelectionStart() != GetSelectionEnd());
            break;
        default:
            event.Enable(IsEnabled());
            break;
    }
}

// Returning without Skip keeps a key from the control. Keys that match neither Paste nor an Insert
// command reach Skip at the end and act as usual.
void CPmlEdit::OnKeyDown(wxKeyEvent& event) {
    auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
    // The control's own paste asks the clipboard and waits for its owner: its keys go to the
    // frame's Paste, which does nothing while the clipboard offers no text.
    const int modifiers = event.GetModifiers();
    if (frame != nullptr && ((event.GetKeyCode() == 'V' && modifiers == wxMOD_CONTROL) ||
                             (event.GetKeyCode() == WXK_INSERT && modifiers == wxMOD_SHIFT))) {
        // Asks the frame's update handler for the state of Paste at this moment. If no handler
        // sets one, Paste goes ahead; either way the key is used up.
        wxUpdateUIEvent state(kIdEditPaste);
        state.SetEventObject(frame);
        frame->ProcessWindowEvent(state);
        if (!state.GetSetEnabled() || state.GetEnabled()) {
            wxCommandEvent paste(wxEVT_MENU, kIdEditPaste);
            paste.SetEventObject(frame);
            frame->ProcessWindowEvent(paste);
        }
        return;
    }
    // The control's own keys would come first: Ctrl+L cut the line, Ctrl+D doubled it and
    // Ctrl+U lower-cased the selection where the Insert menu promises its markup.
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    // The keys are read from the menu items, so a changed shortcut in the menu is followed here.
    // GetAccel returns a new object that the caller must delete, hence the unique_ptr.
    for (int command = kCmdInsertImage; bar && command <= kCmdInsertHyperlink; ++command) {
        wxMenuItem* item = bar->FindItem(menuId(command));
        const std::unique_ptr<wxAcceleratorEntry> accel(item ? item->GetAccel() : nullptr);
        // Modifiers must match exactly: Ctrl+Shift+L does not trigger an item on Ctrl+L.
        if (accel && accel->GetKeyCode() == event.GetKeyCode() &&
            accel->GetFlags() == event.GetModifiers()) {
            // Straight to the frame: the control takes some low menu ids for its own menu.
            wxCommandEvent menu(wxEVT_MENU, menuId(command));
            menu.SetEventObject(frame);
            frame->ProcessWindowEvent(menu);
            return;
        }
    }
    event.Skip();
}

void CPmlEdit::TypeChar(char c) {
    // Each character is an undo step of its own, as when typed; the bracket keeps the control
    // from merging it with the one before.
    BeginUndoAction();
    TypeCharStep(c);
    EndUndoAction();
}

// Called inside the undo bracket of TypeChar. A selection is replaced in either typing mode;
// overtyping matters just when nothing is selected.
void CPmlEdit::TypeCharStep(char c) {
    switch (keyStep(c)) {
        case KeyStep::Ignore:
            return;
        case KeyStep::NewLine:
            // When overtyping, a line break moves to the start of the next line and inserts
            // nothing. On the last line there is none to move to, so a new one is made: with 3
            // lines, line index 1 moves and index 2 inserts.
            if (GetOvertype() && GetCurrentLine() + 1 < GetLineCount()) {
                GotoPos(PositionFromLine(GetCurrentLine() + 1));
            } else {
                NewLine();
            }
            return;
        case KeyStep::Char:
            break;
    }
    const wxString ch = platform::gui::toWx(std::string(1, c));
    if (GetSelectionStart() != GetSelectionEnd()) {
        ReplaceSelection(ch);
        return;
    }
    const int pos = GetCurrentPos();
    // At the end of a line the character is added instead, so that overtyping does not eat the
    // line break.
    if (GetOvertype() && pos < GetLineEndPosition(GetCurrentLine())) {
        // Positions count bytes, and a character may take several in UTF-8; PositionAfter keeps
        // the target on a whole character. Replacing the target leaves the caret to be moved by
        // hand.
        SetTargetRange(pos, PositionAfter(pos));
        ReplaceTarget(ch);
        GotoPos(pos + static_cast<int>(ch.utf8_str().length()));
        return;
    }
    AddText(ch);
}

// Returns the number of replacements, 0 for an empty search text or a read-only control. The undo
// bracket makes them one step for Undo.
int CPmlEdit::ReplaceAll(const wxString& find, const wxString& with, int flags) {
    if (find.empty() || GetReadOnly()) {
        return 0;
    }
    // Through the target, not the selection: selecting and showing each match took half a
    // millisecond a match, which froze the window for half a minute over 50,000 of them. The
    // change handler is told once, not twice for each match.
    const wxCharBuffer what = find.utf8_str();
    const wxCharBuffer by = with.utf8_str();
    int count = 0;
    const bool wasLoading = loading_;
    loading_ = true;
    BeginUndoAction();
    SetSearchFlags(flags);
    for (int from = 0;;) {
        SetTargetRange(from, GetLength());
        if (SearchInTarget(wxString::FromUTF8(what.data(), what.length())) < 0) {
            break;
        }
        ReplaceTarget(wxString::FromUTF8(by.data(), by.length()));
        // The search resumes behind the replacement, so inserted text is not searched again: "a"
        // to "aa" in "aba" gives "aabaa" with a count of 2. The length is read anew in each round
        // because replacements change it.
        from = GetTargetEnd();
        ++count;
    }
    EndUndoAction();
    loading_ = wasLoading;
    if (count > 0 && onChange_) {
        onChange_();
    }
    return count;
}

// Types the first text, notes the caret, types the second and returns between them: two characters
// before and two after, typed at position 10, end at 14 with the caret back at 12. A selection is
// replaced by the first character typed. Each character is its own undo step.
void CPmlEdit::InsertCommand(int command) {
    const InsertTexts texts = insertTexts(command);
    for (char c : texts.before) {
        TypeChar(c);
    }
    const int caret = GetCurrentPos();
    for (char c : texts.after) {
        TypeChar(c);
    }
    GotoPos(caret);
    EnsureCaretVisible();
}

// The order of the pages is fixed by EnableEditor, which picks by index: 0 is the editor, 1 the
// blank panel. The pane starts on the blank one.
CPmlEditPane::CPmlEditPane(wxWindow* parent, int id) : wxSimplebook(parent, id) {
    editor_ = new CPmlEdit(this, wxID_ANY);
    auto* face = new wxPanel(this, wxID_ANY);
    face->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
    AddPage(editor_, "");
    AddPage(face, "");
    EnableEditor(false);
}

void CPmlEditPane::EnableEditor(bool enable) {
    enabled_ = enable;
    editor_->Enable(enable);
    // ChangeSelection switches the page without sending page-change events, as SetSelection would.
    ChangeSelection(enable ? 0 : 1);
}

}  // namespace pemlin::ui
