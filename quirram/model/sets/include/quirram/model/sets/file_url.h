// Addresses of local files as the report files and the index page write them.
#pragma once

#include <string>
#include <string_view>

namespace drf {

/// ASCII letters and digits and the given other bytes, each tested in one look-up.
class AlnumSet {
public:
    constexpr explicit AlnumSet(const char* others) {
        for (int c = 0; c < 256; ++c) {
            in_[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }
        for (const char* p = others; *p != '\0'; ++p) {
            in_[static_cast<unsigned char>(*p)] = true;
        }
    }
    constexpr bool Contains(unsigned char c) const { return in_[c]; }

private:
    bool in_[256] = {};
};

/// The path with every byte that cannot stand in a URL path (blanks, quotes, "#", "%", "?",
/// control bytes, bytes above 0x7E and the like) written as "%XX"; "/" and ":" stay.
std::string EncodeUrlPath(std::string_view path);

/// The byte with A-Z turned to a-z; every other byte as it is.
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
/// The text with A-Z turned to a-z: names may be UTF-8 file names, whose bytes must not fold.
std::string AsciiLower(std::string_view text);

/// "file://" followed by the encoded path.
std::string FileUrl(std::string_view path);

}  // namespace drf
