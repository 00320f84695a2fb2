// The program ID manager: field setters, name getters and loading of spidData.xml.
#include "prog_id_mgr.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "abaxen_strings.h"
#include "platform/mirabus_path.h"
#include "platform/registry.h"

namespace abaxen {

namespace {

// Keeps one program ID as text and converts its fields both ways: setters check a typed number and
// write hex digits, getters read the digits back and look up a name in the loaded data. The text
// is eight pairs of digits with a separator after each pair but the last, and these tables give
// the offsets of each field. In "90:00:9F:..." the manufacturer offsets 1, 3, 4, 6 and 7 read
// "0009F", which is 159. A field of blanks means that it is not given.
constexpr int kManufacturerPos[] = {1, 3, 4, 6, 7};
constexpr int kClassMajorPos[] = {9, 10};
constexpr int kClassMinorPos[] = {12, 13};
constexpr int kUsagePos[] = {15, 16};
constexpr int kChannelPos[] = {18, 19};
// The offsets of all 16 digits in order; SetProgramId() maps an ID without separators through
// them.
constexpr int kDigitPos[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};

bool isColonPosition(int pos) {
    return pos % 3 == 2;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked isHexDigit() first; any other character gives a meaningless value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtol on 32 bits: leading white space, a sign, digits of the base; saturates at the limits.
// `digits` tells whether any digit was read.
int32_t parseLong(const std::string& text, int base, bool* digits) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0x" gives 0
    // from its first character.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') && isHexDigit(text[i + 2])) {
        i += 2;
    }
    int64_t value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && isHexDigit(c)) {
            d = hexValue(c);
        }
        if (d < 0) {
            break;
        }
        any = true;
        // Once the value is above 2^32 it stops growing, so a long run of digits cannot overflow
        // 64 bits. It is then already beyond the 32-bit limits, and the result still saturates
        // below.
        if (value <= INT64_C(0x100000000)) {
            value = value * base + d;
        }
    }
    if (digits != nullptr) {
        *digits = any;
    }
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

std::string hexDigits(unsigned value, int n) {
    // Pads with zeros to n digits (159 with n = 5 gives "0009F") but does not cut a wider value,
    // so callers check the range first.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", n, value);
    return buf;
}

bool hasBlank(const std::string& s) {
    return s.find(' ') != std::string::npos;
}

}  // namespace

namespace {

// The reader over the registry, known by its type where a load fails.
struct RegistryReader {
    std::optional<std::string> operator()(const std::string& name) const {
        platform::registry::Key key;
        if (platform::registry::Key::root(platform::registry::Hive::LocalMachine)
                .open("Software\\Mirabus", platform::registry::kQueryValue, key) !=
            platform::registry::kSuccess) {
            return std::nullopt;
        }
        std::string text;
        if (key.readText(name, &text) != platform::registry::kSuccess) {
            return std::nullopt;  // missing, or not a string
        }
        return text;
    }
};

}  // namespace

MirabusValueReader RegistryValueReader() {
    return RegistryReader{};
}

CProgIDMgr::CProgIDMgr(MirabusValueReader reader)
    : text_(kInitialText), reader_(std::move(reader)) {}

CProgIDMgr::~CProgIDMgr() = default;

int32_t CProgIDMgr::Atoi(const std::string& text) {
    return parseLong(text, 10, nullptr);
}

// Turns a decimal text into n hex digits. Empty or blank-holding text gives n blanks, so setters
// that want 0 for an empty text replace it beforehand. A number outside the range gives no value,
// and the caller then leaves the ID as it was.
std::optional<std::string> CProgIDMgr::DecimalToDigits(const std::string& decimal, int n) {
    if (decimal.empty() || hasBlank(decimal)) {
        return std::string(static_cast<size_t>(n), ' ');
    }
    // Each hex digit holds four bits: n = 2 allows up to 255, n = 5 up to 1048575.
    int64_t max = (INT64_C(1) << (4 * n)) - 1;
    int32_t v = Atoi(decimal);
    if (v < 0 || v > max) {
        return std::nullopt;
    }
    return hexDigits(static_cast<unsigned>(v), n);
}

// Writes digits from `start` on and steps over separators: five digits from 1 land on 1, 3, 4, 6
// and 7, and four from 9 on 9, 10, 12 and 13. Digits beyond the end of the text are dropped.
void CProgIDMgr::writeDigits(int start, const std::string& digits) {
    int pos = start;
    for (char d : digits) {
        if (pos < kLength && isColonPosition(pos)) {
            ++pos;
        }
        if (pos >= kLength) {
            return;
        }
        text_[static_cast<size_t>(pos)] = d;
        ++pos;
    }
}

std::string CProgIDMgr::readDigits(const int* positions, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out.push_back(text_[static_cast<size_t>(positions[i])]);
    }
    return out;
}

