// Resource files: the open sequence of the access library, the header and its report elements.
#include "quirram/model/files/rsc_file.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include <dorvan/dorvan.h>

#include "platform/base/case.h"
#include "quirram/model/core/strings.h"
#include "quirram/model/core/xml.h"

namespace drf {

namespace {

constexpr uint32_t kKindTextFirst = 131;
constexpr uint32_t kKindTextUnknown = 137;
constexpr uint32_t kHeaderTextCapacity = 512;

// Extended data types a type file declares, in the order the library is told of them.
constexpr uint32_t kExtendedLevels[] = {16, 15, 17, 18};

// "month/day/year hour:minute:second" in plain decimals; every file a set opens writes one.
std::string TimeStampText(unsigned month, unsigned day, unsigned year, unsigned hour,
                          unsigned minute, unsigned second) {
    char text[64];
    char* end = text;
    const unsigned parts[] = {month, day, year, hour, minute, second};
    const char separators[] = {'/', '/', ' ', ':', ':', '\0'};
    for (size_t i = 0; i < 6; ++i) {
        end = std::to_chars(end, text + sizeof text, parts[i]).ptr;
        if (separators[i] != '\0') {
            *end++ = separators[i];
        }
    }
    return std::string(text, end);
}

// The text without its leading and trailing white space, as a view of it.
std::string_view trimmed(const char* text) {
    std::string_view s(text, strnlen(text, kHeaderTextCapacity));
    const char* blanks = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CRscFile::CRscFile() = default;

CRscFile::CRscFile(uint32_t kind, const std::string& path) : kind_(kind) {
    Open(path);
}

CRscFile::CRscFile(const CRscFile& other) : CId(other), kind_(other.kind_) {
    if (other.open_) {
        Open(other.GetName());
    }
}

CRscFile& CRscFile::operator=(const CRscFile& other) {
    if (this == &other) {
        return *this;
    }
    // The handle of this file would otherwise stay open in the library for ever.
    CloseHandle();
    CId::operator=(other);
    kind_ = other.kind_;
    CopyHeader(other);
    if (other.open_) {
        Open(other.GetName());
    }
    return *this;
}

CRscFile::~CRscFile() {
    CloseHandle();
}

void CRscFile::CopyHeader(const CRscFile& other) {
    dataVersion_ = other.dataVersion_;
    formatVersion_ = other.formatVersion_;
    timeStamp_ = other.timeStamp_;
    headerFlag_ = other.headerFlag_;
    for (int i = 0; i < 3; ++i) {
        headerText_[i] = other.headerText_[i];
    }
    description_ = other.description_;
    creator_ = other.creator_;
}

void CRscFile::CloseHandle() {
    open_ = false;
    if (handle_ != 0) {
        VeskCloseFile(handle_);
        handle_ = 0;
    }
}

bool CRscFile::Open(const std::string& path) {
    if (open_) {
        return true;
    }
    // A handle left by an attempt that failed later on is not needed any more.
    CloseHandle();
    VeskFileHandle file = 0;
    if (!Check(VeskOpenFile(path.c_str(), kind_, 0, 0, &file))) {
        return false;
    }
    handle_ = file;
    if (!Check(VeskEnableExtendedSNVTID(handle_))) {
        return false;
    }

    uint8_t formatMajor = 0, formatMinor = 0, dataMinor = 0, month = 0, day = 0, hour = 0,
            minute = 0, second = 0, scope = 0;
    uint16_t dataMajor = 0, year = 0;
    VeskByteArray programId = nullptr;
    if (!Check(VeskGetFileVersion(handle_, &formatMajor, &formatMinor, &dataMajor, &dataMinor,
                                  &year, &month, &day, &hour, &minute, &second, &scope,
                                  &programId))) {
        return false;
    }
    formatVersion_.Set(formatMajor, formatMinor);
    dataVersion_.Set(dataMajor, dataMinor);
    timeStamp_ = TimeStampText(month, day, year, hour, minute, second);
    Assign(path, scope, programId, true);

    uint8_t flag = 0, descScope = 0, creatorScope = 0;
    uint32_t descIndex = 0, creatorIndex = 0;
    // The library ends each text it writes with a NUL; the last bytes bound the reads anyway.
    char texts[3][kHeaderTextCapacity];
    for (auto& text : texts) {
        text[0] = '\0';
        text[kHeaderTextCapacity - 1] = '\0';
    }
    uint32_t lengths[3] = {kHeaderTextCapacity - 1, kHeaderTextCapacity - 1,
                           kHeaderTextCapacity - 1};
    if (!Check(VeskGetFileHdrInfo(handle_, &flag, texts[0], &lengths[0], texts[1], &lengths[1],
                                  texts[2], &lengths[2], &descScope, &descIndex, &creatorScope,
                                  &creatorIndex))) {
        return false;
    }
    headerFlag_ = flag == 1;
    for (int i = 0; i < 3; ++i) {
        headerText_[i].assign(trimmed(texts[i]));
    }
    creator_.Set(creatorScope, creatorIndex, *this);
    description_.Set(descScope, descIndex, *this);

    if (kind_ == kFileType) {
        for (uint32_t level : kExtendedLevels) {
            if (!Check(VeskExtendedDataTypeAware(handle_, level))) {
                return false;
            }
        }
    }
    open_ = true;
    return true;
}

namespace {

// Where the extension of a path starts: the last dot after the last separator, or its end.
// Every item a set loads asks with the set's path: one pass from the end finds it.
size_t extensionStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '.') {
            return i - 1;
        }
        if (c == '/' || c == '\\') {
            break;
        }
    }
    return path.size();
}

std::string_view derivedExtension(uint32_t kind) {
    return kind == kFileType ? ".typ" : (kind == kFileProfiles ? ".fpt" : "");
}

std::string derivedPath(uint32_t kind, const std::string& path) {
    std::string_view extension = derivedExtension(kind);
    if (extension.empty()) {
        return path;
    }
    return CRscFile::ReplaceExtension(path, std::string(extension));
}

// Whether `name` is the path that a file of `kind` opened for `path` goes by, ignoring case as
// paths compare here; the items of a set ask again and again with the same spelling, so this
// is answered without building the derived path.
bool isDerivedPath(uint32_t kind, const std::string& path, const std::string& name) {
    std::string_view extension = derivedExtension(kind);
    if (extension.empty()) {
        return path == name || platform::base::equalsNoCase(path, name);
    }
    std::string_view stem = std::string_view(path).substr(0, extensionStart(path));
    std::string_view given(name);
    if (given.size() != stem.size() + extension.size()) {
        return false;
    }
    std::string_view givenStem = given.substr(0, stem.size());
    std::string_view givenExtension = given.substr(stem.size());
    // Most asks spell the path as the file was opened; only the others fold case.
    return (givenStem == stem || platform::base::equalsNoCase(givenStem, stem)) &&
           (givenExtension == extension || platform::base::equalsNoCase(givenExtension, extension));
}

}  // namespace

