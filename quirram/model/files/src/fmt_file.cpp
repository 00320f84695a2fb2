// Format files at record level: load, edit, save, the process-wide cache and spec checks.
#include "quirram/model/files/fmt_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fennick_procs.h"
#include "ferlix/compiler/compile.h"
#include "fmt_statements.h"
#include "platform/base/atomic_file.h"
#include "platform/base/case.h"
#include "platform/base/file_system.h"
#include "platform/base/format.h"
#include "platform/base/program_id_text.h"
#include "quirram/model/core/running_report.h"

namespace drf {

namespace {

using platform::base::format;

const char* const kSelectorWords[] = {
    "STANDARD",
    "DEVICE_CLASS",
    "DEVICE_CLASS and SUB_CLASS",
    "MANUFACTURER",
    "MANUFACTURER and DEVICE_CLASS",
    "MANUFACTURER and DEVICE_CLASS and SUB_CLASS",
    "MANUFACTURER and DEVICE_CLASS and SUB_CLASS and MODEL",
};

void setError(std::string* err, std::string text) {
    if (err != nullptr) {
        *err = std::move(text);
    }
}

std::string cantOpen(const std::string& path) {
    return format("Format File: Can't open file %s", path);
}

// Reads a program ID: 16 characters as plain hex, anything else as eight colon-separated
// numbers of one or two hex digits, whatever follows the eighth.
bool parseProgramId(const std::string& text, CFmtFile::ProgramId& out) {
    using platform::base::hexDigitValue;
    CFmtFile::ProgramId id{};
    if (text.size() == 16) {
        for (size_t i = 0; i < 8; ++i) {
            int high = hexDigitValue(text[2 * i]);
            int low = hexDigitValue(text[2 * i + 1]);
            if (high < 0 || low < 0) {
                return false;
            }
            id[i] = static_cast<uint8_t>(high * 16 + low);
        }
        out = id;
        return true;
    }
    size_t p = 0;
    for (size_t i = 0; i < 8; ++i) {
        if (i > 0) {
            if (p >= text.size() || text[p] != ':') {
                return false;
            }
            ++p;
        }
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) {
            ++p;
        }
        int value = 0;
        int digits = 0;
        while (digits < 2 && p < text.size() && hexDigitValue(text[p]) >= 0) {
            value = value * 16 + hexDigitValue(text[p]);
            ++digits;
            ++p;
        }
        if (digits == 0) {
            return false;
        }
        id[i] = static_cast<uint8_t>(value);
    }
    out = id;
    return true;
}

// The selector words with their white space made single blanks, for comparison.
std::string normalisedWords(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        out += c;
    }
    return out;
}

std::optional<CFmtFile::Stamp> stampOf(const std::string& path) {
    platform::base::FileStatus status;
    if (platform::base::realFileSystem().stat(path, &status) != 0) {
        return std::nullopt;
    }
    return platform::base::stampOf(status);
}

// Reads the whole file through one opening: its stamp from the open file, then its bytes in
// one read of a byte more than the stamp counts, read on to the end only when that read says
// the file changed. False for a file that cannot be read or is too large, and for anything but a
// regular file (a fifo is opened without waiting for a writer, and not read).
bool readFile(const std::string& path, CFmtFile::Stamp& stamp, std::string& content) {
    platform::base::FileSystem& fs = platform::base::realFileSystem();
    const int fd = fs.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    struct Closer {
        platform::base::FileSystem& fs;
        int fd;
        ~Closer() { fs.close(fd); }
    } closer{fs, fd};
    platform::base::FileStatus status;
    if (fs.fstat(fd, &status) != 0 || !S_ISREG(status.mode) ||
        status.size > CFmtFile::kMaxFileSize) {
        return false;
    }
    content.resize(static_cast<size_t>(status.size) + 1);
    size_t have = 0;
    for (;;) {
        const long n = fs.read(fd, content.data() + have, content.size() - have);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        have += static_cast<size_t>(n);
        if (n == 0 || (have == status.size && have < content.size())) {
            break;
        }
        if (have == content.size()) {
            if (have > CFmtFile::kMaxFileSize) {
                return false;
            }
            content.resize(2 * have);  // it grew since its stamp was read
        }
    }
    if (have > CFmtFile::kMaxFileSize) {
        return false;
    }
    content.resize(have);
    stamp = platform::base::stampOf(status);
    return true;
}