bool CProgIDMgr::Load() {
    // An empty reader counts as a missing value; calling it would throw.
    std::optional<std::string> root = reader_ ? reader_("Mirabus Path") : std::nullopt;
    // A hive that the registry refuses holds no "Mirabus Path" either: a failure below says so,
    // or the user would look for the data in the default folder alone.
    const std::string refused = !root && reader_.target<RegistryReader>() != nullptr
                                    ? platform::registry::lastMessage()
                                    : std::string();
    // Without a registered platform folder the default one holds the data, as for every other
    // program of the suite.
    if (!root || root->empty()) {
        root = platform::registry::defaultMirabusPath();
    }
    if (LoadFrom(platform::registry::typesFolder(*root) + "/spidData.xml")) {
        return true;
    }
    if (!refused.empty()) {
        // Added only after LoadFrom(), which clears loadError_ at its start.
        loadError_ += "; the registry cannot be read: " + refused;
    }
    return false;
}

bool CProgIDMgr::LoadFrom(const std::string& path) {
    // Cleared before loading, so a failed load leaves null pointers and the name getters answer
    // with the not-found text. The program ID text is not touched.
    channelTypes_ = usages_ = manufacturers_ = nullptr;
    deviceClasses_ = nullptr;
    loadError_.clear();
    // Both ways to fail end in loadError_ and false: a negative result brings its own message, an
    // exception gets the path put in front.
    try {
        if (data_.Load(path) < 0) {
            loadError_ = data_.GetLastError();
            return false;
        }
    } catch (const std::exception& e) {
        loadError_ = path + ": " + e.what();
        return false;
    }
    channelTypes_ = data_.GetChannelTypes();
    usages_ = data_.GetUsages();
    deviceClasses_ = data_.GetDeviceClasses();
    manufacturers_ = data_.GetManufacturers();
    version_ = data_.GetVersion();
    return true;
}

bool CProgIDMgr::SetFormat(bool development) {
    text_[0] = development ? '9' : '8';
    return true;
}

// The result tells whether the text starts with '8'; it is no success flag. Any other text, the
// empty one included, sets '9'.
bool CProgIDMgr::SetFormatFromText(const std::string& text) {
    bool eight = !text.empty() && text[0] == '8';
    text_[0] = eight ? '8' : '9';
    return eight;
}

// An empty number counts as 0, while one with a blank in it blanks the field. "159" is stored as
// "0009F".
bool CProgIDMgr::SetManufacturer(const std::string& decimal) {
    auto digits = DecimalToDigits(decimal.empty() ? "0" : decimal, 5);
    if (!digits) {
        return false;
    }
    writeDigits(1, *digits);
    return true;
}

bool CProgIDMgr::SetDeviceClass(const std::string& major, const std::string& minor) {
    auto hi = DecimalToDigits(major.empty() ? "0" : major, 2);
    auto lo = DecimalToDigits(minor.empty() ? "0" : minor, 2);
    // Both halves are converted before anything is written, so one bad half leaves the whole class
    // unchanged. Major "5" and minor "1" are written as "0501".
    if (!hi || !lo) {
        return false;
    }
    writeDigits(9, *hi + *lo);
    return true;
}

bool CProgIDMgr::SetUsage(const std::string& decimal, bool changeable, bool byProfile) {
    std::string text = decimal.empty() ? "0" : decimal;
    if (hasBlank(text)) {
        // A usage that is not given: the flags have no byte to go into.
        writeDigits(15, "  ");
        return true;
    }
    bool digits = false;
    int32_t v = parseLong(text, 10, &digits);
    // The limit is 63 because the two upper bits of the byte carry the flags. Text without digits
    // is refused here, whereas the other number setters read it as 0.
    if (!digits || v < 0 || v > 63) {
        return false;
    }
    // Usage 10 gives 0A, with changeable 8A, and with byProfile as well CA.
    unsigned byte = static_cast<unsigned>(v) | (changeable ? 0x80u : 0u) | (byProfile ? 0x40u : 0u);
    writeDigits(15, hexDigits(byte, 2));
    return true;
}

bool CProgIDMgr::SetChannelType(const std::string& decimal) {
    auto digits = DecimalToDigits(decimal.empty() ? "0" : decimal, 2);
    if (!digits) {
        return false;
    }
    writeDigits(18, *digits);
    return true;
}

// The model is typed in hex, unlike the decimal fields: "1F" is stored as "1F" and "5" as "05".
bool CProgIDMgr::SetModel(const std::string& hex) {
    std::string text = hex.empty() ? "00" : hex;
    if (hasBlank(text)) {
        writeDigits(21, "  ");
        return true;
    }
    int32_t v = parseLong(text, 16, nullptr);
    if (v < 0 || v > 255) {
        return false;
    }
    writeDigits(21, hexDigits(static_cast<unsigned>(v), 2));
    return true;
}

std::string CProgIDMgr::RegisteredManufacturer() const {
    std::optional<std::string> v = reader_ ? reader_("RegisteredManufacturerID") : std::nullopt;
    if (!v) {
        return "0";
    }
    // A blank around the number would blank the whole field; the dialog's start trims it too.
    size_t b = 0;
    size_t e = v->size();
    while (b < e && isSpace((*v)[b])) {
        ++b;
    }
    while (e > b && isSpace((*v)[e - 1])) {
        --e;
    }
    // A value of white space alone becomes empty, which SetManufacturer() takes as 0.
    return v->substr(b, e - b);
}

