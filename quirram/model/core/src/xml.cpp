// The XML document writer of the report files: values, attributes, elements, instructions,
// documents.
#include "quirram/model/core/xml.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

#include <locale.h>

#include "platform/base/atomic_file.h"
#include "platform/base/file_system.h"
#include "platform/base/format.h"
#include "platform/base/short_bytes.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/utilities.h"

namespace xml {

namespace detail {

// Appends to a string through a pointer into room made ahead, so that the many small pieces
// of a document cost no call each. The string holds exactly what was appended once the sink
// is gone.
class TextSink {
public:
    explicit TextSink(std::string& out, size_t room = 256)
        : out_(out), start_(out.size()), size_(start_) {
        // Room beyond what is asked for is made as it is needed: every byte made is cleared first.
        out_.resize(size_ + room);
        data_ = out_.data();
        room_ = out_.size();
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    ~TextSink() { out_.resize(size_); }

    size_t size() const { return size_; }
    const char* data() const { return data_; }
    /// Room for at least n more bytes, written through the pointer and then committed.
    char* room(size_t n) {
        make(n);
        return data_ + size_;
    }
    /// Takes what was written up to `end` into the room last made.
    void commit(const char* end) { size_ = static_cast<size_t>(end - data_); }
    void append(const char* text, size_t n) {
        make(n);
        std::memcpy(data_ + size_, text, n);
        size_ += n;
    }
    void append(size_t n, char c) {
        make(n);
        std::memset(data_ + size_, c, n);
        size_ += n;
    }
    /// Appends again the n bytes that were appended at `at`.
    void repeat(size_t at, size_t n) {
        make(n);
        std::memcpy(data_ + size_, data_ + at, n);
        size_ += n;
    }
    TextSink& operator+=(char c) {
        make(1);
        data_[size_++] = c;
        return *this;
    }
    TextSink& operator+=(std::string_view text) {
        append(text.data(), text.size());
        return *this;
    }
    TextSink& operator+=(const char* text) { return *this += std::string_view(text); }

private:
    // Every piece asks for room: the test is made in place, the growth out of line.
    [[gnu::always_inline]] void make(size_t n) {
        if (room_ - size_ < n) [[unlikely]] {
            grow(n);
        }
    }
    // The room doubles with what this sink made: a string that held much before makes no
    // room of that size.
    [[gnu::noinline]] void grow(size_t n) {
        out_.resize(std::max(start_ + 2 * (room_ - start_), size_ + n));
        data_ = out_.data();
        room_ = out_.size();
    }

    std::string& out_;
    const size_t start_;
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QUIRRAM_XML_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRRAM_XML_SANITIZED 1
#endif
#endif

#ifdef QUIRRAM_XML_SANITIZED
// The sanitizer must see each block freed to find its later use.
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif

// Frees the thread's kept blocks when it ends.
class KeptBlocksCloser {
public:
    KeptBlocksCloser() = default;
    KeptBlocksCloser(const KeptBlocksCloser&) = delete;
    KeptBlocksCloser& operator=(const KeptBlocksCloser&) = delete;
    ~KeptBlocksCloser() {
        KeptBlocks& kept = tKeptBlocks;
        // Elements that outlive the thread's own objects free their blocks themselves.
        kept.closed = true;
        kept.open = false;
        for (std::size_t list = 0; list < KeptBlocks::kLists; ++list) {
            while (KeptBlocks::Block* block = kept.head[list]) {
                kept.head[list] = block->next;
                DeleteBlock(block, list * KeptBlocks::kStep);
            }
            kept.count[list] = KeptBlocks::kMaxKept;
        }
    }
};

}  // namespace

constinit thread_local KeptBlocks tKeptBlocks = KeptBlocks::closedLists();

bool OpenKeptBlocks() noexcept {
    KeptBlocks& kept = tKeptBlocks;
    if (!kKeepBlocks || kept.closed || kept.open) {
        return false;
    }
    static thread_local KeptBlocksCloser closer;
    static_cast<void>(closer);
    kept.open = true;
    for (std::uint16_t& count : kept.count) {
        count = 0;
    }
    return true;
}

}  // namespace detail

using detail::TextSink;

namespace {

const int kMaxIndent = 30;
const size_t kInlineLimit = 160;

// XML 1.0 allows tab, line feed and carriage return of the C0 controls, nothing below 0x20.
constexpr bool forbidden(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// How a byte is written: as itself, or replaced.
enum Escape : unsigned char { kPlain, kEntity, kReference, kQuestion, kLineFeed };

struct EscapeTable {
    Escape text[256];
    Escape attribute[256];
};

constexpr EscapeTable makeEscapeTable() {
    EscapeTable t{};
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        if (forbidden(u)) {
            t.text[c] = t.attribute[c] = kQuestion;
        } else if (c == '&' || c == '<' || c == '>' || c == '"') {
            t.text[c] = t.attribute[c] = kEntity;
        } else if (c == '\'') {
            // Inside the double quotes of an attribute an apostrophe is plain text.
            t.text[c] = kEntity;
            t.attribute[c] = kPlain;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            // Readers turn these into blanks inside attribute values unless referenced.
            t.text[c] = c == '\n' ? kLineFeed : kPlain;
            t.attribute[c] = kReference;
        } else {
            // Attribute values keep their Latin-1 bytes as they are.
            t.text[c] = c <= 0x7E ? kPlain : kReference;
            t.attribute[c] = kPlain;
        }
    }
    return t;
}

constexpr EscapeTable kEscapes = makeEscapeTable();

// The most bytes that one byte of text becomes: "&quot;", "&apos;" and "&#xE9;" take six.
constexpr size_t kMaxEscapeGrowth = 6;
// The room past its most that putEscaped may write to and leave uncommitted.
constexpr size_t kEscapeSlack = 8;

// The writers below put bytes through a pointer into room that their caller made for the
// most their text can become, and return the pointer past what they wrote.

// The first and the last word of n bytes, sizeof(Word) <= n <= 2 * sizeof(Word): the two
// may overlap.
template <typename Word>
[[gnu::always_inline]] inline char* putEnds(char* p, const char* s, size_t n) {
    Word head;
    Word tail;
    std::memcpy(&head, s, sizeof head);
    std::memcpy(&tail, s + n - sizeof tail, sizeof tail);
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + n - sizeof tail, &tail, sizeof tail);
    return p + n;
}

// Most pieces are a few bytes: up to sixteen go in two loads and two stores rather than a
// call or a loop.
[[gnu::always_inline]] inline char* putBytes(char* p, const char* s, size_t n) {
    if (n > 16) {
        std::memcpy(p, s, n);
        return p + n;
    }
    if (n >= 8) {
        return putEnds<uint64_t>(p, s, n);
    }
    if (n >= 4) {
        return putEnds<uint32_t>(p, s, n);
    }
    for (size_t i = 0; i < n; ++i) {
        p[i] = s[i];
    }
    return p + n;
}

[[gnu::always_inline]] inline char* putBytes(char* p, std::string_view text) {
    return putBytes(p, text.data(), text.size());
}

// Room for an indentation is always kMaxIndent + 2 bytes: all of them are written at once.
constexpr size_t kTabRoom = 32;
static_assert(kMaxIndent + 1 < static_cast<int>(kTabRoom));

char* putTabs(char* p, int n) {
    static const char tabs[kTabRoom + 1] =
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    std::memcpy(p, tabs, kTabRoom);
    return p + n;
}

// Tests eight bytes at once: each is nonzero when some byte of `x` is equal to, below or
// above the given byte. A borrow or carry between bytes only follows a byte that matched.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;
constexpr uint64_t anyEqual(uint64_t x, unsigned char c) {
    const uint64_t y = x ^ (kOnes * c);
    return (y - kOnes) & ~y & kHighs;
}
constexpr uint64_t anyBelow(uint64_t x, unsigned char c) {
    return (x - kOnes * c) & ~x & kHighs;
}
constexpr uint64_t anyAbove(uint64_t x, unsigned char c) {
    return ((x + kOnes * (127 - c)) | x) & kHighs;
}

// Sixteen bytes for the machine's vector compares.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Words16 = uint64_t __attribute__((vector_size(16)));

// Whether sixteen bytes go into element content (or, with `attribute`, into an attribute value)
// as they are, as the escape table says; a few that do (tab and carriage return in content) are
// sent the long way.
[[gnu::always_inline]] inline bool plainBytes(Bytes16 v, bool attribute) {
    auto hit = (v == '&') | (v == '<') | (v == '>') | (v == '"');
    if (attribute) {
        hit |= v < 0x20;
    } else {
        // Below 0x20 or above 0x7E: one compare of the distance from 0x20.
        hit |= (static_cast<Bytes16>(v - 0x20) > 0x5E) | (v == '\'');
    }
    const auto words = std::bit_cast<Words16>(hit);
    return (words[0] | words[1]) == 0;
}

bool plain16(const char* s, bool attribute) {
    Bytes16 v;
    std::memcpy(&v, s, 16);
    return plainBytes(v, attribute);
}

char* putEol(char* p, bool crlf) {
    if (crlf) {
        *p++ = '\r';
    }
    *p++ = '\n';
    return p;
}

// The line feeds of a text as CR LF, eight bytes at a time where there are none.
[[gnu::noinline]] char* putLinesAsCrLf(char* p, std::string_view text) {
    const char* s = text.data();
    const char* const end = s + text.size();
    for (uint64_t x; end - s >= 8 && (std::memcpy(&x, s, 8), anyEqual(x, '\n') == 0); s += 8) {
        std::memcpy(p, &x, 8);
        p += 8;
    }
    for (; s < end; ++s) {
        if (*s == '\n') {
            *p++ = '\r';
        }
        *p++ = *s;
    }
    return p;
}

// The first and the last eight of n bytes, 8 <= n <= 16.
[[gnu::always_inline]] inline void endWords(const char* s, size_t n, uint64_t& head,
                                            uint64_t& tail) {
    std::memcpy(&head, s, 8);
    std::memcpy(&tail, s + n - 8, 8);
}

// At most twice its size: a text as it is, but for its line feeds, which become CR LF with
// `crlf`. Names are short and hold no line feed: up to sixteen bytes are told by two words,
// as putBytes copies them, without a call.
[[gnu::always_inline]] inline char* putLines(char* p, std::string_view text, bool crlf) {
    if (!crlf) {
        return putBytes(p, text);
    }
    const char* s = text.data();
    const size_t n = text.size();
    if (n >= 8 && n <= 16) {
        uint64_t head;
        uint64_t tail;
        endWords(s, n, head, tail);
        if ((anyEqual(head, '\n') | anyEqual(tail, '\n')) == 0) {
            return putBytes(p, text);
        }
    } else if (n >= 4 && n < 8) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + n - 4, 4);
        // The zero bytes above each half are no line feed.
        if ((anyEqual(head, '\n') | anyEqual(tail, '\n')) == 0) {
            return putBytes(p, text);
        }
    } else if (n < 4) {
        bool lineFeed = false;
        for (size_t i = 0; i < n; ++i) {
            lineFeed = lineFeed || s[i] == '\n';
            p[i] = s[i];
        }
        if (!lineFeed) {
            return p + n;
        }
    }
    return putLinesAsCrLf(p, text);
}

