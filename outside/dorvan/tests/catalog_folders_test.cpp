// What an opening of a catalog keeps of its folders: only those asked for, each resolved once.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../src/catalog.h"
#include "call_counter.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// A catalog of `folders` folders "f<n>", each holding one type file "t<n>.typ".
std::string catalogOfFolders(int folders) {
    std::string text = "<catalog version=\"1.0\">";
    for (int n = 0; n < folders; ++n)
        text += "<folder path=\"f" + std::to_string(n) + "\"/>";
    for (int n = 0; n < folders; ++n)
        text += "<file kind=\"3\" folder=\"" + std::to_string(n + 1) + "\" name=\"t" +
                std::to_string(n) + ".typ\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/>";
    return text + "</catalog>";
}

// Openings that each ask for a folder or two take room for those only: a program keeping an
// opening for each of hundreds of format files would otherwise hold each opening's table of
// every folder, memory that grows with the square of the catalog.
TEST(CatalogFolders, AnOpeningKeepsOnlyTheFoldersAskedFor) {
    constexpr int kFolders = 3000;
    Scratch s;
    s.write("vesk.cat", catalogOfFolders(kFolders));
    for (int n : {0, 1234, kFolders - 1})
        fs::create_directories(s / ("f" + std::to_string(n)));
    const std::string real = fs::canonical(s.path()).string();

    dorvan::Catalog cat;
    ASSERT_EQ(dorvan::openCatalog(s.path(), 1, cat), VESK_OK);
    EXPECT_EQ(cat.folderCount(), size_t(kFolders));
    EXPECT_EQ(cat.resolvedFolderCount(), 0u);
    const dorvan::CatalogFile* file = cat.fileOfKind(VESK_FILE_TYPE, 1234);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(cat.pathOf(*file), real + "/f1234/t1234.typ");
    EXPECT_EQ(cat.resolvedFolderCount(), 1u);
    // The same folder again, by a file and by its index: nothing more resolved, the same path.
    const std::string& first = cat.folderPath(1234);
    EXPECT_EQ(&cat.folderPath(1234), &first);
    EXPECT_EQ(cat.pathOf(*file), real + "/f1234/t1234.typ");
    EXPECT_EQ(cat.resolvedFolderCount(), 1u);
    EXPECT_EQ(cat.folderPath(kFolders - 1), real + "/f" + std::to_string(kFolders - 1));
    EXPECT_EQ(cat.resolvedFolderCount(), 2u);
    // The path of the first folder asked for still holds after others were added, and after the
    // opening moved.
    EXPECT_EQ(first, real + "/f1234");
    dorvan::Catalog moved = std::move(cat);
    EXPECT_EQ(first, real + "/f1234");
    EXPECT_EQ(&moved.folderPath(1234), &first);
    cat = std::move(moved);

    // A walk of every file resolves every folder once, each file in its own.
    for (size_t n = 0; n < size_t(kFolders); ++n) {
        const dorvan::CatalogFile* f = cat.fileOfKind(VESK_FILE_TYPE, n);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(cat.pathOf(*f),
                  real + "/f" + std::to_string(n) + "/t" + std::to_string(n) + ".typ");
    }
    EXPECT_EQ(cat.resolvedFolderCount(), size_t(kFolders));

    // Another opening of the same text shares the list but resolves folders of its own.
    dorvan::Catalog other;
    ASSERT_EQ(dorvan::openCatalog(s.path(), 1, other), VESK_OK);
    EXPECT_EQ(other.resolvedFolderCount(), 0u);
    EXPECT_EQ(&other.files(), &cat.files());
}

// Folders found otherwise than by walking their components (absolute, with dots, missing, or
// the catalog's own folder) hold their paths as the opening moves, as the walked ones do.
TEST(CatalogFolders, FoldersFoundOtherwiseHoldTheirPathsAsTheOpeningMoves) {
    Scratch s;
    fs::create_directories(s / "a/b");
    const std::string real = fs::canonical(s.path()).string();
    s.write("vesk.cat", "<catalog version=\"1.0\"><folder path=\"" + real +
                            "/a\"/><folder path=\"a/../a/b\"/><folder path=\"gone\"/>"
                            "<folder path=\"a/b\"/></catalog>");
    const std::string want[] = {real + "/a", real + "/a/b", real + "/gone", real + "/a/b"};
    dorvan::Catalog cat;
    ASSERT_EQ(dorvan::openCatalog(s.path(), 1, cat), VESK_OK);
    std::vector<const std::string*> paths;
    for (size_t i = 0; i < 4; ++i) {
        paths.push_back(&cat.folderPath(i));
        EXPECT_EQ(*paths.back(), want[i]);
    }
    dorvan::Catalog moved = std::move(cat);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(&moved.folderPath(i), paths[i]);
        EXPECT_EQ(*paths[i], want[i]);
    }
}

