// Start-up switches, message boxes, placement and help requests of the window programs.
#include "platform/gui/gui.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <mutex>

#include <wx/display.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "platform/base/case.h"
#include "platform/base/latin1.h"
#include "platform/gui/message_dialog.h"

namespace platform::gui {

namespace {

struct Hooks {
    std::mutex mutex;
    MessageBoxHandler messageBox;
    HelpHandler help;
    std::string caption;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

int showWithToolkit(const MessageBoxRequest& r) {
    long style = r.style;
    // As the toolkit's own box: an icon unless none is asked for.
    if ((style & wxICON_NONE) == 0 && (style & wxICON_MASK) == 0) {
        style |= (style & wxYES) != 0 ? wxICON_QUESTION : wxICON_INFORMATION;
    }
    // The box wraps its lines itself, inside words too, at the width it has.
    MessageDialog box(r.parent, textWithPathToWx(r.text), toWx(r.caption), style);
    return showMessageDialog(box);
}

}  // namespace

wxString toWx(std::string_view latin1) {
    return wxString(latin1.data(), wxConvISO8859_1, latin1.size());
}

std::string fromWx(const wxString& text, bool* lossless) {
    return platform::base::utf8ToLatin1(utf8Of(text), lossless);
}

std::string utf8Of(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

namespace {

// File names here are UTF-8 bytes; a byte that is no UTF-8 maps to a private character of its
// own and back, so any name the file system holds crosses whole.
const wxMBConv& pathConversion() {
    static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}

// Where the conversion above puts a byte that is no UTF-8.
constexpr wxUint32 kStrayByteBase = 0x100000;

}  // namespace

wxString pathToWx(std::string_view path) {
    return wxString(path.data(), pathConversion(), path.size());
}

std::string pathFromWx(const wxString& text) {
    wxScopedCharBuffer bytes = text.mb_str(pathConversion());
    return std::string(bytes.data(), bytes.length());
}

wxString pathToShow(std::string_view path) {
    const std::string shown = platform::base::pathAsShown(path);
    return wxString::FromUTF8(shown.data(), shown.size());
}

wxString textWithPathToWx(std::string_view text) {
    wxString shown = pathToWx(text);
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        const wxUint32 c = (*it).GetValue();
        if (c >= kStrayByteBase && c < kStrayByteBase + 0x100) {
            *it = wxUniChar(c - kStrayByteBase);  // a Latin-1 byte of the text
        }
    }
    return shown;
}

wxString nameToWx(std::string_view name) {
    const wxString text = textWithPathToWx(name);
    wxString shown;
    shown.reserve(text.length());
    for (const wxUniChar ch : text) {
        const wxUint32 c = ch.GetValue();
        if (c >= 0x20 && c != 0x7F) {
            shown += ch;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += wxString::Format("\\x%02x", static_cast<unsigned>(c));
        }
    }
    return shown;
}

CommandLineInfo parseCommandLine(const std::vector<std::string>& args) {
    CommandLineInfo info;
    struct Switch {
        const char* word;
        bool CommandLineInfo::*flag;
    };
    static const Switch kSwitches[] = {
        {"Embedding", &CommandLineInfo::embedding},
        {"Automation", &CommandLineInfo::automation},
        {"Regserver", &CommandLineInfo::regserver},
        {"Unregserver", &CommandLineInfo::unregserver},
    };
    for (const std::string& arg : args) {
        bool led = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        bool known = false;
        if (led) {
            std::string_view word = std::string_view(arg).substr(1);
            for (const Switch& s : kSwitches) {
                if (platform::base::equalsNoCase(word, s.word)) {
                    info.*s.flag = true;
                    known = true;
                }
            }
        }
        // Other '-' words are switches of no meaning here; a '/' word is a path.
        if (known) {
            continue;
        }
        if (led && arg[0] == '-') {
            info.unknownSwitches.push_back(arg);
            continue;
        }
        if (info.fileName.empty()) {
            info.fileName = arg;
        }
    }
    return info;
}

CommandLineInfo parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i] ? argv[i] : "");
    }
    return parseCommandLine(args);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    std::swap(hooks().messageBox, handler);
    return handler;
}

void setMessageBoxCaption(std::string caption) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().caption = std::move(caption);
}

namespace {

int show(MessageBoxRequest request) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        handler = hooks().messageBox;
        if (request.caption.empty()) {
            request.caption = hooks().caption;
        }
    }
    return handler ? handler(request) : showWithToolkit(request);
}

}  // namespace