bool CRscFile::OpenForInfo(uint32_t kind, const std::string& path, bool& infoLoaded) {
    // The open file itself: what OpenAs answers for it, asked once.
    if (open_ && kind == kind_ && isDerivedPath(kind, path, GetName())) {
        return true;
    }
    // Information read from another file does not hold for this one.
    infoLoaded = false;
    return OpenAs(kind, path);
}

bool CRscFile::OpenAs(uint32_t kind, const std::string& path) {
    if (kind == kind_ && open_ && isDerivedPath(kind, path, GetName())) {
        return true;
    }
    std::string derived = derivedPath(kind, path);
    kind_ = kind;
    SetName(derived);
    CloseHandle();
    return Open(derived);
}

void CRscFile::WriteHeader(xml::CElement& parent, xml::CElement& strings) const {
    // Made in place: every report file has them.
    parent.AddChild("data-version", dataVersion_.GetText());
    parent.AddChild("format-version", formatVersion_.GetText());
    parent.AddChild("timestamp", timeStamp_);
    parent.AddChild("url", headerText_[2]);
    description_.WriteElement("description", parent, strings);
    creator_.WriteElement("creator", parent, strings);
}

const std::string& CRscFile::GetHeaderText(int number) const {
    static const std::string kNone;
    return number >= 1 && number <= 3 ? headerText_[number - 1] : kNone;
}

std::string CRscFile::GetPathWithExtension(const std::string& extension) const {
    return ReplaceExtension(GetName(), extension);
}

std::string CRscFile::ReplaceExtension(const std::string& path, const std::string& extension) {
    size_t keep = extensionStart(path);
    std::string replaced;
    replaced.reserve(keep + extension.size());
    replaced.append(path, 0, keep).append(extension);
    return replaced;
}

std::string CRscFile::GetKindText(uint32_t kind) {
    return quirram::LoadString(kind <= kFileFormat ? kKindTextFirst + kind : kKindTextUnknown);
}

}  // namespace drf
