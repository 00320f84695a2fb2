// Feeds arbitrary item names and texts to the generator's naming, escaping and line re-flow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quirram/model/serpa/escape.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"

namespace {

bool isIdentifier(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) {
        return false;
    }
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_')) {
            return false;
        }
    }
    return !serpa::isReservedWord(s);
}

// No two unescaped quotes in a row and none at the end, and no lone backslash at the end.
bool safeDocstring(const std::string& s) {
    bool escaped = false;
    bool quote = false;
    for (char c : s) {
        if (escaped) {
            escaped = false;
            quote = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            if (quote) {
                return false;
            }
            quote = true;
            continue;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
            return false;
        }
        quote = false;
    }
    return !escaped && !quote;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    serpa::CGeneratorRun run;

    if (!isIdentifier(serpa::classNameForm(text)) || !isIdentifier(serpa::identifierForm(text))) {
        std::abort();
    }
    (void)serpa::subPackageWord(text);
    if (!safeDocstring(serpa::escapeDocstring(text))) {
        std::abort();
    }
    for (char c : serpa::escapeStringLiteral(text)) {
        if (c == '\n' || c == '\r') {
            std::abort();
        }
    }

    int indent = size > 0 ? data[0] % 24 : 0;
    for (const char* form : {"# %s", "\"\"\"%s\"\"\"", "x = %s"}) {
        serpa::CFile::CSegment segment(indent, true);
        segment.Print(0, form, text);
        for (const std::string& line : segment.GetLines()) {
            // A re-flowed line is longer than the width only when it holds one word.
            size_t start = static_cast<size_t>(4 * indent);
            if (line.size() >= 79 && form[0] != 'x' &&
                line.find_first_of(" \t\r\n\f", start + 2) != std::string::npos) {
                std::abort();
            }
        }
    }
    return 0;
}