std::string withoutLineEnd(std::string_view raw) {
    return std::string(raw.substr(0, raw.size() - detail::LineEndOf(raw).size()));
}

// What stands behind the ";" of a statement's raw bytes on its line: blanks and a comment.
std::string afterSemicolonOf(std::string_view raw) {
    std::vector<detail::FmtPiece> pieces = detail::SplitStatements(raw);
    for (const detail::FmtPiece& piece : pieces) {
        if (piece.kind == detail::FmtPiece::Kind::Statement) {
            return std::string(piece.afterSemicolon);
        }
    }
    return {};
}

// The record that a record piece's raw bytes read as: the pieces of a file are cut where a
// reading of them alone cuts them, so this is the record the file's reading gave.
CFormat recordOf(std::string_view raw) {
    CFormat record;
    for (const detail::FmtPiece& piece : detail::SplitStatements(raw)) {
        if (piece.kind == detail::FmtPiece::Kind::Statement) {
            record.ParseParts(piece.Text(), piece.comment);
            break;
        }
    }
    return record;
}

}  // namespace

CFmtFile::Piece::Piece(Kind k, std::string bytes, std::string name,
                       std::shared_ptr<const CFormat> record)
    : kind(k),
      fullName(std::move(name)),
      written(std::move(record)),
      text(std::make_shared<const std::string>(std::move(bytes))) {
    raw = *text;
}

CFmtFile::Piece::Piece(Kind k, std::string_view bytes, std::shared_ptr<const std::string> shared)
    : kind(k), raw(bytes), text(std::move(shared)) {}

void CFmtFile::Piece::Append(std::string_view more) {
    std::string bytes;
    bytes.reserve(raw.size() + more.size());
    bytes.append(raw).append(more);
    text = std::make_shared<const std::string>(std::move(bytes));
    raw = *text;
}

/// What the cache keeps of a file: its content, without the resource file and its handle.
struct FmtFileContent {
    // Copies from a file, or moves out of one given as an rvalue.
    template <typename File>
    explicit FmtFileContent(File&& f)
        : path(std::forward<File>(f).path_),
          headerComments(std::forward<File>(f).headerComments_),
          records(std::forward<File>(f).records_),
          selector(f.selector_),
          programId(f.programId_),
          layout(std::forward<File>(f).layout_),
          lineEnd(std::forward<File>(f).lineEnd_),
          programIdChanged(f.programIdChanged_),
          selectorChanged(f.selectorChanged_),
          partial(f.partial_) {
        IndexByName();
    }
    // The index points into the content's own records.
    FmtFileContent(const FmtFileContent&) = delete;
    FmtFileContent& operator=(const FmtFileContent&) = delete;

    void CopyTo(CFmtFile& f) const {
        f.path_ = path;
        f.headerComments_ = headerComments;
        f.records_ = records;
        f.selector_ = selector;
        f.programId_ = programId;
        f.layout_ = layout;
        f.lineEnd_ = lineEnd;
        f.programIdChanged_ = programIdChanged;
        f.selectorChanged_ = selectorChanged;
        f.partial_ = partial;
    }

