// Windows of the host as its tests see them: boxes, focus, repaint and scripted file dialogs.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "host_ui.h"

namespace tamvel::testing {

struct ShownBox {
    unsigned id;
    std::string caption;
    BoxKind kind;
    std::string text;
};

class FakeUi : public HostUi {
public:
    std::vector<ShownBox> boxes;
    std::vector<FileDialogRequest> dialogs;
    /// Answers of the file dialogs in order; "" is Cancel.
    std::deque<std::string> picks;
    std::set<std::string> existing;
    BoxAnswer questionAnswer = BoxAnswer::Yes;
    int focusCount = 0;
    int repaintCount = 0;
    int waitCursorOn = 0;
    /// How many wait cursors are shown now, and were when each box came up.
    int waitDepth = 0;
    std::vector<int> waitDepthAtBoxes;

    BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxKind kind,
                         unsigned id) override {
        boxes.push_back({id, caption, kind, text});
        waitDepthAtBoxes.push_back(waitDepth);
        return kind == BoxKind::Question ? questionAnswer : BoxAnswer::Ok;
    }
    void focusView() override { ++focusCount; }
    void requestRepaint() override { ++repaintCount; }
    bool fileDialog(const FileDialogRequest& request, std::string* path) override {
        dialogs.push_back(request);
        if (picks.empty() || picks.front().empty()) {
            if (!picks.empty()) {
                picks.pop_front();
            }
            return false;
        }
        *path = picks.front();
        picks.pop_front();
        return true;
    }
    bool fileExists(const std::string& path) override { return existing.count(path) > 0; }
    void waitCursor(bool on) override {
        waitCursorOn += on ? 1 : 0;
        waitDepth += on ? 1 : -1;
    }
};

}  // namespace tamvel::testing
