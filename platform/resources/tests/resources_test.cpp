// Tests of string tables, resource modules and the folder they are found in.
#include "platform/resources.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform::resources;

namespace {

// Checks lookup, formatting and loading of message texts against one small built-in table. kTable
// is the reference for each load: where it has an id, the module's text must take the same
// conversions, and kRules adds limits on ids and sizes. Module files are written into a TempFolder
// that lives as long as its test. The last test compares the folder found from a code address with
// the one the system reports.
constexpr StringEntry kStrings[] = {
    {103, "ferlix"},
    {180, "%s\\vesk.cat"},
    {1157, "Value %ld out of range [%ld, %ld]."},
    {1158, "Unknown field '%s'."},
    {1126, "Format not found."},
};
static_assert(uniqueIds(kStrings));
// Id 1 stands first and last, so comparing neighbours alone would miss the repeat.
constexpr StringEntry kTwice[] = {{1, "a"}, {2, "b"}, {1, "c"}};
static_assert(!uniqueIds(kTwice));
constexpr StringTable kTable{kStrings};

// The first two numbers bound the ids, which is why 103 is refused below. The others cap the file
// and the text: 65537 bytes are too many, and so are 1024 characters, while 1023 load.
const ModuleRules kRules{1100, 1165, 65536, 1023};

class TempFolder {
public:
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "mirabus-res-XXXXXX").string();
        // mkdtemp fills in the X's inside the string itself, so path_ is taken only afterwards.
        if (!mkdtemp(t.data()))
            std::abort();
        path_ = t;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload does not throw on failure, which a destructor must not do.
        std::filesystem::remove_all(path_, ec);
    }
    std::string write(const std::string& name, const std::string& content) const {
        std::string p = path_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is written
        // before the path reaches load().
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Resolves the link to the running executable; empty when that fails. The last test also uses this
// function's address as a sample of code inside the program.
std::string folderOfProgram() {
    char buf[PATH_MAX];
    if (!realpath("/proc/self/exe", buf))
        return "";
    return std::filesystem::path(buf).parent_path().string();
}

}  // namespace

TEST(StringTable, LookupAndFormat) {
    EXPECT_EQ(kTable.text(103), "ferlix");
    EXPECT_EQ(kTable.text(999), "");
    EXPECT_TRUE(kTable.contains(1126));
    EXPECT_FALSE(kTable.contains(999));
    EXPECT_EQ(format(kTable, 180, "/srv/Types"), "/srv/Types\\vesk.cat");
    EXPECT_EQ(format(kTable, 1157, 300L, 0L, 255L), "Value 300 out of range [0, 255].");
    // Outside text is an argument and stays as it is.
    EXPECT_EQ(format(kTable, 1158, "%n%s"), "Unknown field '%n%s'.");
}

TEST(ResourceModule, LanguageNames) {
    // In these rows two to eight ASCII letters pass and are upper-cased in the path; one letter,
    // nine, a dot, a slash or a byte above 0x7F fail, and modulePath then answers an empty path.
    struct Row {
        const char* language;
        bool valid;
        const char* path;
    } rows[] = {
        {"DEU", true, "/lib/ferlixDEU.strings"},
        {"deu", true, "/lib/ferlixDEU.strings"},
        {"En", true, "/lib/ferlixEN.strings"},
        {"ABCDEFGH", true, "/lib/ferlixABCDEFGH.strings"},
        {"A", false, ""},
        {"ABCDEFGHI", false, ""},
        {"../x", false, ""},
        {"DE.U", false, ""},
        {"D\xC9U", false, ""},
        {"", false, ""},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.language);
        EXPECT_EQ(validLanguageName(r.language), r.valid);
        EXPECT_EQ(modulePath("/lib", "ferlix", r.language), r.path);
    }
    EXPECT_EQ(modulePath("/lib/", "ferlix", "deu"), "/lib/ferlixDEU.strings");
}