char* putEntity(char* p, unsigned char c) {
    const char* text = "&quot;";
    switch (c) {
        case '&':
            text = "&amp;";
            break;
        case '<':
            text = "&lt;";
            break;
        case '>':
            text = "&gt;";
            break;
        case '\'':
            text = "&apos;";
            break;
        default:
            break;
    }
    while (*text != '\0') {
        *p++ = *text++;
    }
    return p;
}

// Whether eight bytes go into element content (or, with `attribute`, into an attribute value)
// as they are: each test is nonzero for some that need more, and may be for some that do not.
[[gnu::always_inline]] constexpr bool plainWord(uint64_t x, bool attribute) {
    uint64_t hit = anyBelow(x, 0x20) | anyEqual(x, '&') | anyEqual(x, '<') | anyEqual(x, '>') |
                   anyEqual(x, '"');
    if (!attribute) {
        hit |= anyAbove(x, 0x7E) | anyEqual(x, '\'');
    }
    return hit == 0;
}

// At most kMaxEscapeGrowth times its size, in room of kEscapeSlack more: the text escaped for
// element content or an attribute value; with `crlf` every line feed of element content is written
// as CR LF.
char* putEscaped(char* p, std::string_view text, bool attribute, bool crlf) {
    static const char digits[] = "0123456789ABCDEF";
    const Escape* table = attribute ? kEscapes.attribute : kEscapes.text;
    const char* s = text.data();
    const char* const end = s + text.size();
    // Runs of eight plain bytes go at once.
    const auto plain = [attribute](uint64_t x) { return plainWord(x, attribute); };
    // Most texts are plain: sixteen bytes are tested at once with the machine's vector
    // compares, the rest eight at a time.
    for (; end - s >= 16 && plain16(s, attribute); s += 16) {
        std::memcpy(p, s, 16);
        p += 16;
    }
    // Bytes past the end of a text are taken as a plain letter.
    constexpr uint64_t kFill = kOnes * 'a';
    while (s < end) {
        const auto left = static_cast<size_t>(end - s);
        uint64_t x = 0;
        if (left >= 8) {
            std::memcpy(&x, s, 8);
            if (plain(x)) {
                std::memcpy(p, &x, 8);
                p += 8;
                s += 8;
                continue;
            }
        } else if (text.size() >= 8 || left >= 4) {
            // The last few bytes as one word, loaded from within the text; a plain word is
            // stored whole, which writes up to seven bytes past the text's own (see kEscapeSlack).
            if (text.size() >= 8) {
                std::memcpy(&x, end - 8, 8);
                x >>= 8 * (8 - left);
            } else {
                uint32_t head;
                uint32_t tail;
                std::memcpy(&head, s, 4);
                std::memcpy(&tail, end - 4, 4);
                x = head | (uint64_t{tail} << (8 * (left - 4)));
            }
            x |= kFill << (8 * left);
            if (plain(x)) {
                std::memcpy(p, &x, 8);
                return p + left;
            }
        }
        const char* const stop = left >= 8 ? s + 8 : end;
        for (; s < stop; ++s) {
            const char ch = *s;
            const auto c = static_cast<unsigned char>(ch);
            switch (table[c]) {
                case kPlain:
                    *p++ = ch;
                    break;
                case kEntity:
                    p = putEntity(p, c);
                    break;
                case kReference:
                    p[0] = '&';
                    p[1] = '#';
                    p[2] = 'x';
                    p[3] = digits[c >> 4];
                    p[4] = digits[c & 0xF];
                    p[5] = ';';
                    p += 6;
                    break;
                case kQuestion:
                    *p++ = '?';
                    break;
                case kLineFeed:
                    p = putEol(p, crlf);
                    break;
            }
        }
    }
    return p;
}

