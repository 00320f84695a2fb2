// What the host's command logic asks of the windows around it.
#pragma once

#include <string>

namespace tamvel {

/// Message box kinds of the host.
enum class BoxKind { Error, Exclamation, Question };
/// Answers of a message box; a question has Yes and No, every other box OK.
enum class BoxAnswer { Ok, Yes, No };

/// One file dialog as the catalog commands ask for it.
struct FileDialogRequest {
    bool save = false;             ///< save-file dialog (New Catalog), else open-file
    std::string title;             ///< empty: the toolkit's default title
    std::string initialFolder;     ///< empty: the toolkit's default folder
    std::string proposedName;      ///< empty: none
    std::string defaultExtension;  ///< "*.cat"
    std::string filter;            ///< "All Catalog Files (*.cat)|*.cat||"
};

/// The windows' side of the host: boxes owned by the view, focus, repaint, file dialogs.
class HostUi {
public:
    virtual ~HostUi() = default;
    /// Shows a box owned by the view; `stringId` names the text for tests (0 for none).
    virtual BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxKind kind,
                                 unsigned stringId) = 0;
    /// Gives the keyboard focus back to the view.
    virtual void focusView() = 0;
    /// Asks the view for a repaint and relayout.
    virtual void requestRepaint() = 0;
    /// Shows a file dialog; false on Cancel, else the chosen path in `*path`.
    virtual bool fileDialog(const FileDialogRequest& request, std::string* path) = 0;
    /// Whether a file exists.
    virtual bool fileExists(const std::string& path) = 0;
    /// Shows or ends the wait cursor.
    virtual void waitCursor(bool on) = 0;
};

}  // namespace tamvel