int messageBox(const std::string& text, long style, wxWindow* parent) {
    MessageBoxRequest r;
    r.text = text;
    r.style = style;
    r.parent = parent;
    return show(std::move(r));
}

int messageBox(MessageBoxRequest request) {
    return show(std::move(request));
}

int messageBoxId(const StringTable& table, unsigned id, long style, wxWindow* parent) {
    MessageBoxRequest r;
    r.text = table ? table(id) : std::string();
    r.style = style;
    r.stringId = id;
    r.parent = parent;
    return show(std::move(r));
}

int titleBarWidth(const wxWindow& window, const wxString& title) {
    // Window managers draw titles bold, and a little larger than the dialog's text.
    wxFont font = window.GetFont().Bold();
    font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
    int text = 0;
    int height = 0;
    window.GetTextExtent(title, &text, &height, nullptr, nullptr, &font);
    // The close, minimise and maximise buttons and the bar's margins.
    const int buttons = 4 * window.FromDIP(32);
    return text + buttons;
}

WindowPlacement capturePlacement(const wxTopLevelWindow& window) {
    wxRect r = window.GetRect();
    return WindowPlacement{r.x, r.y, r.width, r.height};
}

void applyPlacement(wxTopLevelWindow& window, const WindowPlacement& placement, wxSize minimum) {
    wxRect r(placement.left, placement.top, std::max(placement.width, minimum.x),
             std::max(placement.height, minimum.y));
    bool shown = false;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        if (wxDisplay(i).GetGeometry().Intersects(r)) {
            shown = true;
            break;
        }
    }
    if (!shown) {
        wxRect area = wxDisplay(0u).GetClientArea();
        r.x = area.x;
        r.y = area.y;
        r.width = std::min(r.width, area.width);
        r.height = std::min(r.height, area.height);
    }
    window.SetSize(r);
}

HelpHandler setHelpHandler(HelpHandler handler) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    std::swap(hooks().help, handler);
    return handler;
}

bool showHelpContext(const std::string& file, int context) {
    HelpHandler handler;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        handler = hooks().help;
    }
    return handler ? handler(file, context) : false;
}

namespace {

// Marks an argument that travels through the toolkit as its number; no one types a control
// character into a command line.
constexpr std::string_view kArgumentToken = "\x01mirabus-argument-";

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The arguments of the running program, while runProgram runs it.
const ProgramArguments* gProgramArguments = nullptr;

}  // namespace

ProgramArguments::ProgramArguments(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        bytes_.emplace_back(argv[i] ? argv[i] : "");
        const std::string& arg = bytes_.back();
        // An argument that merely looks like a token travels as one too, so that no token
        // can stand for two arguments.
        const bool plain = i == 0 || (isAscii(arg) && !arg.starts_with(kArgumentToken));
        shown_.push_back(plain ? arg : std::string(kArgumentToken) + std::to_string(i));
    }
    for (std::string& arg : shown_) {
        toolkit_.push_back(arg.data());
    }
    toolkit_.push_back(nullptr);
}

std::string ProgramArguments::bytesOf(const wxString& toolkitArgument) const {
    const std::string text = pathFromWx(toolkitArgument);
    if (text.starts_with(kArgumentToken)) {
        std::size_t index = 0;
        const std::string_view number = std::string_view(text).substr(kArgumentToken.size());
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), index);
        if (ec == std::errc() && end == number.data() + number.size() && index > 0 &&
            index < shown_.size() && shown_[index] == text) {
            return bytes_[index];
        }
    }
    return text;
}

int runProgram(int argc, char** argv) {
    ProgramArguments arguments(argc, argv);
    gProgramArguments = &arguments;
    int count = argc;
    const int rc = wxEntry(count, arguments.forToolkit().data());
    gProgramArguments = nullptr;
    return rc;
}

bool Application::Initialize(int& argc, wxChar** argv) {
    wxLog* previous = wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxApp::Initialize(argc, argv)) {
        delete previous;
        return false;  // standard error keeps the reason, and the toolkit's end flushes it there
    }
    // Started, messages go to the target that the toolkit makes for windows again.
    delete wxLog::SetActiveTarget(previous);
    return true;
}

bool Application::OnInit() {
    // Numbers become text in the C locale only; GTK sets the user's locale at start.
    std::setlocale(LC_NUMERIC, "C");
    // The toolkit has removed its own options; what is left are the program's.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(gProgramArguments ? gProgramArguments->bytesOf(argv[i])
                                         : pathFromWx(argv[i]));
    }
    commandLine_ = parseCommandLine(args);
    return InitInstance();
}

}  // namespace platform::gui
