// The report wizard on screen: a dialog with one panel a page and the four wizard buttons, a
// passive view of the sheet's page models.
#pragma once

#include <atomic>
#include <map>
#include <memory>

#include <wx/dialog.h>
#include <wx/simplebook.h>

#include "quirram/wizard/sheet.h"
#include "quirram/wizard/shown_controls.h"

class wxButton;
class wxPanel;
class wxScrolledWindow;
class wxSizer;

namespace quirram {

/// The window's side of a report run: log lines and the Finish request are carried to the
/// window thread; prompts and boxes are shown there while the worker waits for the answer.
class CWxReportUi : public IReportUi {
public:
    void Log(int level, const std::string& text) override;
    Answer AskAbortRetryIgnore(const std::string& text) override;
    void Message(const std::string& text, BoxIcon icon) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void EnableFinish() override;

    /// The dialog that shows the run; null while none does (calls then only wait or log).
    void SetDialog(class CWizardDialog* dialog) { shared_->dialog.store(dialog); }
    /// From now on every prompt is answered Abort at once, so a worker never waits on a
    /// window that is going away.
    void Close() { shared_->closing.store(true); }
    ~CWxReportUi() override { Close(); }

private:
    // What calls carried to the window thread read when they run, perhaps after this object
    // is gone: they hold it by a shared pointer.
    struct Shared {
        std::atomic<class CWizardDialog*> dialog{nullptr};
        std::atomic<bool> closing{false};
        // A refresh of the log is on its way: lines that come meanwhile ride along with it.
        std::atomic<bool> logPending{false};
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

/// The folder browser and the file dialogs of the desktop.
class CWxFolderBrowser : public IFolderBrowser {
public:
    explicit CWxFolderBrowser(wxWindow** owner) : owner_(owner) {}
    std::optional<std::string> BrowseFolder(const std::string& title, uint32_t flags,
                                            const std::string& start) override;

private:
    wxWindow** owner_;
};

class CWxFileDialog : public IFileDialog {
public:
    explicit CWxFileDialog(wxWindow** owner) : owner_(owner) {}
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;

private:
    wxWindow** owner_;
};

/// The wizard's window. Control ids are the pages' own; each page's controls live on its panel.
class CWizardDialog : public wxDialog {
public:
    /// Button ids of the wizard.
    enum { kBackButton = wxID_BACKWARD, kNextButton = wxID_FORWARD, kFinishButton = wxID_APPLY };

    CWizardDialog(CSheet& sheet, CWxReportUi& ui, wxWindow* parent = nullptr);
    ~CWizardDialog() override;

    /// Shows the first page and runs the wizard; wxID_OK after Finish, wxID_CANCEL otherwise.
    int RunModal();

    /// The panel of a page by dialog id.
    wxPanel* GetPagePanel(int dialogId) const;
    wxPanel* GetActivePanel() const;
    CSheet& GetSheet() { return sheet_; }

    /// Copies the active page's state into its widgets and sets the buttons.
    void RefreshPage();
    /// Brings the log edit up to date.
    void RefreshLog();

    /// What the buttons do; tests call them too.
    void PressNext();
    void PressBack();
    void PressFinish();
    void PressCancel();

private:
    void BuildPage(int dialogId);
    void OnWidget(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void ShowActive();
    /// Makes the window as large as its pages now need (a long set name, a long explanation),
    /// never smaller and never past its display, and lays it out.
    void GrowToFit();
    /// Makes each page that would make the window larger than its display smaller (FitPage), so
    /// that the buttons below the pages stay on the screen.
    void FitScreen();
    /// Fits page `dialogId` into `room`, as far as it can: its picture gives way; then its
    /// explanation, log and long choice get narrower; its lists and log shorter, down to three
    /// lines; and the controls beside the picture scroll.
    void FitPage(int dialogId, wxSize room);
    /// Makes the explanation of page `dialogId` as tall as its text needs at the width it has;
    /// true when its height changed.
    bool FitExplanation(int dialogId);
    /// Keeps the keyboard on a control that can take it and Enter on the button that goes on.
    void KeepFocus();
    void EndWizard(int result);

    CSheet& sheet_;
    CWxReportUi& ui_;
    wxSimplebook* book_ = nullptr;
    std::map<int, wxPanel*> panels_;
    std::map<int, wxSizer*> columns_;            // by dialog id: the controls beside the picture
    std::map<int, wxScrolledWindow*> scrolled_;  // by dialog id: the pane that scrolls them
    std::map<int, size_t> pageIndex_;
    wxButton* back_ = nullptr;
    wxButton* next_ = nullptr;
    wxButton* finish_ = nullptr;
    wxButton* cancel_ = nullptr;
    bool updating_ = false;
    std::map<int, CShownControls> shown_;  // by dialog id: what each page's panel shows
    bool layoutPending_ = true;            // a page was shown: lay it out at the next refresh
    wxWindow* focused_ = nullptr;          // the wizard's window that last took the keyboard
    CProgressLog::ViewState logShown_;     // what the log edit shows of the sheet's log
};

}  // namespace quirram
