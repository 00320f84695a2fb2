// Fuzz target: a command line from the input (arguments split at NUL bytes) carried across the
// toolkit's start and read as the standard switches: every argument comes back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/gui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"program"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    platform::gui::ProgramArguments arguments(static_cast<int>(argv.size()), argv.data());
    std::vector<std::string> back;
    for (size_t i = 1; i < args.size(); ++i) {
        const char* shown = arguments.forToolkit()[i];
        back.push_back(arguments.bytesOf(wxString::FromAscii(shown)));
        if (back.back() != args[i]) {
            std::abort();  // an argument did not cross whole
        }
    }
    const platform::gui::CommandLineInfo info = platform::gui::parseCommandLine(back);
    if (!info.fileName.empty() &&
        std::find(back.begin(), back.end(), info.fileName) == back.end()) {
        std::abort();  // a file name that was never given
    }
    return 0;
}