// Each element, name and value ends with a piece of at most sixteen bytes stored whole: the
// room past its most that the element's writers may write to and leave uncommitted.
constexpr size_t kPieceSlack = 16;

// The first n of sixteen lanes set, for n <= 16.
struct LaneMasks {
    alignas(16) unsigned char lanes[17][16];
};
constexpr LaneMasks makeLaneMasks() {
    LaneMasks m{};
    for (size_t n = 0; n <= 16; ++n) {
        for (size_t i = 0; i < n; ++i) {
            m.lanes[n][i] = 0xFF;
        }
    }
    return m;
}
constexpr LaneMasks kLaneMasks = makeLaneMasks();

[[gnu::always_inline]] inline Bytes16 load16(const char* s) {
    Bytes16 v;
    std::memcpy(&v, s, 16);
    return v;
}

[[gnu::always_inline]] inline bool noneSet(Bytes16 v) {
    const auto words = std::bit_cast<Words16>(v);
    return (words[0] | words[1]) == 0;
}

// The writers of kept texts take the view of an OptionalText, from whose start sixteen bytes
// may always be read: a text of up to sixteen bytes is told and copied as one vector, with no
// branch on its length. The bytes past its end go into room the caller has made.

// As putLines.
[[gnu::always_inline]] inline char* putKeptName(char* p, std::string_view kept, bool crlf) {
    const size_t n = kept.size();
    if (n <= 16) {
        const Bytes16 v = load16(kept.data());
        const Bytes16 lineFeeds = static_cast<Bytes16>(v == '\n') &
                                  load16(reinterpret_cast<const char*>(kLaneMasks.lanes[n]));
        if (!crlf || noneSet(lineFeeds)) {
            std::memcpy(p, &v, 16);
            return p + n;
        }
    }
    return putLines(p, kept, crlf);
}

// As putEscaped.
[[gnu::always_inline]] inline char* putKeptText(char* p, std::string_view kept, bool attribute,
                                                bool crlf) {
    const size_t n = kept.size();
    if (n <= 16) {
        const Bytes16 v = load16(kept.data());
        const Bytes16 lanes = load16(reinterpret_cast<const char*>(kLaneMasks.lanes[n]));
        // The lanes past the text are taken as a plain letter.
        constexpr Bytes16 kLetters = {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                      'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'};
        if (plainBytes((v & lanes) | (kLetters & ~lanes), attribute)) {
            std::memcpy(p, &v, 16);
            return p + n;
        }
    }
    return putEscaped(p, kept, attribute, crlf);
}

