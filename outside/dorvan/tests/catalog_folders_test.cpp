// What an opening of a catalog keeps of its folders: only those asked for, each resolved once.
#include <gtest/gtest.h>

#include <string>

#include "../src/catalog.h"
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
    // The path of the first folder asked for still holds after others were added.
    EXPECT_EQ(first, real + "/f1234");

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

}  // namespace
