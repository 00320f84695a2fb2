// Tests of the type-file cache against the sample catalog through the access library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "dorvan/dorvan.h"
#include "type_file_cache.h"

namespace {

namespace fs = std::filesystem;
using ferlix::FileHolder;
using ferlix::TypeFileCache;

// The IDs differ in how much they share. kVx200 and kHollenOther both begin 80 01 23 and part at
// byte 3, so they agree at scope 3 but not at scope 6. kNobody already differs at byte 1 and is
// left with scope 0.
const uint8_t kVx200[8] = {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
const uint8_t kHollenOther[8] = {0x80, 0x01, 0x23, 0x77, 0x77, 0x00, 0x00, 0x00};
const uint8_t kNobody[8] = {0x80, 0x0F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};

// Each test gets a fresh copy of the sample folder and so cannot change the samples themselves.
// The process ID in the folder name keeps test processes that run at the same time apart.
class SampleCacheTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ferlix-samples-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir, fs::copy_options::recursive);
        cache = std::make_unique<TypeFileCache>(lock);
        cache->SetCatalogDirectory(dir.string());
    }
    void TearDown() override {
        // The cache goes first, so that it holds no file open in the folder being removed.
        cache.reset();
        fs::remove_all(dir);
    }
    // The node kinds of a tree in walk order.
    static std::vector<uint32_t> Kinds(uint32_t tree) {
        std::vector<uint32_t> kinds;
        uint16_t size = 0;
        uint32_t nodes = 0;
        // A failed scan gives an empty list, which looks the same as a tree without nodes.
        if (VeskScanTypeTree(tree, &size, &nodes) != 0) {
            return kinds;
        }
        uint32_t kind = 0;
        // The walk goes on while the read returns 22. Any other status, an error as well as the
        // end of the tree, stops it with the kinds gathered so far.
        while (VeskReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr) == 22) {
            kinds.push_back(kind);
        }
        return kinds;
    }
    fs::path dir;
    // Declared before the cache, which is built on it, so that it is destroyed after it.
    ferlix::ManagerLock lock;
    std::unique_ptr<TypeFileCache> cache;
};