void CProgIDMgr::SetProgramId(const std::string& text, bool placeholder) {
    // This one text, when flagged as a placeholder, stands for a fresh ID: the initial text with
    // the registered manufacturer. If that number is out of range, the initial manufacturer digits
    // stay.
    if (placeholder && text == "9000000000000000") {
        text_ = kInitialText;
        SetManufacturer(RegisteredManufacturer());
        return;
    }
    // Keeps hex digits and blanks and drops the rest, so an ID is accepted with or without
    // separators.
    std::string kept;
    for (char c : text) {
        if (isHexDigit(c) || c == ' ') {
            kept.push_back(c);
        }
    }
    // Anything but 16 characters, such as a half-typed ID, leaves the old ID whole.
    if (kept.size() != std::size(kDigitPos)) {
        return;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        text_[static_cast<size_t>(kDigitPos[i])] = kept[i];
    }
}

// Returns the name and puts the number into `decimal`.
std::string CProgIDMgr::GetManufacturerName(std::string& decimal) {
    std::string digits = readDigits(kManufacturerPos, 5);
    if (hasBlank(digits)) {
        decimal = digits;
    } else {
        decimal = std::to_string(parseLong(digits, 16, nullptr));
    }
    // Writing the value back makes the stored digits uniform: "0009f" becomes "0009F", and a field
    // with a single blank becomes all blanks. So this getter can change the ID text.
    SetManufacturer(decimal);
    const CXMLPair* p = manufacturers_ ? manufacturers_->FindByNumber(decimal) : nullptr;
    return p ? p->GetName() : LoadString(IDS_NOT_FOUND);
}

std::string CProgIDMgr::GetDeviceClassName(std::string& major, std::string& minor) {
    std::string hi = readDigits(kClassMajorPos, 2);
    std::string lo = readDigits(kClassMinorPos, 2);
    if (hasBlank(hi) || hasBlank(lo)) {
        // One blank in either pair clears both numbers. SetDeviceClass() then writes zeros for
        // them, so a blank class becomes 00.00 in the ID, where the other fields stay blank.
        major.clear();
        minor.clear();
    } else {
        char buf[16];
        // At least two decimal digits: hex 05 shows as "05", hex 1F as "31".
        std::snprintf(buf, sizeof buf, "%02d", parseLong(hi, 16, nullptr));
        major = buf;
        std::snprintf(buf, sizeof buf, "%02d", parseLong(lo, 16, nullptr));
        minor = buf;
    }
    SetDeviceClass(major, minor);
    const CVarselDeviceClass2* c =
        deviceClasses_ ? deviceClasses_->FindByNumber(Atoi(major), Atoi(minor)) : nullptr;
    return c ? c->GetName() : LoadString(IDS_NOT_FOUND);
}

std::string CProgIDMgr::GetUsageName(std::string& decimal) {
    std::string digits = readDigits(kUsagePos, 2);
    if (hasBlank(digits)) {
        decimal = digits;
    } else {
        // The mask removes the two flag bits, so 8A gives 10. Nothing is written back here, as
        // SetUsage() would also need the flags and would overwrite them.
        decimal = std::to_string(parseLong(digits, 16, nullptr) & 0x3F);
    }
    const CXMLPair* p = usages_ ? usages_->FindByNumber(decimal) : nullptr;
    return p ? p->GetName() : LoadString(IDS_NOT_FOUND);
}

std::string CProgIDMgr::GetChannelTypeName(std::string& decimal) {
    std::string digits = readDigits(kChannelPos, 2);
    if (hasBlank(digits)) {
        decimal = digits;
    } else {
        decimal = std::to_string(parseLong(digits, 16, nullptr));
    }
    // Written back as for the manufacturer, so this getter can change the ID text too.
    SetChannelType(decimal);
    const CXMLPair* p = channelTypes_ ? channelTypes_->FindByNumber(decimal) : nullptr;
    return p ? p->GetName() : LoadString(IDS_NOT_FOUND);
}

std::string CProgIDMgr::GetModelText() const {
    // The digits go out as stored, in hex and with any blanks, so SetModel() can take them back.
    return text_.substr(21, 2);
}

// Reads the top bit of the usage byte: true for 8A, false for 0A. A byte with a blank holds no
// flags and answers false.
bool CProgIDMgr::IsChangeable() const {
    std::string digits = readDigits(kUsagePos, 2);
    return !hasBlank(digits) && (parseLong(digits, 16, nullptr) & 0x80) != 0;
}

bool CProgIDMgr::IsUsageByProfile() const {
    std::string digits = readDigits(kUsagePos, 2);
    // The second bit from the top: true for CA, false for 8A.
    return !hasBlank(digits) && (parseLong(digits, 16, nullptr) & 0x40) != 0;
}

}  // namespace abaxen
