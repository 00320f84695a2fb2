// Small helpers of the library: text outputs, number and program-ID text, paths and file I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model.h"
#include "platform/base/file_stamp.h"

namespace dorvan {

/// Writes `text` into a caller's buffer under the in/out length rule; 7 when cut.
VeskErrorCode putText(std::string_view text, char* buffer, uint32_t* length);

template <typename T>
inline void put(T* out, T value) {
    if (out)
        *out = value;
}

/// Decimal integers in the C locale; nullopt when the text is not exactly a number in range.
std::optional<int64_t> parseInt(std::string_view text, int64_t lo, int64_t hi);
std::optional<uint64_t> parseUnsigned(std::string_view text, uint64_t hi);
std::optional<double> parseDouble(std::string_view text);
/// "M.m" with M in 0..majorMax and m in 0..minorMax.
bool parseVersion(std::string_view text, uint32_t majorMax, uint32_t minorMax, uint32_t& major,
                  uint32_t& minor);
/// Even-length hex text to bytes.
std::optional<Bytes> parseHex(std::string_view text);
std::string toHex(const Bytes& bytes);
/// "80:00:00:00:00:00:00:00" or 16 hex digits.
std::optional<ProgramId> parseProgramId(std::string_view text);
std::string programIdText(const ProgramId& pid);
/// "scope:index"; absent or "0:0" means none.
std::optional<StrRef> parseStrRef(std::string_view text);
/// Packs a three-letter code into a language key ("enu" -> 0x656E7500); 0 when not letters.
uint32_t packLanguageKey(std::string_view code);
std::string unpackLanguageKey(uint32_t key);

/// Whether (pid, scope) of a file matches the asked pair: equal scopes and equal bytes of the
/// scope's part of the program ID; the format nibble and byte 6 never take part.
bool programIdMatches(const ProgramId& filePid, uint8_t fileScope, const uint8_t* pid,
                      uint8_t scope);
/// The bytes of a program ID that take part in matching at a scope (0..6), the others zero:
/// two IDs match at a scope when these are equal.
ProgramId matchedBytes(const uint8_t* pid, uint8_t scope);

/// '\' becomes '/'; a path that does not exist as given is matched again component by
/// component ignoring case. Answers the path to use (the given one when nothing matches).
std::string resolvePath(std::string_view path);
/// resolvePath for a file that may not exist yet: when the file is not found, its folder is
/// matched ignoring case and the file keeps its name as given.
std::string resolveTargetPath(std::string_view path);
std::string parentFolder(const std::string& path);
std::string baseName(const std::string& path);
bool iequals(std::string_view a, std::string_view b);
std::string lowerExtension(const std::string& name);

/// Maps an errno of a failed read or open of `path` to a result code; a refusal names what could
/// not be done ("read", "list the folder") to the path in the call's detail.
VeskErrorCode readErrorCode(int err, const std::string& path, const char* doing = "read");
/// The same for a failed write of `path`.
VeskErrorCode writeErrorCode(int err, const std::string& path);

/// Input files beyond this size are refused rather than read into memory.
inline constexpr uint64_t kMaxFileSize = uint64_t(64) << 20;

/// Reads a whole file; 6/13 on failure (6 also for no regular file), 26 for files beyond the
/// size the library accepts.
VeskErrorCode readFile(const std::string& path, std::string& content);

using FileStamp = platform::base::FileStamp;

/// A path as a caller gave it with backslashes as '/', the form every input path is used in.
std::string slashedPath(std::string_view given);

/// The stamp of the regular file at a path (already slashed), without opening it: false when it
/// names no regular file as written.
bool stampOf(const std::string& path, FileStamp& stamp);

/// An input file opened for reading; closed with the object.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    /// Opens a path as a caller gave it: '\' becomes '/', and a path that does not open as
    /// given is matched again ignoring case (resolvePath), as every input path is. Then checks
    /// that it is a regular file within the size the library accepts: 6/13 on failure, 26 when
    /// too big. `path()` is the path used either way.
    VeskErrorCode open(std::string_view given);
    /// Reads the whole file; 6/13 on failure.
    VeskErrorCode read(std::string& content);

    const std::string& path() const { return path_; }
    const FileStamp& stamp() const { return stamp_; }

private:
    int fd_ = -1;
    std::string path_;
    FileStamp stamp_;
};
/// Writes `content` to a temporary file beside `path` and renames it over `path`; 12, 13 or 14
/// on failure, leaving the old file whole.
VeskErrorCode writeFileAtomic(const std::string& path, const std::string& content);

/// The file system the writer uses; null is the real one. Tests put a failing one here.
platform::base::FileSystem*& writerFileSystem();

}  // namespace dorvan
