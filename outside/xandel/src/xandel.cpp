// Reads spidData.xml into the four collections of program-ID names.
#include "xandel/xandel.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include <pugixml.hpp>

#include "platform/base/bounded_file.h"
#include "platform/base/case.h"
#include "platform/base/file_system.h"
#include "platform/base/latin1.h"

namespace {

// pugixml hands out UTF-8; the suite's strings are Latin-1. The names are only shown and
// looked up, never written back: a character Latin-1 cannot hold shows as '?'.
std::string toLatin1(const char* utf8) {
    return platform::base::utf8ToLatin1(utf8);
}

// A name or category is one line of a list: a line break or tab that a character reference put
// into it ("&#10;") would cut it off there, another control character shows as a box.
std::string toLine(const char* utf8) {
    std::string text = toLatin1(utf8);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

// A decimal number of digits only, no sign, no blanks, within 0..max.
bool parseDecimal(std::string_view text, int max, int* value) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max) {
        return false;
    }
    *value = v;
    return true;
}

// Far more than every number of every field with a long name: a larger file is no name table.
constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

// How the bytes of a file without a byte-order mark or 16- and 32-bit units are read, by the
// encoding its declaration names.
enum class Encoding { kUtf8, kLatin1, kAscii, kWindows1252, kLatin9, kWide, kUnknown };

struct EncodingName {
    std::string_view name;
    Encoding encoding;
};

// The names the registry of character sets lists for each, and the usual short ones.
constexpr EncodingName kEncodingNames[] = {
    {"UTF-8", Encoding::kUtf8},
    {"ISO-8859-1", Encoding::kLatin1},
    {"ISO_8859-1", Encoding::kLatin1},
    {"ISO_8859-1:1987", Encoding::kLatin1},
    {"iso-ir-100", Encoding::kLatin1},
    {"latin1", Encoding::kLatin1},
    {"l1", Encoding::kLatin1},
    {"IBM819", Encoding::kLatin1},
    {"CP819", Encoding::kLatin1},
    {"csISOLatin1", Encoding::kLatin1},
    {"US-ASCII", Encoding::kAscii},
    {"ASCII", Encoding::kAscii},
    {"ANSI_X3.4-1968", Encoding::kAscii},
    {"ISO646-US", Encoding::kAscii},
    {"us", Encoding::kAscii},
    {"csASCII", Encoding::kAscii},
    {"windows-1252", Encoding::kWindows1252},
    {"cp1252", Encoding::kWindows1252},
    {"ISO-8859-15", Encoding::kLatin9},
    {"ISO_8859-15", Encoding::kLatin9},
    {"Latin-9", Encoding::kLatin9},
    {"latin9", Encoding::kLatin9},
    {"UTF-16", Encoding::kWide},
    {"UTF-16LE", Encoding::kWide},
    {"UTF-16BE", Encoding::kWide},
    {"UTF-32", Encoding::kWide},
    {"UTF-32LE", Encoding::kWide},
    {"UTF-32BE", Encoding::kWide},
    {"ISO-10646-UCS-2", Encoding::kWide},
    {"ISO-10646-UCS-4", Encoding::kWide},
};

Encoding encodingNamed(std::string_view name) {
    if (name.empty()) {
        return Encoding::kUtf8;  // a document that declares none is UTF-8
    }
    for (const EncodingName& known : kEncodingNames) {
        if (platform::base::equalsNoCase(known.name, name)) {
            return known.encoding;
        }
    }
    return Encoding::kUnknown;
}

// The encoding the XML declaration at the start of 8-bit text names; "" without one.
std::string_view declaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml") {
        return {};
    }
    std::string_view declaration = text.substr(0, text.find("?>"));
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) {
        return {};
    }
    size_t at = key + 8;
    auto skipBlanks = [&] {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                           declaration[at] == '\r' || declaration[at] == '\n')) {
            ++at;
        }
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=') {
        return {};
    }
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const char quote = declaration[at++];
    const size_t end = declaration.find(quote, at);
    return end == std::string_view::npos ? std::string_view() : declaration.substr(at, end - at);
}