// At most twice its size and one: a comment may not hold "--" nor end in "-", nor any
// forbidden control character.
char* putComment(char* p, std::string_view text, bool crlf) {
    char last = '\0';
    // Runs of eight bytes without a dash or a control character go at once, the rest byte by
    // byte.
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end) {
        if (end - s >= 8) {
            uint64_t x;
            std::memcpy(&x, s, 8);
            const uint64_t hit = anyEqual(x, '-') | anyBelow(x, 0x20);
            // The word is stored whole: what follows the bytes taken is written over. It fits,
            // since eight more bytes of text stand in room made for twice as many.
            std::memcpy(p, &x, 8);
            if (hit == 0) {
                p += 8;
                last = s[7];
                s += 8;
                continue;
            }
            // Line breaks and dashes come every few dozen bytes: the bytes before the first
            // of them go at once. The lowest mark is a byte that matched.
            const auto plain = static_cast<size_t>(std::countr_zero(hit) / 8);
            if (plain != 0) {
                p += plain;
                last = s[plain - 1];
                s += plain;
            }
        }
        char ch = *s++;
        if (forbidden(static_cast<unsigned char>(ch))) {
            ch = '?';
        }
        if (ch == '-' && last == '-') {
            *p++ = ' ';
        }
        if (ch == '\n' && crlf) {
            *p++ = '\r';
        }
        *p++ = ch;
        last = ch;
    }
    if (last == '-') {
        *p++ = ' ';
    }
    return p;
}

// The most bytes that writeAttribute writes.
size_t attributeBound(const CAttribute& a) {
    return 4 + 2 * a.GetNameView().size() + kMaxEscapeGrowth * a.GetValueView().size() +
           kEscapeSlack + kPieceSlack;
}

template <bool Crlf>
char* putAttribute(char* p, const CAttribute& a) {
    *p++ = ' ';
    p = putKeptName(p, a.GetNameView(), Crlf);
    *p++ = '=';
    *p++ = '"';
    p = putKeptText(p, a.GetValueView(), true, false);
    *p++ = '"';
    return p;
}

std::string escape(std::string_view text, bool attribute) {
    std::string out;
    {
        TextSink sink(out, 0);
        sink.commit(putEscaped(sink.room(kMaxEscapeGrowth * text.size() + kEscapeSlack), text,
                               attribute, false));
    }
    return out;
}

std::time_t systemClock() {
    return std::time(nullptr);
}

std::atomic<Clock> gClock{nullptr};
std::atomic<platform::base::FileSystem*> gFileSystem{nullptr};

// Forwards to another file system and keeps the error number of the first call that failed,
// so that the message names the system's reason.
class FirstErrorFileSystem : public platform::base::FileSystem {
public:
    explicit FirstErrorFileSystem(platform::base::FileSystem& inner) : inner_(inner) {}
    int error() const { return error_; }

    int open(const std::string& path, int flags, uint32_t mode) override {
        int fd = inner_.open(path, flags, mode);
        // A file that is there already is replaced through a temporary: no failure yet.
        if (fd < 0 && (flags & O_EXCL) != 0 && errno == EEXIST) {
            return fd;
        }
        return note(fd);
    }
    int createTemp(std::string& pathTemplate, uint32_t mode) override {
        return note(inner_.createTemp(pathTemplate, mode));
    }
    long read(int fd, void* buffer, std::size_t size) override {
        return note(inner_.read(fd, buffer, size));
    }
    long write(int fd, const void* data, std::size_t size) override {
        return note(inner_.write(fd, data, size));
    }
    int fsync(int fd) override { return note(inner_.fsync(fd)); }
    int fchmod(int fd, uint32_t mode) override { return note(inner_.fchmod(fd, mode)); }
    int close(int fd) override { return note(inner_.close(fd)); }
    int flock(int fd, int operation) override { return note(inner_.flock(fd, operation)); }
    int rename(const std::string& from, const std::string& to) override {
        return note(inner_.rename(from, to));
    }
    int unlink(const std::string& path) override { return note(inner_.unlink(path)); }
    int mkdir(const std::string& path, uint32_t mode) override {
        return note(inner_.mkdir(path, mode));
    }
    int stat(const std::string& path, platform::base::FileStatus* status) override {
        // A missing file is how the writer learns that it makes a new one.
        return inner_.stat(path, status);
    }
    int fstat(int fd, platform::base::FileStatus* status) override {
        return note(inner_.fstat(fd, status));
    }

private:
    template <typename T>
    T note(T result) {
        if (result < 0 && error_ == 0) {
            error_ = errno != 0 ? errno : EIO;
        }
        return result;
    }

    platform::base::FileSystem& inner_;
    int error_ = 0;
};

// Notes a file of the run as Log("<head>%s<tail>", path) would, without the formatter's cost:
// each written file takes two.
void logPath(std::string_view head, const std::string& path, std::string_view tail) {
    if (quirram::GetRunningReport() == nullptr) {
        return;
    }
    // "%s" stops at a null byte.
    const std::string_view shown(path.c_str());
    std::string text;
    text.reserve(head.size() + shown.size() + tail.size());
    text += head;
    text += shown;
    text += tail;
    quirram::LogText(0, std::move(text));
}

// The most bytes of the local time's text.
constexpr size_t kTimeTextRoom = 64;

// The text stays until the thread's next call.
const std::string& localTimeText() {
    Clock clock = gClock.load();
    std::time_t now = clock != nullptr ? clock() : systemClock();
    // A report makes many documents a second: the text of the last second is kept with the
    // zone it was read in.
    struct Kept {
        bool valid = false;
        std::time_t at = 0;
        bool zoned = false;
        std::string zone;
        std::string text;
    };
    thread_local Kept kept;
    const char* zone = std::getenv("TZ");
    if (kept.valid && kept.at == now && kept.zoned == (zone != nullptr) &&
        (zone == nullptr || kept.zone == zone)) {
        return kept.text;
    }
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[kTimeTextRoom];
    // Day and month names in English whatever the process locale is.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    size_t n = c != nullptr ? strftime_l(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm, c)
                            : std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
    kept.valid = true;
    kept.at = now;
    kept.zoned = zone != nullptr;
    kept.zone = zone != nullptr ? zone : "";
    kept.text.assign(buf, n);
    return kept.text;
}

}  // namespace