    std::string path;
    std::vector<std::string> headerComments;
    CFmtFile::Records records;
    uint32_t selector;
    CFmtFile::ProgramId programId;
    std::vector<CFmtFile::Piece> layout;
    std::string lineEnd;
    bool programIdChanged;
    bool selectorChanged;
    bool partial;
    // The records that the name of each is found by, ordered by that name and then by full
    // name: the records of one type name stand together, in key order.
    std::vector<const CFmtFile::Records::value_type*> byName;
    // For the first entry of each name's run in byName, where the run ends: one search finds
    // a run, not two.
    std::vector<size_t> runEnds;

private:
    void IndexByName() {
        byName.reserve(records.size());
        for (const auto& entry : records) {
            // A record is found by its name when its full name is that name with one mark or
            // none in front of it.
            const std::string& key = entry.first;
            const std::string& name = entry.second.GetName();
            const size_t marks = !key.empty() && (key[0] == '*' || key[0] == '+') ? 1 : 0;
            if (key.compare(0, name.size(), name) == 0 ||
                (marks == 1 && key.compare(1, name.size(), name) == 0)) {
                byName.push_back(&entry);
            }
        }
        std::sort(byName.begin(), byName.end(), [](const auto* a, const auto* b) {
            const int order = a->second.GetName().compare(b->second.GetName());
            return order != 0 ? order < 0 : a->first < b->first;
        });
        runEnds.resize(byName.size());
        for (size_t first = 0; first < byName.size();) {
            const std::string& name = byName[first]->second.GetName();
            size_t last = first + 1;
            while (last < byName.size() && byName[last]->second.GetName() == name) {
                ++last;
            }
            runEnds[first] = last;
            first = last;
        }
    }
};

class CFmtFile::CFmtFileCache {
public:
    struct Entry {
        // Shared with the records of a type handed out from it, which outlive a replacement.
        std::shared_ptr<const FmtFileContent> content;
        Stamp stamp;
        // The report run in which the file last had that stamp (0: none).
        uint64_t seenIn = 0;

        // Whether the file on disk still has the stamp: looked at once per report run, every
        // time outside one. A file that changes in the middle of a run is taken as the run
        // first saw it.
        bool Current(const std::string& path) {
            const uint64_t run = quirram::GetRunGeneration();
            if (run != 0 && seenIn == run) {
                return true;
            }
            std::optional<Stamp> now = stampOf(path);
            if (!now || !(*now == stamp)) {
                return false;
            }
            seenIn = run;
            return true;
        }
    };

    virtual ~CFmtFileCache() = default;

    // The entry of the path, or null. The items of a set ask for its one file one after the
    // other: the entry last found answers them without a search of the map.
    Entry* Find(const std::string& path) {
        if (last_ != nullptr && last_->first == path) {
            return &last_->second;
        }
        auto it = entries_.find(path);
        if (it == entries_.end()) {
            return nullptr;
        }
        last_ = &*it;
        return &it->second;
    }
    void Store(std::string path, Entry entry) {
        // Assigning keeps the node, and with it the entry last found.
        entries_.insert_or_assign(std::move(path), std::move(entry));
    }
    void Erase(const std::string& path) {
        if (last_ != nullptr && last_->first == path) {
            last_ = nullptr;
        }
        entries_.erase(path);
    }
    void Clear() {
        last_ = nullptr;
        entries_.clear();
    }

    std::mutex mutex;

private:
    std::map<std::string, Entry> entries_;
    std::pair<const std::string, Entry>* last_ = nullptr;
};

namespace {

using Cache = CFmtFile::CFmtFileCache;

Cache& cache() {
    static Cache* c = new Cache;  // outlives every static format file
    return *c;
}

}  // namespace

CFmtFile::CFmtFile() = default;

CFmtFile::CFmtFile(const std::string& path) {
    // The access library would only vouch for the file's kind, which reading does not depend
    // on; without that open a file from the cache costs no library handle and no disk read.
    if (!TakeFromCache(path) && Load(path)) {
        StoreInCache(stamp_);
    }
}

CFmtFile::CFmtFile(const CFmtFile& other) : CRscFile(other) {
    CopyContent(other);
}

CFmtFile& CFmtFile::operator=(const CFmtFile& other) {
    if (this != &other) {
        CopyContent(other);
    }
    return *this;
}

CFmtFile::~CFmtFile() = default;