// Text in 16- or 32-bit units, or with a byte-order mark: the parser reads those as they say.
bool hasWideUnitsOrMark(std::string_view text) {
    auto starts = [&](std::string_view head) { return text.substr(0, head.size()) == head; };
    using namespace std::string_view_literals;
    return starts("\xEF\xBB\xBF"sv) || starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv) ||
           starts("\0\0\xFE\xFF"sv) || starts("\0\0\0<"sv) || starts("\0<"sv) || starts("<\0"sv);
}

// What the parser reads 8-bit text as, after the bytes its encoding gives no Latin-1 character
// are made '?' (as a character beyond Latin-1 is anywhere in the names). Empty when the text is
// fit to parse; else why not.
std::string prepare8Bit(std::string& text, pugi::xml_encoding* as) {
    const std::string_view name = declaredEncoding(text);
    const Encoding encoding = encodingNamed(name);
    const std::string label = name.empty() ? std::string("UTF-8") : std::string(name);
    const char* source =
        name.empty() ? "the encoding of a file that declares none" : "the encoding it declares";
    auto notOf = [&](size_t at) {
        return "not " + label + " at offset " + std::to_string(at) + " (" + source + ")";
    };
    switch (encoding) {
        case Encoding::kUtf8: {
            *as = pugi::encoding_utf8;
            for (size_t at = 0; at < text.size();) {
                const size_t start = at;
                char32_t cp = 0;
                if (!platform::base::nextUtf8(text, &at, &cp)) {
                    return notOf(start);
                }
            }
            return {};
        }
        case Encoding::kLatin1:
            *as = pugi::encoding_latin1;
            return {};
        case Encoding::kAscii:
            *as = pugi::encoding_utf8;
            for (size_t at = 0; at < text.size(); ++at) {
                if (static_cast<unsigned char>(text[at]) >= 0x80) {
                    return notOf(at);
                }
            }
            return {};
        case Encoding::kWindows1252:
            *as = pugi::encoding_latin1;
            for (size_t at = 0; at < text.size(); ++at) {
                const auto byte = static_cast<unsigned char>(text[at]);
                if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
                    return notOf(at);  // no character at all
                }
                if (byte >= 0x80 && byte < 0xA0) {
                    text[at] = '?';  // the euro sign, quotes, dashes: none of them Latin-1
                }
            }
            return {};
        case Encoding::kLatin9:
            *as = pugi::encoding_latin1;
            for (char& c : text) {
                switch (static_cast<unsigned char>(c)) {
                    case 0xA4:
                    case 0xA6:
                    case 0xA8:
                    case 0xB4:
                    case 0xB8:
                    case 0xBC:
                    case 0xBD:
                    case 0xBE:
                        c = '?';  // the euro sign and the letters that replace Latin-1's here
                        break;
                    default:
                        break;
                }
            }
            return {};
        case Encoding::kWide:
            return "it declares the encoding \"" + std::string(name) +
                   "\" but is written in 8-bit bytes";
        case Encoding::kUnknown:
            break;
    }
    return "the encoding \"" + std::string(name) +
           "\" that it declares is none that this reader knows (UTF-8, UTF-16, UTF-32, "
           "ISO-8859-1, US-ASCII, windows-1252 or ISO-8859-15)";
}

struct PairSection {
    const char* container;
    const char* element;
    int max;
};

}  // namespace

CXMLPair::CXMLPair(std::string name, std::string number)
    : name_(std::move(name)), number_(std::move(number)), value_(-1) {
    int v = 0;
    if (parseDecimal(number_, 0x7FFFFFFF, &v)) {
        value_ = v;
        number_ = std::to_string(v);
    }
}

const CXMLPair* CXMLPairCollection::FindByNumber(std::string_view decimal) const {
    int v = 0;
    if (!parseDecimal(decimal, 0x7FFFFFFF, &v)) {
        return nullptr;
    }
    for (const auto& pair : pairs_) {
        if (pair.GetValue() == v) {
            return &pair;
        }
    }
    return nullptr;
}

const CXMLPair* CXMLPairCollection::Find(std::string_view name) const {
    for (const auto& pair : pairs_) {
        if (pair.GetName() == name) {
            return &pair;
        }
    }
    return nullptr;
}

CVarselDeviceClass2::CVarselDeviceClass2(std::string name, int major, int minor,
                                         std::string category, std::string profile)
    : name_(std::move(name)),
      category_(std::move(category)),
      profile_(std::move(profile)),
      major_(major),
      minor_(minor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d", major, minor);
    number_ = buf;
}

