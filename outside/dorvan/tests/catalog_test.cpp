// Catalog opening, listing, search by program ID and scope, refresh and bad catalogs.
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "call_counter.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// Gives the path, or an empty string when the call fails. A path that does not fit the 512 bytes
// counts as a failure too, so pass rc where the reason matters.
std::string fileAt(VeskCatalogHandle c, VeskFileType kind, uint16_t index, uint8_t* scope = nullptr,
                   VeskErrorCode* rc = nullptr) {
    char path[512] = {};
    uint32_t len = sizeof path;
    VeskErrorCode r = VeskCatalogGetFile(c, kind, index, scope, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, path, &len);
    if (rc)
        *rc = r;
    return r == VESK_OK ? std::string(path) : std::string();
}

// The sizes are compared first because s.size() - tail.size() is unsigned and would wrap round for
// a tail longer than s.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(Catalog, SamplesListEveryFileByKind) {
    Cat cat(samples(), 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    uint16_t total = 0, folders = 0, lang = 0, types = 0, fpt = 0, fmt = 0;
    ASSERT_EQ(VeskGetCatalogInfo(cat.h(), &total, &folders, &lang, &types, &fpt, &fmt), VESK_OK);
    // The four kinds below add up to it: 5 + 4 + 4 + 4 = 17, so each file is counted under one
    // kind.
    EXPECT_EQ(total, 17);
    EXPECT_EQ(folders, 4);
    EXPECT_EQ(lang, 5);
    EXPECT_EQ(types, 4);
    EXPECT_EQ(fpt, 4);
    EXPECT_EQ(fmt, 4);
    // Every output may be null.
    EXPECT_EQ(VeskGetCatalogInfo(cat.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);

    struct Row {
        uint16_t index;
        const char* tail;
        uint8_t scope;
    };
    // Positions within a kind start at 1 and follow the catalog's order of folders.
    const Row rows[] = {{1, "/standard/stdtypes.typ", 0},
                        {2, "/hollen/hollen.typ", 3},
                        {3, "/hollen/vx200/vx200.typ", 6},
                        {4, "/tessaro/tessaro.typ", 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tail);
        // Starts at a value no row expects, so that the standard set's scope 0 can only come from
        // the call.
        uint8_t scope = 99;
        std::string path = fileAt(cat.h(), VESK_FILE_TYPE, r.index, &scope);
        EXPECT_TRUE(endsWith(path, r.tail)) << path;
        EXPECT_EQ(path.front(), '/');
        EXPECT_EQ(scope, r.scope);
    }
    VeskErrorCode rc;
    // One past the four type files; position 0, asked next, is refused in the same way because
    // counting starts at 1.
    fileAt(cat.h(), VESK_FILE_TYPE, 5, nullptr, &rc);
    EXPECT_EQ(rc, VESK_ERR_NOT_FOUND);
    fileAt(cat.h(), VESK_FILE_TYPE, 0, nullptr, &rc);
    EXPECT_EQ(rc, VESK_ERR_NOT_FOUND);
    EXPECT_TRUE(endsWith(fileAt(cat.h(), VESK_FILE_ANY, 17), "/tessaro/tessaro.typ"));
    fileAt(cat.h(), VESK_FILE_ANY, 18, nullptr, &rc);
    EXPECT_EQ(rc, VESK_ERR_NOT_FOUND);
    // 6 is the first number past the known kinds. An unknown kind is a wrong argument, not a file
    // that was not found.
    fileAt(cat.h(), 6, 1, nullptr, &rc);
    EXPECT_EQ(rc, VESK_ERR_BAD_PARAMETER);
}

TEST(Catalog, FoldersAreAbsoluteWithoutTrailingSlash) {
    // The slash at the end is the point here: it must not show in the folders handed out.
    Cat cat(samples() + "/", 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    char path[512];
    uint32_t len = sizeof path;
    ASSERT_EQ(VeskCatalogGetDir(cat.h(), 3, path, &len), VESK_OK);
    EXPECT_TRUE(endsWith(path, "/Types/hollen/vx200")) << path;
    // The length counts the characters without the terminator.
    EXPECT_EQ(len, std::strlen(path));
    // The call before left the path's length here, so the buffer's full size is put back.
    len = sizeof path;
    EXPECT_EQ(VeskCatalogGetDir(cat.h(), 0, path, &len), VESK_ERR_NOT_FOUND);
    // The samples' catalog has four folders, so 5 is the first position past them.
    EXPECT_EQ(VeskCatalogGetDir(cat.h(), 5, path, &len), VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskCatalogGetDir(cat.h(), 1, path, nullptr), VESK_ERR_BAD_PARAMETER);
}

TEST(Catalog, FolderTextsBecomeCanonicalFolders) {
    // The catalog folder is reached through a link, so every folder below it must come out
    // without links, dots or slashes of its own, however its text is written.
    Scratch s;
    fs::create_directories(s / "real/Sub/dir");
    fs::create_directories(s / "real/other");
    // The catalog is opened as "via", yet the rows expect paths below "real".
    fs::create_directory_symlink(s / "real", s / "via");
    // The link's text is relative, so it leads to "Sub" beside the link, wherever the test is run
    // from.
    fs::create_directory_symlink("Sub", s / "real/linked");
    s.write("real/file", "");
    struct Row {
        const char* text;
        std::string folder;
    };
    // The scratch folder may itself be reached through a link, so the expected paths start from
    // its canonical form.
    const std::string real = fs::canonical(s.path()).string() + "/real";
    // Names that exist come out in the disk's case, with links followed. A folder that is missing,
    // or whose name belongs to a file, is no error: it keeps its text below the catalog's folder.
    const Row rows[] = {
        {"Sub/dir", real + "/Sub/dir"},
        {"Sub", real + "/Sub"},
        {"sub/DIR", real + "/Sub/dir"},
        {"Sub\\dir", real + "/Sub/dir"},
        {"Sub/dir/", real + "/Sub/dir"},
        {"./Sub", real + "/Sub"},
        {"Sub/../other", real + "/other"},
        {"linked/dir", real + "/Sub/dir"},
        {".", real},
        {"missing/dir", real + "/missing/dir"},
        {"file", real + "/file"},
    };
    // The folders are written in the order of the rows, so row number n is folder n in the loop
    // below.
    std::string text = "<catalog version=\"1.0\">";
    for (const Row& r : rows)
        text += std::string("<folder path=\"") + r.text + "\"/>";
    // A second folder below each of the first ones' components.
    text += "<folder path=\"Sub/dir\"/></catalog>";
    s.write("real/vesk.cat", text);
    Cat cat(s / "via", 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    uint16_t index = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        char path[512] = {};
        uint32_t len = sizeof path;
        // Raised before use, because folders are counted from 1.
        ASSERT_EQ(VeskCatalogGetDir(cat.h(), ++index, path, &len), VESK_OK);
        EXPECT_EQ(std::string(path), r.folder);
    }
    char path[512] = {};
    uint32_t len = sizeof path;
    // The 12th folder, after the 11 rows. It repeats the first one's text and still has a place of
    // its own.
    ASSERT_EQ(VeskCatalogGetDir(cat.h(), ++index, path, &len), VESK_OK);
    EXPECT_EQ(std::string(path), real + "/Sub/dir");
}

TEST(Catalog, ReopeningSeesTheCatalogAndItsFoldersAsTheyAreNow) {
    // Each step changes the catalog's text (to one of the same length where it can) or only the
    // folders on disk, and opens the catalog again: an open never answers from an older reading.
    Scratch s;
    fs::create_directories(s / "Sub");
    const std::string real = fs::canonical(s.path()).string();
    // The catalog writes "sub" while the disk has "Sub", and the names given are equally long, so
    // neither the text nor its size tells the steps apart by itself.
    auto text = [](const char* name) {
        return std::string(
                   "<catalog version=\"1.0\"><folder path=\"sub\"/><file kind=\"3\" "
                   "folder=\"1\" name=\"") +
               name + "\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>";
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        VeskErrorCode rc;
        std::string folder;
        std::string file;
    };
    // The steps share one folder and each starts from what the one before left, so their order
    // matters. The two mended steps write a text that was read before: a failed opening in between
    // must not spoil the next good one.
    const Step steps[] = {
        {"first", [&] { s.write("vesk.cat", text("a.typ")); }, VESK_OK, real + "/Sub",
         real + "/Sub/a.typ"},
        {"unchanged", [] {}, VESK_OK, real + "/Sub", real + "/Sub/a.typ"},
        {"folder renamed", [&] { fs::rename(s / "Sub", s / "SUB"); }, VESK_OK, real + "/SUB",
         real + "/SUB/a.typ"},
        {"file renamed", [&] { s.write("vesk.cat", text("b.typ")); }, VESK_OK, real + "/SUB",
         real + "/SUB/b.typ"},
        {"cut short", [&] { s.write("vesk.cat", "<catalog"); }, VESK_ERR_TRUNCATED, "", ""},
        {"mended", [&] { s.write("vesk.cat", text("a.typ")); }, VESK_OK, real + "/SUB",
         real + "/SUB/a.typ"},
        {"broken", [&] { s.write("vesk.cat", "<catalog><file></catalog>"); }, VESK_ERR_BAD_CHECKSUM,
         "", ""},
        {"mended", [&] { s.write("vesk.cat", text("a.typ")); }, VESK_OK, real + "/SUB",
         real + "/SUB/a.typ"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Closed at the end of each round, so every step is a new opening.
        Cat cat(s.path(), 1);
        // ASSERT ends the whole test, as later steps build on this one.
        ASSERT_EQ(cat.rc(), step.rc);
        if (step.rc != VESK_OK) {
            continue;
        }
        char path[512] = {};
        uint32_t len = sizeof path;
        ASSERT_EQ(VeskCatalogGetDir(cat.h(), 1, path, &len), VESK_OK);
        EXPECT_EQ(std::string(path), step.folder);
        EXPECT_EQ(fileAt(cat.h(), VESK_FILE_TYPE, 1), step.file);
    }
}

TEST(Catalog, EachOpeningFindsItsFolderAsTheDiskHasItThen) {
    // The folder an opening is given is looked up again every time: a link moved to another
    // catalog, a folder renamed to another case, a file or nothing in its place.
    Scratch s;
    const std::string real = fs::canonical(s.path()).string();
    // A catalog that names no folder has its own folder as folder 1, which is how the loop below
    // learns where an opening led.
    const std::string listing = "<catalog version=\"1.0\"/>";
    s.write("a/vesk.cat", listing);
    s.write("b/vesk.cat", listing);
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string given;
        VeskErrorCode rc;
        std::string folder;
    };
    // The steps build on each other and must keep their order. A name the caller gives is matched
    // without regard to case, so "VIA" finds "via". A link's target is not: once "b" is called
    // "B", the link to "b" leads nowhere until the folder is renamed back.
    const Step steps[] = {
        {"through a link", [&] { fs::create_directory_symlink(s / "a", s / "via"); }, s / "via",
         VESK_OK, real + "/a"},
        {"the same again", [] {}, s / "via", VESK_OK, real + "/a"},
        {"link moved",
         [&] {
             // Removes the link alone; folder "a" and its catalog stay.
             fs::remove(s / "via");
             fs::create_directory_symlink(s / "b", s / "via");
         },
         s / "via", VESK_OK, real + "/b"},
        {"other case", [] {}, s / "VIA", VESK_OK, real + "/b"},
        {"with a backslash", [] {}, s.path() + "\\via", VESK_OK, real + "/b"},
        {"folder renamed", [&] { fs::rename(s / "b", s / "B"); }, s / "via/", VESK_ERR_SYSTEM, ""},
        {"a file there", [&] { s.write("via2", ""); }, s / "via2", VESK_ERR_SYSTEM, ""},
        {"renamed back", [&] { fs::rename(s / "B", s / "b"); }, s / "via/", VESK_OK, real + "/b"},
        {"a link to a link", [&] { fs::create_directory_symlink(s / "via", s / "via3"); },
         s / "via3", VESK_OK, real + "/b"},
        {"a relative link below a link", [&] { fs::create_directory_symlink("../b", s / "a/up"); },
         s / "via3/../a/up", VESK_OK, real + "/b"},
        // The kernel names a removed folder so: a folder merely called that keeps its name.
        {"named as if removed", [&] { s.write("c (deleted)/vesk.cat", listing); },
         s / "c (deleted)", VESK_OK, real + "/c (deleted)"},
        {"removed while a link still leads there",
         [&] { fs::create_directory_symlink(s / "gone", s / "via4"); }, s / "via4", VESK_ERR_SYSTEM,
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        Cat cat(step.given, 1);
        ASSERT_EQ(cat.rc(), step.rc);
        if (step.rc != VESK_OK)
            continue;
        char path[512] = {};
        uint32_t len = sizeof path;
        // Folder 1 is the catalog's own folder here, so the path shows the links followed and the
        // case of the disk.
        ASSERT_EQ(VeskCatalogGetDir(cat.h(), 1, path, &len), VESK_OK);
        EXPECT_EQ(std::string(path), step.folder);
    }
}

TEST(Catalog, AReadingKeptByItsStampNeverHidesALaterChange) {
    // Once the catalog's file has been read with a stamp older than the reading, openings that
    // find that stamp again take the kept list without reading; any write or replacement moves
    // the stamp, so the next opening reads what the disk has.
    Scratch s;
    fs::create_directories(s / "Sub");
    const std::string real = fs::canonical(s.path()).string();
    auto text = [](const char* name) {
        return std::string(
                   "<catalog version=\"1.0\"><folder path=\"Sub\"/><file kind=\"3\" "
                   "folder=\"1\" name=\"") +
               name + "\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>";
    };
    // Opens the catalog, asks for its one type file and closes it again, so a call after the first
    // can gain only from what the library keeps between openings.
    auto opened = [&] {
        Cat cat(s.path(), 1);
        EXPECT_EQ(cat.rc(), VESK_OK);
        return fileAt(cat.h(), VESK_FILE_TYPE, 1);
    };
    s.write("vesk.cat", text("a.typ"));
    // Long enough for the file's change time to count as settled at the next reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // The first reading since the wait, with the file's change time settled: from here on the list
    // may be kept.
    EXPECT_EQ(opened(), real + "/Sub/a.typ");
    // Nothing changed in between, so this opening may answer from the kept list; the answer must
    // be the same.
    EXPECT_EQ(opened(), real + "/Sub/a.typ");
    // As long as the text before, so the size does not give the change away. There is no wait here
    // either: the next opening must notice a write made just now.
    s.write("vesk.cat", text("b.typ"));
    EXPECT_EQ(opened(), real + "/Sub/b.typ");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // Read again after a wait, so that the new list too is settled before the file is replaced.
    EXPECT_EQ(opened(), real + "/Sub/b.typ");
    s.write("next.cat", text("c.typ"));
    // Another file takes the place of the old one under the same name, and the old file itself is
    // not written to.
    fs::rename(s / "next.cat", s / "vesk.cat");
    EXPECT_EQ(opened(), real + "/Sub/c.typ");
}

TEST(Catalog, AnOpeningByANameUsedBeforeSeesWhereItLeadsNow) {
    // A settled catalog opened through a link, then changed: the next opening by the same name
    // finds the folder and the list the disk has then.
    auto listing = [](const char* name) {
        return std::string(
                   "<catalog version=\"1.0\"><folder path=\"Sub\"/><file kind=\"3\" "
                   "folder=\"1\" name=\"") +
               name + "\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>";
    };
    // Removes the link before making it again, since a link cannot be made under a name that is
    // taken.
    auto repoint = [](const Scratch& s, const std::string& to) {
        fs::remove(s / "via");
        fs::create_directory_symlink(s / to, s / "via");
    };
    struct Row {
        const char* name;
        // What a row's change needs on disk, made early enough for its times to settle with the
        // rest.
        std::function<void(const Scratch&)> before;  // made before the first opening
        std::function<void(const Scratch&)> change;
        VeskErrorCode rc;
        const char* folder;
        const char* file;
    };
    // Each row changes one thing between two openings by the name "via": the link, the folder it
    // leads to, or the catalog's file. Folder and file are those the second opening must give.
    const Row rows[] = {
        {"nothing changed", [](const Scratch&) {}, [](const Scratch&) {}, VESK_OK, "a", "a.typ"},
        {"the link moved to another catalog",
         [&](const Scratch& s) { s.write("b/vesk.cat", listing("b.typ")); },
         [&](const Scratch& s) { repoint(s, "b"); }, VESK_OK, "b", "b.typ"},
        {"the link moved to a folder sharing the catalog's file",
         [](const Scratch& s) {
             fs::create_directories(s / "b");
             // Two folders now hold one and the same file, with one stamp between them. The kept
             // list still fits after the link moves, but its folders must be worked out from "b".
             // Made before the wait, because a new hard link moves the file's change time.
             fs::create_hard_link(s / "a/vesk.cat", s / "b/vesk.cat");
         },
         [&](const Scratch& s) { repoint(s, "b"); }, VESK_OK, "b", "a.typ"},
        {"the folder renamed and the link moved after it", [](const Scratch&) {},
         [&](const Scratch& s) {
             // The file and its content stay the same; only the path that leads to it is new, and
             // the old path is gone.
             fs::rename(s / "a", s / "c");
             repoint(s, "c");
         },
         VESK_OK, "c", "a.typ"},
        {"the catalog rewritten", [](const Scratch&) {},
         [&](const Scratch& s) { s.write("a/vesk.cat", listing("d.typ")); }, VESK_OK, "a", "d.typ"},
        {"the catalog replaced", [](const Scratch&) {},
         [&](const Scratch& s) {
             // write gives back the path it wrote, which is then renamed over the catalog.
             fs::rename(s.write("a/next.cat", listing("e.typ")), s / "a/vesk.cat");
         },
         VESK_OK, "a", "e.typ"},
        {"the catalog removed", [](const Scratch&) {},
         [](const Scratch& s) { fs::remove(s / "a/vesk.cat"); }, VESK_ERR_NOT_FOUND, "", ""},
        {"the link removed", [](const Scratch&) {}, [](const Scratch& s) { fs::remove(s / "via"); },
         VESK_ERR_SYSTEM, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        const std::string real = fs::canonical(s.path()).string();
        s.write("a/vesk.cat", listing("a.typ"));
        // Runs before the link is made and before the wait, so the first opening finds everything
        // settled.
        r.before(s);
        fs::create_directory_symlink(s / "a", s / "via");
        // Long enough for the file's change time to count as settled at the first reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        {
            // Closed at the end of the block, so the second opening cannot lean on a catalog that
            // is still open.
            Cat first(s / "via", 1);
            ASSERT_EQ(first.rc(), VESK_OK);
            EXPECT_EQ(fileAt(first.h(), VESK_FILE_TYPE, 1), real + "/a/Sub/a.typ");
        }
        r.change(s);
        Cat again(s / "via", 1);
        // A catalog missing from a folder that exists gives VESK_ERR_NOT_FOUND; a name that leads
        // to no folder gives VESK_ERR_SYSTEM.
        ASSERT_EQ(again.rc(), r.rc);
        if (r.rc != VESK_OK)
            continue;
        char path[512] = {};
        uint32_t len = sizeof path;
        ASSERT_EQ(VeskCatalogGetDir(again.h(), 1, path, &len), VESK_OK);
        // Folder 1 is "Sub", which does not exist on disk in these trees; it is still named below
        // the folder the link leads to now.
        EXPECT_EQ(std::string(path), real + "/" + r.folder + "/Sub");
        EXPECT_EQ(fileAt(again.h(), VESK_FILE_TYPE, 1), real + "/" + r.folder + "/Sub/" + r.file);
    }
}

TEST(Catalog, AnUnchangedCatalogOpenedAgainByTheSameNameIsNotLookedForAgain) {
    // The formatter opens the catalog through the data folder's link for every format file: once
    // its file has settled, an opening by a name used before looks at the file through that name
    // and at its own path, and names no folder again. By the folder's own name, those two are
    // one.
    struct Row {
        const char* name;
        bool throughLink;
        // How many stat calls the second opening may make. Through a link there are two paths to
        // look at, the name given and the file's own; by the folder's own name they are the same,
        // so one is enough.
        int stats;
    };
    for (const Row& r :
         {Row{"through a link", true, 2}, Row{"by the folder's own name", false, 1}}) {
        SCOPED_TRACE(r.name);
        Scratch s;
        s.write("a/vesk.cat",
                "<catalog version=\"1.0\"><folder path=\".\"/><file kind=\"3\" folder=\"1\" "
                "name=\"a.typ\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>");
        fs::create_directory_symlink(s / "a", s / "via");
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const std::string real = fs::canonical(s / "a").string();
        // The canonical form holds no link, which is what makes it the folder's own name.
        const std::string given = r.throughLink ? s / "via" : real;
        {
            // Makes the name one that was used before, after the file has settled; without it the
            // second opening would have to read the catalog.
            Cat first(given, 1);
            ASSERT_EQ(first.rc(), VESK_OK);
        }
        // Made after the first opening, so that the counts are the second one's alone.
        CallCounter counter;
        Cat again(given, 1);
        ASSERT_EQ(again.rc(), VESK_OK);
        EXPECT_EQ(counter.calls(Call::Stat), r.stats);
        // The total equals the number of stat calls, so no counted call of another sort was made.
        EXPECT_EQ(counter.total(), r.stats) << "the folder was named again";
        // Asked after the counts are checked, because asking for a path may look at the disk
        // itself.
        EXPECT_EQ(fileAt(again.h(), VESK_FILE_TYPE, 1), real + "/a.typ");
    }
}

TEST(Catalog, AnOpeningByTheFoldersOwnNameUsedBeforeSeesTheFileAsItIsNow) {
    auto listing = [](const char* name) {
        return std::string(
                   "<catalog version=\"1.0\"><folder path=\".\"/><file kind=\"3\" "
                   "folder=\"1\" name=\"") +
               name + "\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>";
    };
    struct Row {
        const char* name;
        std::function<void(const Scratch&)> change;
        VeskErrorCode rc;
        const char* file;
    };
    // The same changes as through a link, but here the name given and the file's own path are one,
    // so a single look has to reveal each of them.
    const Row rows[] = {
        {"nothing changed", [](const Scratch&) {}, VESK_OK, "a.typ"},
        {"the catalog rewritten",
         [&](const Scratch& s) { s.write("a/vesk.cat", listing("d.typ")); }, VESK_OK, "d.typ"},
        {"the catalog replaced",
         [&](const Scratch& s) {
             fs::rename(s.write("a/next.cat", listing("e.typ")), s / "a/vesk.cat");
         },
         VESK_OK, "e.typ"},
        {"the catalog removed", [](const Scratch& s) { fs::remove(s / "a/vesk.cat"); },
         VESK_ERR_NOT_FOUND, ""},
        {"the folder renamed", [](const Scratch& s) { fs::rename(s / "a", s / "c"); },
         VESK_ERR_SYSTEM, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        s.write("a/vesk.cat", listing("a.typ"));
        // Taken while the folder still has its first name; the last row renames it and then opens
        // by this old path.
        const std::string real = fs::canonical(s / "a").string();
        // Long enough for the file's change time to count as settled at the first reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        {
            // Leaves the library with a settled reading under this name, which the changes below
            // must make it drop or confirm.
            Cat first(real, 1);
            ASSERT_EQ(first.rc(), VESK_OK);
            EXPECT_EQ(fileAt(first.h(), VESK_FILE_TYPE, 1), real + "/a.typ");
        }
        r.change(s);
        Cat again(real, 1);
        // With the file gone but its folder there the answer is VESK_ERR_NOT_FOUND; with the
        // folder gone it is VESK_ERR_SYSTEM.
        ASSERT_EQ(again.rc(), r.rc);
        if (r.rc == VESK_OK) {
            EXPECT_EQ(fileAt(again.h(), VESK_FILE_TYPE, 1), real + "/" + r.file);
        }
    }
}

TEST(Catalog, AFolderIsLookedAtWhenFirstAskedAndKeptForTheOpening) {
    // An opening does not walk every folder of a large catalog: each folder is resolved when a
    // path in it is first asked for, as the disk has it then, and that answer holds for the rest
    // of the opening, its files and the folder alike.
    Scratch s;
    const std::string real = fs::canonical(s.path()).string();
    // One type file in each folder, so that asking for type file 1 or 2 looks at folder "one" or
    // "two" alone.
    s.write("vesk.cat",
            "<catalog version=\"1.0\"><folder path=\"one\"/><folder path=\"two\"/>"
            "<file kind=\"3\" folder=\"1\" name=\"a.typ\" pid=\"80:00:00:00:00:00:00:00\" "
            "scope=\"0\"/><file kind=\"3\" folder=\"2\" name=\"b.typ\" "
            "pid=\"80:00:00:00:00:00:00:01\" scope=\"0\"/></catalog>");
    // "two" is left out on purpose: the opening must succeed without it.
    fs::create_directories(s / "one");
    Cat cat(s.path(), 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    auto folder = [&](uint16_t index) {
        char path[512] = {};
        uint32_t len = sizeof path;
        EXPECT_EQ(VeskCatalogGetDir(cat.h(), index, path, &len), VESK_OK);
        return std::string(path);
    };
    // Made after the opening, in another case than the catalog writes it: still found.
    fs::create_directories(s / "TWO");
    EXPECT_EQ(fileAt(cat.h(), VESK_FILE_TYPE, 2), real + "/TWO/b.typ");
    // Asked for as a folder this time, after its file: both go by the one answer found before.
    EXPECT_EQ(folder(2), real + "/TWO");
    // The first question about folder 1. It settles the name "one" for this opening, so it has to
    // come before the rename.
    EXPECT_EQ(folder(1), real + "/one");
    // Renamed once asked: this opening keeps what it found, the next one sees the rename.
    fs::rename(s / "one", s / "ONE");
    // The disk no longer has this name in this case; the path comes from the answer kept above.
    EXPECT_EQ(fileAt(cat.h(), VESK_FILE_TYPE, 1), real + "/one/a.typ");
    // Opened while the first catalog is still open: what is kept belongs to one opening and is not
    // shared.
    Cat again(s.path(), 1);
    ASSERT_EQ(again.rc(), VESK_OK);
    EXPECT_EQ(fileAt(again.h(), VESK_FILE_TYPE, 1), real + "/ONE/a.typ");
}

TEST(Catalog, FileEntryCarriesSetIdentityAndDataVersion) {
    Cat cat(samples(), 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    // The format file of the model set takes its sibling type file's program ID and scope.
    uint8_t scope = 0;
    VeskByteArray pid = nullptr;
    uint16_t folder = 0, major = 0;
    uint8_t minor = 0;
    uint32_t mtime = 0;
    char path[512];
    uint32_t len = sizeof path;
    // The third format file is the one in folder 3, as each of the samples' folders holds one.
    ASSERT_EQ(VeskCatalogGetFile(cat.h(), VESK_FILE_FORMAT, 3, &scope, &pid, &folder, &major,
                                 &minor, &mtime, path, &len),
              VESK_OK);
    EXPECT_TRUE(endsWith(path, "/vx200.fmt"));
    EXPECT_EQ(scope, 6);
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(std::memcmp(pid, kVxPid, 8), 0);
    EXPECT_EQ(folder, 3);
    // The first call gives the array back; the second is refused, as the library no longer knows
    // it, and does not free it twice.
    EXPECT_EQ(VeskFreeByteArray(pid), VESK_OK);
    EXPECT_EQ(VeskFreeByteArray(pid), VESK_ERR_BAD_PARAMETER);

    // The catalog's data version agrees with the file's own.
    len = sizeof path;
    // Outputs the caller does not want are null and passed over; only the data version and the
    // path are asked for.
    ASSERT_EQ(VeskCatalogGetFile(cat.h(), VESK_FILE_TYPE, 2, nullptr, nullptr, nullptr, &major,
                                 &minor, nullptr, path, &len),
              VESK_OK);
    // Opened by the path the catalog just gave, so the two versions compared are of one file.
    File f(path, VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    uint16_t fileMajor = 0;
    uint8_t fileMinor = 0;
    ASSERT_EQ(VeskGetFileVersion(f.h(), nullptr, nullptr, &fileMajor, &fileMinor, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    // Major 2 and minor 5 stand for data version 2.05.
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 5);
    EXPECT_EQ(fileMajor, major);
    EXPECT_EQ(fileMinor, minor);
}

TEST(Catalog, FilesAskedInTurnEachGetTheirOwnPath) {
    Cat cat(samples(), 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    // The position among the type files and the full path expected for it.
    struct Case {
        uint16_t index;
        std::string path;
    };
    // Longer and shorter paths in turn, and one asked again.
    const Case cases[] = {
        {3, samples() + "/hollen/vx200/vx200.typ"}, {1, samples() + "/standard/stdtypes.typ"},
        {2, samples() + "/hollen/hollen.typ"},      {3, samples() + "/hollen/vx200/vx200.typ"},
        {4, samples() + "/tessaro/tessaro.typ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileAt(cat.h(), VESK_FILE_TYPE, c.index), c.path);
        // With no buffer the call gives only the length, even from a size of 0, and does not
        // report a cut.
        uint32_t len = 0;
        ASSERT_EQ(VeskCatalogGetFile(cat.h(), VESK_FILE_TYPE, c.index, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, &len),
                  VESK_OK);
        EXPECT_EQ(len, c.path.size());
        // Room for seven characters and the terminator, far less than the path needs.
        char cut[8];
        len = sizeof cut;
        EXPECT_EQ(VeskCatalogGetFile(cat.h(), VESK_FILE_TYPE, c.index, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, cut, &len),
                  VESK_ERR_TRUNCATED);
        // The start of this very path: a cut answer must not hold characters of the path asked for
        // before.
        EXPECT_EQ(std::string(cut), c.path.substr(0, sizeof cut - 1));
    }
}

TEST(Catalog, ProgramIdArraysGoWithTheirCatalog) {
    VeskByteArray pid = nullptr;
    {
        // The catalog closes at the end of this block, while pid still points to the array it
        // handed out.
        Cat cat(samples(), 1);
        ASSERT_EQ(VeskCatalogGetFile(cat.h(), VESK_FILE_TYPE, 1, nullptr, &pid, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
                  VESK_OK);
        ASSERT_NE(pid, nullptr);
    }
    // Closing the catalog released it, so it is no longer the library's to free.
    EXPECT_EQ(VeskFreeByteArray(pid), VESK_ERR_BAD_PARAMETER);
}

TEST(Catalog, SearchMatchesProgramIdUnderTheScopeMask) {
    Cat cat(samples(), 1);
    ASSERT_EQ(cat.rc(), VESK_OK);
    // A copy of the eight bytes of base with one of them changed, so a row shows which byte the
    // search takes into account.
    auto with = [](const uint8_t* base, int byte, uint8_t value) {
        std::vector<uint8_t> p(base, base + 8);
        p[byte] = value;
        return p;
    };
    std::vector<uint8_t> zero(8, 0);
    struct Row {
        const char* name;
        std::vector<uint8_t> pid;
        uint8_t scope;
        VeskFileType kind;
        // The end of the path the search must find.
        const char* tail;  // null: not listed
        uint32_t hasFormat;
    };
    // At scope 0 three quite different IDs find the standard set. At scope 3 the model's ID finds
    // the manufacturer's files. At scope 6 the last byte counts, but byte 6 and the upper half of
    // byte 0 do not. The standard ID at scope 1 finds nothing, so the scope searched for has to be
    // the file's own.
    const Row rows[] = {
        {"standard", {kStdPid, kStdPid + 8}, 0, VESK_FILE_TYPE, "/stdtypes.typ", 1},
        {"all-zero standard id", zero, 0, VESK_FILE_TYPE, "/stdtypes.typ", 1},
        {"development id at scope 0", with(kHollenPid, 0, 0x9F), 0, VESK_FILE_TYPE, "/stdtypes.typ",
         1},
        {"manufacturer", {kHollenPid, kHollenPid + 8}, 3, VESK_FILE_TYPE, "/hollen.typ", 1},
        {"model id at manufacturer scope",
         {kVxPid, kVxPid + 8},
         3,
         VESK_FILE_FPT,
         "/hollen.fpt",
         1},
        {"model", {kVxPid, kVxPid + 8}, 6, VESK_FILE_TYPE, "/vx200.typ", 1},
        {"channel byte ignored", with(kVxPid, 6, 0x77), 6, VESK_FILE_TYPE, "/vx200.typ", 1},
        {"format nibble ignored", with(kVxPid, 0, 0x90), 6, VESK_FILE_TYPE, "/vx200.typ", 1},
        {"model byte differs", with(kVxPid, 7, 0x03), 6, VESK_FILE_TYPE, nullptr, 0},
        {"manufacturer has no model set",
         {kHollenPid, kHollenPid + 8},
         6,
         VESK_FILE_TYPE,
         nullptr,
         0},
        {"device class", {kTessaroPid, kTessaroPid + 8}, 4, VESK_FILE_FPT, "/tessaro.fpt", 1},
        {"device class differs", with(kTessaroPid, 3, 0x22), 4, VESK_FILE_FPT, nullptr, 0},
        {"format file", {kVxPid, kVxPid + 8}, 6, VESK_FILE_FORMAT, "/vx200.fmt", 1},
        {"any kind", {kTessaroPid, kTessaroPid + 8}, 4, VESK_FILE_ANY, "/tessaro.enu", 1},
        {"no such scope set", {kStdPid, kStdPid + 8}, 1, VESK_FILE_TYPE, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        char path[260] = {};
        uint32_t len = sizeof path;
        uint16_t pos = 0;
        // Starts at a value the library does not give, to show that it was written.
        uint32_t hasFormat = 99;
        // Start 0 searches from the first file of the kind.
        VeskErrorCode rc = VeskSearchCatalog(cat.h(), r.pid.data(), r.scope, r.kind, 0, path, &len,
                                             &pos, &hasFormat);
        if (!r.tail) {
            EXPECT_EQ(rc, VESK_ERR_NOT_FOUND);
            // Without a match there is no position or path to check.
            continue;
        }
        ASSERT_EQ(rc, VESK_OK);
        EXPECT_TRUE(endsWith(path, r.tail)) << path;
        EXPECT_EQ(hasFormat, r.hasFormat);
        // The position is the file's place within its kind.
        char again[260];
        uint32_t againLen = sizeof again;
        // Asks for the file at the position found, with the same kind: a position means something
        // only together with the kind it was found under.
        ASSERT_EQ(VeskCatalogGetFile(cat.h(), r.kind, pos, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, again, &againLen),
                  VESK_OK);
        EXPECT_STREQ(again, path);
    }
}

TEST(Catalog, SearchGoesOnAfterStartAndRejectsBadArguments) {
    Cat cat(samples(), 1);
    char path[260];
    uint32_t len = sizeof path;
    uint16_t pos = 0;
    // The standard set has two language files. The three searches follow each other, each going on
    // from the position the last one gave: ".deu", then ".enu", then none.
    ASSERT_EQ(
        VeskSearchCatalog(cat.h(), kStdPid, 0, VESK_FILE_LANGUAGE, 0, path, &len, &pos, nullptr),
        VESK_OK);
    EXPECT_TRUE(endsWith(path, "/stdtypes.deu"));
    // The search left the length of the path it found here.
    len = sizeof path;
    ASSERT_EQ(
        VeskSearchCatalog(cat.h(), kStdPid, 0, VESK_FILE_LANGUAGE, pos, path, &len, &pos, nullptr),
        VESK_OK);
    EXPECT_TRUE(endsWith(path, "/stdtypes.enu"));
    len = sizeof path;
    EXPECT_EQ(VeskSearchCatalog(cat.h(), kStdPid, 0, VESK_FILE_LANGUAGE, pos, path, &len, nullptr,
                                nullptr),
              VESK_ERR_NOT_FOUND);
    // Callers that only ask whether a file is listed pass no outputs at all.
    EXPECT_EQ(VeskSearchCatalog(cat.h(), kStdPid, 0, VESK_FILE_TYPE, 0, nullptr, nullptr, nullptr,
                                nullptr),
              VESK_OK);
    EXPECT_EQ(VeskSearchCatalog(cat.h(), nullptr, 0, VESK_FILE_TYPE, 0, nullptr, nullptr, nullptr,
                                nullptr),
              VESK_ERR_BAD_PARAMETER);
    // Kind 6 is past the last known kind, and the handle 0 tried next is what a failed opening
    // leaves.
    EXPECT_EQ(VeskSearchCatalog(cat.h(), kStdPid, 0, 6, 0, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(
        VeskSearchCatalog(0, kStdPid, 0, VESK_FILE_TYPE, 0, nullptr, nullptr, nullptr, nullptr),
        VESK_ERR_BAD_PARAMETER);
    // A short buffer gets the path cut.
    char small[8];
    // Seven characters fit beside the terminator.
    len = sizeof small;
    EXPECT_EQ(
        VeskSearchCatalog(cat.h(), kStdPid, 0, VESK_FILE_TYPE, 0, small, &len, nullptr, nullptr),
        VESK_ERR_TRUNCATED);
    // The length written is that of the cut text, not the length the whole path would need.
    EXPECT_EQ(len, 7u);
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST(Catalog, OpenModesAndRefresh) {
    Scratch s;
    s.copySamples();
    // The samples stay and only their catalog goes, so that both modes are tried on a folder
    // without one.
    std::filesystem::remove(s / "vesk.cat");
    {
        // Read-only needs a catalog that exists; it does not start one.
        Cat ro(s.path(), 1);
        EXPECT_EQ(ro.rc(), VESK_ERR_NOT_FOUND);
    }
    {
        // Read-write starts an empty catalog of the folder itself; refresh lists its files.
        Cat rw(s.path(), 0);
        ASSERT_EQ(rw.rc(), VESK_OK);
        // Both start at values other than those expected, so that a call that writes nothing would
        // be noticed.
        uint16_t total = 9, folders = 0;
        VeskGetCatalogInfo(rw.h(), &total, &folders, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(total, 0);
        EXPECT_EQ(folders, 1);
        // Opening for writing leaves the disk alone; the file comes into being with the refresh.
        EXPECT_FALSE(std::filesystem::exists(s / "vesk.cat"));
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
        EXPECT_TRUE(std::filesystem::exists(s / "vesk.cat"));
        VeskGetCatalogInfo(rw.h(), &total, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(total, 0);  // the samples live in subfolders, which are never listed
    }
    // A catalog naming the subfolders lists them after a refresh, and a read-only open sees it.
    s.write("vesk.cat",
            "<catalog version=\"1.0\"><folder path=\"standard\"/><folder path=\"tessaro\"/>"
            "</catalog>");
    {
        // In a block of its own, so the catalog is closed before its file is read below.
        Cat rw(s.path(), 0);
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    }
    // Folders stay written as they were, so the catalog can move with its tree.
    const std::string text = readAll(s / "vesk.cat");
    EXPECT_NE(text.find("<folder path=\"standard\""), std::string::npos) << text;
    // The scratch folder's own path must not show up in the text, or the tree could not be moved.
    EXPECT_EQ(text.find(s.path()), std::string::npos);
    Cat ro(s.path(), 1);
    ASSERT_EQ(ro.rc(), VESK_OK);
    uint16_t total = 0, types = 0;
    VeskGetCatalogInfo(ro.h(), &total, nullptr, nullptr, &types, nullptr, nullptr);
    // The other 8 of the 17 samples lie in the two folders this catalog does not name.
    EXPECT_EQ(total, 9);
    EXPECT_EQ(types, 2);
    // A catalog opened read-only may not write its file, so the refresh is refused.
    EXPECT_EQ(VeskCatalogRefresh(ro.h()), VESK_ERR_ACCESS_DENIED);
}

TEST(Catalog, RefreshListsOnlyFilesThatOpen) {
    Scratch s;
    const std::string head = "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/>";
    // In capitals, extension included: it must still be taken for a type file, and be the partner
    // of a.fmt below.
    s.write("A.TYP", typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>", "1.0", head));
    s.write("a.fmt", "UNVT_a: int;\n");
    // No type file has this base name, so there is no program ID to list it under.
    s.write("orphan.fmt", "UNVT_b: int;\n");
    // Ends in the middle of a tag, so it does not open, and there is no earlier entry to keep.
    s.write("broken.typ", "<types version=\"1.0\"><head");
    s.write("a.fpt", "<profiles version=\"1.0\">" + head + "</profiles>");
    s.write("a.enu", "<strings version=\"1.0\">" + head + "<lang code=\"enu\"/></strings>");
    s.write("notes.txt", "plain text");
    // A sound type file, but in a subfolder and under another extension, so it is passed over.
    s.write("Backup.Brindo/a.typ.v1", readAll(s / "A.TYP"));
    // The folder has no catalog yet; opening read-write starts one whose only folder is this one.
    Cat rw(s.path(), 0);
    ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    uint16_t total = 0, lang = 0, types = 0, fpt = 0, fmt = 0;
    VeskGetCatalogInfo(rw.h(), &total, nullptr, &lang, &types, &fpt, &fmt);
    // A.TYP, a.enu, a.fmt and a.fpt, out of the eight files written.
    EXPECT_EQ(total, 4);
    EXPECT_EQ(types, 1);
    EXPECT_EQ(fpt, 1);
    EXPECT_EQ(lang, 1);
    EXPECT_EQ(fmt, 1);
    uint8_t scope = 0;
    EXPECT_TRUE(endsWith(fileAt(rw.h(), VESK_FILE_FORMAT, 1, &scope), "/a.fmt"));
    // The format file has no head of its own; the 3 is that of A.TYP.
    EXPECT_EQ(scope, 3);
    // Files are listed in name order within their folder.
    EXPECT_TRUE(endsWith(fileAt(rw.h(), VESK_FILE_ANY, 1), "/A.TYP"));
    EXPECT_TRUE(endsWith(fileAt(rw.h(), VESK_FILE_ANY, 2), "/a.enu"));
}

// A format file takes the set of the first type file in name order whose base name is its own
// ignoring ASCII case, in a folder of thousands of sets as in a small one.
TEST(Catalog, RefreshPairsEachFormatFileWithItsTypeFile) {
    constexpr int kSets = 2000;
    Scratch s;
    // Spreads the number over two bytes of the program ID, so each type file can be told by its
    // ID: 1999 is 0x7CF and gives "80:01:07:CF:00:00:00:00".
    auto head = [](int n) {
        char pid[32];
        std::snprintf(pid, sizeof pid, "80:01:%02X:%02X:00:00:00:00", n >> 8, n & 0xFF);
        return "<head pid=\"" + std::string(pid) + "\" scope=\"3\" data=\"1.00\"/>";
    };
    for (int n = 0; n < kSets; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "set%04d", n);
        s.write(std::string(name) + ".typ", typesDoc("", "2.0", head(n)));
        // Every second format file's name in capitals.
        std::string format = std::string(name) + ".fmt";
        // The type files keep their small letters, so every odd set can be paired only by ignoring
        // case.
        if (n % 2 == 1)
            for (char& ch : format)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        s.write(format, "");
    }
    // Two type files of one name in other cases: the first in name order ('D' < 'd') takes it.
    s.write("Dup.typ", typesDoc("", "2.0", head(kSets)));
    s.write("dup.typ", typesDoc("", "2.0", head(kSets + 1)));
    s.write("DUP.fmt", "");
    // No type file of that name, or only one that differs in a letter beyond ASCII.
    s.write("orphan.fmt", "");
    // The names begin with the bytes C4 and E4, which are the same letter in two cases in Latin-1.
    // Only ASCII letters are matched across case, so the format file stays without a partner.
    s.write("\xC4rger.typ", typesDoc("", "2.0", head(kSets + 2)));
    s.write("\xE4rger.fmt", "");
    Cat rw(s.path(), 0);
    ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    uint16_t types = 0, fmt = 0;
    VeskGetCatalogInfo(rw.h(), nullptr, nullptr, nullptr, &types, nullptr, &fmt);
    // The 2000 sets, the two files named "dup" and the one that begins with byte C4.
    EXPECT_EQ(types, kSets + 3);
    // The 2000 sets and DUP.fmt; the two format files without a partner are left out. ASSERT,
    // because the loop below counts on these positions.
    ASSERT_EQ(fmt, kSets + 1);
    // Format files in name order: "DUP.fmt", the capital "SETnnnn.FMT" and then "setnnnn.fmt".
    auto formatAt = [&](uint16_t index, uint8_t* pid) {
        char path[512] = {};
        uint32_t len = sizeof path;
        uint8_t scope = 0;
        VeskByteArray id = nullptr;
        EXPECT_EQ(VeskCatalogGetFile(rw.h(), VESK_FILE_FORMAT, index, &scope, &id, nullptr, nullptr,
                                     nullptr, nullptr, path, &len),
                  VESK_OK);
        EXPECT_EQ(scope, 3);
        if (id != nullptr) {
            // Copied before the array goes back to the library on the next line.
            std::memcpy(pid, id, 8);
            VeskFreeByteArray(id);
        }
        return fs::path(path).filename().string();
    };
    uint8_t pid[8] = {};
    EXPECT_EQ(formatAt(1, pid), "DUP.fmt");
    // 2000 is 0x7D0, so the two bytes are 07 and D0: the ID of Dup.typ, not of dup.typ.
    EXPECT_EQ(pid[2], kSets >> 8);
    EXPECT_EQ(pid[3], kSets & 0xFF);
    for (int k = 0; k < kSets; ++k) {
        // Turns a place in name order into a set number, the odd sets in capitals first: k = 0
        // gives 1, k = 999 gives 1999, k = 1000 gives 0 and k = 1999 gives 1998.
        const int n = k < kSets / 2 ? 2 * k + 1 : 2 * (k - kSets / 2);
        char name[16];
        std::snprintf(name, sizeof name, n % 2 == 1 ? "SET%04d.FMT" : "set%04d.fmt", n);
        // Positions start at 1 and DUP.fmt holds the first, so k = 0 is at position 2.
        ASSERT_EQ(formatAt(static_cast<uint16_t>(k + 2), pid), name);
        ASSERT_EQ(pid[2], n >> 8) << name;
        ASSERT_EQ(pid[3], n & 0xFF) << name;
    }
}

TEST(Catalog, BadCatalogFilesAndArguments) {
    struct Row {
        const char* name;
        const char* content;
        VeskErrorCode rc;
    };
    // A missing version is refused like an unsupported one. The row with folder 2 names no folder,
    // so the catalog has only its own as folder 1, and 2 is out of range.
    const Row rows[] = {
        {"cut short", "<catalog version=\"1.0\"", VESK_ERR_TRUNCATED},
        {"not XML", "catalog version 1.0\n", VESK_ERR_BAD_CHECKSUM},
        {"other root", "<types version=\"1.0\"/>", VESK_ERR_NOT_CATALOG},
        {"unsupported version", "<catalog version=\"2.0\"/>", VESK_ERR_WRONG_VERSION},
        {"no version", "<catalog/>", VESK_ERR_WRONG_VERSION},
        {"folder out of range",
         "<catalog version=\"1.0\"><file kind=\"3\" folder=\"2\" name=\"a.typ\" "
         "pid=\"8000000000000000\" scope=\"0\"/></catalog>",
         VESK_ERR_BAD_CHECKSUM},
        {"kind 1 listed",
         "<catalog version=\"1.0\"><file kind=\"1\" folder=\"1\" name=\"a\" "
         "pid=\"8000000000000000\" scope=\"0\"/></catalog>",
         VESK_ERR_BAD_CHECKSUM},
        {"name with a folder",
         "<catalog version=\"1.0\"><file kind=\"3\" folder=\"1\" name=\"../a.typ\" "
         "pid=\"8000000000000000\" scope=\"0\"/></catalog>",
         VESK_ERR_BAD_CHECKSUM},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        // Written in capitals, so each row also shows that the catalog's file is found whatever
        // its case; otherwise the answer would be VESK_ERR_NOT_FOUND.
        s.write("VESK.CAT", r.content);
        Cat cat(s.path(), 1);
        EXPECT_EQ(cat.rc(), r.rc);
        // A refused opening leaves no handle behind to close.
        EXPECT_EQ(cat.h(), 0u);
    }
    Scratch s;
    VeskCatalogHandle h = 0;
    // The folder itself is missing, which is another answer than a folder without a catalog.
    EXPECT_EQ(VeskOpenCatalog((s / "missing").c_str(), 1, &h), VESK_ERR_SYSTEM);
    // The mode is 0 for read-write or 1 for read-only, and nothing else.
    EXPECT_EQ(VeskOpenCatalog(s.path().c_str(), 2, &h), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskOpenCatalog(s.path().c_str(), 0, nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskOpenCatalog(nullptr, 0, &h), VESK_ERR_BAD_PARAMETER);
}

// The catalog's one version has folders and files only: an element it does not know is a
// listing the user would lose unread, and a refresh would drop it from the file.
TEST(Catalog, AnElementTheCatalogHasNoPlaceForRefusesItNamingItsLine) {
    // The attributes of a sound file entry, so that only the misspelled tag before them can be the
    // cause of the refusal.
    const std::string file =
        " kind=\"3\" folder=\"1\" name=\"a.typ\" pid=\"8000000000000000\" scope=\"0\"/>";
    struct Row {
        const char* name;
        std::string content;
        const char* text;
    };
    const Row rows[] = {
        {"misspelled file",
         "<catalog version=\"1.0\">\n<folder path=\".\"/>\n<fiel" + file + "\n</catalog>",
         "Bad checksum. Line 3: <fiel name=\"a.typ\"> has no place in <catalog>: it holds "
         "<folder> and <file>."},
        {"misspelled folder after Latin-1 bytes",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<catalog version=\"1.0\">\r\n"
         "<folder path=\"\xE4\xF6\"/>\r\n<foldr path=\"b\"/></catalog>",
         "Bad checksum. Line 4: <foldr> has no place in <catalog>: it holds <folder> and "
         "<file>."},
        {"a tag of any length, named by its start",
         "<catalog version=\"1.0\"><" + std::string(300, 'f') + "/></catalog>",
         "Bad checksum. Line 1: <fffffffffffffffffffffffffffffffffffff...> has no place in "
         "<catalog>: it holds <folder> and <file>."},
        {"a record of a type file",
         "<catalog version=\"1.0\"><nvt idx=\"1\" name=\"X\"/></catalog>",
         "Bad checksum. Line 1: <nvt name=\"X\"> has no place in <catalog>: it holds <folder> and "
         "<file>."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        s.write("vesk.cat", r.content);
        // Read-write refuses as well: it starts an empty catalog where there is none, not in place
        // of one it cannot read.
        for (uint8_t mode : {1, 0}) {
            Cat cat(s.path(), mode);
            ASSERT_EQ(cat.rc(), VESK_ERR_BAD_CHECKSUM);
            char text[254] = {};
            // One less than the buffer holds, so the last byte stays zero whatever is written.
            uint32_t length = 253;
            // Asked right after the refused opening, since the text describes that particular
            // failure and not the code in general.
            ASSERT_EQ(VeskGetDRFAPIErrorString(VESK_ERR_BAD_CHECKSUM, text, &length), VESK_OK);
            EXPECT_STREQ(text, r.text);
        }
        // Nothing opened, nothing refreshed: the file stays as the user wrote it.
        EXPECT_EQ(readAll(s / "vesk.cat"), r.content);
    }
}

TEST(Catalog, PathsIgnoreCaseAndAcceptBackslashes) {
    Scratch s;
    s.copySamples();
    // Callers lower-case catalog paths and open them later.
    std::string lowered = s.path() + "/STANDARD\\StdTypes.TYP";
    File f(lowered, VESK_FILE_TYPE);
    EXPECT_EQ(f.rc(), VESK_OK);
    // The catalog's own file name is matched without regard to case as well.
    std::filesystem::rename(s / "vesk.cat", s / "Vesk.Cat");
    Cat cat(s.path(), 1);
    EXPECT_EQ(cat.rc(), VESK_OK);
}

TEST(Catalog, StaleAndForeignHandles) {
    VeskCatalogHandle h = 0;
    ASSERT_EQ(VeskOpenCatalog(samples().c_str(), 1, &h), VESK_OK);
    // A file handle is not a catalog, but VeskCloseFile closes catalogs too.
    File f(sample("standard/stdtypes.typ"), VESK_FILE_TYPE);
    // The refusal leaves the file open: its handle is used again on the next line and closed by f
    // at the end.
    EXPECT_EQ(VeskCloseCatalog(f.h()), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskGetCatalogInfo(f.h(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_PARAMETER);
    // From here on h is stale, and both the question and the second closing below must refuse it.
    EXPECT_EQ(VeskCloseFile(h), VESK_OK);
    EXPECT_EQ(VeskGetCatalogInfo(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskCloseCatalog(h), VESK_ERR_BAD_PARAMETER);
    // A new handle never takes the number of a closed one.
    VeskCatalogHandle again = 0;
    ASSERT_EQ(VeskOpenCatalog(samples().c_str(), 1, &again), VESK_OK);
    // If the number came back, a stale handle would quietly reach the new catalog.
    EXPECT_NE(again, h);
    EXPECT_EQ(VeskCloseCatalog(again), VESK_OK);
}
