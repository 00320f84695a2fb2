// What the window programs share on top of wxWidgets: the start-up switches, message boxes from
// string-table ids, window placement, help requests and controls found by their control ids.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/app.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace platform::gui {

/// A Latin-1 string of the suite as the toolkit's text, and back. A character beyond Latin-1
/// becomes '?' and clears *lossless (when given): a caller that stores the text checks it, or
/// takes the text as UTF-8 (utf8Of) and converts it as its file can hold it.
wxString toWx(std::string_view latin1);
std::string fromWx(const wxString& text, bool* lossless = nullptr);

/// The toolkit's text as UTF-8, whole.
std::string utf8Of(const wxString& text);

/// A path as the file system names it (its bytes, UTF-8 on this system) as the toolkit's text,
/// and back: what a dialog or the command line gives names the file that exists, and what is
/// shown reads as the name. Bytes that are no UTF-8 survive the round trip (shown as private
/// characters).
wxString pathToWx(std::string_view path);
std::string pathFromWx(const wxString& text);

/// A path as the desktop shows a file's name (a window title, a menu entry): its bytes read as
/// UTF-8, and a byte that starts no character shown as U+FFFD. Only for showing; a text that is
/// read back as a path comes from pathToWx.
wxString pathToShow(std::string_view path);

/// A Latin-1 text that may carry a path's bytes (a message naming a file): every well-formed
/// UTF-8 sequence shows as its character, every other byte as its Latin-1 character.
wxString textWithPathToWx(std::string_view text);

/// A name as textWithPathToWx shows it, kept on one line: a control character (a line feed in
/// a file's name) shows as its escape ("\n", "\t", "\r", else "\x1f"), so a row or pane holding
/// it keeps a line's height and shows the whole name in any font.
wxString nameToWx(std::string_view name);

/// The framework's standard switches of a program's command line.
struct CommandLineInfo {
    bool embedding = false;    ///< "Embedding": started to serve an embedded object
    bool automation = false;   ///< "Automation": started by an automation client
    bool regserver = false;    ///< "Regserver": write the registration and end
    bool unregserver = false;  ///< "Unregserver": remove the registration and end
    std::string fileName;      ///< the first argument that is no switch, else empty
    /// The '-' words that are none of the switches above, in their order: a program that
    /// takes no other switch says so instead of starting as if it had not been given them.
    std::vector<std::string> unknownSwitches;

    /// Started by a client rather than by a user.
    bool serving() const { return embedding || automation; }
};

/// Reads the arguments after the program name. A switch is a whole argument: '-' or '/'
/// followed by the word, in any case ("/regserver", "-Automation"). A path that merely
/// contains a word ("/tmp/regserver.txt") is a file name, never a switch.
CommandLineInfo parseCommandLine(const std::vector<std::string>& args);
CommandLineInfo parseCommandLine(int argc, const char* const* argv);

/// One message box as the program asks for it.
struct MessageBoxRequest {
    std::string text;       ///< Latin-1; a path in it keeps the file system's bytes
    std::string caption;    ///< Latin-1; the application's title unless given
    long style = 0;         ///< wxOK, wxYES_NO, wxICON_... as for wxMessageBox
    unsigned stringId = 0;  ///< the string-table id of the text, 0 for a composed text
    wxWindow* parent = nullptr;
};

/// Shows a request and returns wxOK, wxYES, wxNO or wxCANCEL as wxMessageBox does.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

/// Replaces how message boxes are shown (tests record them); returns the previous handler.
/// An empty handler restores the toolkit's message box.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

/// The caption of boxes that name none: the program's title (Latin-1).
void setMessageBoxCaption(std::string caption);

int messageBox(const std::string& text, long style = wxOK, wxWindow* parent = nullptr);
/// Shows a request as it is given; an empty caption becomes the program's title.
int messageBox(MessageBoxRequest request);

/// A string table of one deliverable: the text of an id, empty when it has none.
using StringTable = std::function<std::string(unsigned id)>;

/// The text of `id` from `table` in a message box.
int messageBoxId(const StringTable& table, unsigned id, long style = wxOK,
                 wxWindow* parent = nullptr);

/// The width a top-level window needs for `title` to show whole in its title bar, beside the
/// bar's own buttons.
int titleBarWidth(const wxWindow& window, const wxString& title);

/// Position and size of a top-level window in screen pixels.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

WindowPlacement capturePlacement(const wxTopLevelWindow& window);

/// Moves and sizes the window; a placement that no display shows (a monitor that is gone) is
/// moved onto the primary display, and sizes below `minimum` are raised to it.
void applyPlacement(wxTopLevelWindow& window, const WindowPlacement& placement,
                    wxSize minimum = wxSize(100, 50));

/// A help request for a context of a help file. No help viewer ships with the suite: the
/// default handler only reports that nothing was shown.
using HelpHandler = std::function<bool(const std::string& file, int context)>;
HelpHandler setHelpHandler(HelpHandler handler);
bool showHelpContext(const std::string& file, int context);

/// The control with window id `id` among the descendants of `parent`, if it is a T.
template <class T>
T* findControl(const wxWindow* parent, int id) {
    return parent ? dynamic_cast<T*>(parent->FindWindow(id)) : nullptr;
}

/// The arguments of a program as the file system's bytes, across the toolkit's start. The
/// toolkit turns its arguments into text in the user's locale and drops or alters what that
/// cannot read (a Latin-1 name under a UTF-8 locale); so it is handed only ASCII: every other
/// argument travels as a token that `bytesOf` turns back into the argument's bytes. Its own
/// options (ASCII) reach it unchanged.
class ProgramArguments {
public:
    /// Keeps argv[1..argc-1]; argv[0] passes as it is.
    ProgramArguments(int argc, const char* const* argv);

    /// What the toolkit is given: argv[0] and the arguments, tokens in place of those that are
    /// not ASCII. The pointers live as long as this object.
    std::vector<char*>& forToolkit() { return toolkit_; }
    /// The bytes of an argument as the toolkit hands it back (a token or an ASCII argument).
    std::string bytesOf(const wxString& toolkitArgument) const;

private:
    std::vector<std::string> bytes_;
    std::vector<std::string> shown_;
    std::vector<char*> toolkit_;
};

/// A window program's main: starts the toolkit with the arguments kept as the file system's
/// bytes (Application::commandLine reads them) and returns its exit code.
int runProgram(int argc, char** argv);

/// Defines the program's application object and a main that runs it through runProgram.
#define MIRABUS_IMPLEMENT_APP(appclass)                 \
    wxIMPLEMENT_APP_NO_MAIN(appclass);                  \
    int main(int argc, char** argv) {                   \
        return ::platform::gui::runProgram(argc, argv); \
    }

/// Application base: reads the standard switches before the program's own start and keeps
/// numbers in the C locale whatever the toolkit set.
class Application : public wxApp {
public:
    /// Without a display the toolkit's refusal is written to standard error: shown as a box it
    /// would end the program on a toolkit error instead.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    /// The program's start; false ends the program.
    virtual bool InitInstance() = 0;
    const CommandLineInfo& commandLine() const { return commandLine_; }

private:
    CommandLineInfo commandLine_;
};

}  // namespace platform::gui
