// Language strings and the process-wide string service they share.
#include "quirram/model/files/rsc_string.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

#include <dorvan/dorvan.h>

#include "platform/base/format.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/settings.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/core/xml.h"

namespace drf {

namespace {

constexpr uint32_t kWarningNotLocated = 138;
constexpr const char* kUnavailable = "Message string is unavailable";
constexpr uint32_t kTextCapacity = 1024;

// The service, its users and its configuration; one for the process. The count of users
// changes without the mutex; only the first user's coming and the last one's going take it, to
// start and stop the service as the count then stands.
struct Service {
    std::mutex mutex;
    VeskStringService handle = 0;
    std::atomic<size_t> users{0};
    std::vector<uint32_t> keys;
    std::string folder;
    // Since the service started: the program IDs and scopes whose language files were looked
    // at, and the files named as unreadable.
    std::set<std::pair<CId::ProgramId, uint8_t>> looked;
    std::set<std::string> named;

    // Caller holds the mutex.
    void start() {
        looked.clear();
        named.clear();
        if (keys.empty()) {
            keys.push_back(CRscString::kEnglishUs);
        }
        std::string where = folder.empty() ? GetTypesFolder() : folder;
        VeskStringService service = 0;
        if (VeskStartStringService(keys.front(), where.c_str(), &service) != VESK_OK) {
            handle = 0;
            return;
        }
        handle = service;
        for (uint32_t key : keys) {
            VeskAddStringServiceLocale(handle, key);
        }
    }
    void stop() {
        if (handle != 0) {
            VeskStopStringService(&handle);
            handle = 0;
        }
    }
    void restart() {
        stop();
        start();
    }
};

Service& service() {
    static Service* s = new Service;  // outlives every static string
    return *s;
}

void addUser() {
    Service& s = service();
    if (s.users.fetch_add(1) != 0) {
        return;
    }
    std::lock_guard lock(s.mutex);
    if (s.users.load() > 0 && s.handle == 0) {
        s.start();
    }
}

void removeUser() noexcept {
    Service& s = service();
    if (s.users.fetch_sub(1) != 1) {
        return;
    }
    std::lock_guard lock(s.mutex);
    if (s.users.load() == 0) {
        s.stop();
    }
}

// Names each language file that the service's catalog lists for (program ID, scope) and that
// does not read, with the library's reason: the service passes such a file over, and a string
// not found may well be in it. Each pair is looked at and each file named once while the service
// runs, as a set whose language file is damaged misses every string.
void warnUnreadLanguageFiles(const CId& identity, uint8_t scope) {
    std::string folder;
    {
        Service& s = service();
        std::lock_guard lock(s.mutex);
        CId::ProgramId id{};
        std::memcpy(id.data(), identity.GetProgramId(), id.size());
        if (!s.looked.emplace(id, scope).second) {
            return;
        }
        folder = s.folder.empty() ? GetTypesFolder() : s.folder;
    }
    VeskCatalogHandle catalog = 0;
    if (VeskOpenCatalog(folder.c_str(), 1, &catalog) != VESK_OK) {
        return;
    }
    char path[kTextCapacity];
    uint32_t length = sizeof path;
    uint16_t position = 0;
    while (VeskSearchCatalog(catalog, identity.GetProgramId(), scope, VESK_FILE_LANGUAGE, position,
                             path, &length, &position, nullptr) == VESK_OK) {
        VeskFileHandle file = 0;
        const VeskErrorCode rc = VeskOpenFile(path, VESK_FILE_LANGUAGE, 0, 1, &file);
        if (rc == VESK_OK) {
            VeskCloseFile(file);
        } else {
            // The reason first: the library's text of a system error is its last call's.
            const std::string why = CVeskError::GetText(rc);
            Service& s = service();
            std::unique_lock lock(s.mutex);
            if (s.named.emplace(path).second) {
                lock.unlock();
                quirram::Log(1, "Warning: Cannot read the language file %s: %s", std::string(path),
                             why);
            }
        }
        length = sizeof path;
    }
    VeskCloseCatalog(catalog);
}

struct Spelling {
    unsigned char byte;
    const char* text;
};

constexpr Spelling kSpellings[] = {
    {0x80, "EUR"}, {0x84, "\""}, {0x85, "..."}, {0x88, "^"},    {0x8B, "<"},    {0x8C, "OE"},
    {0x8E, "Z"},   {0xA1, "!"},  {0xA2, "c"},   {0xA3, "GBP"},  {0xA4, "*"},    {0xA5, "YEN"},
    {0xA6, "|"},   {0xA7, "s."}, {0xA8, ".."},  {0xA9, "(c)"},  {0xAA, " "},    {0xAB, "<<"},
    {0xAC, "."},   {0xAE, "O"},  {0xAF, "-"},   {0xB0, "deg"},  {0xB1, "+/-"},  {0xB2, "^2"},
    {0xB3, "^3"},  {0xB4, "'"},  {0xB5, "u"},   {0xB6, "par."}, {0xB7, "*"},    {0xB8, ","},
    {0xB9, ""},    {0xBA, ""},   {0xBB, ">>"},  {0xBC, " 1/4"}, {0xBD, " 1/2"}, {0xBE, " 3/4"},
    {0xBF, "?"},   {0x92, "'"},
};

// The first byte of 0x80 or above from `from` on, or the end. Most texts have none: eight
// bytes are tested at a time.
size_t firstHighByte(std::string_view text, size_t from) {
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    size_t i = from;
    for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + i, sizeof bytes);
        if ((bytes & kHighBits) != 0) {
            break;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return i;
        }
    }
    return text.size();
}

}  // namespace

