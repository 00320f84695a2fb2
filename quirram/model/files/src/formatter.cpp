// The value formatter: format specs of the formatter library applied to raw values.
#include "quirram/model/files/formatter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <vector>

#include "fennick_procs.h"
#include "ferlix/compiler/listing_notes.h"
#include "platform/base/case.h"
#include "platform/base/error_text.h"
#include "platform/base/format.h"
#include "quirram/model/core/string_enum.h"

using drf::detail::Fennick;

namespace {

// Kinds of format spec whose value slot holds no text (the formatter library's numbering).
constexpr int32_t kKindNone = 0;
constexpr int32_t kKindInt = 1;
constexpr int32_t kKindReal = 2;
constexpr int32_t kKindDiscrete = 3;
constexpr int32_t kKindBinary = 8;

// Spec properties asked of the library.
constexpr int32_t kPropertyKind = 1;
constexpr int32_t kPropertyTypeSize = 3;

// The largest value a spec can describe; a size beyond it is not trusted.
constexpr int32_t kMaxTypeSize = 65535;

constexpr int32_t kFormatNotFound = 1;
constexpr int32_t kCompileFailed = 14;
// Lookups that failed because a type file could not be read: an enumeration's, a reference's,
// or one of the access library's statuses.
constexpr int32_t kEnumScopeNotFound = 6;
constexpr int32_t kTypeFileNotOpened = 32;
constexpr int32_t kFirstResourceFileError = 202;
constexpr int32_t kLastResourceFileError = 228;

void setError(std::string* err, std::string text) {
    if (err != nullptr) {
        *err = std::move(text);
    }
}

std::string floatText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string hexText(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Turns a byte text into bytes; false with the failure text at the first bad piece.
bool appendByte(const std::string& token, int base, std::vector<uint8_t>& bytes, std::string* err) {
    uint32_t value = 0;
    if (!CStringEnum::ToULong(token, value, base)) {
        setError(err,
                 platform::base::format(
                     "The phrase \"%s\" can not be converted to an unsigned number with base %d",
                     token, base));
        return false;
    }
    if (value > 255) {
        setError(err, platform::base::format(
                          "Bad value \"%s\". Each byte can only have a value of 0..255.", token));
        return false;
    }
    bytes.push_back(static_cast<uint8_t>(value));
    return true;
}

// Why a format file cannot be opened for its compile, by the compile's own rules: what the
// system answers, and a folder or a file without an end (a fifo, a device) is refused as such.
// Empty when it opens now.
std::string unopenedReason(const std::string& path) {
    int error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            error = errno;
        } else if (S_ISDIR(st.st_mode)) {
            error = EISDIR;
        } else if (!S_ISREG(st.st_mode)) {
            error = EINVAL;
        }
        ::close(fd);
    }
    return error == 0 ? std::string() : platform::base::systemErrorText(error) + ".";
}

}  // namespace

CFormatter::CFormatter(std::string formatPath, std::string typePath)
    : formatPath_(std::move(formatPath)), typePath_(std::move(typePath)) {}

CFormatter::CFormatter(const CFormatter& other)
    : formatPath_(other.formatPath_), typePath_(other.typePath_) {
    Open();
}

CFormatter& CFormatter::operator=(const CFormatter& other) {
    if (this != &other) {
        // Assigning onto an open formatter would otherwise leave its file open in the library.
        Close();
        formatPath_ = other.formatPath_;
        typePath_ = other.typePath_;
    }
    return *this;
}

CFormatter::~CFormatter() {
    Close();
}

void CFormatter::Reset() {
    Close();
    formatPath_.clear();
    typePath_.clear();
    file_ = 0;
    spec_ = 0;
    lastSpecName_.clear();
}

bool CFormatter::Open() {
    if (open_) {
        return true;
    }
    if (formatPath_.empty() || typePath_.empty()) {
        return true;
    }
    const auto& fmt = Fennick();
    if (!fmt.complete()) {
        return false;
    }
    uint32_t file = 0;
    openCode_ = fmt.open(formatPath_.c_str(), typePath_.c_str(), &file);
    open_ = openCode_ == 0;
    file_ = open_ ? file : 0;
    // Spec handles of an earlier opening belong to that file.
    spec_ = 0;
    lastSpecName_.clear();
    return open_;
}

void CFormatter::ReleaseSpec() {
    if (spec_ != 0) {
        // The library keeps every spec it hands out until it is deleted, even past the close.
        Fennick().deleteSpec(file_, spec_);
    }
    spec_ = 0;
    lastSpecName_.clear();
}