TEST(ResourceModule, LoadsAValidModule) {
    TempFolder dir;
    // The literal is broken after \xDF because the following e is a hex digit and would be drawn
    // into the escape. The comment and the blank line add no entry, which leaves four.
    std::string path = dir.write("ferlixDEU.strings",
                                 "# German texts\r\n"
                                 "1126\tFormat nicht gefunden.\r\n"
                                 "\r\n"
                                 "1157\tWert %ld au\xDF"
                                 "erhalb [%ld, %ld].\r\n"
                                 "1100\tTab\\there\\nnext \\\"q\\\" \\\\ \\x\n"
                                 "1101\t100%% sicher\n");
    ResourceModule m;
    std::string err;
    ASSERT_TRUE(m.load(path, kTable, kRules, &err)) << err;
    EXPECT_TRUE(m.loaded());
    EXPECT_EQ(m.size(), 4u);
    EXPECT_EQ(m.text(1126), "Format nicht gefunden.");
    // The escapes for tab, newline, quote and backslash are decoded; \x is not one of them and
    // keeps its backslash.
    EXPECT_EQ(m.text(1100), "Tab\there\nnext \"q\" \\ \\x");
    EXPECT_EQ(format(m, 1157, 1L, 2L, 3L),
              "Wert 1 au\xDF"
              "erhalb [2, 3].");
    // An id the module lacks is empty, even though the own table has it.
    EXPECT_FALSE(m.contains(1158));
    EXPECT_EQ(m.text(1158), "");
}

TEST(ResourceModule, RefusesBadModules) {
    struct Row {
        const char* name;
        std::string content;
        const char* where;  // what the message must hold
    } rows[] = {
        {"changed conversions", "1157\t%s %s %s\n", ":1: the conversions differ"},
        {"fewer conversions", "1157\t%ld %ld\n", ":1: the conversions differ"},
        {"conversion where none", "1126\t%s\n", ":1: the conversions differ"},
        {"%n", "1158\t%n\n", ":1: the text holds a conversion"},
        {"star", "1100\tx\n1158\t%*s\n", ":2: the text holds a conversion"},
        {"outside the range", "103\tferlix\n", ":1: id outside the range"},
        {"twice", "1126\ta\n1126\tb\n", ":2: the id appears twice"},
        {"no tab", "1126 text\n", ":1: a line must be"},
        {"no id", "\ttext\n", ":1: a line must be"},
        {"not a number", "11x6\ttext\n", ":1: the id is not a number"},
        {"huge id", "99999999999\ttext\n", ":1: a line must be"},
        {"text too long", "1126\t" + std::string(1024, 't') + "\n", ":1: the text is too long"},
        {"file too large", std::string(65537, '#'), ": the file is too large"},
    };
    TempFolder dir;
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = dir.write("m.strings", r.content);
        ResourceModule m;
        std::string err;
        EXPECT_FALSE(m.load(path, kTable, kRules, &err));
        EXPECT_FALSE(m.loaded());
        EXPECT_EQ(err.rfind(path, 0), 0u) << err;
        // The number is the line at fault, counted from 1: the star row passes its first line and
        // stops at the second. An oversized file is refused as a whole, so its message has no line
        // number.
        EXPECT_NE(err.find(r.where), std::string::npos) << err;
    }
    ResourceModule m;
    std::string err;
    EXPECT_FALSE(m.load(dir.path() + "/missing.strings", kTable, kRules, &err));
    EXPECT_NE(err.find("cannot be read"), std::string::npos);

    // A failed load leaves a loaded module as it was.
    ASSERT_TRUE(m.load(dir.write("good.strings", "1126\tgut\n"), kTable, kRules));
    EXPECT_FALSE(m.load(dir.write("bad.strings", "1157\t%s\n"), kTable, kRules));
    EXPECT_EQ(m.text(1126), "gut");
    // The longest allowed text loads.
    EXPECT_TRUE(
        m.load(dir.write("max.strings", "1126\t" + std::string(1023, 'x')), kTable, kRules));
}

TEST(ModuleFolder, IsTheFolderOfTheLibraryThatAsks) {
    EXPECT_EQ(moduleFolder(reinterpret_cast<const void*>(&folderOfProgram)), folderOfProgram());
    void* lib = dlopen(PROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto probe = reinterpret_cast<const char* (*)()>(dlsym(lib, "probeFolder"));
    ASSERT_NE(probe, nullptr);
    char buf[PATH_MAX];
    ASSERT_NE(realpath(PROBE_LIBRARY, buf), nullptr);
    // The pointer leads into a static string of the library, so it is copied and compared before
    // dlclose.
    EXPECT_EQ(std::string(probe()), std::filesystem::path(buf).parent_path().string());
    EXPECT_NE(std::string(probe()), folderOfProgram());
    dlclose(lib);
}