// A catalog without folders stands for its own folder, resolved as the one folder asked for.
TEST(CatalogFolders, ACatalogWithoutFoldersResolvesItsOwnFolder) {
    Scratch s;
    s.write("vesk.cat",
            "<catalog version=\"1.0\"><file kind=\"3\" folder=\"1\" name=\"a.typ\" "
            "pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/></catalog>");
    dorvan::Catalog cat;
    ASSERT_EQ(dorvan::openCatalog(s.path(), 1, cat), VESK_OK);
    ASSERT_EQ(cat.folderCount(), 1u);
    EXPECT_EQ(cat.pathOf(*cat.fileOfKind(VESK_FILE_TYPE, 0)), cat.folder + "/a.typ");
    EXPECT_EQ(cat.resolvedFolderCount(), 1u);
}

// The folders of a settled catalog as an earlier opening found them: a later opening looks at the
// catalog's folder and at the folders whose own parents it looked at, not at every component
// again; whatever was renamed, removed or made a link since is still seen, at any depth.
TEST(CatalogFolders, AnotherOpeningTakesTheFoldersItsParentsVouchForAndSeesEveryChange) {
    const std::string listing =
        "<catalog version=\"1.0\"><folder path=\"top\"/><folder path=\"a/b/c\"/>"
        "<folder path=\"a/d\"/></catalog>";
    struct Row {
        const char* name;
        std::function<void(const Scratch&)> change;
        const char* top;  // the three folders after the change, below the catalog's folder
        const char* abc;
        const char* ad;
    };
    auto relink = [](const Scratch& s, const char* path, const char* to) {
        fs::rename(s / path, s / to);
        fs::create_directory_symlink(s / to, s / path);
    };
    const Row rows[] = {
        {"nothing changed", [](const Scratch&) {}, "top", "a/b/c", "a/d"},
        {"a folder renamed to another case",
         [](const Scratch& s) { fs::rename(s / "top", s / "TOP"); }, "TOP", "a/b/c", "a/d"},
        {"a first component made a link", [&](const Scratch& s) { relink(s, "a", "elsewhere"); },
         "top", "elsewhere/b/c", "elsewhere/d"},
        {"a middle component made a link", [&](const Scratch& s) { relink(s, "a/b", "a/e"); },
         "top", "a/e/c", "a/d"},
        {"a last component made a link", [&](const Scratch& s) { relink(s, "a/b/c", "a/f"); },
         "top", "a/f", "a/d"},
        {"a last component renamed to another case",
         [](const Scratch& s) { fs::rename(s / "a/b/c", s / "a/b/C"); }, "top", "a/b/C", "a/d"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        s.write("vesk.cat", listing);
        for (const char* folder : {"top", "a/b/c", "a/d"})
            fs::create_directories(s / folder);
        const std::string real = fs::canonical(s.path()).string();
        auto folders = [&](dorvan::Catalog& cat) {
            return std::vector<std::string>{cat.folderPath(0), cat.folderPath(1),
                                            cat.folderPath(2)};
        };
        // Long enough for every stamp to count as settled at the first opening.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        {
            dorvan::Catalog first;
            ASSERT_EQ(dorvan::openCatalog(s.path(), 1, first), VESK_OK);
            EXPECT_EQ(folders(first),
                      (std::vector<std::string>{real + "/top", real + "/a/b/c", real + "/a/d"}));
        }
        {
            // The catalog's folder; "top" and "a" by its stamp; "a/b" and "a/d" as "a" was not
            // looked at; "a/b/c" by the stamp of "a/b".
            dorvan::Catalog again;
            ASSERT_EQ(dorvan::openCatalog(s.path(), 1, again), VESK_OK);
            CallCounter counter;
            EXPECT_EQ(folders(again),
                      (std::vector<std::string>{real + "/top", real + "/a/b/c", real + "/a/d"}));
            EXPECT_EQ(counter.calls(Call::Lstat), 3);
            EXPECT_EQ(counter.total(), 3);
        }
        r.change(s);
        // Settled again, so only the stamps' difference tells of the change.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        dorvan::Catalog changed;
        ASSERT_EQ(dorvan::openCatalog(s.path(), 1, changed), VESK_OK);
        EXPECT_EQ(
            folders(changed),
            (std::vector<std::string>{real + "/" + r.top, real + "/" + r.abc, real + "/" + r.ad}));
    }
}

}  // namespace