std::string NumberText(double value) {
    // A report writes the same few scale factors and limits over and over: the texts made last
    // are kept by the bits of their values.
    struct Kept {
        uint64_t bits = 0;
        uint8_t size = 0;  // 0: nothing kept
        char text[31];
    };
    constexpr size_t kKept = 8;
    thread_local Kept kept[kKept];
    thread_local size_t next = 0;
    const auto bits = std::bit_cast<uint64_t>(value);
    for (const Kept& k : kept) {
        if (k.size != 0 && k.bits == bits) {
            return std::string(k.text, k.size);
        }
    }
    // The shortest form of 14 significant digits, as printf's %G gives it, without its cost.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 14);
    if (ec != std::errc()) {
        return platform::base::format("%.14G", value);
    }
    for (char* p = buf; p != end; ++p) {
        if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        }
    }
    const auto size = static_cast<size_t>(end - buf);
    if (size > 0 && size <= sizeof kept[0].text) {
        Kept& k = kept[next];
        next = (next + 1) % kKept;
        k.bits = bits;
        k.size = static_cast<uint8_t>(size);
        std::memcpy(k.text, buf, size);
    }
    return std::string(buf, end);
}

std::string EscapeText(std::string_view text) {
    return escape(text, false);
}

std::string EscapeAttribute(std::string_view text) {
    return escape(text, true);
}

std::string CData::GetEscapedValue() const {
    return EscapeText(value_.view());
}

namespace {

// A block for one object of that size: a kept one, else a new one.
void* takeBlock(size_t size) {
    if (void* block = detail::TakeBlock(size)) {
        return block;
    }
    return detail::NewBlock(size);
}

[[gnu::always_inline]] inline void giveBlock(void* block, size_t size) noexcept {
    if (!detail::KeepBlock(block, size)) {
        detail::DeleteBlock(block, size);
    }
}

// An object made in a block of its own; the block goes back when making it fails.
template <typename T, typename... Args>
T* makeInBlock(Args&&... args) {
    void* block = takeBlock(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        giveBlock(block, sizeof(T));
        throw;
    }
}

// Nodes are made only as what they are: no call of the virtual destructor is needed.
template <typename T>
[[gnu::always_inline]] inline void freeInBlock(T* object) noexcept {
    object->T::~T();
    giveBlock(object, sizeof(T));
}

}  // namespace

// A text's block: its bytes, their null byte, rounded up to a size that is kept.
constexpr size_t textBlockSize(size_t size) {
    return (size + 1 + detail::KeptBlocks::kStep - 1) & ~(detail::KeptBlocks::kStep - 1);
}

void OptionalText::assignBlock(std::string_view text) {
    const size_t n = text.size();
    if (n > UINT32_MAX) {
        throw std::length_error("xml text too long");
    }
    char* to = static_cast<char*>(takeBlock(textBlockSize(n)));
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
    std::memcpy(local_ + kBlockAt, &to, sizeof to);
    size_ = static_cast<uint32_t>(n);
    state_ = kBlock;
}

void OptionalText::freeBlock() noexcept {
    giveBlock(block(), textBlockSize(size_));
}

void CElement::ExtrasDelete::operator()(Extras* extras) const noexcept {
    freeInBlock(extras);
}

void CElement::Children::clear() noexcept {
    CElement* element = std::exchange(first_, nullptr);
    last_ = nullptr;
    size_ = 0;
    while (element != nullptr) {
        CElement* next = element->next_;
        freeInBlock(element);
        element = next;
    }
}

CElement::Children::Children(const Children& other) : LinkedNodes() {
    try {
        for (const CElement& child : other) {
            append(makeInBlock<CElement>(child));
        }
    } catch (...) {
        clear();
        throw;
    }
}

void CElement::Attributes::clear() noexcept {
    AttributeNode* node = std::exchange(first_, nullptr);
    last_ = nullptr;
    size_ = 0;
    while (node != nullptr) {
        AttributeNode* next = node->next;
        freeInBlock(node);
        node = next;
    }
}

CElement::Attributes::Attributes(const Attributes& other) : LinkedNodes() {
    try {
        for (const AttributeNode* node = other.first_; node != nullptr; node = node->next) {
            AttributeNode* copy = makeInBlock<AttributeNode>(node->attribute);
            (last_ != nullptr ? last_->next : first_) = copy;
            last_ = copy;
            ++size_;
        }
    } catch (...) {
        clear();
        throw;
    }
}

CElement::CElement(const CElement& other)
    : CData(other),
      extras_(other.extras_ ? makeInBlock<Extras>(*other.extras_) : nullptr),
      attributes_(other.attributes_),
      children_(other.children_),
      indent_(other.indent_),
      empty_(other.empty_) {}

CElement::CElement(CElement&& other) noexcept
    : CData(std::move(other)),
      extras_(std::move(other.extras_)),
      attributes_(std::move(other.attributes_)),
      children_(std::move(other.children_)),
      indent_(other.indent_),
      empty_(other.empty_) {}

