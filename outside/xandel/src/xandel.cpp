// Reads spidData.xml into the four collections of program-ID names.
#include "xandel/xandel.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include <pugixml.hpp>

#include "platform/base/bounded_file.h"
#include "platform/base/file_system.h"
#include "platform/base/latin1.h"

namespace {

// pugixml hands out UTF-8; the suite's strings are Latin-1. The names are only shown and
// looked up, never written back: a character Latin-1 cannot hold shows as '?'.
std::string toLatin1(const char* utf8) {
    return platform::base::utf8ToLatin1(utf8);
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
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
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
            std::string name = toLatin1(pair.attribute("name").value());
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
        std::string name = toLatin1(dc.attribute("name").value());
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
                                               toLatin1(dc.attribute("category").value()),
                                               toLatin1(dc.attribute("profile").value())));
    }
    version_ = toLatin1(version.value());
    return kLoaded;
}
