// What the document and the resource tree ask of the windows that show them.
#pragma once

#include <string>

namespace pemlin {

class CPmlTreeNode;

enum class MsgIcon { Error, Warning, Question };
enum class Answer { Ok, Yes, No, Cancel };
/// The answers a message box offers.
enum class Buttons { Ok, YesNo, YesNoCancel };

/// The window side of the editor. The window layer implements it; tests record the calls.
class CPmlUi {
public:
    virtual ~CPmlUi() = default;

    /// A message box; the user answers with one of its buttons.
    virtual Answer Message(const std::string& text, MsgIcon icon,
                           Buttons buttons = Buttons::Ok) = 0;
    /// Status pane 0.
    virtual void SetStatusText(const std::string& text) = 0;
    /// The wait cursor on or off.
    virtual void SetBusy(bool /*busy*/) {}

    /// The editor's whole text, lines joined by CR LF (UTF-8).
    virtual std::string EditorText() = 0;
    /// Replaces the editor's text (UTF-8, lines split at CR LF), clears its undo history and
    /// makes it writable; this does not mark the document modified.
    virtual void SetEditorText(const std::string& text) = 0;
    /// One empty line, read-only.
    virtual void ResetEditor() = 0;
    virtual void EnableEditor(bool enable) = 0;

    /// The tree's rows were replaced as a whole; the view shows them anew.
    virtual void TreeRebuilt() = 0;
    /// The row's kind (and so its images) changed.
    virtual void RowChanged(CPmlTreeNode& row) = 0;
    /// The row is about to be deleted with its children.
    virtual void RowDeleting(CPmlTreeNode& row) = 0;
    /// Shows row (or none) as the tree's selection without a selection-change request.
    virtual void ShowSelection(CPmlTreeNode* row) = 0;

    /// The document's title (its folder) changed.
    virtual void TitleChanged(const std::string& title) = 0;
    /// The path was opened or saved: the recent-file list takes it.
    virtual void RecentFileAdded(const std::string& /*path*/) {}
};

}  // namespace pemlin
