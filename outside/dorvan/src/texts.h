// Fixed texts of the library: result-code messages, the language table, Windows-1252 output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvan {

/// The message of a result code 0..28, or null.
const char* errorMessage(int32_t code);

/// The system's reason (an errno value, 0 for none known) for the calling thread's last call
/// that failed with VESK_ERR_SYSTEM; every call of the library but the error-text one starts
/// by forgetting it, so the reason belongs to the call just made. Inline: every call asks.
inline int& lastSystemReason() {
    // Initial-exec: a process may load a second copy of the library and unload it again, and
    // the leak checker of the sanitizer builds reads a freed dynamic TLS block of an unloaded
    // copy (it crashes there); one int fits the room the loader keeps for such libraries.
    static thread_local int reason __attribute__((tls_model("initial-exec"))) = 0;
    return reason;
}

/// Reasons the library names itself, kept where an errno value would be (those are positive):
/// an input that is no regular file answers VESK_ERR_SYSTEM, such a target VESK_ERR_WRITE, an
/// input too large VESK_ERR_INTERNAL. A file refused for one of its records keeps
/// kReasonRecord, and the library keeps the text that says which and why (Library::keepFault).
enum : int {
    kReasonFifo = -1,
    kReasonDevice = -2,
    kReasonTooLarge = -3,
    kReasonRecord = -4,
};

/// What the calling thread's call found out about the "Access denied." or "Wrong version." it
/// answers (the file or folder it could not reach, the version it found, and why) or about a
/// catalog's "Bad checksum." for an element it has no place for. The exported
/// call's guard points this at a detail of its own for the call's length (null outside one);
/// the error text of the call's code then goes on with it.
struct CallDetail {
    int32_t code = 0;
    std::string text;
};
inline CallDetail*& callDetail() {
    // Initial-exec, as lastSystemReason: a plain pointer, owned by the guard's frame.
    static thread_local CallDetail* detail __attribute__((tls_model("initial-exec"))) = nullptr;
    return detail;
}

/// Keeps `text` as the detail of `code` for the call being made and answers `code`; the last
/// one kept stands, as it is the cause of the code the call answers.
int32_t detailed(int32_t code, std::string text);

/// A path as a detail names it: whole, or its end where it is too long for the error text.
std::string shownPath(std::string_view path);

/// Keeps `reason` for the error text and answers VESK_ERR_SYSTEM.
int32_t systemError(int reason);
/// Keeps `reason` for the error text and answers VESK_ERR_WRITE.
int32_t writeError(int reason);
/// Keeps kReasonTooLarge for the error text and answers VESK_ERR_INTERNAL.
int32_t tooLargeError();

/// The text of a result code: for VESK_ERR_SYSTEM or VESK_ERR_WRITE with a known reason, the
/// system's message for it or the library's own; for VESK_ERR_INTERNAL of a file too large,
/// that limit; else the fixed message (null for codes outside 0..28).
std::string errorText(int32_t code, int reason);

/// The longest error text: callers pass 253 bytes, the NUL included, and none is ever cut.
inline constexpr size_t kErrorTextMax = 252;

/// The text of a code that refused a file for a record: the fixed message, then `detail`, which
/// names the record and what is wrong with it; cut to kErrorTextMax.
std::string recordErrorText(int32_t code, std::string_view detail);

struct Language {
    const char* code;
    const char* name;
};
/// The library's language table.
const Language* languages(uint32_t& count);
/// Whether a packed key is one of the table's languages.
bool knownLanguage(uint32_t key);

/// UTF-8 text as Windows-1252 bytes; characters outside that code page become '?'.
std::string toWindows1252(std::string_view utf8);
/// The same bytes appended to `out`.
void appendWindows1252(std::string& out, std::string_view utf8);

}  // namespace dorvan
