// The resource editor host's program.
#include <cstdlib>
#include <memory>

#include <wx/app.h>

#include "host_start.h"
#include "platform/gui/gui.h"

namespace tamvel {

namespace {

/// A second start of the session ends with success once it has raised the first, and so does
/// a start that only registered or unregistered the class.
bool gEndsWell = false;

}  // namespace

class CVarselTamvelApp : public platform::gui::Application {
public:
    bool InitInstance() override {
        start_ = std::make_unique<HostStart>();
        switch (start_->run(commandLine(), [this] { ExitMainLoop(); })) {
            case HostStart::Outcome::Window:
                return true;
            case HostStart::Outcome::Serving:
                SetExitOnFrameDelete(false);
                return true;
            case HostStart::Outcome::SecondStart:
            case HostStart::Outcome::Registered:
                gEndsWell = true;
                return false;
            case HostStart::Outcome::CheckFailed:
                std::exit(-4);
            case HostStart::Outcome::Failed:
                break;
        }
        return false;
    }

    int OnExit() override {
        start_.reset();
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<HostStart> start_;
};

}  // namespace tamvel

wxIMPLEMENT_APP_NO_MAIN(tamvel::CVarselTamvelApp);

int main(int argc, char** argv) {
    int rc = platform::gui::runProgram(argc, argv);
    return tamvel::gEndsWell ? 0 : rc;
}
