// Escaping of outside text for the string literals of generated Python.
#include "quirram/model/serpa/escape.h"

#include <cstdio>

namespace serpa {

namespace {

void appendHex(std::string& out, unsigned char c) {
    // Exactly enough for the backslash, the "x", two hex digits and the terminating null. The
    // unsigned parameter keeps the value within two digits.
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    out += buf;
}

}  // namespace

std::string escapeDocstring(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Where plain char is signed, a byte of 0x80 or above would be negative and pass the test
        // for control characters below. The cast keeps it out.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            // Unescaped quotes never stand two in a row, nor against the closing quotes.
            bool next = i + 1 == text.size() || text[i + 1] == '"';
            // In a""b the first quote is escaped and the second is not, since b follows it.
            out += next ? "\\\"" : "\"";
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            // Carriage return lands here too: Python would read a raw one in the source as a line
            // end and change the text.
            appendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string escapeStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 && c != '\t') {
                    appendHex(out, c);
                } else {
                    // Double quotes pass unescaped, as the literal is closed by an apostrophe.
                    out += ch;
                }
        }
    }
    return out;
}

}  // namespace serpa
