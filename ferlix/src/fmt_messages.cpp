// Message texts of the engine by string id: the built-in English table or a language module.
#include "ferlix/fmt_messages.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sstream>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_trace.h"
#include "language_setting.h"

namespace ferlix {
namespace {

struct BuiltinText {
    unsigned id;
    const char* text;
};

// The library's own string table.
constexpr BuiltinText kBuiltin[] = {
    {103, "ferlix"},
    {1100, "  \r\n"},
    {1102, "Cannot open:"},
    {1103, "    File error is:"},
    {1104, "Input file:"},
    {1105, "Abnormal termination."},
    {1106, "Errors detected."},
    {1107, "Warnings generated."},
    {1108, "Compilation complete."},
    {1109, "Warning:"},
    {1110, "Error:"},
    {1111, "Fatal Error:"},
    {1112, "Unknown error level>:"},
    {1113, "Format type not found."},
    {1114, "Not supported."},
    {1115, "Invalid locale-specific format data."},
    {1116, "Type not found."},
    {1117, "Invalid type file."},
    {1118, "Reference enum scope could not be found."},
    {1119, "Entry not found in type file."},
    {1120, "Field not found in type file."},
    {1121, "Format file not found."},
    {1122, "Illegal string."},
    {1123, "Array index exceeds array size."},
    {1124, "Format specification not found."},
    {1125, "Compilation of format file failed."},
    {1126, "Format operation succeeded."},
    {1127, "    Specified format does not support data pokes."},
    {1128, "Illegal data on format:"},
    {1129, "    Specified data is illegal or out of range."},
    {1130, "    Error occurred translating data."},
    {1131, "    Format specification for data is not compatible with data declaration."},
    {1132, "    Specified string exceeds length specified for data field."},
    {1133, "    Specified data exceeds maximum size of target variable."},
    {1134, "    Error occurred translating data."},
    {1136, "    'text':"},
    {1137, "    'real':"},
    {1138, "    'int':"},
    {1139, "    'discrete':"},
    {1140, "Format specifier is not valid for the type/field."},
    {1141, "    Unrecognized literal specified for data field."},
    {1142, "    Non-unique enum substring was specified."},
    {1143, "    RAW input string too short to set value."},
    {1144, "Ferlix format file compiler"},
    {1157, "Invalid data value: '%ld', range is %ld to %ld"},
    {1158, " Field: '%s'"},
    {1159, " Field: %s Data: %ld"},
    {1160, " Data: %ld"},
    {1161, " Field: %s Data: %f"},
    {1162, " Data: %f"},
    {1163, " Field: %s Data: "},
    {1164, " Data: "},
};

constexpr std::size_t kMaxText = 1023;

// The translated texts of the loaded module; null means the built-in table. Built on first use,
// so the load step may run before or after the library's other static objects.
struct ModuleState {
    std::shared_mutex mutex;
    std::unique_ptr<const std::map<unsigned, std::string>> texts;
};

ModuleState& Module() {
    static ModuleState state;
    return state;
}

std::string Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[i + 1];
            if (n == 'n' || n == 'r' || n == 't' || n == '\\') {
                out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Reads "id<TAB>text" lines; blank lines and lines starting with '#' are skipped. Only texts of
// ids the library knows, with the same conversions as the English text, are kept.
bool ReadModule(const std::string& path, std::map<unsigned, std::string>* texts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab > 9) {
            continue;
        }
        unsigned id = 0;
        bool digits = true;
        for (std::size_t i = 0; i < tab; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
                digits = false;
                break;
            }
            id = id * 10 + static_cast<unsigned>(line[i] - '0');
        }
        if (!digits) {
            continue;
        }
        const char* english = BuiltinMessageText(id);
        if (english == nullptr) {
            continue;
        }
        std::string text = Unescape(line.substr(tab + 1));
        if (PrintfConversions(text) != PrintfConversions(english)) {
            continue;
        }
        if (text.size() > kMaxText) {
            text.resize(kMaxText);
        }
        (*texts)[id] = std::move(text);
    }
    return true;
}

// The folder of the file this code was loaded from (the library, or a test program).
std::string OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

const char* BuiltinMessageText(unsigned id) {
    for (const BuiltinText& t : kBuiltin) {
        if (t.id == id) {
            return t.text;
        }
    }
    return nullptr;
}

std::string GetMessageText(unsigned id) {
    {
        ModuleState& m = Module();
        std::shared_lock lock(m.mutex);
        if (m.texts) {
            auto it = m.texts->find(id);
            if (it != m.texts->end()) {
                return it->second;
            }
        }
    }
    // A module without a translation of an id leaves the English text in place.
    if (const char* text = BuiltinMessageText(id)) {
        return text;
    }
    fmtEngineTracer().Trace(kFmtTraceError, "String resource not found.");
    return {};
}

bool IsValidLanguageName(const std::string& language) {
    if (language.empty() || language.size() > 8) {
        return false;
    }
    for (char c : language) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) {
            return false;
        }
    }
    return true;
}

std::string LanguageModuleFileName(const std::string& baseName, const std::string& language) {
    return baseName + language + ".strings";
}

bool LoadLanguageModule(const std::string& folder, const std::string& language) {
    if (!IsValidLanguageName(language)) {
        return false;
    }
    std::string base = BuiltinMessageText(fmtMsg::kBaseName);
    std::size_t dot = base.find('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    std::string dir = folder.empty() ? std::string(".") : folder;
    auto texts = std::make_unique<std::map<unsigned, std::string>>();
    if (!ReadModule(dir + "/" + LanguageModuleFileName(base, language), texts.get())) {
        return false;
    }
    ModuleState& m = Module();
    std::unique_lock lock(m.mutex);
    m.texts = std::move(texts);
    return true;
}

void UnloadLanguageModule() {
    ModuleState& m = Module();
    std::unique_lock lock(m.mutex);
    m.texts.reset();
}

void AttachLanguageModule() {
    AttachLanguageModuleFrom(OwnFolder());
}

void AttachLanguageModuleFrom(const std::string& folder) {
    std::string language = ReadLanguageSetting();
    if (language.empty()) {
        return;
    }
    LoadLanguageModule(folder, language);
}

std::string PrintfConversions(const std::string& format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Flags, width, precision and length, then the conversion letter.
        while (j < format.size() && format[j] != '\0' &&
               std::strchr("-+ #0123456789.*hlLqjzt'", format[j]) != nullptr) {
            ++j;
        }
        out.append(format, i, j < format.size() ? j - i + 1 : j - i);
        out += '|';
        i = j;
    }
    return out;
}

}  // namespace ferlix
