// Test support for window layouts: what is cut off, outside its window or over another control,
// and the same test run again with the larger fonts that users choose.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "platform/gui/gui.h"

extern char** environ;

namespace platform::gui::testkit {

/// The smallest screen the programs are used on.
inline const wxSize kSmallScreen(1024, 768);

namespace layout {

inline std::string nameOf(const wxWindow& w) {
    return utf8Of(w.GetClassInfo()->GetClassName()) + " " + std::to_string(w.GetId()) + " \"" +
           utf8Of(w.GetLabel()) + "\"";
}

// The extent of a text of one or more lines in the window's font.
inline wxSize textExtent(const wxWindow& w, const wxString& text) {
    wxSize all(0, 0);
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        const wxSize one = w.GetTextExtent(line.empty() ? wxString("X") : line);
        all.x = std::max(all.x, one.x);
        all.y += std::max(one.y, w.GetCharHeight());
    }
    return all;
}

// The label a control draws, without its mnemonic marks.
inline wxString shownLabel(const wxWindow& w) {
    return wxControl::RemoveMnemonics(w.GetLabel());
}

// What of `w` is cut off: its text bigger than the room it has.
inline void checkText(const wxWindow& w, std::vector<std::string>& faults) {
    const wxSize room = w.GetClientSize();
    auto fault = [&](const wxSize& needed) {
        faults.push_back(nameOf(w) + ": text of " + std::to_string(needed.x) + "x" +
                         std::to_string(needed.y) + " in " + std::to_string(room.x) + "x" +
                         std::to_string(room.y));
    };
    if (dynamic_cast<const wxStaticText*>(&w) != nullptr ||
        dynamic_cast<const wxButton*>(&w) != nullptr ||
        dynamic_cast<const wxCheckBox*>(&w) != nullptr ||
        dynamic_cast<const wxRadioButton*>(&w) != nullptr) {
        const wxString label = shownLabel(w);
        if (label.empty()) {
            return;
        }
        const wxSize needed = textExtent(w, label);
        // The toolkit measures a label's text in fractions of a pixel and may round it one
        // pixel below what the text extent says: that cuts nothing off.
        if (needed.x > room.x + 1 || needed.y > room.y + 1) {
            fault(needed);
        }
    } else if (auto* edit = dynamic_cast<const wxTextCtrl*>(&w);
               edit != nullptr && edit->IsSingleLine() && !edit->HasFlag(wxBORDER_NONE)) {
        // A line of text and the theme's padding of four pixels above and below it.
        const wxSize needed(0, edit->GetCharHeight() + 8);
        if (needed.y > room.y) {
            fault(needed);
        }
    }
}

inline void checkChildren(const wxWindow& parent, std::vector<std::string>& faults) {
    std::vector<const wxWindow*> shown;
    for (const wxWindow* child : parent.GetChildren()) {
        if (!child->IsTopLevel() && child->IsShown()) {
            shown.push_back(child);
        }
    }
    // A scrolled window's content may lie beyond what it shows, not beyond where it scrolls.
    const auto* scroller = dynamic_cast<const wxScrollHelperBase*>(&parent);
    const bool scrolled = scroller != nullptr;
    const wxRect room(parent.GetClientSize());
    for (size_t i = 0; i < shown.size(); ++i) {
        const wxWindow& child = *shown[i];
        const wxRect r = child.GetRect();
        // A frame's status bar stands below its client area.
        const auto* frame = dynamic_cast<const wxFrame*>(&parent);
        const bool bar =
            frame != nullptr && &child == static_cast<const wxWindow*>(frame->GetStatusBar());
        if (!scrolled && !bar && !room.Contains(r) && r.width > 0 && r.height > 0) {
            faults.push_back(nameOf(child) + ": at " + std::to_string(r.x) + "," +
                             std::to_string(r.y) + " size " + std::to_string(r.width) + "x" +
                             std::to_string(r.height) + " outside " + nameOf(parent) + " of " +
                             std::to_string(room.width) + "x" + std::to_string(room.height));
        }
        if (scrolled && r.width > 0 && r.height > 0) {
            const wxRect content(scroller->CalcUnscrolledPosition(r.GetPosition()), r.GetSize());
            const wxRect reach(parent.GetVirtualSize());
            if (!reach.Contains(content)) {
                faults.push_back(
                    nameOf(child) + ": at " + std::to_string(content.x) + "," +
                    std::to_string(content.y) + " size " + std::to_string(content.width) + "x" +
                    std::to_string(content.height) + " beyond the scrolling of " + nameOf(parent) +
                    " over " + std::to_string(reach.width) + "x" + std::to_string(reach.height));
            }
        }
        // A group box stands around its neighbours.
        if (dynamic_cast<const wxStaticBox*>(&child) == nullptr) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const wxWindow& other = *shown[j];
                if (dynamic_cast<const wxStaticBox*>(&other) == nullptr &&
                    r.Intersects(other.GetRect())) {
                    faults.push_back(nameOf(child) + " overlaps " + nameOf(other));
                }
            }
        }
        checkText(child, faults);
        checkChildren(child, faults);
    }
}

}  // namespace layout

