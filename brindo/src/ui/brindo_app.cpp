// Brindo's application: shows the converter dialog once and ends when it closes.
#include <wx/app.h>
#include <wx/msgdlg.h>

#include "brindo/converter_dialog_model.h"
#include "brindo_dlg.h"
#include "platform/base/latin1.h"

namespace brindo {
namespace {

wxString ui(const std::string& latin1) {
    return wxString::FromUTF8(platform::base::latin1ToUtf8(latin1));
}

int showMessage(const std::string& text, const std::string& caption, int type) {
    long style = wxOK | wxCENTRE;
    if ((type & 0xF) == kMbYesNo) {
        style = wxYES_NO | wxCENTRE;
    }
    if ((type & 0xF0) == kMbIconExclamation) {
        style |= wxICON_EXCLAMATION;
    }
    const int answer =
        wxMessageBox(ui(text), caption.empty() ? wxString("Brindo") : ui(caption), style);
    return answer == wxYES ? kIdYes : answer == wxNO ? kIdNo : kIdOk;
}

class CBrindoApp : public wxApp {
public:
    bool OnInit() override {
        if (!wxApp::OnInit()) {
            return false;
        }
        CResourceConverter converter;
        converter.SetConfirm([](const std::string& question, const std::string& caption) {
            return showMessage(question, caption, kMbYesNo | kMbIconExclamation) == kIdYes;
        });
        CBrindoDlgModel model(converter, showMessage);
        model.Reload();
        CBrindoDlg dialog(nullptr, model);
        SetTopWindow(&dialog);
        dialog.ShowModal();
        // The dialog was the whole program: no main loop follows.
        return false;
    }
};

}  // namespace
}  // namespace brindo

wxIMPLEMENT_APP(brindo::CBrindoApp);
