// Brindo's application: shows the converter dialog once and ends when it closes.
#include "brindo/converter_dialog_model.h"
#include "brindo/file_size_limit.h"
#include "brindo_dlg.h"
#include "platform/gui/gui.h"

namespace brindo {
namespace {

/// The engine's message-box request through the shared message boxes.
int showMessage(const std::string& text, const std::string& caption, int type) {
    long style = (type & 0xF) == kMbYesNo ? wxYES_NO : wxOK;
    if ((type & 0xF0) == kMbIconExclamation) {
        style |= wxICON_EXCLAMATION;
    }
    if (!caption.empty()) {
        platform::gui::setMessageBoxCaption(caption);
    }
    const int answer = platform::gui::messageBox(text, style);
    platform::gui::setMessageBoxCaption("Brindo");
    return answer == wxYES ? kIdYes : answer == wxNO ? kIdNo : kIdOk;
}

/// The dialog ran and closed: the program ended as it should, though its start said no main
/// loop follows, which the toolkit counts as a failed start.
bool gDialogClosed = false;

}  // namespace

class CBrindoApp : public platform::gui::Application {
public:
    bool InitInstance() override {
        platform::gui::setMessageBoxCaption("Brindo");
        FailWritesPastTheFileSizeLimit();
        CResourceConverter converter;
        converter.SetConfirm([](const std::string& question, const std::string& caption) {
            return showMessage(question, caption, kMbYesNo | kMbIconExclamation) == kIdYes;
        });
        CBrindoDlgModel model(converter, showMessage);
        model.Reload();
        CBrindoDlg dialog(nullptr, model);
        SetTopWindow(&dialog);
        dialog.ShowModal();
        gDialogClosed = true;
        // The dialog was the whole program: no main loop follows.
        return false;
    }
};

}  // namespace brindo

wxIMPLEMENT_APP_NO_MAIN(brindo::CBrindoApp);

int main(int argc, char** argv) {
    const int rc = platform::gui::runProgram(argc, argv);
    return brindo::gDialogClosed ? 0 : rc;
}