void CFmtFile::CopyContent(const CFmtFile& other) {
    FmtFileContent(other).CopyTo(*this);
    stamp_ = other.stamp_;
}

void CFmtFile::ClearContent() {
    headerComments_.clear();
    records_.clear();
    layout_.clear();
    selector_ = 0;
    programId_ = {};
    lineEnd_ = "\r\n";
    programIdChanged_ = false;
    selectorChanged_ = false;
    partial_ = false;
}

bool CFmtFile::TakeFromCache(const std::string& path) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    Cache::Entry* entry = c.Find(path);
    if (entry == nullptr) {
        return false;
    }
    if (!entry->Current(path)) {
        c.Erase(path);
        return false;
    }
    entry->content->CopyTo(*this);
    stamp_ = entry->stamp;
    return true;
}

void CFmtFile::StoreInCache(const Stamp& stamp) const {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.Store(path_, Cache::Entry{std::make_shared<const FmtFileContent>(*this), stamp,
                                quirram::GetRunGeneration()});
}

std::shared_ptr<const FmtFileContent> CFmtFile::MoveIntoCache() && {
    Cache& c = cache();
    Stamp stamp = stamp_;
    std::string key = path_;
    auto content = std::make_shared<const FmtFileContent>(std::move(*this));
    std::lock_guard lock(c.mutex);
    c.Store(std::move(key), Cache::Entry{content, stamp, quirram::GetRunGeneration()});
    return content;
}

void CFmtFile::UpdateCache() const {
    if (std::optional<Stamp> now = stampOf(path_)) {
        StoreInCache(*now);
    }
}

void CFmtFile::ClearCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.Clear();
}

bool CFmtFile::Load(const std::string& path, std::string* err) {
    ClearContent();
    std::string content;
    if (!readFile(path, stamp_, content)) {
        setError(err, cantOpen(path));
        return false;
    }
    return LoadText(path, std::move(content), err);
}

bool CFmtFile::Reload(const std::string& path, std::string* err) {
    if (TakeFromCache(path)) {
        return true;
    }
    if (!Load(path, err)) {
        return false;
    }
    StoreInCache(stamp_);
    return true;
}

