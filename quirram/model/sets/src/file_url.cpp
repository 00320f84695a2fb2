// Percent-encoding of local paths.
#include "quirram/model/sets/file_url.h"

#include <cstring>

namespace drf {

std::string EncodeUrlPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    // Unreserved characters, the sub-delimiters that are harmless in a path, "/", ":" and "@".
    static const char kKeep[] = "-._~!$()*+,;=/:@";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c != 0 && std::strchr(kKeep, c) != nullptr)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

std::string FileUrl(std::string_view path) {
    return "file://" + EncodeUrlPath(path);
}

}  // namespace drf
