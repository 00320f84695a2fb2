// Path, text, registry and folder helpers of the converter.
#pragma once

#include <string>

#include "platform/base/format.h"

namespace brindo {

class CUtil {
public:
    /// The system's text for an errno value, without line ends.
    static std::string SystemErrorText(int code);
    /// The text value `name` under HKLM "SOFTWARE\Mirabus"; "" when missing or longer than 250.
    static std::string GetPlatformValue(const std::string& name);
    /// printf-style formatting with a literal format, every conversion checked against its
    /// argument.
    template <class... Args>
    static std::string Format(const char* format, const Args&... args) {
        return platform::base::format(format, args...);
    }
    /// The same with the converter's string-table entry `id` as the format ("" without entry).
    template <class... Args>
    static std::string FormatId(unsigned id, const Args&... args) {
        return platform::base::format(LoadString(id), args...);
    }
    /// The converter's string-table entry `id` ("" when there is none).
    static std::string LoadString(unsigned id);
    /// Creates `path` and every missing parent; an existing folder counts as success. On failure
    /// returns false and sets `error` to the errno of the failing creation (0 otherwise).
    static bool CreateFolderPath(const std::string& path, int* error);
    /// Creates the folder `path` itself, whose parent must exist; an existing folder counts as
    /// success. On failure returns false and sets `error` to the errno.
    static bool CreateFolder(const std::string& path, int* error);
    /// Removes `c` from the end of `text` while it ends with it.
    static void TrimTrailing(std::string& text, char c);
    /// Copies `source` over `destination` through a temporary file beside it, so a failed copy
    /// leaves the destination as it was; the copy gets the source's permission bits. A source
    /// that is no regular file (a FIFO, a device, a folder) is refused without waiting on it. On
    /// failure returns false with errno in `error` and the reason in words in `why`.
    static bool CopyFile(const std::string& source, const std::string& destination, int* error,
                         std::string* why = nullptr);
    /// Removes a file; false with errno in `error` on failure.
    static bool RemoveFile(const std::string& path, int* error);
};

}  // namespace brindo