bool CFmtFile::LoadText(const std::string& path, std::string content, std::string* err) {
    ClearContent();
    path_ = path;
    // Every piece is a view of the text, which they share: no piece copies its bytes.
    const auto text = std::make_shared<const std::string>(std::move(content));
    if (text->find("\r\n") == std::string::npos && text->find('\n') != std::string::npos) {
        lineEnd_ = "\n";
    }
    std::vector<detail::FmtPiece> pieces = detail::SplitStatements(*text);
    layout_.reserve(pieces.size());
    bool sawStatement = false;
    for (size_t n = 0; n < pieces.size(); ++n) {
        const detail::FmtPiece& piece = pieces[n];
        if (piece.kind == detail::FmtPiece::Kind::Tail) {
            layout_.emplace_back(Piece::Kind::Tail, piece.raw, text);
            continue;
        }
        if (piece.kind == detail::FmtPiece::Kind::Trivia) {
            if (!sawStatement) {
                headerComments_.push_back(withoutLineEnd(piece.raw));
            }
            layout_.emplace_back(Piece::Kind::Trivia, piece.raw, text);
            continue;
        }
        sawStatement = true;
        std::string failure;
        // Built in its place; a statement that fails is taken out again below.
        Piece& entry = layout_.emplace_back(Piece::Kind::Trivia, piece.raw, text);
        if (!piece.terminated) {
            failure = format("%s, line %d: Unexpected end of file", path, piece.line);
        } else if (piece.isSet) {
            std::string word, rest, command, arguments;
            bool hasRest = SplitAtDelimiter(std::string(piece.Text()), " \t", word, true, rest);
            if (!hasRest || !platform::base::equalsNoCase(word, "set")) {
                failure = format("%s, line %d: \"set\" command expected", path, piece.line);
            } else if (!SplitAtDelimiter(rest, " \t", command, true, arguments)) {
                failure = format("%s, line %d: command name expected", path, piece.line);
            } else if (platform::base::equalsNoCase(command, "program_id")) {
                if (!parseProgramId(arguments, programId_)) {
                    // The rest of the statement as written: its ";" and any comment after it.
                    std::string statementRest = arguments + ";";
                    statementRest += piece.afterSemicolon;
                    statementRest.erase(statementRest.find_last_not_of(" \t") + 1);
                    failure = format("%s, line %d: malformed program id \"%s\"", path, piece.line,
                                     statementRest);
                }
                entry.kind = Piece::Kind::ProgramId;
            } else if (platform::base::equalsNoCase(command, "selector")) {
                std::string words = normalisedWords(arguments);
                auto it = std::find_if(
                    std::begin(kSelectorWords), std::end(kSelectorWords),
                    [&](const char* w) { return platform::base::equalsNoCase(w, words); });
                if (it == std::end(kSelectorWords)) {
                    failure = format("%s: %d: selector description not recognized \"%s\"", path,
                                     piece.line, arguments);
                } else {
                    selector_ = static_cast<uint32_t>(it - std::begin(kSelectorWords));
                }
                entry.kind = Piece::Kind::Selector;
            } else {
                failure = format("%s, line %d: unknown command \"%s\"", path, piece.line, command);
            }
        } else {
            // The splitter has already cut the statement as Parse would cut it again.
            CFormat record;
            if (!record.ParseParts(piece.Text(), piece.comment)) {
                failure = format("%s, line %d: malformed format record \"%s;%s\"", path, piece.line,
                                 piece.Text(), piece.afterSemicolon);
            } else {
                std::string fullName = record.GetFullName();
                // The earlier record of the same full name keeps its bytes but is no longer
                // reachable by name. Only a name read before has one: the layout is looked
                // through for it then alone, as a file of thousands of formats would be for each.
                // The piece itself is no record yet, so the search cannot find it.
                auto [at, added] = records_.try_emplace(fullName, std::move(record));
                if (!added) {
                    size_t earlier = FindPiece(fullName);
                    if (earlier != std::string::npos) {
                        layout_[earlier].kind = Piece::Kind::Shadowed;
                    }
                    at->second = std::move(record);  // try_emplace left it as it was
                }
                entry.kind = Piece::Kind::Record;
                entry.fullName = std::move(fullName);
            }
        }
        if (!failure.empty()) {
            setError(err, failure);
            // The failed statement is kept as bytes, with the rest below.
            layout_.pop_back();
            // The rest of the file stays in the layout, so a save loses none of it.
            for (size_t rest = n; rest < pieces.size(); ++rest) {
                bool tail = pieces[rest].kind == detail::FmtPiece::Kind::Tail;
                layout_.emplace_back(tail ? Piece::Kind::Tail : Piece::Kind::Trivia,
                                     pieces[rest].raw, text);
            }
            partial_ = true;
            return false;
        }
    }
    return true;
}

size_t CFmtFile::FindPiece(const std::string& fullName) const {
    for (size_t i = layout_.size(); i-- > 0;) {
        if (layout_[i].kind == Piece::Kind::Record && layout_[i].fullName == fullName) {
            return i;
        }
    }
    return std::string::npos;
}

