// The identity of a resource file set: program ID template, name and scope, and its texts.
#include "quirram/model/core/id.h"

#include <charconv>
#include <cstring>

#include <dorvan/dorvan.h>

#include "platform/base/case.h"
#include "platform/base/format.h"
#include "platform/base/program_id_text.h"

namespace {

// Holds a resource identity as a name, eight program ID bytes and a scope, and derives its texts
// from them. Input arrives as separate values or as one display text. Rebuild clears the ID bits
// that the scope doesn't use, then writes the cached display text, so a change to a member must
// end there. Keys, package names and file names are worked out on request from the same members.
// Each mask row below belongs to the scope of its index: a first byte of 0xA1 under row 3 becomes
// 0xA1 & 0x9F = 0x81.
const uint8_t kScopeMasks[CId::kMaxScope + 1][8] = {
    {0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x90, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    {0x90, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
    {0x9F, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x9F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00},
    {0x9F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
    {0x9F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// In the form that AppendKey writes: sixteen hex digits, a dash, the scope.
const char kStandardSetKey[] = "9000000500000000-1";

// "XX:XX:XX:XX:XX:XX:XX:XX" at the start of the text.
bool readColonForm(const std::string& text, CId::ProgramId& bytes) {
    // Only the start is read, so callers must check what follows. The bytes are left untouched on
    // failure.
    if (text.size() < platform::base::kProgramIdColonLength) {
        return false;
    }
    auto read = platform::base::readProgramIdText(
        std::string_view(text).substr(0, platform::base::kProgramIdColonLength));
    if (!read) {
        return false;
    }
    bytes = *read;
    return true;
}

void AppendNumber(std::string& out, uint32_t value) {
    // Ten digits hold the largest 32-bit value, 4294967295, so the conversion can't run out of
    // room.
    char digits[10];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The library's bytes, when there are any, copied in and, when asked, handed back.
void takeBytes(CId::ProgramId& to, const uint8_t* programId, bool release) {
    // Null means "keep the bytes you have", which Assign and SetProgramId rely on.
    if (programId == nullptr) {
        return;
    }
    std::memcpy(to.data(), programId, to.size());
    if (release) {
        // The array goes back to the library, so release may be set only for an array the library
        // allocated, and the caller must not use it afterwards.
        VeskFreeByteArray(const_cast<uint8_t*>(programId));
    }
}

}  // namespace

const uint8_t* CId::GetScopeMask(uint32_t scope) {
    return IsValidScope(scope) ? kScopeMasks[scope] : nullptr;
}

CId::CId() {
    CId::Rebuild();
}

CId::CId(const std::string& programIdText, const std::string& name, uint32_t scope) : name_(name) {
    // An invalid scope is passed over and the member keeps its initial value. The scope has to be
    // settled before Rebuild, which masks by it.
    if (IsValidScope(scope)) {
        scope_ = scope;
    }
    ParseProgramId(programIdText);
    CId::Rebuild();
}

CId::CId(const uint8_t* programId, const std::string& name, uint32_t scope, bool release)
    : name_(name) {
    if (IsValidScope(scope)) {
        scope_ = scope;
    }
    takeBytes(programId_, programId, release);
    CId::Rebuild();
}

CId::CId(const std::string& displayText) {
    // A blank-free word of 1..255 characters, blanks, eight "XX" joined by ":", "-", the scope.
    const char* white = " \t\r\n\v\f";
    size_t begin = displayText.find_first_not_of(white);
    bool ok = begin != std::string::npos;
    size_t end = ok ? displayText.find_first_of(white, begin) : 0;
    ok = ok && end != std::string::npos && end - begin <= 255;
    size_t at = ok ? displayText.find_first_not_of(white, end) : 0;
    ProgramId bytes{};
    ok = ok && at != std::string::npos && readColonForm(displayText.substr(at), bytes);
    // After a failed step this offset may be meaningless or wrapped round; each later use tests ok
    // first.
    at += platform::base::kProgramIdColonLength;
    ok = ok && at < displayText.size() && displayText[at] == '-';
    uint32_t scope = 0;
    size_t digits = 0;
    // Stops at the first character that isn't a digit; text after the scope is ignored.
    for (size_t i = at + 1; ok && i < displayText.size() && displayText[i] >= '0' &&
                            displayText[i] <= '9' && digits < 10;
         ++i, ++digits) {
        scope = scope * 10 + static_cast<uint32_t>(displayText[i] - '0');
    }
    ok = ok && digits > 0 && IsValidScope(scope);
    if (ok) {
        name_ = displayText.substr(begin, end - begin);
        programId_ = bytes;
        scope_ = scope;
    }
    CId::Rebuild();
}

CId& CId::operator=(const CId& other) {
    if (this != &other) {
        name_ = other.name_;
        programId_ = other.programId_;
        scope_ = other.scope_;
        Rebuild();
    }
    return *this;
}

void CId::Rebuild() {
    // Masked first, so that the text shows the bytes as kept. Passing true here would call Rebuild
    // again without end.
    ApplyScopeMask(false);
    // "%s %s-%u", built in place: identities are made and renamed by the thousand in a report,
    // and the text keeps its buffer from one rebuild to the next.
    text_.clear();
    // The four extra characters are the blank, the dash and up to two scope digits.
    text_.reserve(name_.size() + platform::base::kProgramIdColonLength + 4);
    text_ += name_;
    text_ += ' ';
    AppendProgramIdText(text_, programId_.data());
    text_ += '-';
    AppendNumber(text_, scope_);
}

// Narrowing loses bits for good: going from scope 6 to 1 clears the second byte, and going back to
// 6 leaves it zero.
bool CId::SetScope(uint32_t scope) {
    if (!IsValidScope(scope)) {
        return false;
    }
    scope_ = scope;
    Rebuild();
    return true;
}

void CId::SetName(const std::string& name) {
    name_ = name;
    Rebuild();
}

void CId::Assign(const std::string& name, uint32_t scope, const uint8_t* programId, bool release) {
    // Without new bytes the old ones stay, masked by the old scope as well, as the three
    // setters in turn would leave them.
    if (programId == nullptr) {
        // Must come before scope_ changes. The bytes may still be unmasked here, as ParseProgramId
        // without a rebuild leaves them.
        ApplyScopeMask(false);
    }
    name_ = name;
    if (IsValidScope(scope)) {
        scope_ = scope;
    }
    takeBytes(programId_, programId, release);
    Rebuild();
}

void CId::SetProgramId(const uint8_t* programId, bool release) {
    takeBytes(programId_, programId, release);
    Rebuild();
}

void CId::SetProgramId(uint32_t first, uint32_t second) {
    // Copied in the machine's own byte order: on a little-endian one, 0x05000090 becomes the bytes
    // 90 00 00 05.
    std::memcpy(programId_.data(), &first, 4);
    std::memcpy(programId_.data() + 4, &second, 4);
    Rebuild();
}

// Stores bytes even when it returns false; true means only that the text was exactly one of the
// two forms. It neither masks nor refreshes the text, so a Rebuild must follow.
bool CId::ParseProgramId(const std::string& text) {
    if (readColonForm(text, programId_)) {
        return text.size() == platform::base::kProgramIdColonLength;
    }
    size_t run = 0;
    while (run < text.size() && platform::base::hexDigitValue(text[run]) >= 0) {
        ++run;
    }
    for (size_t i = 0; i < 8; ++i) {
        int value = 0;
        // Digits that are missing count as absent, not as zero: "123" gives 12 03 and then zeros.
        // Digits beyond the sixteenth are not stored.
        for (size_t k = 2 * i; k < 2 * i + 2 && k < run; ++k) {
            value = value * 16 + platform::base::hexDigitValue(text[k]);
        }
        programId_[i] = static_cast<uint8_t>(value);
    }
    return run == platform::base::kProgramIdPlainLength &&
           text.size() == platform::base::kProgramIdPlainLength;
}

// Without rebuild, the cached text stays as it was until the next Rebuild.
bool CId::ParseProgramId(const std::string& text, bool rebuild) {
    bool whole = ParseProgramId(text);
    if (rebuild) {
        Rebuild();
    }
    return whole;
}

void CId::AppendProgramIdText(std::string& out, const uint8_t* programId) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[platform::base::kProgramIdColonLength];
    // Byte i takes places 3i and 3i+1, with a colon after all but the last, which ends at place
    // 22. There is no terminator, hence the append by length.
    for (size_t i = 0; i < 8; ++i) {
        text[3 * i] = kDigits[programId[i] >> 4];
        text[3 * i + 1] = kDigits[programId[i] & 15];
        if (i < 7) {
            text[3 * i + 2] = ':';
        }
    }
    out.append(text, sizeof text);
}

std::string CId::GetProgramIdText() const {
    return platform::base::programIdColonText(programId_);
}

std::string CId::GetProgramIdText(uint8_t* copy) const {
    // The caller's buffer needs room for all eight bytes.
    if (copy != nullptr) {
        std::memcpy(copy, programId_.data(), programId_.size());
    }
    return GetProgramIdText();
}

std::string CId::GetProgramIdHex() const {
    return platform::base::programIdPlainText(programId_);
}

std::string CId::GetKey() const {
    std::string key;
    AppendKey(key);
    return key;
}

void CId::AppendKey(std::string& out) const {
    // Built in one buffer, not formatted: every report file path asks for it.
    static constexpr char kDigits[] = "0123456789abcdef";
    // Sixteen hex digits, the dash and the ten digits a 32-bit scope can need.
    char key[platform::base::kProgramIdPlainLength + 1 + 10];
    char* p = key;
    for (uint8_t byte : programId_) {
        *p++ = kDigits[byte >> 4];
        *p++ = kDigits[byte & 15];
    }
    *p++ = '-';
    p = std::to_chars(p, key + sizeof key, scope_).ptr;
    out.append(key, p);
}

bool CId::IsStandardSet() const {
    // The scope is part of the key, so the same bytes under another scope don't match.
    return platform::base::equalsNoCase(GetKey(), kStandardSetKey);
}

std::string CId::GetPackageName() const {
    // These identities all share one package. Any other gets its own, such as
    // "P9000001200000000_1", where the leading letter keeps the name from starting with a digit.
    if (IsStandardScope() || IsStandardSet()) {
        return "talvo.resources";
    }
    return platform::base::format(
        "P%s_%u", platform::base::toLower(platform::base::programIdPlainText(programId_)), scope_);
}

std::string CId::GetPackagePath() const {
    std::string path = GetPackageName();
    // Only the shared package name has a dot, so "talvo.resources" becomes "talvo/resources" and
    // the others pass unchanged.
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        }
    }
    return path;
}

std::string CId::GetScopeText() const {
    return scope_ == 0 ? "standard" : "userdefined";
}

void CId::MaskProgramId(ProgramId& bytes, uint32_t scope) {
    // The mask row is never read past the table.
    const uint8_t* mask = GetScopeMask(scope);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A scope without a mask row clears every byte. Masking twice with the same scope changes
        // nothing more.
        bytes[i] = mask != nullptr ? static_cast<uint8_t>(bytes[i] & mask[i]) : 0;
    }
}

void CId::ApplyScopeMask(bool rebuild) {
    MaskProgramId(programId_, scope_);
    if (rebuild) {
        Rebuild();
    }
}

// The view points into name_, so it must not be kept across a change of name.
std::string_view CId::GetBaseName() const {
    return BaseNameOf(name_);
}

std::string_view CId::BaseNameOf(std::string_view path) {
    std::string_view file(path);
    // The folder goes first, so that a dot in a folder name isn't taken for the extension's.
    // "res.d/ui.main.txt" gives "ui.main", as only the last dot counts.
    size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

std::string CId::GetFileName(bool folder, bool base, bool extension) const {
    std::string dir;
    std::string file = name_;
    size_t slash = name_.find_last_of("/\\");
    if (slash != std::string::npos) {
        dir = name_.substr(0, slash);
        file = name_.substr(slash + 1);
    }
    std::string ext;
    bool hasExtension = false;
    size_t dot = file.rfind('.');
    if (dot != std::string::npos) {
        hasExtension = true;
        ext = file.substr(dot + 1);
        file.erase(dot);
        // What follows a blank in the extension is dropped: "c.txt old" yields "txt". The search
        // starts at 1, so a blank right after the dot stays.
        size_t blank = ext.find(' ', 1);
        if (blank != std::string::npos) {
            ext.erase(blank);
        }
    }
    std::string out;
    if (folder) {
        // The folder is joined with "/" even where the name used a backslash.
        out += dir + "/";
    }
    if (base) {
        out += file;
    }
    // The flag tells "name." from "name": the first keeps its dot although its extension is empty.
    if (extension && hasExtension) {
        out += "." + ext;
    }
    return out;
}
