// String tables compiled into each library, and resource modules read from data files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/format.h"

namespace platform::resources {

/// One text of a string table.
struct StringEntry {
    uint32_t id;
    std::string_view text;
};

/// True when no id appears twice; use it in a static_assert beside a table.
constexpr bool uniqueIds(std::span<const StringEntry> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i].id == entries[j].id)
                return false;
        }
    }
    return true;
}

/// A library's own string table: a view of a constant array of entries that the library
/// defines, e.g.
///   constexpr platform::resources::StringEntry kStrings[] = {{103, "ferlix"}, ...};
///   static_assert(platform::resources::uniqueIds(kStrings));
///   constexpr platform::resources::StringTable kTable{kStrings};
/// Each library keeps its own table; ids of two libraries never meet.
class StringTable {
public:
    constexpr explicit StringTable(std::span<const StringEntry> entries) : entries_(entries) {}

    /// The text of id, or "" when the table has no such id.
    std::string_view text(uint32_t id) const noexcept;
    bool contains(uint32_t id) const noexcept;
    std::span<const StringEntry> entries() const noexcept { return entries_; }

private:
    std::span<const StringEntry> entries_;
};

/// Which texts a resource module may hold.
struct ModuleRules {
    uint32_t firstId = 0;              ///< the lowest id allowed
    uint32_t lastId = 0xFFFFFFFFu;     ///< the highest id allowed
    std::size_t maxFileBytes = 65536;  ///< a larger file is refused
    std::size_t maxTextBytes = 1023;   ///< a longer text is refused
};

/// The texts of a resource module: a Latin-1 data file of lines "id<TAB>text", where the text
/// may hold the escapes \n \r \t \\ and \" (any other backslash stands for itself), and lines
/// that start with '#' are comments.
class ResourceModule {
public:
    ResourceModule() = default;

    /// Reads and checks a module. It is refused (false, *err naming the file and line) when the
    /// file is missing, too large or malformed, an id is outside the rules or appears twice, a
    /// text is too long, or a text's printf conversions differ from those of the same id in
    /// own (an id that own lacks may have none), since the caller formats with those
    /// arguments. On failure *this is left unchanged.
    bool load(const std::string& path, const StringTable& own, const ModuleRules& rules,
              std::string* err = nullptr);

    bool loaded() const noexcept { return loaded_; }
    /// The text of id, or "" when the module has no such id.
    std::string_view text(uint32_t id) const noexcept;
    bool contains(uint32_t id) const noexcept;
    std::size_t size() const noexcept { return texts_.size(); }

private:
    bool loaded_ = false;
    std::map<uint32_t, std::string> texts_;
};

/// A language name as the registry may give it: 2 to 8 ASCII letters.
bool validLanguageName(std::string_view language) noexcept;

/// The folder that holds the shared library (or program) that contains address, with links
/// resolved; pass the address of a function of the calling library. "" when it cannot be told.
std::string moduleFolder(const void* address);

/// folder/<baseName><LANGUAGE>.strings with the language upper-cased, or "" when the
/// language is not a valid name.
std::string modulePath(std::string_view folder, std::string_view baseName,
                       std::string_view language);

/// The text of id formatted with args through the checked formatter: text from a table or a
/// module is only ever a format, and what callers pass is only ever an argument.
template <class Source, class... Args>
std::string format(const Source& source, uint32_t id, const Args&... args) {
    return base::format(source.text(id), args...);
}

}  // namespace platform::resources