CRscString::CRscString() : text_(">>unassigned<<") {
    Use();
}

CRscString::CRscString(uint32_t scope, uint32_t index, const CId& identity)
    : scope_(scope), index_(index) {
    Use();
    Fetch(identity);
}

CRscString::CRscString(uint32_t scope, uint32_t index)
    : scope_(scope), index_(index), text_(platform::base::format("^%u:%u", scope, index)) {
    Use();
}

CRscString::CRscString(const CRscString& other)
    : scope_(other.scope_), index_(other.index_), text_(other.text_) {
    Use();
}

CRscString::CRscString(CRscString&& other) noexcept
    : scope_(other.scope_),
      index_(other.index_),
      text_(std::move(other.text_)),
      user_(std::exchange(other.user_, false)) {
    other.scope_ = 0;
    other.index_ = 0;
    other.text_.clear();
}

CRscString& CRscString::operator=(const CRscString& other) {
    if (this != &other) {
        scope_ = other.scope_;
        index_ = other.index_;
        text_ = other.text_;
        Use();
    }
    return *this;
}

CRscString& CRscString::operator=(CRscString&& other) {
    if (this != &other) {
        scope_ = other.scope_;
        index_ = other.index_;
        text_ = std::move(other.text_);
        other.text_.clear();
        Use();
    }
    return *this;
}

CRscString::~CRscString() {
    if (user_) {
        removeUser();
    }
}

void CRscString::Use() {
    if (!user_) {
        user_ = true;
        addUser();
    }
}

void CRscString::Fetch(const CId& identity) {
    if (index_ == 0) {
        text_.clear();
        return;
    }
    // The library ends what it writes with a NUL; the last byte bounds the read all the same.
    char buffer[kTextCapacity];
    buffer[0] = '\0';
    buffer[kTextCapacity - 1] = '\0';
    uint32_t length = kTextCapacity - 1;
    int32_t rc;
    {
        Service& s = service();
        std::lock_guard lock(s.mutex);
        // A service that could not start when the first string came is tried again.
        if (s.handle == 0 && s.users.load() > 0) {
            s.start();
        }
        rc = VeskStringServiceRequest(s.handle, identity.GetProgramId(),
                                      static_cast<uint8_t>(scope_ & 0xFF), index_, buffer, &length);
    }
    if (rc != VESK_OK) {
        quirram::LogId(1, kWarningNotLocated, scope_, index_, identity.GetProgramIdText(),
                       CVeskError::GetText(rc));
        if (rc == VESK_ERR_NOT_FOUND) {
            warnUnreadLanguageFiles(identity, static_cast<uint8_t>(scope_ & 0xFF));
        }
        text_.clear();
        return;
    }
    std::string_view text(buffer, strnlen(buffer, sizeof buffer));
    if (text == kUnavailable) {
        text_.clear();
    } else {
        SpellInto(text, text_);
    }
}

