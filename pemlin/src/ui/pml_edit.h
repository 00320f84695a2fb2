// The hint editor: a text view with XML colouring and the Insert commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/stc/stc.h>

#include "pemlin/app_settings.h"

namespace pemlin {
class CProfile;
}

namespace pemlin::ui {

/// The editing view; it colours its lines itself and reports every change of its text.
class CPmlEdit : public wxStyledTextCtrl {
public:
    CPmlEdit(wxWindow* parent, int id);
    ~CPmlEdit() override;

    /// Called for every change the user makes (not for SetHintText).
    void SetChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

    /// The whole text, UTF-8, lines joined by CR LF.
    std::string GetHintText() const;
    /// New text (UTF-8): no undo history, writable, not a change.
    void SetHintText(const std::string& text);
    /// One empty line, read-only.
    void ResetBuffer();

    /// Reads the colours of the profile and applies them (the view reset).
    void ResetView(const CProfile& profile);
    const CEditColours& Colours() const { return colours_; }

    /// Types the texts of an Insert command around the caret as keyboard input.
    void InsertCommand(int command);
    /// Types one character as the keyboard would.
    void TypeChar(char c);

    /// Replaces every match of find (wxSTC_FIND_... flags) from the start as one undo step;
    /// the change handler hears of it once. Returns the number of matches replaced.
    int ReplaceAll(const wxString& find, const wxString& with, int flags);

    /// The editing commands of a right click; the frame's commands among them are enabled and
    /// carried out by the frame.
    std::unique_ptr<wxMenu> ContextMenu() const;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnOwnCommand(wxCommandEvent& event);
    void OnOwnUpdate(wxUpdateUIEvent& event);
    void OnStyleNeeded(wxStyledTextEvent& event);
    void OnModified(wxStyledTextEvent& event);
    void StyleLines(int firstLine, int lastLine);
    void TypeCharStep(char c);

    CEditColours colours_;
    std::function<void()> onChange_;
    bool loading_ = false;
};

/// The right pane: the editor, or while it is disabled a plain face that shows nothing.
class CPmlEditPane : public wxSimplebook {
public:
    CPmlEditPane(wxWindow* parent, int id);
    CPmlEdit* Editor() const { return editor_; }
    /// Shows the editor (enabled) or the plain face (disabled).
    void EnableEditor(bool enable);
    bool EditorEnabled() const { return enabled_; }

private:
    CPmlEdit* editor_;
    bool enabled_ = false;
};

}  // namespace pemlin::ui