CElement& CElement::operator=(const CElement& other) {
    if (this != &other) {
        CElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The element keeps its place among its siblings.
CElement& CElement::operator=(CElement&& other) noexcept {
    if (this != &other) {
        CData::operator=(std::move(other));
        extras_ = std::move(other.extras_);
        attributes_ = std::move(other.attributes_);
        children_ = std::move(other.children_);
        indent_ = other.indent_;
        empty_ = other.empty_;
    }
    return *this;
}

CElement::Extras& CElement::extras() {
    if (!extras_) {
        extras_.reset(makeInBlock<Extras>());
    }
    return *extras_;
}

void CElement::SetComment(Text comment) {
    if (extras_ || !comment.view().empty()) {
        extras().comment = OptionalText(std::move(comment));
    }
}

void CElement::SetNamespace(std::string prefix) {
    if (extras_ || !prefix.empty()) {
        extras().namespacePrefix = std::move(prefix);
    }
}

CElement* CElement::AddChild(CElement child) {
    child.SetNamespace(GetNamespace());
    CElement* stored = children_.append(makeInBlock<CElement>(std::move(child)));
    empty_ = false;
    return stored;
}

CElement* CElement::AddChild(Text name, Text value) {
    CElement* child = children_.append(makeInBlock<CElement>(std::move(name), std::move(value)));
    if (extras_ != nullptr && !extras_->namespacePrefix.empty()) {
        child->SetNamespace(extras_->namespacePrefix);
    }
    empty_ = false;
    return child;
}

CElement::AttributeNode* CElement::findAttribute(std::string_view name,
                                                 AttributeNode*& before) const {
    AttributeNode* last = attributes_.last_;
    // Attributes are mostly set in name order: the last one is looked at first.
    if (last == nullptr || last->attribute.GetNameView() < name) {
        before = last;
        return nullptr;
    }
    before = nullptr;
    for (AttributeNode* node = attributes_.first_; node != nullptr; node = node->next) {
        const int order = node->attribute.GetNameView().compare(name);
        if (order == 0) {
            return node;
        }
        if (order > 0) {
            break;
        }
        before = node;
    }
    return nullptr;
}

void CElement::insertAttribute(AttributeNode* node, AttributeNode* before) {
    Attributes& list = attributes_;
    AttributeNode*& link = before != nullptr ? before->next : list.first_;
    node->next = link;
    link = node;
    if (node->next == nullptr) {
        list.last_ = node;
    }
    ++list.size_;
}

void CElement::SetAttribute(CAttribute attribute) {
    AttributeNode* before = nullptr;
    if (AttributeNode* found = findAttribute(attribute.GetNameView(), before)) {
        found->attribute = std::move(attribute);
    } else {
        insertAttribute(makeInBlock<AttributeNode>(std::move(attribute)), before);
    }
    empty_ = false;
}

void CElement::SetAttribute(Text name, Text value) {
    // Most attributes come in name order: one that goes last is linked without a search.
    AttributeNode* before = attributes_.last_;
    AttributeNode* found = nullptr;
    if (before != nullptr && !(before->attribute.GetNameView() < name.view())) {
        found = findAttribute(name.view(), before);
    }
    if (found != nullptr) {
        found->attribute.SetValue(std::move(value));
    } else {
        insertAttribute(makeInBlock<AttributeNode>(std::move(name), std::move(value)), before);
    }
    empty_ = false;
}

const CAttribute* CElement::FindAttribute(const std::string& name) const {
    AttributeNode* before = nullptr;
    const AttributeNode* found = findAttribute(name, before);
    return found != nullptr ? &found->attribute : nullptr;
}

void CElement::SetIndent(int tabs) {
    indent_ = tabs < 0 ? 0 : (tabs > kMaxIndent ? kMaxIndent : tabs);
    for (CElement* child = children_.first_; child != nullptr; child = child->next_) {
        child->SetIndent(indent_ + 1);
    }
}

void CElement::Write(std::string& text, bool crlf) const {
    TextSink out(text);
    if (crlf) {
        WriteTo<true>(out, -1);
    } else {
        WriteTo<false>(out, -1);
    }
}

template <bool Crlf, bool Release>
[[gnu::always_inline]] inline char* CElement::putAttributes(char* p) const {
    if constexpr (Release) {
        auto& attributes = const_cast<Attributes&>(attributes_);
        AttributeNode* a = std::exchange(attributes.first_, nullptr);
        attributes.last_ = nullptr;
        attributes.size_ = 0;
        while (a != nullptr) {
            AttributeNode* next = a->next;
            p = putAttribute<Crlf>(p, a->attribute);
            freeInBlock(a);
            a = next;
        }
    } else {
        for (const AttributeNode* a = attributes_.first_; a != nullptr; a = a->next) {
            p = putAttribute<Crlf>(p, a->attribute);
        }
    }
    return p;
}

template <bool Crlf, bool Release>
[[gnu::always_inline]] inline bool CElement::writeLeaf(TextSink& out, int indent) const {
    if (children_.first_ != nullptr || extras_ != nullptr) {
        return false;
    }
    const std::string_view name = GetNameView();
    const std::string_view value = GetValueView();
    const bool hasValue = GetValue() != nullptr;
    if (name.empty() || value.size() > kInlineLimit) {
        return false;
    }
    // The opening tag, the value and the closing tag go into room made once for the most they
    // can take.
    size_t bound = 2 * (2 * name.size() + 1) + kTabRoom + 8 + kMaxEscapeGrowth * value.size() +
                   kEscapeSlack + kPieceSlack;
    for (const AttributeNode* a = attributes_.first_; a != nullptr; a = a->next) {
        bound += attributeBound(a->attribute);
    }
    char* p = out.room(bound);
    p = putTabs(p, indent);
    *p++ = '<';
    char* const opened = p;
    p = putKeptName(p, name, Crlf);
    const auto nameLength = static_cast<size_t>(p - opened);
    if (attributes_.first_ != nullptr) {
        p = putAttributes<Crlf, Release>(p);
    }
    if (!hasValue) {
        *p++ = '/';
        *p++ = '>';
        out.commit(putEol(p, Crlf));
        return true;
    }
    *p++ = '>';
    p = putKeptText(p, value, false, Crlf);
    *p++ = '<';
    *p++ = '/';
    // The closing tag copies the name as the opening tag wrote it.
    if (nameLength <= 16) {
        const Bytes16 copied = load16(opened);
        std::memcpy(p, &copied, 16);
        p += nameLength;
    } else {
        p = putBytes(p, opened, nameLength);
    }
    *p++ = '>';
    out.commit(putEol(p, Crlf));
    return true;
}

template <bool Crlf, bool Release>
void CElement::WriteTo(TextSink& out, int depth) const {
    const int indent = depth < 0 ? indent_ : std::min(depth, kMaxIndent);
    if (writeLeaf<Crlf, Release>(out, indent)) {
        return;
    }
    const std::string& prefix = GetNamespace();
    const std::string_view name = GetNameView();
    const std::string_view comment = commentView();
    const std::string_view value = GetValueView();
    const bool hasValue = GetValue() != nullptr;
    if (comment.empty() && prefix.empty() && name.empty()) {
        return;
    }
    // The element's own lines go into room made once for the most they can take: names and
    // the comment at most double, escaped texts grow at most kMaxEscapeGrowth times.
    const size_t tag = 2 * (prefix.size() + 1 + name.size());
    size_t bound = 3 * static_cast<size_t>(indent) + 2 * tag + 2 * comment.size() + 32 + kTabRoom +
                   kMaxEscapeGrowth * value.size() + kEscapeSlack + kPieceSlack;
    for (const AttributeNode* a = attributes_.first_; a != nullptr; a = a->next) {
        bound += attributeBound(a->attribute);
    }
    char* p = out.room(bound);
    if (!comment.empty()) {
        p = putTabs(p, indent);
        p = putBytes(p, "<!-- ");
        p = putComment(p, comment, Crlf);
        p = putBytes(p, " -->");
        p = putEol(p, Crlf);
    }
    if (prefix.empty() && name.empty()) {
        out.commit(p);
        return;
    }
    p = putTabs(p, indent);
    *p++ = '<';
    // The closing tag copies the name as the opening tag wrote it.
    const size_t nameAt = static_cast<size_t>(p - out.data());
    if (!prefix.empty()) {
        p = putLines(p, prefix, Crlf);
        *p++ = ':';
    }
    p = putKeptName(p, name, Crlf);
    const size_t nameLength = static_cast<size_t>(p - out.data()) - nameAt;
    if (empty_ && !hasValue) {
        *p++ = '/';
        *p++ = '>';
        out.commit(putEol(p, Crlf));
        return;
    }
    // Each attribute goes once written when released, as the children do below.
    p = putAttributes<Crlf, Release>(p);
    const CElement* child = children_.first_;
    if (!hasValue) {
        if (child == nullptr) {
            *p++ = '/';
            *p++ = '>';
            out.commit(putEol(p, Crlf));
            return;
        }
        *p++ = '>';
        p = putEol(p, Crlf);
    } else if (child == nullptr && value.size() <= kInlineLimit) {
        // Most elements are such leaves: the closing tag goes into the same room, copied from
        // the opening one.
        *p++ = '>';
        p = putKeptText(p, value, false, Crlf);
        *p++ = '<';
        *p++ = '/';
        const char* opened = out.data() + nameAt;
        if (nameLength <= 16) {
            const Bytes16 copied = load16(opened);
            std::memcpy(p, &copied, 16);
            p += nameLength;
        } else {
            p = putBytes(p, opened, nameLength);
        }
        *p++ = '>';
        out.commit(putEol(p, Crlf));
        return;
    } else {
        *p++ = '>';
        p = putEol(p, Crlf);
        p = putTabs(p, indent + 1);
        p = putEscaped(p, value, false, Crlf);
        p = putEol(p, Crlf);
    }
    out.commit(p);
    if constexpr (Release) {
        // Each child goes while its nodes are still fresh from writing. Only a document that
        // is not const itself is written this way (see CXml::SaveAndClear).
        auto& children = const_cast<Children&>(children_);
        children.first_ = nullptr;
        children.last_ = nullptr;
        children.size_ = 0;
        while (child != nullptr) {
            CElement* next = child->next_;
            // Most children are leaves: written here, without a call.
            const int childIndent = depth < 0 ? child->indent_ : std::min(indent + 1, kMaxIndent);
            if (!child->writeLeaf<Crlf, true>(out, childIndent)) {
                child->WriteTo<Crlf, true>(out, depth < 0 ? -1 : indent + 1);
            }
            freeInBlock(const_cast<CElement*>(child));
            child = next;
        }
    } else {
        for (; child != nullptr; child = child->next_) {
            const int childIndent = depth < 0 ? child->indent_ : std::min(indent + 1, kMaxIndent);
            if (!child->writeLeaf<Crlf, false>(out, childIndent)) {
                child->WriteTo<Crlf>(out, depth < 0 ? -1 : indent + 1);
            }
        }
    }
    p = out.room(kTabRoom + nameLength + 8 + kPieceSlack);
    p = putTabs(p, indent);
    *p++ = '<';
    *p++ = '/';
    if (nameLength <= 16) {
        // Read whole before it is stored: the two may overlap.
        const Bytes16 copied = load16(out.data() + nameAt);
        std::memcpy(p, &copied, 16);
        p += nameLength;
    } else {
        p = putBytes(p, std::string_view(out.data() + nameAt, nameLength));
    }
    *p++ = '>';
    out.commit(putEol(p, Crlf));
}

void CProcessing::AddAttribute(CAttribute attribute) {
    // The instructions of a report hold two.
    if (attributes_.empty()) {
        attributes_.reserve(2);
    }
    attributes_.push_back(std::move(attribute));
    empty_ = false;
}

void CProcessing::Write(std::string& text, bool crlf) const {
    TextSink out(text);
    WriteTo(out, crlf);
}

void CProcessing::WriteTo(TextSink& out, bool crlf) const {
    size_t bound = 8 + 2 * GetNameView().size() + kPieceSlack;
    for (const CAttribute& a : attributes_) {
        bound += attributeBound(a);
    }
    char* p = out.room(bound);
    *p++ = '<';
    *p++ = '?';
    p = putKeptName(p, GetNameView(), crlf);
    for (const CAttribute& a : attributes_) {
        p = crlf ? putAttribute<true>(p, a) : putAttribute<false>(p, a);
    }
    *p++ = '?';
    *p++ = '>';
    out.commit(putEol(p, crlf));
}

void SetClock(Clock clock) {
    gClock.store(clock);
}

void SetFileSystem(platform::base::FileSystem* fs) {
    gFileSystem.store(fs);
}

CXml::CXml() {
    declare();
}

CXml::CXml(Text rootName, Text rootValue) : CElement(std::move(rootName), std::move(rootValue)) {
    declare();
}

void CXml::declare() {
    baseline_ = 0;
    // Made in place: every report file starts with it.
    CProcessing& declaration = processing_.emplace_back("xml");
    declaration.AddAttribute(CAttribute("version", "1.0"));
    declaration.AddAttribute(CAttribute("encoding", "iso-8859-1"));
    MarkNotEmpty();
    // "created by %s %s at %s" of the generator, its version and the local time.
    constexpr std::string_view kCreated = "created by Report Generator 4.40.08 at ";
    const std::string& time = localTimeText();
    // Made on the stack: the comment keeps its own copy.
    char comment[kCreated.size() + kTimeTextRoom];
    const size_t timeSize = std::min(time.size(), kTimeTextRoom);
    std::memcpy(comment, kCreated.data(), kCreated.size());
    std::memcpy(comment + kCreated.size(), time.data(), timeSize);
    SetComment(std::string_view(comment, kCreated.size() + timeSize));
    SetBaseline(-1);
    fragment_ = false;
}

CProcessing* CXml::AddProcessing(CProcessing instruction) {
    processing_.push_back(std::move(instruction));
    MarkNotEmpty();
    return &processing_.back();
}

void CXml::SetBaseline(int count) {
    if (count >= 0) {
        baseline_ = count;
        return;
    }
    baseline_ =
        static_cast<int>(processing_.size() + GetChildren().size() + GetAttributes().size());
}

bool CXml::HasContent() const {
    const int n = static_cast<int>(GetChildren().size() + GetAttributes().size());
    if (fragment_) {
        return n > baseline_;
    }
    return n > baseline_ || !processing_.empty();
}

void CXml::writeText(std::string& text, bool release) {
    // Written as SetIndent(0) would place it, without a walk of the tree to set it first.
    // Written as in text mode: every line feed becomes CR LF.
    // Report files run to a few kilobytes.
    TextSink out(text, 4096);
    if (!fragment_) {
        for (const CProcessing& p : processing_) {
            p.WriteTo(out, true);
        }
    }
    if (release) {
        WriteTo<true, true>(out, 0);
        // What the walk did not reach (the parts of an element that is not written).
        clearParts();
    } else {
        WriteTo<true>(out, 0);
    }
}

std::string CXml::ToText() {
    std::string text;
    writeText(text, false);
    return text;
}

namespace {

// The text of each saved document is made in room that the thread keeps for the next, up to
// this much.
constexpr size_t kKeptTextRoom = size_t{4} << 20;
thread_local std::string tSaveText;

// A file that is kept when it exists is made exclusively: only a path that holds something
// is asked what it is.
bool keepsExisting(const std::string& path, bool overwrite) {
    return !overwrite && !path.empty() && path.back() != '/';
}

// Whether a save that keeps what stands finds something at a path it cannot make exclusively.
bool standsKept(const std::string& path, bool overwrite) {
    struct stat st;
    return !overwrite && !keepsExisting(path, overwrite) && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool CXml::Save(const std::string& path, std::string* err, bool force, bool overwrite) {
    return save(path, err, force, overwrite, false);
}

bool CXml::SaveAndClear(const std::string& path, std::string* err, bool force, bool overwrite) {
    struct Cleared {
        CXml& document;
        ~Cleared() { document.clearParts(); }
    } cleared{*this};
    return save(path, err, force, overwrite, true);
}

bool CXml::save(const std::string& path, std::string* err, bool force, bool overwrite,
                bool release) {
    if (!force && !HasContent()) {
        return true;
    }
    if (standsKept(path, overwrite)) {
        return true;
    }
    // Taken out while in use, so that a save within this one makes its own.
    std::string text = std::move(tSaveText);
    text.clear();
    writeText(text, release);
    struct KeepRoom {
        std::string& text;
        ~KeepRoom() {
            if (text.capacity() <= kKeptTextRoom) {
                tSaveText = std::move(text);
            }
        }
    } keepRoom{text};
    return saveText(path, text, err, overwrite);
}

void CXml::TakeText(std::string& text) {
    writeText(text, true);
}

bool CXml::SaveText(const std::string& path, std::string_view text, std::string* err,
                    bool overwrite) {
    return standsKept(path, overwrite) || saveText(path, text, err, overwrite);
}

bool CXml::saveText(const std::string& path, std::string_view text, std::string* err,
                    bool overwrite) {
    const bool keepExisting = keepsExisting(path, overwrite);
    struct stat st;
    platform::base::FileSystem* fs = gFileSystem.load();
    FirstErrorFileSystem recorder(fs != nullptr ? *fs : platform::base::realFileSystem());
    const auto failed = [&] {
        // A failure that is no file-system call (a link that names no file) leaves its reason
        // in errno.
        const int reason = errno;
        const int error = recorder.error() != 0 ? recorder.error() : (reason != 0 ? reason : EIO);
        std::string message = platform::base::format("Failure writing to file %s: %s", path,
                                                     GetSystemErrorText(error));
        quirram::LogText(1, "Error: " + message);
        if (err != nullptr) {
            *err = std::move(message);
        }
        return false;
    };
    if (keepExisting) {
        switch (platform::base::createNewFile(path, text, nullptr, &recorder, 0666)) {
            case platform::base::NewFile::Written:
                logPath("Start generating ", path, "");
                logPath("Completed generating ", path, " without error");
                return true;
            case platform::base::NewFile::Failed: {
                const int reason = errno;
                logPath("Start generating ", path, "");
                errno = reason;
                return failed();
            }
            case platform::base::NewFile::Exists:
                // A link that names no file is no file that stands: it is written as before.
                if (::stat(path.c_str(), &st) == 0) {
                    return true;
                }
                break;
        }
    }
    logPath("Start generating ", path, "");
    // Report files can be written again; a flush to disk per file would cost more than the report.
    if (!platform::base::writeFileAtomic(path, text, platform::base::LineEnds::AsIs, nullptr,
                                         &recorder, 0666, platform::base::Flush::Deferred)) {
        return failed();
    }
    logPath("Completed generating ", path, " without error");
    return true;
}

bool CXml::SaveIn(const std::string& folder, const std::string& fileName, std::string* err,
                  bool force, bool overwrite) {
    if (!CreateFolderPath(folder, err)) {
        return false;
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += fileName;
    return Save(path, err, force, overwrite);
}

}  // namespace xml