void CFmtFile::EnsureHeaderStatements() {
    auto has = [&](Piece::Kind kind) {
        return std::any_of(layout_.begin(), layout_.end(),
                           [&](const Piece& p) { return p.kind == kind; });
    };
    // A statement put behind a piece that ends its line without a line feed (the end of input,
    // or a comment behind a bare CR) would become part of that line: its text or its comment.
    auto endLine = [&](size_t before) {
        if (before > 0 && detail::LineEndOf(layout_[before - 1].raw).empty()) {
            layout_[before - 1].Append(lineEnd_);
        }
    };
    if (!has(Piece::Kind::ProgramId)) {
        size_t at = 0;
        while (at < layout_.size() && layout_[at].kind == Piece::Kind::Trivia) {
            ++at;
        }
        endLine(at);
        layout_.insert(layout_.begin() + static_cast<std::ptrdiff_t>(at),
                       Piece{Piece::Kind::ProgramId, "set program_id;" + lineEnd_, {}, {}});
        programIdChanged_ = true;
    }
    if (!has(Piece::Kind::Selector)) {
        size_t at = 0;
        while (layout_[at].kind != Piece::Kind::ProgramId) {
            ++at;
        }
        ++at;
        endLine(at);
        layout_.insert(layout_.begin() + static_cast<std::ptrdiff_t>(at),
                       Piece{Piece::Kind::Selector, "set selector;" + lineEnd_, {}, {}});
        selectorChanged_ = true;
        ++at;
        if (at == layout_.size() || layout_[at].kind != Piece::Kind::Trivia) {
            layout_.insert(layout_.begin() + static_cast<std::ptrdiff_t>(at),
                           Piece{Piece::Kind::Trivia, lineEnd_, {}, {}});
        }
    }
}

std::string CFmtFile::Render() {
    // A file read only in part is written back as it stands beyond what was read.
    if (!partial_) {
        EnsureHeaderStatements();
    }
    std::string out;
    for (size_t n = 0; n < layout_.size(); ++n) {
        const Piece& piece = layout_[n];
        std::string_view lineEnd = detail::LineEndOf(piece.raw);
        switch (piece.kind) {
            case Piece::Kind::ProgramId:
                if (programIdChanged_) {
                    out += "set program_id " + GetProgramIdText() + ";";
                    out += afterSemicolonOf(piece.raw);
                    out += lineEnd;
                    continue;
                }
                break;
            case Piece::Kind::Selector:
                if (selectorChanged_) {
                    out += "set selector " + GetSelectorText(selector_) + ";";
                    out += afterSemicolonOf(piece.raw);
                    out += lineEnd;
                    continue;
                }
                break;
            case Piece::Kind::Record: {
                auto it = records_.find(piece.fullName);
                // Records are kept once, in the map: the piece's own is read again from its
                // bytes, which only a save needs.
                if (it != records_.end() &&
                    !(it->second == (piece.written ? *piece.written : recordOf(piece.raw)))) {
                    out += it->second.GetRecordText(true, false);
                    // A comment would swallow a statement that shared the record's line.
                    if (lineEnd.empty() && !it->second.GetComment().empty() &&
                        n + 1 < layout_.size()) {
                        lineEnd = lineEnd_;
                    }
                    out += lineEnd;
                    continue;
                }
                break;
            }
            default:
                break;
        }
        out += piece.raw;
    }
    return out;
}

bool CFmtFile::Save(const std::string& path, std::string* err) {
    std::string content = Render();
    if (!platform::base::writeFileAtomic(path, content, platform::base::LineEnds::AsIs)) {
        setError(err, cantOpen(path));
        return false;
    }
    std::optional<Stamp> stamp = stampOf(path);
    LoadText(path, std::move(content), nullptr);
    if (stamp) {
        stamp_ = *stamp;
        StoreInCache(stamp_);
    }
    return true;
}

namespace {

void collectForType(const CFmtFile::Records& records, const std::string& typeName,
                    CFmtFile::Records& out) {
    out.clear();
    // A record's full name is its name, marked in front with "*" or "+" or not at all: the
    // records of a name are among the keys that begin so.
    for (const char* mark : {"", "*", "+"}) {
        const std::string prefix = mark + typeName;
        for (auto it = records.lower_bound(prefix);
             it != records.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
            if (it->second.GetName() == typeName) {
                out.emplace_hint(out.end(), it->first, it->second);
            }
        }
    }
}

}  // namespace

bool CFmtFile::CollectForType(const std::string& typeName, Records& out) const {
    collectForType(records_, typeName, out);
    return true;
}

