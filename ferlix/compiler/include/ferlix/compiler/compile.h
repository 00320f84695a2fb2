// The compile driver: one format file into one builder, with its listing and severity summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/file_stamp.h"

namespace ferlix::compiler {

class CompileHost;
class FormatBuilder;

/// The outcome of one compile.
struct CompileResult {
    /// True exactly when the worst severity is below 2 (warnings alone still succeed).
    bool ok = false;
    /// Highest level reported: 0 clean, 1 warnings, 2-3 errors, 4 fatal.
    int32_t worstSeverity = 0;
    /// Where the listing was to be written (empty for compileText).
    std::string listingPath;
    /// False when the listing file could not be written; the compile itself still ran.
    bool listingWritten = false;
    /// The system error number of a listing that could not be written, else 0.
    int listingError = 0;
    /// The listing text as written, CRLF line ends.
    std::string listing;
    /// compileFile: whether the input was opened, and its stamp from the status of the opened
    /// file (what the compile read, not what the path names later).
    bool inputStamped = false;
    platform::base::FileStamp inputStamp;
    /// compileFile: whether the listing was written or left with the same bytes, and the stamp of
    /// what stands at its path then.
    bool listingStamped = false;
    platform::base::FileStamp listingStamp;

    explicit operator bool() const { return ok; }
};

/// The listing file's path for a format file: the extension of the file name (a last "." in
/// the name, not in a folder, with at most three characters behind it) is replaced by ".ls",
/// and a name without one gets ".ls" appended. A format file whose own name that gives
/// ("x.ls") gets ".ls" appended instead, so its listing never replaces it.
std::string listingPathFor(std::string_view formatPath);

/// Compiles the format file at formatPath into the builder and writes the listing to
/// listingPath (atomically: a temporary file in the same folder renamed over it). A listing
/// that cannot be written, or that would be the format file itself, is traced at level 4 as
/// "Cannot open: '<path>'" and noted in the result; the compile runs all the same. A format
/// file that cannot be opened is fatal ("Cannot open: <path>"). Borrows builder and host.
/// May throw std::bad_alloc (from the builder or when memory runs out).
CompileResult compileFile(const std::string& formatPath, const std::string& listingPath,
                          FormatBuilder& builder, CompileHost& host);

/// Writes the listing of an earlier compile of the format file as compileFile writes its own
/// (to the path listingPathFor gives, left as it is when it holds those bytes), without
/// compiling. `input` is the status of the format file now. False with *error set (when not
/// null) when the listing cannot be written; else *stamp (when not null) gets the stamp of the
/// listing that stands at its path then, or none when it cannot be looked at.
bool writeListing(const std::string& formatPath, const struct stat& input, std::string_view listing,
                  int* error = nullptr, std::optional<platform::base::FileStamp>* stamp = nullptr);

/// compileFile with the listing path derived by listingPathFor.
CompileResult compileFormatFile(const std::string& formatPath, FormatBuilder& builder,
                                CompileHost& host);

/// Compiles format-file text held in memory; the listing stays in the result only. name is
/// what the "Input file:" line shows.
CompileResult compileText(std::string_view text, std::string_view name, FormatBuilder& builder,
                          CompileHost& host);

}  // namespace ferlix::compiler
