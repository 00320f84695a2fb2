// The catalog tree read through the access library, whatever the length of its folders' paths
// and of its items' names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog_tree.h"

namespace plentor {
namespace {

namespace fs = std::filesystem;

class CatalogTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "plentor-tree-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = fs::canonical(t).string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Makes a folder below the test's folder whose path is `length` bytes long.
    std::string folderOfLength(size_t length) const {
        std::string path = dir_;
        while (path.size() < length) {
            const size_t left = length - path.size();
            // A last name of at most 200 bytes; never one byte left over for a name of none.
            const size_t name = left <= 201 ? left - 1 : left < 203 ? 100 : 200;
            path += "/" + std::string(name, 'd');
        }
        fs::create_directories(path);
        return path;
    }

    std::string dir_;
};

/// Writes a set `name` into `folder` whose every item is called `item`.
void writeSet(const std::string& folder, const std::string& name, const std::string& item) {
    const char* head = "<head pid=\"80:04:56:21:00:00:00:00\" scope=\"4\" data=\"3.00\"/>";
    std::ofstream(folder + "/" + name + ".typ")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<types version=\"3.0\">" << head
        << "<nvt idx=\"1\" name=\"" << item << "\"><ulong/></nvt>"
        << "<cpt idx=\"1\" name=\"" << item << "\"><ulong/></cpt>"
        << "<enumset idx=\"1\" name=\"" << item << "\"><m v=\"0\" name=\"A\"/></enumset>"
        << "</types>\n";
    std::ofstream(folder + "/" + name + ".fpt")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles version=\"3.0\">" << head
        << "<fpt idx=\"1\" key=\"20200\" name=\"" << item << "\" principal=\"1\">"
        << "<nv name=\"nvoA\" mandatory=\"1\" type=\"4:1\" dir=\"out\"/></fpt></profiles>\n";
}

TEST_F(CatalogTreeTest, LongFolderPathsAndItemNamesComeWhole) {
    // Paths and names were read into buffers of 1024 and 256 bytes: a set in a deeper folder
    // was left out of the tree and the folder's row cut, a longer name was cut.
    const struct {
        size_t folder;
        size_t set;
        size_t item;
    } cases[] = {
        {200, 8, 20},      {1000, 8, 255},  // every path and name fitted
        {1014, 4, 256},     // the files' paths of 1023 bytes fitted, the name did not
        {1015, 4, 300},     // paths of 1024 bytes
        {1100, 200, 1023},  // the folder's path too
        {3800, 200, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("folder " + std::to_string(c.folder) + ", item " + std::to_string(c.item));
        const std::string folder = folderOfLength(c.folder);
        ASSERT_EQ(folder.size(), c.folder);
        const std::string set(c.set, 's');
        const std::string item(c.item, 'i');
        writeSet(folder, set, item);
        std::string err;
        ASSERT_TRUE(createCatalog(folder, &err)) << err;
        TreeNode root;
        ASSERT_TRUE(readCatalogTree(folder, &root, &err)) << err;
        ASSERT_EQ(root.children.size(), 1u);
        const TreeNode& shown = root.children[0];
        EXPECT_EQ(shown.label, folder);
        ASSERT_EQ(shown.children.size(), 1u);
        const TreeNode& s = shown.children[0];
        EXPECT_EQ(s.label, set);
        EXPECT_EQ(s.setPath, folder + "/" + set);
        std::vector<std::string> items;
        for (const TreeNode& kind : s.children) {
            for (const TreeNode& i : kind.children) {
                items.push_back(kind.label + ": " + i.text2);
            }
        }
        EXPECT_EQ(items,
                  (std::vector<std::string>{
                      "Network Variable Types: " + item, "Configuration Property Types: " + item,
                      "Functional Profiles: " + item, "Enumerations: " + item}));
        for (const auto& entry : fs::directory_iterator(dir_)) {
            fs::remove_all(entry.path());
        }
    }
}

TEST_F(CatalogTreeTest, CopiesOfASetInTwoFoldersAreTwoSets) {
    // Sets were told apart by program ID and scope alone: a copy's files were shown as the
    // first folder's set and its own folder stayed empty.
    const std::string first = dir_ + "/first";
    const std::string copy = dir_ + "/copy";
    fs::create_directories(first);
    fs::create_directories(copy);
    writeSet(first, "mine", "nvoOne");
    writeSet(copy, "mine", "nvoTwo");
    std::ofstream(dir_ + "/vesk.cat") << "<catalog version=\"1.0\"><folder path=\"first\"/>"
                                         "<folder path=\"copy\"/></catalog>";
    std::string err;
    ASSERT_TRUE(createCatalog(dir_, &err)) << err;
    TreeNode root;
    ASSERT_TRUE(readCatalogTree(dir_, &root, &err)) << err;
    ASSERT_EQ(root.children.size(), 2u);
    for (const auto& shownSet : {std::pair{first, "nvoOne"}, std::pair{copy, "nvoTwo"}}) {
        const std::string& folder = shownSet.first;
        const std::string name = shownSet.second;
        SCOPED_TRACE(folder);
        auto shown = std::find_if(root.children.begin(), root.children.end(),
                                  [&](const TreeNode& n) { return n.label == folder; });
        ASSERT_NE(shown, root.children.end());
        ASSERT_EQ(shown->children.size(), 1u);
        const TreeNode& set = shown->children[0];
        EXPECT_EQ(set.setPath, folder + "/mine");
        std::vector<std::string> items;
        for (const TreeNode& kind : set.children) {
            for (const TreeNode& i : kind.children) {
                items.push_back(kind.label + ": " + i.text2);
            }
        }
        EXPECT_EQ(items,
                  (std::vector<std::string>{
                      "Network Variable Types: " + name, "Configuration Property Types: " + name,
                      "Functional Profiles: " + name, "Enumerations: " + name}));
    }
}

}  // namespace
}  // namespace plentor
