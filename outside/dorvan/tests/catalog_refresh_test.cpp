// A refresh of a catalog whose listed files have been damaged, removed, replaced or repaired.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace dorvan_test {
namespace {

// One entry of a catalog's list as a caller sees it.
struct Entry {
    std::string name;  // the file name in its folder
    // Stays VESK_FILE_ANY when no kind's own list holds the entry's path.
    VeskFileType kind = VESK_FILE_ANY;
    // Counted from 1 in the order the catalog names its folders: in Tree below, "other" is 1 and
    // "set" is 2.
    uint16_t folder = 0;
    std::string pid;  // "80:01:23:00:00:00:00:00"
    uint8_t scope = 0;
    std::string data;  // "2.05"
    uint32_t mtime = 0;
    std::string path;
};

// Asks for positions 1, 2, 3 and so on until the library answers something other than VESK_OK. A
// failure of another sort therefore ends the list early without being reported, and shows only in
// the checks of the list's size.
std::vector<Entry> listOf(VeskCatalogHandle c) {
    std::vector<Entry> out;
    for (uint16_t index = 1;; ++index) {
        Entry e;
        VeskByteArray id = nullptr;
        uint16_t dataMajor = 0;
        uint8_t dataMinor = 0;
        char path[1024] = {};
        // Goes in as the buffer's size and comes back as the path's length, so it is set anew for
        // each entry.
        uint32_t length = sizeof path;
        if (VeskCatalogGetFile(c, VESK_FILE_ANY, index, &e.scope, &id, &e.folder, &dataMajor,
                               &dataMinor, &e.mtime, path, &length) != VESK_OK)
            break;
        // Eight pairs of digits and seven colons take 23 characters, 24 with the terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", id[0], id[1],
                      id[2], id[3], id[4], id[5], id[6], id[7]);
        // The array is the library's, so it goes back once its bytes are in text; id must not be
        // read after this.
        VeskFreeByteArray(id);
        e.pid = text;
        // The minor part has two digits: major 2 and minor 5 give "2.05", as the head element
        // writes it.
        std::snprintf(text, sizeof text, "%u.%02u", dataMajor, dataMinor);
        e.data = text;
        e.path = path;
        e.name = fs::path(e.path).filename().string();
        // The kind is the one the file is counted under.
        for (int kind = VESK_FILE_LANGUAGE; kind <= VESK_FILE_FORMAT; ++kind) {
            char found[1024] = {};
            uint32_t foundLength = sizeof found;
            // The call leaves the found path's length in foundLength. The loop step puts the full
            // size back, since a longer path next would otherwise be cut and end the search with
            // VESK_ERR_TRUNCATED.
            for (uint16_t i = 1; VeskCatalogGetFile(c, static_cast<VeskFileType>(kind), i, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    found, &foundLength) == VESK_OK;
                 ++i, foundLength = sizeof found)
                if (e.path == found)
                    e.kind = static_cast<VeskFileType>(kind);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The folder is part of the key because both folders of Tree hold a set.typ. The pointer leads
// into the given list and lasts only as long as that list; it is null when nothing matches.
const Entry* entryNamed(const std::vector<Entry>& list, const std::string& name, uint16_t folder) {
    for (const Entry& e : list)
        if (e.name == name && e.folder == folder)
            return &e;
    return nullptr;
}

// The text tells more than the code alone: the cases below expect two different texts for code 6.
// So it has to be asked for right after the call that failed.
std::string errorText(VeskErrorCode code) {
    char text[256] = {};
    uint32_t length = sizeof text;
    VeskGetDRFAPIErrorString(code, text, &length);
    return text;
}

// What opening a file as its kind answers, with the text of a refusal.
std::string openAnswer(const std::string& path, VeskFileType kind) {
    if (kind == VESK_FILE_FORMAT)
        return "";
    // Opened here only to learn the answer; the file is closed again when the function returns.
    File f(path, kind);
    if (f.rc() == VESK_OK)
        return "0";
    // Code and text in one string, as in "7 Truncated.", so that a case can state both at once.
    return std::to_string(f.rc()) + " " + errorText(f.rc());
}

// The kind a refresh lists a file of the fixture as, by its name.
VeskFileType kindOf(const std::string& name) {
    // Whatever ends in neither ".typ" nor ".fpt" counts as a language file, a format file too, so
    // set.fmt is checked against VESK_FILE_FORMAT directly.
    return name.ends_with(".typ")   ? VESK_FILE_TYPE
           : name.ends_with(".fpt") ? VESK_FILE_FPT
                                    : VESK_FILE_LANGUAGE;
}

std::string head(const std::string& pid, const std::string& scope, const std::string& data) {
    return "<head pid=\"" + pid + "\" scope=\"" + scope + "\" data=\"" + data + "\"/>";
}

// Has to stand above the three documents built from it: constants of one source file that are
// built at run time are built in the order they are written.
const std::string kSetHead = head("80:01:23:00:00:00:00:00", "3", "2.05");
const std::string kTypes = typesDoc(
    "<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt><nvt idx=\"2\" name=\"UNVT_b\">"
    "<ushort/></nvt>",
    "2.0", kSetHead);
// Carries the same head as the type file, so that both belong to one set.
const std::string kProfiles = "<profiles version=\"2.0\">" + kSetHead + "</profiles>";
const std::string kStrings = "<strings version=\"2.0\">" + kSetHead +
                             "<lang code=\"enu\"><s i=\"1\">Set</s></lang></strings>";

// A types tree of two folders each holding a set named "set": the first of another program ID,
// so that an entry taken by name alone would be the wrong one.
struct Tree {
    // The folder the tree lives in; its path is also the catalog's folder.
    Scratch s;
    Tree() {
        s.write("other/set.typ", typesDoc("", "2.0", head("80:04:56:00:00:00:00:00", "3", "1.00")));
        s.write("set/set.typ", kTypes);
        s.write("set/set.fmt", "UNVT_a: int;\n");
        s.write("set/set.fpt", kProfiles);
        s.write("set/set.enu", kStrings);
        // Names the folders but no files, so whatever the list holds later was put there by a
        // refresh.
        s.write(
            "vesk.cat",
            "<catalog version=\"1.0\"><folder path=\"other\"/><folder path=\"set\"/></catalog>");
    }
    std::string operator/(const std::string& rel) const { return s / rel; }
    // The catalog is closed on return, so a following list() reads what was written to disk. A
    // failed opening gives its own code in place of the refresh's.
    VeskErrorCode refresh() const {
        Cat rw(s.path(), 0);
        return rw.rc() != VESK_OK ? rw.rc() : VeskCatalogRefresh(rw.h());
    }
    std::vector<Entry> list() const {
        Cat ro(s.path(), 1);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that has to return one.
        EXPECT_EQ(ro.rc(), VESK_OK);
        return listOf(ro.h());
    }
};

// Sets the access time along with the modification time. A failed ASSERT leaves only this helper;
// the test that called it goes on.
void setMtime(const std::string& path, time_t when) {
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Each case gets a fresh tree, refreshes it, changes one file and refreshes twice more. A file
// that is still there but does not open keeps its old program ID, scope and data version; a name
// that is no longer a file drops out; a good replacement brings its own identity.
TEST(CatalogRefresh, AListedFileThatNoLongerOpensStaysListedAsItWas) {
    struct Case {
        const char* name;
        const char* file;  // in folder "set"
        std::function<void(const std::string& path)> change;
        // Whether the changed file still has an entry after the refresh.
        bool listed;
        const char* pid;  // of the file's entry, and of set.fmt's when the file is set.typ
        uint8_t scope;
        const char* data;  // of the file's entry
        const char* open;  // what opening it answers
    } cases[] = {
        {"type file cut short", "set.typ",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << kTypes.substr(0, 70); },
         true, "80:01:23:00:00:00:00:00", 3, "2.05", "7 Truncated."},
        {"type file emptied", "set.typ", [](const std::string& p) { std::ofstream{p}; }, true,
         "80:01:23:00:00:00:00:00", 3, "2.05", "7 Truncated."},
        {"type file not well-formed", "set.typ",
         [](const std::string& p) {
             std::string text = kTypes;
             // Both tags have six characters, so only the pairing of the tags breaks; the length
             // of the text stays as it was.
             text.replace(text.find("</nvt>"), 6, "</cpt>");
             std::ofstream(p, std::ios::binary) << text;
         },
         true, "80:01:23:00:00:00:00:00", 3, "2.05", "3 Bad checksum."},
        {"type file with the root of a profile file", "set.typ",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << kProfiles; }, true,
         "80:01:23:00:00:00:00:00", 3, "2.05", "18 Not a type file."},
        {"type file grown past what the library reads", "set.typ",
         [](const std::string& p) { fs::resize_file(p, (uintmax_t{64} << 20) + 1); }, true,
         "80:01:23:00:00:00:00:00", 3, "2.05", "26 File too large: more than 64 MiB."},
        {"profile file cut short", "set.fpt",
         [](const std::string& p) {
             // The first 40 characters end inside the pid attribute: 24 for the opening tag, 11 up
             // to the quote, then "80:01".
             std::ofstream(p, std::ios::binary) << kProfiles.substr(0, 40);
         },
         true, "80:01:23:00:00:00:00:00", 3, "2.05", "7 Truncated."},
        {"language file with the root of a type file", "set.enu",
         [](const std::string& p) { std::ofstream(p, std::ios::binary) << kTypes; }, true,
         "80:01:23:00:00:00:00:00", 3, "2.05", "17 Not a string resource file."},
        {"type file made a folder", "set.typ",
         [](const std::string& p) {
             // The file has to go first, as a folder cannot be made under a name that a file
             // holds.
             fs::remove(p);
             fs::create_directory(p);
         },
         false, "", 0, "", "6 Is a directory."},
        {"type file removed", "set.typ", [](const std::string& p) { fs::remove(p); }, false, "", 0,
         "", "6 No such file or directory."},
        {"type file replaced by a good one of another set", "set.typ",
         [](const std::string& p) {
             // This one opens, so its entry must show the new head and not the identity kept from
             // the first refresh.
             std::ofstream(p, std::ios::binary)
                 << typesDoc("", "2.0", head("80:07:89:00:00:00:00:00", "4", "3.10"));
         },
         true, "80:07:89:00:00:00:00:00", 4, "3.10", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        ASSERT_EQ(t.refresh(), VESK_OK);
        // One type file in "other" and four files in "set".
        ASSERT_EQ(t.list().size(), 5u);
        const std::string path = t / (std::string("set/") + c.file);
        c.change(path);
        // Asked after the change: the removed file and the one turned into a folder have no file
        // time to set.
        const bool regular = fs::is_regular_file(path);
        if (regular)
            setMtime(path, 1700000000);
        // Twice: the second refresh starts from the list the first one wrote.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(t.refresh(), VESK_OK);
            const std::vector<Entry> list = t.list();
            const Entry* e = entryNamed(list, c.file, 2);
            ASSERT_EQ(e != nullptr, c.listed);
            // A format file takes its identity from the type file of its name, so damage to
            // set.typ reaches the entry of set.fmt, while damage to set.fpt or set.enu does not.
            const bool typeFile = std::string(c.file) == "set.typ";
            // The format file stays with its set as long as its type file is listed.
            const Entry* format = entryNamed(list, "set.fmt", 2);
            EXPECT_EQ(format != nullptr, !typeFile || c.listed);
            // Both cases that lose their entry concern set.typ, and set.fmt goes with it: 5 - 2 =
            // 3.
            EXPECT_EQ(list.size(), c.listed ? 5u : 3u);
            // The other folder's set is untouched.
            const Entry* other = entryNamed(list, "set.typ", 1);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->pid, "80:04:56:00:00:00:00:00");
            if (e) {
                EXPECT_EQ(e->pid, c.pid);
                EXPECT_EQ(e->scope, c.scope);
                EXPECT_EQ(e->data, c.data);
                // The identity may come from the old list, but the time is the damaged file's own,
                // as set above.
                EXPECT_EQ(e->mtime, 1700000000u);
                EXPECT_EQ(e->path, path);
                EXPECT_EQ(e->kind, kindOf(c.file));
                if (typeFile && format) {
                    EXPECT_EQ(format->pid, c.pid);
                    EXPECT_EQ(format->scope, c.scope);
                    // The set's data version is not handed on to the format file.
                    EXPECT_EQ(format->data, "0.00");
                    EXPECT_EQ(format->kind, VESK_FILE_FORMAT);
                }
            }
        }
        // Being listed does not make a damaged file open: the refusal is the same after both
        // refreshes.
        EXPECT_EQ(openAnswer(path, kindOf(c.file)), c.open);
    }
}

TEST(CatalogRefresh, AFileThatCannotBeReadStaysListed) {
    // Permission bits do not stop the super-user from reading, so the chmod below would change
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the super-user reads the file anyway";
    Tree t;
    ASSERT_EQ(t.refresh(), VESK_OK);
    ASSERT_EQ(::chmod((t / "set/set.typ").c_str(), 0), 0);
    ASSERT_EQ(t.refresh(), VESK_OK);
    const std::vector<Entry> list = t.list();
    const Entry* e = entryNamed(list, "set.typ", 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pid, "80:01:23:00:00:00:00:00");
    EXPECT_NE(entryNamed(list, "set.fmt", 2), nullptr);
    File f(t / "set/set.typ", VESK_FILE_TYPE);
    // The refusal names the missing permission, not damage.
    EXPECT_EQ(f.rc(), VESK_ERR_ACCESS_DENIED);
}

TEST(CatalogRefresh, ADamagedFileThatWasNeverListedStaysUnlisted) {
    Tree t;
    ASSERT_EQ(t.refresh(), VESK_OK);
    // New files: a damaged set beside a good one, and a damaged file of a name listed in the
    // other folder only.
    t.s.write("set/new.typ", kTypes.substr(0, 70));
    // Sound in itself, but without a listed new.typ it has no set to belong to.
    t.s.write("set/new.fmt", "UNVT_a: int;\n");
    t.s.write("set/new.enu", kStrings.substr(0, 50));
    // A set.fpt is listed in folder 2, so an old entry looked up by name alone would wrongly bring
    // this one in.
    t.s.write("other/set.fpt", kProfiles.substr(0, 40));
    ASSERT_EQ(t.refresh(), VESK_OK);
    const std::vector<Entry> list = t.list();
    EXPECT_EQ(list.size(), 5u);
    for (const char* name : {"new.typ", "new.fmt", "new.enu"})
        EXPECT_EQ(entryNamed(list, name, 2), nullptr) << name;
    EXPECT_EQ(entryNamed(list, "set.fpt", 1), nullptr);
}

TEST(CatalogRefresh, ARepairedFileIsListedWithItsNewIdentity) {
    Tree t;
    ASSERT_EQ(t.refresh(), VESK_OK);
    const std::string path = t / "set/set.typ";
    // The damage comes first so that the entry is a carried-over one when the repair has to
    // replace it.
    std::ofstream(path, std::ios::binary) << kTypes.substr(0, 70);
    ASSERT_EQ(t.refresh(), VESK_OK);
    // The list is a temporary that lives to the end of this statement, so the pointer is compared
    // with null here and not kept.
    ASSERT_NE(entryNamed(t.list(), "set.typ", 2), nullptr);
    // Repaired by a newer version of the set.
    std::ofstream(path, std::ios::binary)
        << typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>", "2.0",
                    head("80:01:23:00:00:00:00:00", "3", "2.06"));
    setMtime(path, 1700000100);
    ASSERT_EQ(t.refresh(), VESK_OK);
    const std::vector<Entry> list = t.list();
    const Entry* e = entryNamed(list, "set.typ", 2);
    ASSERT_NE(e, nullptr);
    // Program ID and scope are the same as before; the data version going from 2.05 to 2.06 shows
    // that the head was read again.
    EXPECT_EQ(e->data, "2.06");
    EXPECT_EQ(e->mtime, 1700000100u);
    EXPECT_EQ(openAnswer(path, VESK_FILE_TYPE), "0");
    const Entry* format = entryNamed(list, "set.fmt", 2);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->pid, "80:01:23:00:00:00:00:00");
    EXPECT_EQ(format->scope, 3);
}

}  // namespace
}  // namespace dorvan_test