bool CFormatter::Close() {
    if (!open_) {
        return true;
    }
    ReleaseSpec();
    int32_t rc = Fennick().close(file_);
    open_ = false;
    file_ = 0;
    spec_ = 0;
    lastSpecName_.clear();
    return rc == 0;
}

bool CFormatter::SetFormatPath(const std::string& path, std::string* err) {
    if (open_) {
        setError(err,
                 platform::base::format(
                     "Can not change format file from %s to %s for an active CFormatter object",
                     formatPath_, path));
        return false;
    }
    formatPath_ = path;
    return true;
}

bool CFormatter::SetTypePath(const std::string& path, std::string* err) {
    if (open_) {
        setError(err, platform::base::format(
                          "Can not change type file from %s to %s for an active CFormatter object",
                          typePath_, path));
        return false;
    }
    typePath_ = path;
    return true;
}

bool CFormatter::AttachTypeFile(const std::string& typePath) {
    if (platform::base::equalsNoCase(typePath, typePath_)) {
        return true;
    }
    Reset();
    typePath_ = typePath;
    // Only a "." of the file name starts the extension, never one of a folder.
    size_t slash = typePath.find_last_of('/');
    size_t dot = typePath.find_last_of('.');
    size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                     ? dot
                     : typePath.size();
    formatPath_ = typePath.substr(0, cut) + ".fmt";
    return Open();
}

bool CFormatter::SelectSpec(const std::string& name) {
    selectCode_ = 0;
    if (!open_) {
        return false;
    }
    if (spec_ != 0 && name == lastSpecName_) {
        return true;
    }
    int32_t spec = 0;
    if (int32_t rc = Fennick().specByName(file_, name.c_str(), &spec); rc != 0) {
        selectCode_ = rc;
        return false;
    }
    ReleaseSpec();
    spec_ = spec;
    lastSpecName_ = name;
    return true;
}

bool CFormatter::IsFormatAvailable(const std::string& name) {
    return Open() && SelectSpec(name);
}

bool CFormatter::Format(const std::string& name, int direction, size_t count, const uint8_t* bytes,
                        std::string& out, std::string* err) {
    if (!Open()) {
        setError(err, OpenFailure());
        return false;
    }
    if (!SelectSpec(name)) {
        setError(err, SelectFailure(name));
        return false;
    }
    if (direction > 0) {
        setError(err, platform::base::format("Use of format %s::%s failed: %s", formatPath_, name,
                                             GetCodeText(kFormatNotFound)));
        return false;
    }
    return FormatBytes(name, bytes, bytes != nullptr ? count : 0, out, err);
}

std::string CFormatter::OpenFailure() const {
    // A file that was read but did not compile has its errors in the listing.
    if (openCode_ == kCompileFailed) {
        return platform::base::format(
            "Compilation of format file failed. See the *.ls file, alongside to %s, for more "
            "details.",
            formatPath_);
    }
    const std::string reason = openCode_ != 0 ? unopenedReason(formatPath_) : std::string();
    return reason.empty()
               ? platform::base::format("Cannot open format file %s.", formatPath_)
               : platform::base::format("Cannot open format file %s: %s", formatPath_, reason);
}

std::string CFormatter::SelectFailure(const std::string& name) const {
    const std::string reason = UnreadTypeFileReason(name);
    if (!reason.empty()) {
        return platform::base::format(
            "Cannot retrieve format %s from format file %s: %s See the *.ls file, alongside to "
            "%s, for more details.",
            name, formatPath_, reason, formatPath_);
    }
    // Only a type file that could not be read leaves a line about a lookup in the listing of a
    // file that compiled; any other failure is told by its code.
    if (selectCode_ != 0) {
        return platform::base::format("Cannot retrieve format %s from format file %s: %s.", name,
                                      formatPath_, GetCodeText(selectCode_));
    }
    return platform::base::format(
        "Cannot retrieve format %s from format file %s. See the *.ls file, alongside to %s, for "
        "more details.",
        name, formatPath_, formatPath_);
}

std::string CFormatter::UnreadTypeFileReason(const std::string& name) const {
    const bool unread =
        selectCode_ == kEnumScopeNotFound || selectCode_ == kTypeFileNotOpened ||
        (selectCode_ >= kFirstResourceFileError && selectCode_ <= kLastResourceFileError);
    if (!unread) {
        return {};
    }
    // The listing names the type: the format's name up to its qualifier.
    return ferlix::compiler::bindingReasonIn(formatPath_, name.substr(0, name.find('#')));
}