/// What is wrong with the layout of the top-level window `top` as it stands: a control whose
/// label or line of text is bigger than the control, a control that reaches outside the
/// window it stands in (or in a scrolled window, beyond where it scrolls), controls that overlap
/// each other, and a window (or the size its sizer needs) bigger than `screen`. Empty when
/// nothing is.
inline std::vector<std::string> layoutFaults(const wxTopLevelWindow& top,
                                             wxSize screen = kSmallScreen) {
    std::vector<std::string> faults;
    wxSize size = top.GetSize();
    if (const wxSizer* sizer = top.GetSizer()) {
        const wxSize needed = top.ClientToWindowSize(const_cast<wxSizer*>(sizer)->CalcMin());
        size.IncTo(needed);
    }
    if (size.x > screen.x || size.y > screen.y) {
        faults.push_back(layout::nameOf(top) + ": " + std::to_string(size.x) + "x" +
                         std::to_string(size.y) + " on a screen of " + std::to_string(screen.x) +
                         "x" + std::to_string(screen.y));
    }
    layout::checkChildren(top, faults);
    return faults;
}

/// The faults as one text, a line each, for a test's message.
inline std::string joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) {
        all += f + "\n";
    }
    return all;
}

/// The larger font of this test process, when it runs again under runWithLargeFonts: "font"
/// (the desktop's font at 14 points), "scale" (text scaled by half again) or "both" (the font
/// at 14 points scaled by half again, about 21 points); else empty.
inline std::string largeFontRun() {
    const char* run = std::getenv("MIRABUS_LARGE_FONT_RUN");
    return run != nullptr ? run : "";
}

namespace layout {

// A process started with `argv` and `env`, or -1.
inline pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env,
                   const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (std::string& a : argv) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) == 0 ? pid
                                                                                          : -1;
}

// This process's environment without the variables that `names` start.
inline std::vector<std::string> environmentWithout(std::initializer_list<const char*> names) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool dropped = false;
        for (const char* name : names) {
            dropped = dropped || std::strncmp(*e, name, std::strlen(name)) == 0;
        }
        if (!dropped) {
            env.emplace_back(*e);
        }
    }
    return env;
}

// An X server with a screen of `size` for as long as it lives; its display is empty when it
// did not start.
class SmallScreen {
public:
    explicit SmallScreen(wxSize size) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        server_ = spawn(
            {"Xvfb", "-displayfd", "3", "-screen", "0",
             std::to_string(size.x) + "x" + std::to_string(size.y) + "x24", "-nolisten", "tcp"},
            environmentWithout({}), &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char number[16] = {};
        size_t got = 0;
        for (ssize_t n; server_ > 0 && got + 1 < sizeof number &&
                        (n = ::read(fds[0], number + got, sizeof number - 1 - got)) > 0;) {
            got += static_cast<size_t>(n);
            if (std::memchr(number, '\n', got) != nullptr) {
                break;
            }
        }
        ::close(fds[0]);
        if (got > 0 && number[0] >= '0' && number[0] <= '9') {
            display_ = ":" + std::to_string(std::atoi(number));
        }
    }
    ~SmallScreen() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t server_ = -1;
    std::string display_;
};

}  // namespace layout

/// Runs the current test again, in a child of this test program on an X server of its own
/// with a screen of `screen`, once with each larger font; returns a line for each run that
/// failed (the child's own messages go to standard output). Called in such a run, does
/// nothing.
inline std::vector<std::string> runWithLargeFonts(wxSize screen = kSmallScreen) {
    if (!largeFontRun().empty()) {
        return {};
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    layout::SmallScreen server(screen);
    if (server.display().empty()) {
        return {"the X server of a small screen did not start"};
    }
    std::string dir = (std::filesystem::temp_directory_path() / "mirabus-fonts-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        return {"cannot make a settings folder"};
    }
    std::filesystem::create_directories(dir + "/gtk-3.0");
    std::ofstream(dir + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name=Sans 14\n";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> failures;
    // Users choose a larger font, a larger scale of text, or both at once.
    const struct {
        const char* name;
        bool font;
        bool scale;
    } kRuns[] = {{"font", true, false}, {"scale", false, true}, {"both", true, true}};
    for (const auto& run : kRuns) {
        std::vector<std::string> env =
            layout::environmentWithout({"XDG_CONFIG_HOME=", "GDK_DPI_SCALE=", "DISPLAY="});
        env.push_back(std::string("MIRABUS_LARGE_FONT_RUN=") + run.name);
        env.push_back("DISPLAY=" + server.display());
        if (run.font) {
            env.push_back("XDG_CONFIG_HOME=" + dir);
        }
        if (run.scale) {
            env.push_back("GDK_DPI_SCALE=1.5");
        }
        std::fflush(stdout);
        // In the settings folder: the test program's own working folder may be gone (a test
        // before removed it), and the test framework refuses to start without one.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        const pid_t pid = layout::spawn({self, filter}, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            failures.push_back(std::string("the run with the larger ") + run.name + " failed");
        }
    }
    std::filesystem::remove_all(dir);
    return failures;
}

}  // namespace platform::gui::testkit
