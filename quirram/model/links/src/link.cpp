// A report location or reference: where a report file is or will be, and how it is linked.
#include "quirram/model/links/link.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "platform/base/case.h"
#include "platform/base/latin1.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/report_set.h"

namespace drf {

namespace {

constexpr std::string_view kStandardPackage = "talvo.resources";
constexpr std::string_view kStandardSetKey = "9000000500000000-1";

std::string forwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void appendForwardSlashes(std::string& out, std::string_view text) {
    const size_t at = out.size();
    out += text;
    // Backslashes are rare: a search passes over the rest faster than a loop that tests each byte.
    char* const end = out.data() + out.size();
    for (char* p = out.data() + at;
         (p = static_cast<char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)))) != nullptr;) {
        *p++ = '/';
    }
}

// As CLink::Normalize gives it.
void appendNormalized(std::string& out, std::string_view text) {
    const size_t at = out.size();
    appendForwardSlashes(out, text);
    std::transform(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(),
                   out.begin() + static_cast<std::ptrdiff_t>(at), platform::base::toLowerLatin1);
}

// "C:/..." or "C:\..." (a drive path) or "/..." (an absolute path here): the address of a
// local report file under it is a file URL.
bool isAbsoluteLocalPath(const std::string& folder) {
    if (folder.find("://") != std::string::npos) {
        return false;
    }
    if (!folder.empty() && (folder[0] == '/' || folder[0] == '\\')) {
        return true;
    }
    return folder.size() >= 3 && folder[1] == ':' && (folder[2] == '/' || folder[2] == '\\');
}

// ASCII classes only: the process locale (set by the toolkit) must not widen them.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A set key "9fffff0102030405-6": 16 hex digits of either case, "-" and a scope 0..6.
bool isSetKey(std::string_view text) {
    return text.size() == 18 && std::all_of(text.begin(), text.begin() + 16, isHexDigit) &&
           text[16] == '-' && text[17] >= '0' && text[17] <= '6';
}

// The package of a set key, as the set's identity names it.
std::string keyPackage(std::string_view key) {
    if (key[17] == '0' || platform::base::equalsNoCase(key, kStandardSetKey)) {
        return std::string(kStandardPackage);
    }
    return "P" + platform::base::toLower(key.substr(0, 16)) + "_" + key[17];
}

bool isNameChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

std::shared_ptr<CLink::Place> CLink::MakePlace(std::string folder, std::string href) {
    // A link without either has no place, as a new one.
    if (folder.empty() && href.empty()) {
        return nullptr;
    }
    return std::make_shared<Place>(Place{std::move(folder), std::move(href)});
}

const std::string& CLink::NoText() {
    static const std::string kNone;
    return kNone;
}

void CLink::SetFolder(std::string folder) {
    if (place_ && place_.use_count() == 1) {
        place_->folder = std::move(folder);
    } else {
        place_ = MakePlace(std::move(folder), GetHref());
    }
}

void CLink::SetHref(std::string href) {
    if (place_ && place_.use_count() == 1) {
        place_->href = std::move(href);
    } else {
        place_ = MakePlace(GetFolder(), std::move(href));
    }
}

bool CLink::operator<(const CLink& other) const {
    if (place_ == other.place_) {
        return std::tie(item_, file_) < std::tie(other.item_, other.file_);
    }
    return std::tie(item_, GetFolder(), GetHref(), file_) <
           std::tie(other.item_, other.GetFolder(), other.GetHref(), other.file_);
}

std::string CLink::Normalize(const std::string& text) {
    return platform::base::toLower(forwardSlashes(text));
}

void CLink::AppendPrepared(std::string& out, std::string_view text) const {
    if (local_) {
        appendForwardSlashes(out, text);
    } else {
        appendNormalized(out, text);
    }
}

std::string CLink::GetLocation() const {
    const std::string& href = GetHref();
    const std::string& folder = GetFolder();
    if (href.empty()) {
        return folder;
    }
    if (folder.empty()) {
        return href;
    }
    // Made in one piece: every set asks for its location and the templates' location.
    std::string location;
    location.reserve(href.size() + 1 + folder.size());
    AppendPrepared(location, href);
    location += '/';
    AppendPrepared(location, folder);
    return location;
}

std::string CLink::GetUrl() const {
    const std::string& href = GetHref();
    const std::string& folder = GetFolder();
    constexpr std::string_view kFileScheme = "file://";
    std::string url;
    url.reserve(kFileScheme.size() + href.size() + 1 + folder.size());
    // Without a base the folder stands alone, so an absolute folder stays one.
    if (!href.empty()) {
        AppendPrepared(url, href);
        url += '/';
    }
    AppendPrepared(url, folder);
    if (local_ && url.find("://") == std::string::npos) {
        url.insert(0, kFileScheme);
    }
    return url;
}

void CLink::WriteRef(const IReportSet& set, xml::CElement& parent) const {
    if (item_.empty()) {
        return;
    }
    xml::CElement* ref = parent.AddChild("ref", item_);
    if (set.IsExcluded() || !enabled_) {
        return;
    }
    // Every reference writes one: the address is made in room that the thread keeps from one
    // reference to the next, and the attribute copies it.
    const std::string& href = GetHref();
    const std::string& folder = GetFolder();
    thread_local std::string address;
    address.clear();
    if (!local_) {
        address.reserve(href.size() + folder.size() + file_.size() + 2);
        appendNormalized(address, href);
        address += '/';
        appendNormalized(address, folder);
        address += '/';
        appendNormalized(address, file_);
    } else {
        constexpr std::string_view kFileScheme = "file://";
        const bool absolute = isAbsoluteLocalPath(folder);
        address.reserve((absolute ? kFileScheme.size() : 0) + folder.size() + file_.size() + 1);
        if (absolute) {
            address += kFileScheme;
        }
        appendForwardSlashes(address, folder);
        address += '/';
        appendForwardSlashes(address, file_);
        platform::base::fileNameToTextInPlace(address);
    }
    ref->SetAttribute("href", address);
}

std::string CLink::GetPackageName() const {
    const std::string& own = GetFolder();
    if (own == kStandardFolder) {
        return std::string(kStandardPackage);
    }
    // A report folder chosen by path still names its set by its last component.
    std::string_view folder = own;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        folder.remove_suffix(1);
    }
    const size_t slash = folder.find_last_of("/\\");
    const std::string_view last =
        slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    if (isSetKey(last)) {
        return keyPackage(last);
    }
    std::string name = "P";
    for (char c : own) {
        name += isNameChar(c) ? c : '_';
    }
    return name;
}

}  // namespace drf
