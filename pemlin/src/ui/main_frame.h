// The editor's main window: menus, tool bar, status bar and the two panes over one document.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/aui/aui.h>
#include <wx/cmndata.h>
#include <wx/fdrepdlg.h>
#include <wx/frame.h>
#include <wx/splitter.h>

#include "pemlin/app_settings.h"
#include "pemlin/pml_doc.h"
#include "pemlin/pml_ui.h"
#include "pemlin/profile.h"

class wxPrintout;

namespace pemlin::ui {

class CClipboardWatch;
class CPmlEdit;
class CPmlEditPane;
class CPmlTreeView;

/// The frame owns the document and is its window side.
class CMainFrame : public wxFrame, public CPmlUi {
public:
    /// profile: where the per-user settings live (the program's own by default).
    explicit CMainFrame(CProfile profile = CProfile());
    ~CMainFrame() override;

    CPmlDoc& Doc() { return *doc_; }
    CPmlTreeView* TreeView() const { return treeView_; }
    CPmlEdit* Editor() const;
    CPmlEditPane* EditorPane() const { return editPane_; }
    wxSplitterWindow* Splitter() const { return splitter_; }
    const CRecentFileList& RecentFiles() const { return recent_; }

    /// Asks the user for a file to open (save false) or to save to; "" when cancelled.
    using FileChooser = std::function<std::string(bool save)>;
    /// Replaces the file dialogs (tests choose files without them).
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    /// Prints the pages of a printout; false when nothing was printed. By default the toolkit's
    /// print dialog asks where to.
    using Printer = std::function<bool(wxPrintout& printout)>;
    /// Replaces how pages are printed (tests print into a file without the dialog).
    void SetPrinter(Printer printer) { print_ = std::move(printer); }

    /// The tool bar, docked at the top at first; the user may dock it on any side.
    wxAuiToolBar* ToolBar() const { return toolBar_; }
    wxAuiManager& Docking() { return docking_; }

    /// Status pane 0.
    void SetStatusText(const std::string& text) override;
    using wxFrame::SetStatusText;

    // CPmlUi
    Answer Message(const std::string& text, MsgIcon icon, Buttons buttons = Buttons::Ok) override;
    void SetBusy(bool busy) override;
    std::string EditorText() override;
    void SetEditorText(const std::string& text) override;
    void ResetEditor() override;
    void EnableEditor(bool enable) override;
    void TreeRebuilt() override;
    void RowChanged(CPmlTreeNode& row) override;
    void RowDeleting(CPmlTreeNode& row) override;
    void ShowSelection(CPmlTreeNode* row) override;
    void TitleChanged(const std::string& title) override;
    void RecentFileAdded(const std::string& path) override;

private:
    void CreateMenus();
    void CreateToolBarButtons();
    void RebuildRecentMenu();
    bool InsertAllowed() const;

    void OnOpen(wxCommandEvent&);
    void OnRecent(wxCommandEvent& event);
    void OnSave(wxCommandEvent&);
    void OnSaveAs(wxCommandEvent&);
    void OnPrint(wxCommandEvent&);
    void OnExit(wxCommandEvent&);
    void OnAbout(wxCommandEvent&);
    void OnEdit(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnBookmark(wxCommandEvent& event);
    void OnToggleBar(wxCommandEvent& event);
    void OnPane(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    /// The id that the status pane shows for the current row.
    std::string CurrentRowId() const;
    /// Selects the next match; report: the status pane says whether there was one.
    bool Find(const wxString& text, int flags, bool forward, bool report = true);

    wxAuiManager docking_;
    wxAuiToolBar* toolBar_ = nullptr;
    CProfile profile_;
    CRecentFileList recent_;
    wxSplitterWindow* splitter_ = nullptr;
    CPmlTreeView* treeView_ = nullptr;
    CPmlEditPane* editPane_ = nullptr;
    wxMenu* fileMenu_ = nullptr;
    std::unique_ptr<CPmlDoc> doc_;
    wxFindReplaceData findData_;
    wxFindReplaceDialog* findDialog_ = nullptr;
    int busy_ = 0;
    int treeWidth_ = 0;  ///< the tree's width until the user moves the sash, then 0
    FileChooser chooseFile_;
    std::unique_ptr<CClipboardWatch> clipboard_;  ///< what Paste could take
    wxPrintDialogData printSetup_;                ///< the user's choices of the last print
    Printer print_;
};

}  // namespace pemlin::ui
