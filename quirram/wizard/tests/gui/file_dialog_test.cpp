// The desktop's file dialog as the Server page asks for it, answered with real keys.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"
#include "user_hand.h"
#include "wizard_dialog.h"

namespace wizardtest {
namespace {

namespace fs = std::filesystem;

/// What the dialog answers when the user presses Return on it as it opened.
std::optional<std::string> SaveAsItOpens(const quirram::FileDialogRequest& request) {
    wxWindow* owner = nullptr;
    quirram::CWxFileDialog files(&owner);
    std::optional<std::string> chosen;
    std::atomic<bool> closed{false};
    usertest::PlayUser([&] {
        usertest::OnWindowThread([&] {
            // ChooseFile returns only when the dialog has closed. Queued with CallAfter, it lets
            // the function given to OnWindowThread return first, and the script goes on to press
            // the key; called directly, it would hold up the script that has to close the dialog.
            wxTheApp->CallAfter([&] {
                chosen = files.ChooseFile(request);
                // Set after the answer is stored, so whoever sees the flag can rely on the answer
                // being complete.
                closed = true;
            });
            return true;
        });
        ASSERT_TRUE(usertest::FocusWindowNamed("Select a file")) << "no dialog came";
        usertest::Xdo({"key", "--delay", "100", "Return"});
        if (!usertest::WaitForFlag(closed)) {
            ADD_FAILURE() << "Return did not close the dialog";
            // Escape takes the dialog away after a failure, since the queued call still refers to
            // this function's locals.
            usertest::Xdo({"key", "Escape"});
            usertest::WaitForFlag(closed);
        }
    });
    return chosen;
}

TEST(FileDialog, SavingTheStartPageAsItOpensKeepsTheFolderAsked) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "out/run1");
    struct Case {
        const char* name;
        std::string folder;
        std::string answer;
    };
    // Only out/run1 exists beforehand. The last case must join its folder and name with one slash,
    // not two.
    const Case cases[] = {
        {"a folder that is there", dir / "out/run1", dir / "out/run1/index.html"},
        {"a folder not made yet", dir / "out/run2", dir / "out/run2/index.html"},
        {"two levels not made yet", dir / "out/run3/day1", dir / "out/run3/day1/index.html"},
        {"with a slash at its end", dir / "out/run4/", dir / "out/run4/index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quirram::FileDialogRequest request;
        request.save = true;
        request.initialName = "index.html";
        request.initialFolder = c.folder;
        request.defaultExtension = "html";
        request.filter = "HTML Files (*htm; *html)|*.htm;*html|All Files (*.*)|*.*||";
        // A cancelled dialog gives an empty optional, which differs from every expected answer.
        EXPECT_EQ(SaveAsItOpens(request), std::optional<std::string>(c.answer));
    }
}

}  // namespace
}  // namespace wizardtest