const CVarselDeviceClass2* CVarselDeviceClasses2::FindByNumber(int major, int minor) const {
    for (const auto& c : classes_) {
        if (c.GetMajor() == major && c.GetMinor() == minor) {
            return &c;
        }
    }
    return nullptr;
}

const CVarselDeviceClass2* CVarselDeviceClasses2::Find(std::string_view name) const {
    for (const auto& c : classes_) {
        if (c.GetName() == name) {
            return &c;
        }
    }
    return nullptr;
}

void CSpidData2::clear() {
    version_.clear();
    manufacturers_.Clear();
    usages_.Clear();
    channelTypes_.Clear();
    deviceClasses_.Clear();
}

int CSpidData2::Load(const std::string& path) {
    clear();
    lastError_.clear();

    auto fail = [&](int code, const std::string& why) {
        clear();
        lastError_ = path + ": " + why;
        return code;
    };
    // A FIFO in the file's place would hold the caller forever, a folder or device is no data.
    std::string text;
    const platform::base::BoundedRead read = platform::base::readBoundedFile(
        platform::base::realFileSystem(), path, kMaxFileBytes, &text);
    if (!read) {
        return fail(kCannotRead, "cannot be read (" + read.why + ")");
    }
    // The parser reads 8-bit text as UTF-8 unless it declares ISO-8859-1, whatever else it
    // declares, and takes any bytes for UTF-8: a name would read wrong without a word.
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!hasWideUnitsOrMark(text)) {
        if (std::string why = prepare8Bit(text, &encoding); !why.empty()) {
            return fail(kNotXml, why);
        }
    }
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, encoding);
    if (!parsed) {
        return fail(kNotXml, std::string(parsed.description()) + " at offset " +
                                 std::to_string(parsed.offset));
    }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "spidData") {
        return fail(kBadShape, "the root element is not spidData");
    }
    pugi::xml_attribute version = root.attribute("version");
    if (!version) {
        return fail(kBadShape, "spidData has no version");
    }

    const PairSection sections[] = {
        {"manufacturers", "pair", 0xFFFFF},
        {"usages", "pair", 63},
        {"channelTypes", "pair", 255},
    };
    CXMLPairCollection* targets[] = {&manufacturers_, &usages_, &channelTypes_};
    for (size_t s = 0; s < std::size(sections); ++s) {
        for (pugi::xml_node pair :
             root.child(sections[s].container).children(sections[s].element)) {
            pugi::xml_attribute number = pair.attribute("number");
            std::string name = toLine(pair.attribute("name").value());
            if (!number || name.empty()) {
                return fail(kBadShape, std::string("a ") + sections[s].container +
                                           " entry lacks its number or name");
            }
            int v = 0;
            if (!parseDecimal(number.value(), sections[s].max, &v)) {
                return fail(kBadNumber, std::string("bad number \"") + number.value() + "\" in " +
                                            sections[s].container + " (entry \"" + name +
                                            "\", from 0 to " + std::to_string(sections[s].max) +
                                            ")");
            }
            targets[s]->Add(CXMLPair(std::move(name), std::to_string(v)));
        }
    }

    for (pugi::xml_node dc : root.child("deviceClasses").children("deviceClass")) {
        std::string_view number = dc.attribute("number").value();
        std::string name = toLine(dc.attribute("name").value());
        if (number.empty() || name.empty()) {
            return fail(kBadShape, "a deviceClasses entry lacks its number or name");
        }
        size_t dot = number.find('.');
        int major = 0;
        int minor = 0;
        if (dot == std::string_view::npos || !parseDecimal(number.substr(0, dot), 255, &major) ||
            !parseDecimal(number.substr(dot + 1), 255, &minor)) {
            return fail(kBadNumber, "bad device class number \"" + std::string(number) +
                                        "\" (entry \"" + name +
                                        "\", major.minor, each from 0 to 255)");
        }
        deviceClasses_.Add(CVarselDeviceClass2(std::move(name), major, minor,
                                               toLine(dc.attribute("category").value()),
                                               toLatin1(dc.attribute("profile").value())));
    }
    version_ = toLatin1(version.value());
    return kLoaded;
}