TEST_F(SampleCacheTest, FilesByProgramIdTakeTheHighestScope) {
    struct Case {
        const uint8_t* pid;
        int32_t code, scope;
        const char* type;
        const char* format;
    };
    const Case cases[] = {
        {kVx200, FMT_OK, 6, "vx200.typ", "vx200.fmt"},
        {kHollenOther, FMT_OK, 3, "hollen.typ", "hollen.fmt"},
        {kNobody, FMT_OK, 0, "stdtypes.typ", "stdtypes.fmt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Starts at a value no case expects, so a lookup that leaves it unset fails the check.
        int32_t scope = -9;
        std::string type, format;
        EXPECT_EQ(cache->GetFilesByProgramId(c.pid, &scope, &type, &format), c.code);
        EXPECT_EQ(scope, c.scope);
        EXPECT_EQ(fs::path(type).filename(), c.type);
        EXPECT_EQ(fs::path(format).filename(), c.format);
    }
    // A folder that does not exist gives the same code as an ID that is not listed.
    cache->SetCatalogDirectory((dir / "nowhere").string());
    int32_t scope = 0;
    std::string type;
    EXPECT_EQ(cache->GetFilesByProgramId(kVx200, &scope, &type, nullptr), FMT_NOT_IN_CATALOG);
}

TEST_F(SampleCacheTest, SharedByHoldersAndReleased) {
    FileHolder a = cache->GetTypeFileByProgramId(kHollenOther, 3);
    ASSERT_TRUE(a.valid()) << a.status();
    FileHolder b = cache->GetTypeFileByProgramId(kVx200, 3);  // same manufacturer
    EXPECT_EQ(a.handle(), b.handle());
    // The catalog names the file by the same path: one entry.
    FileHolder byPath = cache->GetTypeFileByPath((dir / "hollen/hollen.typ").string());
    EXPECT_EQ(byPath.handle(), a.handle());
    // One entry counts all three holders, whether they found it by program ID or by path.
    EXPECT_EQ(byPath.entry()->references, 3);
    EXPECT_EQ(cache->TypeFileCount(), 1u);
    // Copied out because it probes the library below, after the holders have let go.
    uint32_t handle = a.handle();
    a.Release();
    b.Release();
    EXPECT_EQ(VeskGetNVT(handle, 1, nullptr), 0);  // still held
    byPath.Release();
    EXPECT_EQ(cache->TypeFileCount(), 0u);
    EXPECT_EQ(VeskGetNVT(handle, 1, nullptr), 1);  // closed
    FileHolder missing = cache->GetTypeFileByPath((dir / "none.typ").string());
    EXPECT_FALSE(missing.valid());
    EXPECT_NE(missing.status(), 0);
}

TEST_F(SampleCacheTest, ReferencesAcrossFilesAndScopes) {
    FileHolder vx = cache->GetTypeFileByPath((dir / "hollen/vx200/vx200.typ").string());
    ASSERT_TRUE(vx.valid());
    // Opening by path does not tell the cache whose file this is; the identity has to be recorded
    // before references are resolved against it.
    cache->RecordIdentity(vx, kVx200, 6);
    uint32_t tree = 0;
    ASSERT_EQ(VeskGetNVT(vx.handle(), 1, &tree), 0);
    std::vector<uint32_t> before = Kinds(tree);
    // Kind 14 is a reference node. One must be present at first, or finding none afterwards would
    // prove nothing.
    ASSERT_NE(std::find(before.begin(), before.end(), 14u), before.end());
    // UNVT_vxReport refers to two manufacturer types, one of which refers to a standard type.
    ASSERT_EQ(cache->ResolveReferences(kVx200, tree), FMT_OK);
    std::vector<uint32_t> after = Kinds(tree);
    EXPECT_EQ(std::find(after.begin(), after.end(), 14u), after.end());
    // A graft puts a whole type in the place of one node, so the tree grows.
    EXPECT_GT(after.size(), before.size());
    VeskFreeTypeTree(tree);
    // The referenced files closed again with their last holder.
    EXPECT_EQ(cache->TypeFileCount(), 1u);
}

TEST_F(SampleCacheTest, KeepAliveKeepsReferencedFilesOpen) {
    cache->LockVeskFileCache();
    FileHolder vx = cache->GetTypeFileByPath((dir / "hollen/vx200/vx200.typ").string());
    cache->RecordIdentity(vx, kVx200, 6);
    uint32_t tree = 0;
    ASSERT_EQ(VeskGetNVT(vx.handle(), 1, &tree), 0);
    ASSERT_EQ(cache->ResolveReferences(kVx200, tree), FMT_OK);
    VeskFreeTypeTree(tree);
    EXPECT_EQ(cache->TypeFileCount(), 3u);  // vx200, hollen and the standard file
    // This closes the two files that the lock alone kept open; vx still holds the third.
    cache->UnLockVeskFileCache();
    EXPECT_EQ(cache->TypeFileCount(), 1u);
}

TEST_F(SampleCacheTest, EachLookupSeesTheCatalogTheDataFolderLeadsToThen) {
    // Users have the catalog folder as a link in the data folder, through which every lookup
    // takes the catalog again: a settled catalog that changes, or a link that moves, between
    // two lookups is seen by the second.
    const fs::path link = dir.string() + "-link";
    const fs::path other = dir.string() + "-other";
    fs::remove_all(other);
    // The copy has the same content, so only the path in an answer tells which catalog gave it.
    fs::copy(dir, other, fs::copy_options::recursive);
    fs::remove(link);
    fs::create_directory_symlink(dir, link);
    cache->SetCatalogDirectory(link.string());
    // Without the set's own type file the catalog answers with its manufacturer's.
    auto dropSet = [](const fs::path& catalog) {
        std::ifstream in(catalog / "vesk.cat", std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        const std::string entry = "name=\"vx200.typ\"";
        const size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos);
        // Cuts the whole element around the name, from the nearest '<' before it to the first '>'
        // after it.
        const size_t start = text.rfind('<', at);
        text.erase(start, text.find('>', at) + 1 - start);
        // The text is written beside the catalog and renamed over it, so a reader does not meet a
        // half-written file. The temporary stream closes at the end of this statement, before the
        // rename.
        std::ofstream(catalog / "next.cat", std::ios::binary) << text;
        fs::rename(catalog / "next.cat", catalog / "vesk.cat");
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        fs::path type;
    };
    // The steps run in order and build on each other: the last one edits the folder that the link
    // has led to since the third.
    const Step steps[] = {
        {"as installed", [] {}, dir / "hollen/vx200/vx200.typ"},
        {"unchanged", [] {}, dir / "hollen/vx200/vx200.typ"},
        {"the link moved",
         [&] {
             fs::remove(link);
             fs::create_directory_symlink(other, link);
         },
         other / "hollen/vx200/vx200.typ"},
        {"the catalog replaced", [&] { dropSet(other); }, other / "hollen/hollen.typ"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Long enough for the catalog to count as settled when it is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        for (int lookup = 0; lookup < 2; ++lookup) {
            int32_t scope = -1;
            std::string type;
            ASSERT_EQ(cache->GetFilesByProgramId(kVx200, &scope, &type, nullptr), FMT_OK);
            // The answer is the real path behind the link. The expected path is made canonical
            // too, as the temporary folder may itself lie behind a link.
            EXPECT_EQ(fs::path(type), fs::canonical(step.type));
        }
    }
    fs::remove(link);
    fs::remove_all(other);
}

TEST_F(SampleCacheTest, CatalogLockAndRefresh) {
    ASSERT_EQ(cache->LockCatalogOpen(), FMT_OK);
    EXPECT_TRUE(cache->HasCatalog());
    cache->UnLockCatalog();
    EXPECT_FALSE(cache->HasCatalog());
    EXPECT_EQ(cache->RefreshCatalog(), FMT_OK);
    cache->SetCatalogDirectory("");
    EXPECT_EQ(cache->LockCatalogOpen(), FMT_CATALOG_NOT_OPENED);
}

}  // namespace