bool CFmtFile::CollectForType(const std::string& path, const std::string& typeName, Records& out) {
    out.clear();
    for (const TypeRecords::Entry* entry : RecordsForType(path, typeName)) {
        out.emplace_hint(out.end(), entry->first, entry->second);
    }
    return true;
}

CFmtFile::TypeRecords CFmtFile::RecordsForType(const std::string& path,
                                               const std::string& typeName) {
    std::shared_ptr<const FmtFileContent> content;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        Cache::Entry* entry = c.Find(path);
        if (entry != nullptr && entry->Current(path)) {
            content = entry->content;
        }
    }
    if (content == nullptr) {
        // As a file of that path reads it, but the cache takes the content itself, not a copy.
        CFmtFile file;
        if (!file.TakeFromCache(path) && file.Load(path)) {
            content = std::move(file).MoveIntoCache();
        } else {
            content = std::make_shared<const FmtFileContent>(std::move(file));
        }
    }
    const auto& byName = content->byName;
    const auto found = std::lower_bound(
        byName.begin(), byName.end(), typeName,
        [](const auto* entry, const std::string& name) { return entry->second.GetName() < name; });
    if (found == byName.end() || (*found)->second.GetName() != typeName) {
        return TypeRecords();
    }
    const size_t first = static_cast<size_t>(found - byName.begin());
    const auto* const data = byName.data();
    const size_t last = content->runEnds[first];
    return TypeRecords(std::move(content), data + first, data + last);
}

bool CFmtFile::FindExact(const std::string& fullName, CFormat& out) const {
    auto it = records_.find(fullName);
    if (it == records_.end()) {
        return false;
    }
    out = it->second;
    return true;
}

bool CFmtFile::FindFormat(const std::string& name, CFormat& out) const {
    if (FindExact(name, out)) {
        return true;
    }
    const CFormat* first = nullptr;
    const CFormat* star = nullptr;
    const CFormat* plus = nullptr;
    for (const auto& [key, record] : records_) {
        if (record.GetName() != name) {
            if (first != nullptr) {
                break;
            }
            continue;
        }
        if (first == nullptr) {
            first = &record;
        }
        if (record.IsStar()) {
            star = &record;
        } else if (record.IsPlus()) {
            plus = &record;
        }
    }
    if (first == nullptr) {
        return false;
    }
    out = star != nullptr ? *star : plus != nullptr ? *plus : *first;
    return true;
}

bool CFmtFile::GetRecordAt(size_t index, CFormat& out) const {
    if (index >= records_.size()) {
        return false;
    }
    out = std::next(records_.begin(), static_cast<std::ptrdiff_t>(index))->second;
    return true;
}

size_t CFmtFile::GetNames(std::vector<std::string>& out) const {
    for (const auto& entry : records_) {
        out.push_back(entry.first);
    }
    return records_.size();
}

void CFmtFile::InsertRecordPiece(const CFormat& record, size_t hint, const std::string& lineEnd) {
    Piece piece{Piece::Kind::Record, record.GetRecordText(true, false) + lineEnd,
                record.GetFullName(), std::make_shared<const CFormat>(record)};
    size_t at = hint;
    if (at == std::string::npos || at > layout_.size()) {
        // Beside the records of the same name, else before the first record that sorts after
        // it, else behind the last statement.
        size_t sameName = std::string::npos, later = std::string::npos, lastStatement = 0;
        size_t end = layout_.size();
        for (size_t i = 0; i < layout_.size(); ++i) {
            const Piece& p = layout_[i];
            if (p.kind == Piece::Kind::Tail) {
                end = i;
                break;
            }
            if (p.kind == Piece::Kind::Trivia) {
                continue;
            }
            lastStatement = i + 1;
            if (p.kind != Piece::Kind::Record) {
                continue;
            }
            auto it = records_.find(p.fullName);
            if (it != records_.end() && it->second.GetName() == record.GetName()) {
                sameName = i + 1;
            }
            if (later == std::string::npos && p.fullName > piece.fullName) {
                later = i;
            }
        }
        at = sameName != std::string::npos ? sameName
             : later != std::string::npos  ? later
             : lastStatement > 0           ? lastStatement
                                           : end;
    }
    if (at > 0 && detail::LineEndOf(layout_[at - 1].raw).empty()) {
        layout_[at - 1].Append(lineEnd_);
    }
    layout_.insert(layout_.begin() + static_cast<std::ptrdiff_t>(at), std::move(piece));
}