void CRscString::Set(uint32_t scope, uint32_t index, const CId& identity) {
    scope_ = scope;
    index_ = index;
    Fetch(identity);
}

std::string CRscString::GetText() const {
    return index_ == 0 ? std::string() : text_;
}

std::string CRscString::GetKey() const {
    // Made in place: every string of a report asks for its key.
    constexpr int kDigits = std::numeric_limits<uint32_t>::digits10 + 1;
    char buffer[2 * kDigits + 1];
    char* end = std::to_chars(buffer, buffer + kDigits, scope_).ptr;
    *end++ = '-';
    end = std::to_chars(end, end + kDigits, index_).ptr;
    return std::string(buffer, end);
}

void CRscString::WriteElement(const std::string& name, xml::CElement& parent,
                              xml::CElement& strings) const {
    // GetText without its copy: the text goes straight into the table.
    if (index_ == 0 || text_.empty()) {
        return;
    }
    const std::string key = GetKey();
    xml::CElement* element = parent.AddChild(name);
    element->SetAttribute("id", key);
    if (strings.MarkKey(key)) {
        xml::CElement* entry = strings.AddChild("string", text_);
        entry->SetAttribute("id", key);
    }
}

bool CRscString::AddLanguage(uint32_t key) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    if (s.handle != 0 && std::find(s.keys.begin(), s.keys.end(), key) == s.keys.end()) {
        s.keys.push_back(key);
        s.restart();
    }
    return s.handle != 0;
}

bool CRscString::SetLanguages(const std::vector<uint32_t>& keys) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    if (!keys.empty() && keys != s.keys) {
        s.keys = keys;
        if (s.users > 0) {
            s.restart();
        }
    }
    return s.users == 0 || s.handle != 0;
}

bool CRscString::SetServiceFolder(const std::string& folder) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    if (folder != s.folder) {
        s.folder = folder;
        if (s.users > 0) {
            s.restart();
        }
    }
    return s.users == 0 || s.handle != 0;
}

bool CRscString::IsServiceRunning() {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    return s.handle != 0;
}

std::string CRscString::Spell(const std::string& text) {
    std::string spelled;
    SpellInto(text, spelled);
    return spelled;
}

void CRscString::SpellInto(std::string_view text, std::string& spelled) {
    // Every spelling is plain ASCII, so one pass over the text spells each byte once; a byte
    // above 0x7F without a spelling is dropped. Runs of ASCII go over whole.
    static const auto kTable = [] {
        std::array<const char*, 256> table{};
        for (const Spelling& s : kSpellings) {
            table[s.byte] = s.text;
        }
        return table;
    }();
    spelled.clear();
    spelled.reserve(text.size() + 1);
    size_t run = 0;
    for (size_t i = firstHighByte(text, 0); i < text.size(); i = firstHighByte(text, i + 1)) {
        spelled.append(text.data() + run, i - run);
        run = i + 1;
        if (const char* spelling = kTable[static_cast<unsigned char>(text[i])]) {
            spelled += spelling;
        }
    }
    spelled.append(text.data() + run, text.size() - run);
    size_t blank = spelled.find(' ');
    if (blank != std::string::npos && blank > 0 &&
        std::strchr(".,);:?!-", spelled.back()) == nullptr) {
        spelled += '.';
    }
}

}  // namespace drf
