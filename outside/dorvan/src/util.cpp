// Small helpers of the library: text outputs, number and program-ID text, paths and file I/O.
#include "util.h"

#include "platform/base/atomic_file.h"
#include "platform/base/bounded_file.h"
#include "platform/base/error_text.h"
#include "platform/base/file_system.h"
#include "platform/base/program_id_text.h"
#include "texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dorvan {

namespace {

// Gives -1 for any other character, which parseHex tests for.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Only A to Z change, whatever the locale; bytes beyond ASCII pass through, so names that differ
// in the case of an accented letter do not match.
char lowerAscii(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// On entry `*length` is the room in `buffer` with the NUL; on return it is the length without it.
// A null buffer asks for the length only, so the caller must add one before allocating. With both
// pointers null there is nothing to do and the call succeeds.
VeskErrorCode putText(std::string_view text, char* buffer, uint32_t* length) {
    if (!length)
        return buffer ? VESK_ERR_BAD_PARAMETER : VESK_OK;
    if (!buffer) {
        *length = static_cast<uint32_t>(text.size());
        return VESK_OK;
    }
    // Not even the NUL fits, so neither the buffer nor the length is touched.
    if (*length == 0)
        return VESK_ERR_TRUNCATED;
    // One byte is held back for the NUL: "German" with room for 4 gives "Ger", length 3 and
    // VESK_ERR_TRUNCATED.
    size_t cap = *length - 1;
    size_t n = text.size() <= cap ? text.size() : cap;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    *length = static_cast<uint32_t>(n);
    return n < text.size() ? VESK_ERR_TRUNCATED : VESK_OK;
}

namespace {

// The value of a short run of decimal digits, which cannot overflow: what files hold. Null for
// an empty run, another byte, or a run too long to take this way.
std::optional<uint64_t> shortDigits(std::string_view text) {
    // Eighteen nines are below 2^63, so the value fits a signed as well as an unsigned 64-bit
    // number and parseInt may negate it.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    uint64_t v = 0;
    for (char ch : text) {
        // Characters below '0' wrap round to a large unsigned number, so the one comparison
        // catches both sides.
        const unsigned digit = static_cast<unsigned char>(ch) - unsigned{'0'};
        if (digit > 9)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

}  // namespace

std::optional<int64_t> parseInt(std::string_view text, int64_t lo, int64_t hi) {
    if (text.empty())
        return std::nullopt;
    // from_chars takes no plus sign, so it is removed first.
    if (text.front() == '+')
        text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    // Short numbers end here. Longer runs and text that is no number go on to from_chars, which
    // also detects overflow.
    if (auto digits = shortDigits(negative ? text.substr(1) : text)) {
        const int64_t v = negative ? -static_cast<int64_t>(*digits) : static_cast<int64_t>(*digits);
        if (v < lo || v > hi)
            return std::nullopt;
        return v;
    }
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end pointer must reach the end of the text, or "12x" would pass as 12.
    if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

// The same two stages as parseInt, with only an upper limit; a minus sign is refused even before a
// zero.
std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t hi) {
    if (text.empty() || text.front() == '-')
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    if (auto digits = shortDigits(text)) {
        if (*digits > hi)
            return std::nullopt;
        return digits;
    }
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v > hi)
        return std::nullopt;
    return v;
}

// from_chars reads '.' as the decimal point in every locale. Trailing characters and numbers
// outside the range of a double are refused.
std::optional<double> parseDouble(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

bool parseVersion(std::string_view text, uint32_t majorMax, uint32_t minorMax, uint32_t& major,
                  uint32_t& minor) {
    auto dot = text.find('.');
    if (dot == std::string_view::npos)
        return false;
    // Each side is a whole number of its own, so "3.10" is major 3 and minor 10, not 3.1. A second
    // dot falls into the minor part and makes it fail.
    auto ma = parseUnsigned(text.substr(0, dot), majorMax);
    auto mi = parseUnsigned(text.substr(dot + 1), minorMax);
    if (!ma || !mi)
        return false;
    // The outputs are written only once both parts are good; on failure the caller's values stand.
    major = static_cast<uint32_t>(*ma);
    minor = static_cast<uint32_t>(*mi);
    return true;
}

// An empty text is valid and gives empty bytes, which differs from the null for an odd length or a
// bad digit.
std::optional<Bytes> parseHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The first digit is the high half: "7F" is 7 * 16 + 15, or 127.
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

// Writes two uppercase digits per byte, which parseHex reads back to the same bytes.
std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::optional<ProgramId> parseProgramId(std::string_view text) {
    return platform::base::readProgramIdText(text);
}

std::string programIdText(const ProgramId& pid) {
    return platform::base::programIdColonText(pid);
}

std::optional<StrRef> parseStrRef(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // The scope may be 0 to 6 and the index any 32-bit number: "2:15" gives scope 2, index 15.
    auto scope = parseUnsigned(text.substr(0, colon), 6);
    auto index = parseUnsigned(text.substr(colon + 1), UINT32_MAX);
    if (!scope || !index)
        return std::nullopt;
    StrRef r;
    r.scope = static_cast<uint8_t>(*scope);
    r.index = static_cast<uint32_t>(*index);
    return r;
}

// Case is folded, so "ENU" and "enu" both give 0x656E7500. The result 0 means no valid code, which
// no real key can be, as each letter is non-zero.
uint32_t packLanguageKey(std::string_view code) {
    if (code.size() != 3)
        return 0;
    uint32_t key = 0;
    for (char ch : code) {
        char l = lowerAscii(ch);
        if (l < 'a' || l > 'z')
            return 0;
        key = (key << 8) | static_cast<uint8_t>(l);
    }
    // The letters fill the upper three bytes and the lowest stays zero; unpackLanguageKey relies
    // on that layout.
    return key << 8;
}

// Nothing is checked here: key 0 gives three NUL characters, not an empty string.
std::string unpackLanguageKey(uint32_t key) {
    std::string s;
    s.push_back(static_cast<char>((key >> 24) & 0xFF));
    s.push_back(static_cast<char>((key >> 16) & 0xFF));
    s.push_back(static_cast<char>((key >> 8) & 0xFF));
    return s;
}

// Copies just the bytes that count for a scope and leaves the others zero, so two results can be
// compared whole. Scope 1 takes bytes 3 and 4, scope 2 adds byte 5, scope 3 takes 0 to 2, scope 4
// takes 0 to 4, scope 5 takes 0 to 5, and scope 6 adds byte 7. Byte 6 never counts.
ProgramId matchedBytes(const uint8_t* pid, uint8_t scope) {
    ProgramId out{};
    auto take = [&](int i) { out[i] = pid[i]; };
    if (scope >= 3) {
        // The upper half of the first byte is left out of the comparison.
        out[0] = static_cast<uint8_t>(pid[0] & 0x0F);
        take(1);
        take(2);
    }
    if (scope == 1 || scope == 2 || scope >= 4) {
        take(3);
        take(4);
    }
    if (scope == 2 || scope >= 5)
        take(5);
    if (scope == 6)
        take(7);
    return out;
}

bool programIdMatches(const ProgramId& filePid, uint8_t fileScope, const uint8_t* pid,
                      uint8_t scope) {
    // Different scopes never match. In scope 0 no byte counts, so any two IDs match; scopes above
    // 6 are refused here because matchedBytes does not check for them.
    return fileScope == scope && scope <= 6 &&
           matchedBytes(filePid.data(), scope) == matchedBytes(pid, scope);
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string lowerExtension(const std::string& name) {
    auto slash = name.find_last_of('/');
    auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension. Otherwise the dot
    // is part of the answer, as in ".txt".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = name.substr(dot);
    for (char& ch : ext)
        ch = lowerAscii(ch);
    return ext;
}

// Answers the path as it is on disk or, where some component has no match, the given path with its
// slashes turned.
std::string resolvePath(std::string_view given) {
    std::string path(given);
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    if (path.empty() || exists(path))
        return path;
    // Match component by component without regard to case, as the files' first home did.
    std::string done = path.front() == '/' ? "/" : "";
    size_t pos = path.front() == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string comp = path.substr(pos, next - pos);
        pos = next + 1;
        // Doubled slashes give empty components and vanish from the result.
        if (comp.empty())
            continue;
        std::string candidate = done + comp;
        // A component that exists as written is taken as it is; the folder is searched only when
        // it does not.
        if (!exists(candidate)) {
            DIR* dir = ::opendir(done.empty() ? "." : done.c_str());
            if (!dir)
                return path;
            std::string found;
            while (dirent* e = ::readdir(dir)) {
                // Where several entries differ only in case, the first one the system lists is
                // taken.
                if (iequals(e->d_name, comp)) {
                    found = e->d_name;
                    break;
                }
            }
            ::closedir(dir);
            // The whole path goes back as given, not half corrected, so a later error names what
            // the caller asked for.
            if (found.empty())
                return path;
            candidate = done + found;
        }
        done = candidate;
        if (next < path.size())
            done += "/";
    }
    return done;
}

// A file to be written need not exist yet, so when the full path has no match only its folder is
// matched. With a folder "out" on disk, "Out/New.txt" becomes "out/New.txt": the new name keeps
// its spelling.
std::string resolveTargetPath(std::string_view given) {
    std::string path = resolvePath(given);
    if (path.empty() || exists(path))
        return path;
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    // A slash at the start means the root folder, for which the part before the slash would be
    // empty.
    std::string folder = slash == 0 ? "/" : resolvePath(path.substr(0, slash));
    if (folder.back() != '/')
        folder += '/';
    return folder + path.substr(slash + 1);
}

// A bare name lies in the current folder and "/a" in the root; neither answer is ever empty.
std::string parentFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// "Access denied." with what could not be done to which path, and the system's reason.
VeskErrorCode accessDenied(const char* doing, const std::string& path, int err) {
    // The text is kept through detailed, so it reaches the error text only within an exported
    // call; the code is answered either way.
    return detailed(VESK_ERR_ACCESS_DENIED, std::string("Cannot ") + doing + " " + shownPath(path) +
                                                ": " + platform::base::systemErrorText(err) + ".");
}

}  // namespace

// Refused permission becomes a code of its own with a detail; other errno values are kept as the
// reason for VESK_ERR_SYSTEM.
VeskErrorCode readErrorCode(int err, const std::string& path, const char* doing) {
    if (err == EACCES || err == EPERM)
        return accessDenied(doing, path, err);
    return systemError(err);
}

VeskErrorCode writeErrorCode(int err, const std::string& path) {
    if (err == EACCES || err == EPERM || err == EROFS)
        return accessDenied("write", path, err);
    // These codes say enough by themselves, so no reason is kept.
    if (err == ENOSPC || err == EDQUOT)
        return VESK_ERR_DISK_FULL;
    return writeError(err);
}

namespace {

// Why a file of this type (S_IFMT bits) is no input, for the error text.
int notRegularReason(uint32_t mode) {
    // Whatever is neither folder nor FIFO is named a device.
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return EISDIR;
        case S_IFIFO:
            return kReasonFifo;
        default:
            return kReasonDevice;
    }
}

// The result code of a refused or failed open or read of an input file; `mode` is the status
// of what the open found, which a refusal as no regular file names.
VeskErrorCode inputErrorCode(const platform::base::BoundedRead& read, const std::string& path,
                             uint32_t mode = 0) {
    // The refusal is looked at before the error, as a refused file may have been opened without
    // any failing call.
    switch (read.refusal) {
        case platform::base::ReadRefusal::NotRegular:
            return systemError(notRegularReason(mode));
        case platform::base::ReadRefusal::TooLarge:
            return tooLargeError();
        case platform::base::ReadRefusal::None:
            break;
    }
    return read ? VESK_OK : readErrorCode(read.error, path);
}

void useSlashes(std::string& path) {
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
}

}  // namespace

std::string slashedPath(std::string_view given) {
    std::string path(given);
    useSlashes(path);
    return path;
}

bool stampOf(const std::string& path, FileStamp& stamp) {
    struct stat st;
    // stat follows links, so a link to a regular file gets the stamp of its target. On false,
    // `stamp` is left alone.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = platform::base::stampOf(st);
    return true;
}

namespace {

// Reads the rest of what openBoundedFile opened, whose status counted `size` bytes. One call for
// a byte more reads the usual file whole, as a regular file reads short only at its end; one
// that changed since is read on to its end.
VeskErrorCode readOpened(int fd, uint64_t size, const std::string& path, std::string& content) {
    auto& fs = platform::base::realFileSystem();
    // A status of 0 bytes cannot be relied on, as files under /proc report it and still have
    // content. At the limit or above, one byte more would exceed what may be read.
    if (size == 0 || size >= kMaxFileSize)
        return inputErrorCode(platform::base::readOpenedFile(fs, fd, kMaxFileSize, &content), path);
    // For a size of 100, 101 bytes are asked for. Getting 100 shows that the end was reached
    // without a second call; getting 101 means the file has grown, and getting fewer also leads to
    // reading on.
    std::string data(size + 1, '\0');
    long n = 0;
    // A signal can interrupt the read before it has any data; that is no error and the read is
    // repeated.
    do {
        n = fs.read(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return readErrorCode(errno, path);
    data.resize(static_cast<size_t>(n));
    if (static_cast<uint64_t>(n) != size) {
        std::string rest;
        // The limit for the rest is lowered by what is already held, so both parts together stay
        // within kMaxFileSize. It cannot go below zero, since at most size + 1 bytes were read and
        // size is below the limit.
        if (VeskErrorCode rc =
                inputErrorCode(platform::base::readOpenedFile(
                                   fs, fd, kMaxFileSize - static_cast<uint64_t>(n), &rest),
                               path))
            return rc;
        data += rest;
    }
    // Handed over only when everything was read, so a failure on this way leaves the caller's
    // string as it was.
    content = std::move(data);
    return VESK_OK;
}

}  // namespace

VeskErrorCode readFile(const std::string& path, std::string& content) {
    auto& fs = platform::base::realFileSystem();
    platform::base::BoundedRead opened;
    platform::base::FileStatus st;
    // Closes the descriptor on every way out, an exception included; -1 from a failed open is left
    // alone.
    struct Descriptor {
        platform::base::FileSystem& fs;
        int fd;
        ~Descriptor() {
            if (fd >= 0)
                fs.close(fd);
        }
    } file{fs, platform::base::openBoundedFile(fs, path, kMaxFileSize, &opened, &st)};
    if (file.fd < 0)
        return inputErrorCode(opened, path, st.mode);
    return readOpened(file.fd, st.size, path, content);
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        platform::base::realFileSystem().close(fd_);
}

VeskErrorCode InputFile::open(std::string_view given) {
    path_.assign(given);
    useSlashes(path_);
    auto& fs = platform::base::realFileSystem();
    platform::base::BoundedRead opened;
    platform::base::FileStatus st;
    // Opening first costs one call for the usual path that exists as written; only a failing
    // one is matched again ignoring case, which answers the same path when nothing else fits.
    fd_ = platform::base::openBoundedFile(fs, path_, kMaxFileSize, &opened, &st);
    // A refusal means that the path was found but is no fit input, so looking for another spelling
    // would not help.
    if (fd_ < 0 && opened.refusal == platform::base::ReadRefusal::None) {
        std::string resolved = resolvePath(path_);
        // No other spelling exists, so the first attempt's error is the answer.
        if (resolved == path_)
            return inputErrorCode(opened, path_, st.mode);
        path_ = std::move(resolved);
        // This overwrites `opened` and `st`, so the error and the stamp below belong to the path
        // now in path_.
        fd_ = platform::base::openBoundedFile(fs, path_, kMaxFileSize, &opened, &st);
    }
    if (fd_ < 0)
        return inputErrorCode(opened, path_, st.mode);
    // The stamp comes from the status taken at the open, so it describes the file that read() will
    // read, even if the path is replaced meanwhile.
    stamp_ = platform::base::stampOf(st);
    return VESK_OK;
}

// Reading moves the descriptor to the end and nothing rewinds it, so the content can be had once
// per open.
VeskErrorCode InputFile::read(std::string& content) {
    if (fd_ < 0)
        return VESK_ERR_SYSTEM;
    return readOpened(fd_, stamp_.size, path_, content);
}

// Answers a reference so that callers can set the pointer. It is one for the whole process, and
// null stands for the real file system.
platform::base::FileSystem*& writerFileSystem() {
    static platform::base::FileSystem* fs = nullptr;
    return fs;
}

VeskErrorCode writeFileAtomic(const std::string& path, const std::string& content) {
    // A rename would put the file in place of a FIFO, a device or a folder (one a link names
    // too, as /dev/zero): only a regular file is replaced.
    platform::base::FileSystem& fs =
        writerFileSystem() ? *writerFileSystem() : platform::base::realFileSystem();
    platform::base::FileStatus st;
    // A target that does not exist yet makes stat fail, which is the normal case for a new file
    // and goes on.
    if (fs.stat(path, &st) == 0 && !S_ISREG(st.mode))
        return writeError(notRegularReason(st.mode));
    // A write killed midway left its temporary behind: the next write in the folder clears it.
    const auto slash = path.find_last_of('/');
    // The folder is worked out as in parentFolder, so a bare name clears the current folder.
    platform::base::removeStaleTemporaries(slash == std::string::npos ? std::string(".")
                                           : slash == 0               ? std::string("/")
                                                                      : path.substr(0, slash),
                                           writerFileSystem());
    // Cleared so that a failure that sets no errno is not blamed on an earlier call; reason 0 then
    // gives the plain "Write error."
    errno = 0;
    if (platform::base::writeFileAtomic(path, content, platform::base::LineEnds::AsIs, nullptr,
                                        writerFileSystem()))
        return VESK_OK;
    return writeErrorCode(errno, path);
}

}  // namespace dorvan