void CFmtFile::SetRecord(const CFormat& record) {
    std::string key = record.GetFullName();
    bool known = records_.count(key) != 0;
    records_[key] = record;
    if (!known || FindPiece(key) == std::string::npos) {
        InsertRecordPiece(record, std::string::npos, lineEnd_);
    }
}

bool CFmtFile::RemoveRecord(const std::string& fullName) {
    if (records_.erase(fullName) == 0) {
        return false;
    }
    size_t at = FindPiece(fullName);
    if (at != std::string::npos) {
        layout_.erase(layout_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
}

void CFmtFile::ReplaceRecord(const std::string& oldFullName, const CFormat& record) {
    size_t at = FindPiece(oldFullName);
    std::string lineEnd = lineEnd_;
    if (at != std::string::npos && !detail::LineEndOf(layout_[at].raw).empty()) {
        lineEnd = std::string(detail::LineEndOf(layout_[at].raw));
    }
    RemoveRecord(oldFullName);
    std::string key = record.GetFullName();
    if (records_.count(key) != 0) {
        SetRecord(record);
        return;
    }
    records_[key] = record;
    InsertRecordPiece(record, at, lineEnd);
}

bool CFmtFile::RenameRecord(const std::string& name, const std::string& newName) {
    CFormat found;
    if (!FindFormat(name, found)) {
        return false;
    }
    std::string oldKey = found.GetFullName();
    found.SetName(newName);
    ReplaceRecord(oldKey, found);
    return true;
}

std::string CFmtFile::GetProgramIdText() const {
    return platform::base::programIdColonText(programId_);
}

bool CFmtFile::SetProgramIdText(const std::string& text) {
    if (!parseProgramId(text, programId_)) {
        return false;
    }
    programIdChanged_ = true;
    return true;
}

void CFmtFile::SetSelector(uint32_t selector) {
    selector_ = selector;
    selectorChanged_ = true;
}

std::string CFmtFile::GetSelectorText(uint32_t selector) {
    return selector < std::size(kSelectorWords) ? kSelectorWords[selector] : "__UNKNOWN";
}

bool CFmtFile::ValidateSpec(const std::string& typeFilePath, const std::string& programIdText,
                            uint32_t selector, const std::string& name,
                            const std::string& specification, std::string* err) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/DrfXXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        setError(err, format("Format File: Can't open temporary format file %s", folder));
        return false;
    }
    const std::string path = folder + "/Drf.fmt";
    ProgramId id{};
    parseProgramId(programIdText, id);
    std::string content = "set program_id " + platform::base::programIdColonText(id) + ";\n" +
                          "set selector " + GetSelectorText(selector) + ";\n\n" + name + ": " +
                          specification +
                          (!specification.empty() && specification.back() == ';' ? "\n" : ";\n");

    bool ok = false;
    if (!platform::base::writeFileAtomic(path, content, platform::base::LineEnds::Crlf)) {
        setError(err, format("Format File: Can't open temporary format file %s", path));
    } else {
        const auto& fmt = detail::Fennick();
        uint32_t file = 0;
        ok = fmt.complete() && fmt.open(path.c_str(), typeFilePath.c_str(), &file) == 0;
        if (ok) {
            fmt.close(file);
        } else {
            setError(err, "Parser failure: Format specification is invalid");
        }
    }
    ::unlink(path.c_str());
    ::unlink(ferlix::compiler::listingPathFor(path).c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ok;
}

}  // namespace drf
