// Percent-encoding of local paths.
#include "quirram/model/sets/file_url.h"

namespace drf {

namespace {

// Unreserved characters, the sub-delimiters that are harmless in a path, "/", ":" and "@".
constexpr AlnumSet kKept("-._~!$()*+,;=/:@");

}  // namespace

std::string EncodeUrlPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Runs of kept characters go in one piece.
    const char* p = path.data();
    const char* const end = p + path.size();
    while (p < end) {
        const char* run = p;
        while (p < end && kKept.Contains(static_cast<unsigned char>(*p))) {
            ++p;
        }
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*p++);
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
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
