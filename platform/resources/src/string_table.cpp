// String tables and resource modules.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <vector>

#include "platform/base/case.h"
#include "platform/base/file_system.h"
#include "platform/resources.h"

namespace platform::resources {

// Searches from the front, so the first entry would win if an id appeared twice. An empty text and
// an unknown id look the same here; contains tells them apart.
std::string_view StringTable::text(uint32_t id) const noexcept {
    for (const auto& e : entries_) {
        if (e.id == id)
            return e.text;
    }
    return {};
}

bool StringTable::contains(uint32_t id) const noexcept {
    for (const auto& e : entries_) {
        if (e.id == id)
            return true;
    }
    return false;
}

// The view points into texts_ and is valid only until a later successful load replaces the map or
// the module is destroyed.
std::string_view ResourceModule::text(uint32_t id) const noexcept {
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string_view() : std::string_view(it->second);
}

bool ResourceModule::contains(uint32_t id) const noexcept {
    return texts_.count(id) != 0;
}

namespace {

// Works in one pass, so a character that an escape produced is not read again: two backslashes and
// an n give a backslash and an n, not a line break. The result is never longer than s, so one
// reserve is enough.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is.
        if (s[i] == '\\' && i + 1 < s.size()) {
            switch (s[i + 1]) {
                case 'n':
                    // This ++i skips the letter and the loop's own ++i the backslash; continue
                    // goes on with the for loop, past the push_back below.
                    out.push_back('\n'), ++i;
                    continue;
                case 'r':
                    out.push_back('\r'), ++i;
                    continue;
                case 't':
                    out.push_back('\t'), ++i;
                    continue;
                case '\\':
                    out.push_back('\\'), ++i;
                    continue;
                case '"':
                    out.push_back('"'), ++i;
                    continue;
                // Leaves only the switch, so the backslash is copied below and the next round
                // copies the character after it.
                default:
                    break;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

bool ResourceModule::load(const std::string& path, const StringTable& own, const ModuleRules& rules,
                          std::string* err) {
    auto fail = [&](int line, const std::string& why) {
        if (err) {
            *err = path;
            if (line > 0)
                err->append(":").append(std::to_string(line));
            err->append(": ").append(why);
        }
        return false;
    };
    try {
        base::FileSystem& fs = base::realFileSystem();
        base::FileStatus st;
        if (fs.stat(path, &st) != 0)
            return fail(0, "cannot be read");
        if (st.size > rules.maxFileBytes)
            return fail(0, "the file is too large");
        std::string data;
        if (!base::readWholeFile(fs, path, &data))
            return fail(0, "cannot be read");
        // Checked again because the file may have grown between stat and the read.
        if (data.size() > rules.maxFileBytes)
            return fail(0, "the file is too large");

        // Entries are gathered here and reach texts_ only after the last line has passed, so a
        // failure halfway keeps the texts loaded before.
        std::map<uint32_t, std::string> texts;
        std::vector<std::string> mine, theirs;
        std::size_t pos = 0;
        int line = 0;
        while (pos < data.size()) {
            std::size_t nl = data.find('\n', pos);
            // A view into data, so data must not change during the loop. A last line without a
            // line break runs to the end of the file.
            std::string_view l(data.data() + pos,
                               (nl == std::string::npos ? data.size() : nl) - pos);
            pos = nl == std::string::npos ? data.size() : nl + 1;
            // Counted before comments and empty lines are skipped, so the number in a message
            // matches the file.
            ++line;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            if (l.empty() || l[0] == '#')
                continue;
            std::size_t tab = l.find('\t');
            // The tab's position is also the length of the id: 1 to 10 characters, enough for
            // 4294967295.
            if (tab == std::string_view::npos || tab == 0 || tab > 10) {
                return fail(line, "a line must be an id, a tab and the text");
            }
            // Ten digits always fit in 64 bits, so 4294967297 is compared as it stands and
            // refused, where 32 bits would wrap it to 1. After the range check the cast below
            // loses nothing.
            uint64_t id = 0;
            for (char c : l.substr(0, tab)) {
                if (c < '0' || c > '9')
                    return fail(line, "the id is not a number");
                id = id * 10 + static_cast<uint64_t>(c - '0');
            }
            if (id < rules.firstId || id > rules.lastId)
                return fail(line, "id outside the range");
            auto id32 = static_cast<uint32_t>(id);
            if (texts.count(id32))
                return fail(line, "the id appears twice");
            // Only the first tab separates; later ones belong to the text. The limit applies after
            // unescaping, so \n counts as one byte.
            std::string text = unescape(l.substr(tab + 1));
            if (text.size() > rules.maxTextBytes)
                return fail(line, "the text is too long");
            if (!base::conversionSequence(text, &theirs)) {
                return fail(line, "the text holds a conversion that is not allowed");
            }
            // An id missing from own yields "" here. When the built-in text has no valid sequence,
            // mine is emptied, so only a text without conversions can match.
            if (!base::conversionSequence(own.text(id32), &mine))
                mine.clear();
            // The vectors are compared in order, so the same conversions in another order are
            // refused too.
            if (mine != theirs)
                return fail(line, "the conversions differ from the built-in text");
            texts.emplace(id32, std::move(text));
        }
        // Replaces all earlier texts rather than adding to them. A file with only comments, or an
        // empty one, also gets here and counts as loaded.
        texts_ = std::move(texts);
        loaded_ = true;
        return true;
    } catch (const std::bad_alloc&) {
        return fail(0, "out of memory");
    }
}

bool validLanguageName(std::string_view language) noexcept {
    if (language.size() < 2 || language.size() > 8)
        return false;
    // Plain ASCII ranges do not depend on the locale. They also keep '/' and '.' out of the file
    // name built in modulePath: "de" passes, "en-GB" does not.
    for (char c : language) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return true;
}

namespace {

// realpath follows links and fails for a file that does not exist, which gives "". A file directly
// under the root, such as "/app", gives "/" and not an empty name.
std::string folderOf(const char* file) {
    char resolved[PATH_MAX];
    if (!file || !*file || !::realpath(file, resolved))
        return "";
    std::string p(resolved);
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string moduleFolder(const void* address) {
    Dl_info info{};
    // A library's name is its full path; the program may be named only as it was started, and
    // then its own link in /proc tells the truth.
    if (address && ::dladdr(address, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/') {
        // An empty result is not final: the search goes on with the program's own folder.
        std::string folder = folderOf(info.dli_fname);
        if (!folder.empty())
            return folder;
    }
    return folderOf("/proc/self/exe");
}

// Only builds the name and does not look whether the file exists: "/opt/m", "base" and "de" give
// "/opt/m/baseDE.strings".
std::string modulePath(std::string_view folder, std::string_view baseName,
                       std::string_view language) {
    if (!validLanguageName(language))
        return "";
    std::string out(folder);
    // An empty folder gets no slash, which would turn a relative name into one under the root.
    if (!out.empty() && out.back() != '/')
        out.push_back('/');
    out.append(baseName).append(base::toUpper(language)).append(".strings");
    return out;
}

}  // namespace platform::resources