bool CFormatter::FormatBytes(const std::string& name, const uint8_t* bytes, size_t count,
                             std::string& out, std::string* err) {
    const auto& fmt = Fennick();
    auto failed = [&](int32_t code) {
        setError(err, platform::base::format("Use of format %s::%s failed: %s", formatPath_, name,
                                             GetCodeText(code)));
        return false;
    };
    int32_t kind = 0;
    int32_t typeSize = 0;
    if (int32_t rc = fmt.specProp(file_, spec_, kPropertyKind, &kind); rc != 0) {
        return failed(rc);
    }
    if (int32_t rc = fmt.specProp(file_, spec_, kPropertyTypeSize, &typeSize); rc != 0) {
        return failed(rc);
    }
    typeSize = std::clamp(typeSize, 0, kMaxTypeSize);

    // The library reads as many bytes as the format's type needs, whatever the caller holds.
    // Most values are a few bytes: they go on the stack, only larger ones on the heap.
    const size_t size = std::max<size_t>({count, static_cast<size_t>(typeSize), 1});
    unsigned char small[64];
    std::vector<unsigned char> large;
    unsigned char* raw = small;
    if (size > sizeof small) {
        large.assign(size, 0);
        raw = large.data();
    } else {
        std::fill(small, small + size, 0);
    }
    if (count > 0) {
        std::copy(bytes, bytes + count, raw);
    }

    FmtValue slot{};
    const FmtFormatOptions options{1, -1};
    if (int32_t rc = fmt.format(file_, spec_, raw, &slot, &options); rc != 0) {
        return failed(rc);
    }
    switch (kind) {
        case kKindNone:
            out.clear();
            break;
        case kKindInt:
            out = std::to_string(slot.i);
            break;
        case kKindReal:
            out = floatText(slot.f);
            break;
        case kKindDiscrete:
            out = slot.b != 0 ? "1" : "0";
            break;
        case kKindBinary:
            out = slot.bytes != nullptr ? hexText(slot.bytes, static_cast<size_t>(typeSize)) : "";
            fmt.free(slot.bytes);
            break;
        default:
            out = slot.text != nullptr ? slot.text : "";
            fmt.free(slot.text);
            break;
    }
    return true;
}

bool CFormatter::FormatTokens(const std::string& name, int direction, const std::string& text,
                              int base, std::string& out, const std::string& delimiters,
                              std::string* err) {
    CStringEnum tokens(text, delimiters);
    std::vector<uint8_t> bytes;
    std::string token;
    while (tokens.Next(token)) {
        if (!appendByte(token, base, bytes, err)) {
            return false;
        }
    }
    return Format(name, direction, bytes.size(), bytes.data(), out, err);
}

bool CFormatter::FormatHex(const std::string& name, int direction, const std::string& hex,
                           std::string& out, std::string* err) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (!appendByte(hex.substr(i, 2), 16, bytes, err)) {
            return false;
        }
    }
    return Format(name, direction, bytes.size(), bytes.data(), out, err);
}

std::string CFormatter::GetCodeText(int32_t code) {
    static const char* const kTexts[] = {
        "no error",
        "format not found",
        "feature not implemented",
        "ACH generic failure",
        "type not found",
        "invalid type file",
        "invalid ACH file",
        "type entry not found",
        "field not found",
        "illegal base type",
        "ACH not found",
        "illegal string",
        "string exceeds boundaries",
        "spec not found",
        "build ACH failed",
        "illegal data on format",
        "illegal data on unformat",
        "no unformat",
        "exceeds size",
        "illegal enum",
        "too many fields",
        "no resources",
        "invalid build in type",
        "not build in spec",
        "invalid property set",
        "invalid base type",
        "format not found",
        "invalid default type",
        "unknown error",
        "format file not in catalog",
        "catalog not opened",
        "enum not found",
        "type file not opened",
        "not a V2 type name",
        "invalid parameter",
        "invalid bitfield size",
        "invalid bitfield offset",
    };
    if (code >= 0 && code < static_cast<int32_t>(std::size(kTexts))) {
        return kTexts[code];
    }
    if (code == 200) {
        return "catalog not found";
    }
    if (code == 201) {
        return "invalid program ID";
    }
    if (code >= 202 && code <= 226) {
        return "resource file error";
    }
    return "Unknownw reason";
}
