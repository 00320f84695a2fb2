// A script module: an ordered list of segments of indented lines, written with its package files.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/format.h"

namespace platform::base {
class FileSystem;
}

namespace serpa {

class IScriptSet;

/// Where a module write reads the time and reaches the files; tests replace both. A null member
/// means the system clock or the real file system. File times are those the file system's stat
/// reports.
struct WriteEnvironment {
    std::function<std::chrono::system_clock::time_point()> now;
    platform::base::FileSystem* files = nullptr;
};

/// The write conditions of CFile::Write.
enum WriteCondition : int {
    kWriteIfMissing = 0,  ///< only when no file exists at the path
    kWriteAlways = 1,
    kWriteIfOld = 2,  ///< when missing or older than the age limit
};

class CFile {
public:
    static constexpr int kLineWidth = 79;
    static constexpr int kIndentWidth = 4;

    /// Lines with one indent level; what the item writers print their classes into.
    class CSegment {
    public:
        /// An empty segment; a negative indent counts as 0.
        CSegment(int indent, bool unique);
        /// Takes over every line that `from` holds (it keeps an empty list and goes on receiving
        /// lines) at the indent of `from` changed by `change`, never below 0.
        CSegment(CSegment& from, int change, bool unique);
        virtual ~CSegment() = default;

        /// Formats one text like printf (C locale, each argument checked) and adds it after
        /// changing the indent by `change`, which stays for later lines. A comment ("#...") or a
        /// docstring ("""...""" at the start or after "=") is re-flowed into lines shorter than
        /// 79 columns; any other text is added one line per line feed. Callers escape the text
        /// they put between quotes (escape.h).
        template <class... Args>
        void Print(int change, std::string_view format, const Args&... args) {
            size_t skip = format.find_first_not_of(" \t\r\n\v\f");
            format.remove_prefix(skip == std::string_view::npos ? format.size() : skip);
            PrintText(change, platform::base::format(format, args...));
        }
        /// Print of a finished text, whose start is taken as it stands.
        void PrintText(int change, std::string text);

        /// Appends the text as it stands, unless the segment is unique and already holds a
        /// non-empty line equal to it.
        void AddLine(const std::string& text);
        /// Appends `count` empty lines (never refused).
        void AddEmptyLines(int count);
        /// Changes the indent, never below 0, without a line.
        void Indent(int change);
        int GetIndent() const { return indent_; }
        /// 79 - 4 x indent.
        int GetFreeWidth() const { return kLineWidth - kIndentWidth * indent_; }
        bool IsUnique() const { return unique_; }
        const std::vector<std::string>& GetLines() const { return lines_; }

        /// Every line followed by "\n".
        void Write(std::ostream& out) const;
        void Write(std::string& out) const;

    private:
        void Reflow(const std::string& text, bool comment);

        int indent_;
        bool unique_;
        std::vector<std::string> lines_;
    };

    static constexpr int kDefaultAgeLimit = 60;

    /// An item module `moduleName` of the package `packageFolder` ("talvo/resources" or
    /// "P9fffff0102030405_6") under `rootFolder`.
    CFile(std::string rootFolder, std::string packageFolder, std::string moduleName);
    virtual ~CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    /// A new empty segment of indent 0 before all others or after all others. The file owns it;
    /// the pointer stays valid as long as the file.
    CSegment* AddSegmentFront(bool unique);
    CSegment* AddSegmentBack(bool unique);
    /// A new segment that takes over the lines `at` holds now and goes just before it, so its
    /// lines come between what `at` held so far and what it receives later; at the front when
    /// `at` is not a segment of this file.
    CSegment* OpenSegmentAt(CSegment* at, int change, bool unique);
    /// A new empty segment at the indent of `after` changed by `change`, just after it; at the
    /// end when `after` is not a segment of this file.
    CSegment* PlaceSegmentAfter(CSegment* after, int change, bool unique);

    /// True when the package folder is "talvo/resources" ("\" counts as "/"), in any case.
    bool IsStandardPackage() const;

    /// Creates the package folders and (for an item module) the package's support modules, then
    /// writes the module under the condition (WriteCondition): header first, then the segments
    /// in order, "\n" line ends, through a temporary file renamed over the old one. Answers true
    /// when the module was written or the condition said not to write it; false, with the reason
    /// appended to `err` (when given), when a folder, a support module or the module itself could
    /// not be written, or the condition is unknown. An existing module that cannot be opened for
    /// writing is left alone: skipped under condition 2, a failure under the others.
    bool Write(const IScriptSet& set, std::string* err, int condition);

    /// Replaces the clock and file system of later writes (support modules included).
    void SetEnvironment(WriteEnvironment environment) { environment_ = std::move(environment); }
    void SetAgeLimit(int seconds) { ageLimit_ = seconds; }
    int GetAgeLimit() const { return ageLimit_; }

    const std::string& GetRootFolder() const { return rootFolder_; }
    const std::string& GetPackageFolder() const { return packageFolder_; }
    const std::string& GetModuleName() const { return moduleName_; }
    bool IsSupport() const { return support_; }
    /// Where an item module goes: its sub-package folder and the class-name form of its name.
    std::string GetItemModulePath() const;
    /// The full path, known once Write has prepared the module.
    const std::string& GetPath() const { return path_; }
    const std::vector<std::unique_ptr<CSegment>>& GetSegments() const { return segments_; }

    /// The segments' lines as they stand, each ended by "\n" (after Write, the header included).
    std::string GetText() const;

private:
    struct Support {};
    CFile(Support, std::string rootFolder, std::string packageFolder, std::string moduleName,
          const WriteEnvironment& environment);

    bool Prepare(const IScriptSet& set, std::string* err);
    bool WritePackageInit(const IScriptSet& set, const std::string& packageFolder,
                          std::string* err);
    bool WriteDefinitionObject(const IScriptSet& set, std::string* err);
    void AddHeader();
    std::chrono::system_clock::time_point Now() const;
    platform::base::FileSystem& Files() const;

    bool support_ = false;
    int ageLimit_ = kDefaultAgeLimit;
    std::string rootFolder_;
    std::string packageFolder_;
    std::string moduleName_;
    std::string path_;
    std::vector<std::unique_ptr<CSegment>> segments_;
    WriteEnvironment environment_;
};

}  // namespace serpa
