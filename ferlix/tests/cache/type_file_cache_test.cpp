// Tests of the type-file cache against an in-memory access library.
#include <gtest/gtest.h>

#include "fake_vesk.h"
#include "type_file_cache.h"

namespace {

using ferlix::FileHolder;
using ferlix::TypeFileCache;

// kStd is looked up at scope 0 and kMfr at scope 3, the two scopes that the fixture's catalog
// lists.
const uint8_t kStd[8] = {0x90, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kMfr[8] = {0x90, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// The fake library keeps its state globally, so each test starts by resetting it and then gets a
// cache over two small type files and a catalog of three rows. TearDown makes every test a check
// for leaked handles as well.
class CacheTest : public testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        auto& s = fake::state();
        // Each file maps a type index to its nodes in walk order, and each node begins with its
        // kind. Kind 14 is a reference, followed by scope and index: type 2 here has a root of
        // kind 9, a node of kind 2 and a reference to type 1 of scope 0, which is the single node
        // of kind 5.
        s.files["/t/std.typ"] = {{1, {{5}}}, {2, {{9}, {2}, {14, 0, 1}}}};
        s.files["/t/mfr.typ"] = {{1, {{9}, {14, 0, 1}, {14, 3, 2}}},
                                 {2, {{2}}},
                                 {3, {{9}, {14, 3, 3}}},  // refers to itself
                                 {4, {{14, 3, 9}}},       // refers to a missing type
                                 {5, {{14, 5, 1}}}};      // to a scope nobody lists
        // A row holds a program ID, its scope, the kind of file and the path; 3 goes with the type
        // files and 5 with the format file. The manufacturer has no format file, which
        // GetFilesByProgramId relies on.
        s.catalog = {{{0x90, 0, 0, 0, 0, 0, 0, 0}, 0, 3, "/t/std.typ"},
                     {{0x90, 0, 0, 0, 0, 0, 0, 0}, 0, 5, "/t/std.fmt"},
                     {{0x90, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 3, 3, "/t/mfr.typ"}};
        cache = std::make_unique<TypeFileCache>(lock, fake::calls());
        cache->SetCatalogDirectory("/t");
    }
    void TearDown() override {
        // Destroying the cache closes what it still has open, so the handles can be counted only
        // after this.
        cache.reset();
        EXPECT_TRUE(fake::state().openFiles.empty()) << "every handle closed";
    }
    ferlix::ManagerLock lock;
    std::unique_ptr<TypeFileCache> cache;
};

TEST(ProgramIdMatch, Table) {
    struct Case {
        uint8_t a[8];
        uint8_t b[8];
        int32_t scope;
        bool match;
    };
    // The rows pin down which bytes count at each scope. Scope 0 compares nothing, scope 1 bytes 3
    // and 4, and scope 2 byte 5 as well. Scope 3 takes bytes 1 and 2 with the low half of byte 0,
    // so 9A agrees with 8A but not with 8B. Scopes 4 to 6 narrow that further, and beyond 6 even
    // equal IDs do not match.
    const Case cases[] = {
        {{0x90, 1, 2, 3, 4, 5, 6, 7}, {0x80, 9, 9, 9, 9, 9, 9, 9}, 0, true},
        {{0x90, 1, 2, 3, 4, 5, 6, 7}, {0x80, 9, 9, 3, 4, 9, 9, 9}, 1, true},
        {{0x90, 1, 2, 3, 4, 5, 6, 7}, {0x80, 9, 9, 3, 5, 9, 9, 9}, 1, false},
        {{0x90, 1, 2, 3, 4, 5, 6, 7}, {0x80, 9, 9, 3, 4, 5, 9, 9}, 2, true},
        {{0x90, 1, 2, 3, 4, 5, 6, 7}, {0x80, 9, 9, 3, 4, 6, 6, 7}, 2, false},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x8A, 1, 2, 9, 9, 9, 9, 9}, 3, true},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x8B, 1, 2, 3, 4, 5, 6, 7}, 3, false},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 9, 9, 9}, 4, true},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 5, 9, 9}, 5, true},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 5, 9, 7}, 6, true},  // byte 6 ignored
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 5, 6, 8}, 6, false},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 5, 6, 7}, 7, false},
        {{0x9A, 1, 2, 3, 4, 5, 6, 7}, {0x9A, 1, 2, 3, 4, 5, 6, 7}, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        EXPECT_EQ(ferlix::ProgramIdsMatch(c.a, c.scope, c.b, c.scope), c.match);
    }
    // The scopes themselves must be equal: the same ID on both sides fails here, although at scope
    // 0 any two IDs agree.
    EXPECT_FALSE(ferlix::ProgramIdsMatch(kStd, 0, kStd, 1));
}

TEST_F(CacheTest, SamePathIsOneEntryClosedOnce) {
    {
        FileHolder a = cache->GetTypeFileByPath("/t/std.typ");
        FileHolder b = cache->GetTypeFileByPath("/t/std.typ");
        ASSERT_TRUE(a.valid());
        EXPECT_EQ(a.handle(), b.handle());
        EXPECT_EQ(a.entry()->references, 2);
        EXPECT_EQ(fake::state().fileOpens, 1);
        EXPECT_EQ(cache->TypeFileCount(), 1u);
        // The levels are set once, when the file is opened, with 16 before 15. The second holder
        // shares the entry and adds nothing to the list.
        const std::vector<uint32_t> levels = {16, 15};
        EXPECT_EQ(fake::state().extendedLevels[a.handle()], levels);
        // Copying a holder counts as a reference too, so the count goes from 2 to 3. After the
        // release of a, two holders are left and nothing closes until the block ends.
        FileHolder c = a;
        EXPECT_EQ(a.entry()->references, 3);
        a.Release();
        EXPECT_EQ(fake::state().closes, 0);
    }
    EXPECT_EQ(fake::state().closes, 1);
    EXPECT_EQ(cache->TypeFileCount(), 0u);
    // The entry went with its last holder, so the same path has to be opened a second time.
    FileHolder again = cache->GetTypeFileByPath("/t/std.typ");
    EXPECT_EQ(fake::state().fileOpens, 2);
}

TEST_F(CacheTest, MissingFileGivesItsStatus) {
    FileHolder h = cache->GetTypeFileByPath("/t/none.typ");
    EXPECT_FALSE(h.valid());
    // The holder carries the library's own status, and a failed open leaves no entry behind.
    EXPECT_EQ(h.status(), 4);
    EXPECT_EQ(cache->TypeFileCount(), 0u);
}

TEST_F(CacheTest, KeepAliveHoldsFilesUntilTheLastUnlock) {
    cache->LockVeskFileCache();
    // Locks are counted: with two taken, the first unlock below goes from 2 to 1 and must not
    // close anything.
    cache->LockVeskFileCache();
    uint32_t handle = 0;
    {
        FileHolder h = cache->GetTypeFileByPath("/t/std.typ");
        handle = h.handle();
    }
    // The last holder is gone, yet the file stays open because of the locks.
    EXPECT_EQ(fake::state().closes, 0);
    {
        FileHolder h = cache->GetTypeFileByPath("/t/std.typ");
        // The idle file is handed out again under its old handle, without another open.
        EXPECT_EQ(h.handle(), handle);
    }
    EXPECT_EQ(fake::state().fileOpens, 1);
    cache->UnLockVeskFileCache();
    EXPECT_EQ(fake::state().closes, 0);
    EXPECT_EQ(cache->GetCacheLockCount(), 1);
    cache->UnLockVeskFileCache();
    // The step from 1 to 0 closes the files that nobody holds.
    EXPECT_EQ(fake::state().closes, 1);
    cache->UnLockVeskFileCache();  // below zero stays zero
    EXPECT_EQ(cache->GetCacheLockCount(), 0);
}

TEST_F(CacheTest, Catalog) {
    // Makes the first attempt fail, so that the cache has to fall back to opening the catalog
    // read-write.
    fake::state().readOnlyCatalogFails = true;
    {
        FileHolder c = cache->GetCatalog();
        ASSERT_TRUE(c.valid());
        EXPECT_EQ(c.entry()->path, "VESK.CAT");
        EXPECT_TRUE(c.entry()->isCatalog);
        const std::vector<uint8_t> modes = {1, 0};  // read-only first, then read-write
        EXPECT_EQ(fake::state().catalogModes, modes);
        FileHolder d = cache->GetCatalog();
        // Both opens belong to the first request, one for each mode. The second request shares the
        // catalog that is already open.
        EXPECT_EQ(fake::state().catalogOpens, 2);
    }
    // Without a lock the catalog closes with its last holder, just as a type file does.
    EXPECT_FALSE(cache->HasCatalog());
    fake::state().catalogExists = false;
    FileHolder none = cache->GetCatalog();
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.status(), 4);
    cache->SetCatalogDirectory("");
    EXPECT_EQ(cache->GetCatalog().status(), 4);
}

TEST_F(CacheTest, LockCatalogOpen) {
    ASSERT_EQ(cache->LockCatalogOpen(), FMT_OK);
    { FileHolder c = cache->GetCatalog(); }
    // The holder above came and went, and the lock alone still keeps the catalog open.
    EXPECT_TRUE(cache->HasCatalog());
    EXPECT_EQ(cache->LockCatalogOpen(), FMT_OK);
    EXPECT_EQ(fake::state().catalogOpens, 1);
    // One unlock is enough after two locks: unlike the lock on the file cache, this one does not
    // count.
    cache->UnLockCatalog();
    EXPECT_FALSE(cache->HasCatalog());
    cache->SetCatalogDirectory("");
    EXPECT_EQ(cache->LockCatalogOpen(), FMT_CATALOG_NOT_OPENED);
}

TEST_F(CacheTest, ByProgramIdUsesOpenFilesThenTheCatalog) {
    FileHolder byPath = cache->GetTypeFileByPath("/t/mfr.typ");
    cache->RecordIdentity(byPath, kMfr, 3);
    // Shares with kMfr what scope 3 compares, the low half of byte 0 and bytes 1 and 2, and
    // differs in the rest. The open file therefore serves it, and the catalog is not opened.
    uint8_t other[8] = {0x80, 0x00, 0x01, 0x02, 0x99, 0x99, 0x99, 0x99};
    FileHolder same = cache->GetTypeFileByProgramId(other, 3);
    ASSERT_TRUE(same.valid());
    EXPECT_EQ(same.handle(), byPath.handle());
    EXPECT_EQ(fake::state().catalogOpens, 0);
    cache->RecordIdentity(byPath, kStd, 0);  // only while unknown
    EXPECT_EQ(byPath.entry()->scope, 3);

    FileHolder std0 = cache->GetTypeFileByProgramId(kStd, 0);
    ASSERT_TRUE(std0.valid());
    EXPECT_EQ(std0.entry()->path, "/t/std.typ");
    // A file found through the catalog takes its scope from the lookup, so it needs no
    // RecordIdentity.
    EXPECT_EQ(std0.entry()->scope, 0);
    EXPECT_EQ(fake::state().extendedLevels[std0.handle()].size(), 2u);
    // The standard file is open and has this very ID, but at scope 0. It does not answer for
    // another scope, and the catalog lists none for 1 or 9.
    EXPECT_EQ(cache->GetTypeFileByProgramId(kStd, 1).valid(), false);
    EXPECT_EQ(cache->GetTypeFileByProgramId(kStd, 9).valid(), false);
}

TEST_F(CacheTest, GetFilesByProgramId) {
    int32_t scope = 0;
    std::string type, format;
    EXPECT_EQ(cache->GetFilesByProgramId(kMfr, &scope, &type, &format), FMT_OK);
    EXPECT_EQ(scope, 3);
    EXPECT_EQ(type, "/t/mfr.typ");
    // The scope of the type file decides for both paths. kMfr also matches the standard set, yet
    // its format path stays empty instead of falling back to /t/std.fmt at scope 0.
    EXPECT_EQ(format, "");
    EXPECT_EQ(cache->GetFilesByProgramId(kStd, &scope, &type, &format), FMT_OK);
    EXPECT_EQ(scope, 0);
    EXPECT_EQ(format, "/t/std.fmt");
    // Every program ID has the standard set at scope 0; without it an unknown ID is not listed.
    uint8_t unknown[8] = {0x91, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(cache->GetFilesByProgramId(unknown, &scope, &type, &format), FMT_OK);
    EXPECT_EQ(scope, 0);
    // Leaves the manufacturer's row as the only one, so that no scope 0 entry can catch the
    // unknown ID.
    fake::state().catalog.resize(1);
    fake::state().catalog[0] = {
        {0x90, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 3, 3, "/t/mfr.typ"};
    EXPECT_EQ(cache->GetFilesByProgramId(unknown, &scope, &type, &format), FMT_NOT_IN_CATALOG);
    // A search that went through the scopes without a find leaves -1 and clears the path of the
    // lookup before it. When the catalog does not open at all, as below, the scope is left at 6.
    EXPECT_EQ(scope, -1);
    EXPECT_EQ(type, "");
    fake::state().catalogExists = false;
    EXPECT_EQ(cache->GetFilesByProgramId(kMfr, &scope, &type, &format), FMT_NOT_IN_CATALOG);
    EXPECT_EQ(scope, 6);
}

TEST_F(CacheTest, LongPathsAreAFailedSearchNotACutPath) {
    // The prefix and the suffix add seven characters to kMaxPath of them, so the path is over the
    // limit. It must count as not found, since a shortened path could name a different file.
    std::string longPath = "/t/" + std::string(TypeFileCache::kMaxPath, 'x') + ".typ";
    fake::state().catalog = {{{0x90, 0, 0, 0, 0, 0, 0, 0}, 0, 3, longPath}};
    int32_t scope = 0;
    std::string type;
    EXPECT_EQ(cache->GetFilesByProgramId(kStd, &scope, &type, nullptr), FMT_NOT_IN_CATALOG);
    EXPECT_EQ(type, "");
}

TEST_F(CacheTest, RefreshCatalog) {
    EXPECT_EQ(cache->RefreshCatalog(), FMT_OK);
    EXPECT_EQ(fake::state().refreshes, 1);
    // The last open was made with mode 0, read-write, which a refresh needs in order to write the
    // catalog.
    EXPECT_EQ(fake::state().catalogModes.back(), 0);
    fake::state().catalogExists = false;
    // The library's status is added to FMT_RESOURCE_FILE_ERROR: the missing catalog gives 4, and
    // 202 + 4 is 206.
    EXPECT_EQ(cache->RefreshCatalog(), 206);
    cache->SetCatalogDirectory("");
    EXPECT_EQ(cache->RefreshCatalog(), 206);
}

// One tree to resolve and what is left of it. The kinds and the size are compared only on success,
// since a failure may leave the tree partly resolved; the root's kind is checked in both cases.
struct ResolveCase {
    const char* name;
    const uint8_t* pid;
    std::vector<fake::Node> tree;
    int32_t expected;
    std::vector<uint32_t> kindsAfter;
    uint32_t rootKind;  // of the tree as it is left, whose root is always known here
    uint16_t rootSize;  // (the fake's size is its node count) only checked on success
};

TEST_F(CacheTest, ResolveReferences) {
    // In the chain, {14, 3, 1} is replaced by the manufacturer's type 1, which is 9 and two
    // references. Those become 5 from the standard file and 2 from the manufacturer's own, giving
    // 9, 5, 2. The type that refers to itself is grafted once before the loop is noticed, so its
    // root is already 9. The last two fail before any graft and keep 14 as the root.
    const ResolveCase cases[] = {
        {"no references", kStd, {{9}, {2}}, FMT_OK, {9, 2}, 9, 2},
        {"standard reference", kStd, {{9}, {14, 0, 1}}, FMT_OK, {9, 5}, 9, 2},
        {"chain across scopes", kMfr, {{14, 3, 1}}, FMT_OK, {9, 5, 2}, 9, 3},
        {"nested in the graft", kStd, {{14, 0, 2}}, FMT_OK, {9, 2, 5}, 9, 3},
        {"refers to itself", kMfr, {{14, 3, 3}}, FMT_INVALID_TYPE_FILE, {}, 9, 0},
        {"missing type", kMfr, {{14, 3, 9}}, 206, {}, 14, 0},
        {"no file for the scope", kMfr, {{14, 5, 1}}, FMT_TYPE_FILE_NOT_OPENED, {}, 14, 0},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t tree = fake::makeTree(c.tree);
        ferlix::TreeRoot root;
        EXPECT_EQ(cache->ResolveReferences(c.pid, tree, &root), c.expected);
        EXPECT_TRUE(root.known);
        EXPECT_EQ(root.kind, c.rootKind);
        if (c.expected == FMT_OK) {
            std::vector<uint32_t> kinds;
            for (const fake::Node& n : fake::state().trees[tree]) {
                kinds.push_back(n.kind);
            }
            EXPECT_EQ(kinds, c.kindsAfter);
            EXPECT_EQ(root.size, c.rootSize);
        }
        // The tree belongs to the test, whether or not it was resolved, so the test removes it.
        fake::state().trees.erase(tree);
    }
}

TEST_F(CacheTest, TreeWithoutReferencesOpensNothing) {
    uint32_t tree = fake::makeTree({{9}, {2}, {5}});
    // Files are looked up only when a reference is met, so a tree without one costs no open at
    // all.
    EXPECT_EQ(cache->ResolveReferences(kStd, tree), FMT_OK);
    EXPECT_EQ(fake::state().fileOpens, 0);
    EXPECT_EQ(fake::state().catalogOpens, 0);
}

TEST_F(CacheTest, FailingReferenceCallsAreFailures) {
    uint32_t tree = fake::makeTree({{14, 0, 1}});
    fake::state().referenceDetailsStatus = 21;
    // The status 21 is passed on as 202 + 21 = 223, and the failed graft below as 202 + 23 = 225.
    // The value 22 set in between is the one that lets the call count as done.
    EXPECT_EQ(cache->ResolveReferences(kStd, tree), 223);
    fake::state().referenceDetailsStatus = 22;
    fake::state().graftStatus = 23;
    ferlix::TreeRoot root;
    EXPECT_EQ(cache->ResolveReferences(kStd, tree, &root), 225);
    EXPECT_FALSE(root.known);  // a graft that failed may have left the tree changed
    // The root is passed in again to show that a tree that cannot be read leaves it unknown. The
    // code is 202 + 1 = 203.
    EXPECT_EQ(cache->ResolveReferences(kStd, 999, &root), 203);  // no such tree
    EXPECT_FALSE(root.known);
}

TEST_F(CacheTest, AReferencesFileThatCannotBeOpenedIsNamed) {
    struct Case {
        const char* what;
        uint16_t type;  // of /t/mfr.typ
        const char* failing;
        iFmtCode code;
        ferlix::UnreadTypeFile unread;
    };
    // Only a file that was tried and did not open is reported, with its path and status. The
    // second case makes /t/mfr.typ fail as well, but that file is already open and its type refers
    // to itself, so the failure is never met and the report stays empty.
    const Case cases[] = {
        {"the catalog's file does not open",
         1,
         "/t/std.typ",
         FMT_TYPE_FILE_NOT_OPENED,
         {"/t/std.typ", 7}},
        {"its own, already open, is no file to open", 3, "/t/mfr.typ", FMT_INVALID_TYPE_FILE, {}},
        {"no file listed", 5, nullptr, FMT_TYPE_FILE_NOT_OPENED, {}},
        {"no such type in a file that opened",
         4,
         nullptr,
         static_cast<iFmtCode>(FMT_RESOURCE_FILE_ERROR + 4),
         {}},
        {"every file opens", 1, nullptr, FMT_OK, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The statuses outlast a case, so they are cleared before mfr.typ is opened. The new
        // failure is set only after that open, or the second case could not get its file.
        fake::state().openStatus.clear();
        FileHolder mfr = cache->GetTypeFileByPath("/t/mfr.typ");
        ASSERT_TRUE(mfr.valid());
        cache->RecordIdentity(mfr, kMfr, 3);
        if (c.failing != nullptr) {
            fake::state().openStatus[c.failing] = 7;
        }
        uint32_t tree = 0;
        ASSERT_EQ(fake::calls().GetNVT(mfr.handle(), c.type, &tree), 0);
        ferlix::UnreadTypeFile unread;
        // The root is not wanted here, and a null pointer leaves it out.
        EXPECT_EQ(cache->ResolveReferences(kMfr, tree, nullptr, &unread), c.code);
        EXPECT_EQ(unread.path, c.unread.path);
        EXPECT_EQ(unread.status, c.unread.status);
        fake::state().trees.erase(tree);
    }
    // Asked directly, the lookup names it the same way, and a lookup that finds it open does not.
    fake::state().openStatus["/t/std.typ"] = 13;
    ferlix::UnreadTypeFile unread;
    EXPECT_FALSE(cache->GetTypeFileByProgramId(kStd, 0, &unread).valid());
    EXPECT_EQ(unread.path, "/t/std.typ");
    EXPECT_EQ(unread.status, 13);
    // The report is optional: with a null pointer the lookup fails just the same.
    EXPECT_FALSE(cache->GetTypeFileByProgramId(kStd, 0, nullptr).valid());
}

// A reference left unresolved for another reason than a file that does not open says what it
// could not resolve and why, for the listing; the code stays the lookup's.
TEST_F(CacheTest, AReferenceLeftUnresolvedSaysWhy) {
    struct Case {
        const char* what;
        uint16_t type;  // of /t/mfr.typ
        const char* folder;
        bool catalogExists;
        iFmtCode code;
        const char* unresolved;
    };
    // The first three cases fail on the way to a file, so they share one code and differ only in
    // the text. The next two concern the manufacturer's own file, which is already open: a missing
    // type, with the library's status 4 at the end of the text, and a loop. The last refers to
    // nothing and leaves the text empty.
    const Case cases[] = {
        {"no catalog folder", 1, "", true, FMT_TYPE_FILE_NOT_OPENED,
         "Cannot resolve its reference to scope 0, type 1: No catalog folder is set."},
        {"the catalog does not open", 1, "/t", false, FMT_TYPE_FILE_NOT_OPENED,
         "Cannot resolve its reference to scope 0, type 1: Cannot open the catalog in /t: 4"},
        {"no file listed", 5, "/t", true, FMT_TYPE_FILE_NOT_OPENED,
         "Cannot resolve its reference to scope 5, type 1: The catalog in /t lists no type file "
         "of program ID 90:00:01:02:03:04:05:06 for scope 5."},
        {"no such type", 4, "/t", true, static_cast<iFmtCode>(206),
         "Cannot resolve its reference to scope 3, type 9: The type file /t/mfr.typ has no type "
         "of that index: 4"},
        {"refers to itself", 3, "/t", true, FMT_INVALID_TYPE_FILE,
         "Cannot resolve its reference to scope 3, type 3: The type refers to itself."},
        {"every reference resolved", 2, "/t", true, FMT_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileHolder mfr = cache->GetTypeFileByPath("/t/mfr.typ");
        ASSERT_TRUE(mfr.valid());
        cache->RecordIdentity(mfr, kMfr, 3);
        // Set only after mfr.typ is open and identified, so the cases that stay within scope 3
        // find that file without the catalog.
        cache->SetCatalogDirectory(c.folder);
        fake::state().catalogExists = c.catalogExists;
        uint32_t tree = 0;
        ASSERT_EQ(fake::calls().GetNVT(mfr.handle(), c.type, &tree), 0);
        ferlix::UnreadTypeFile unread;
        EXPECT_EQ(cache->ResolveReferences(kMfr, tree, nullptr, &unread), c.code);
        // No path is reported here, as none of these cases has a file that was tried and did not
        // open.
        EXPECT_FALSE(unread.known());
        EXPECT_EQ(unread.unresolved, c.unresolved);
        fake::state().trees.erase(tree);
    }
    // A file that does not open is named as such, not as unresolved.
    cache->SetCatalogDirectory("/t");
    fake::state().catalogExists = true;
    fake::state().openStatus["/t/std.typ"] = 7;
    FileHolder mfr = cache->GetTypeFileByPath("/t/mfr.typ");
    uint32_t tree = 0;
    ASSERT_EQ(fake::calls().GetNVT(mfr.handle(), 1, &tree), 0);
    ferlix::UnreadTypeFile unread;
    // No identity was recorded this time. It is not needed, because the first reference of type 1
    // goes to scope 0 and fails before the one to scope 3 is reached.
    EXPECT_EQ(cache->ResolveReferences(kMfr, tree, nullptr, &unread), FMT_TYPE_FILE_NOT_OPENED);
    EXPECT_EQ(unread.path, "/t/std.typ");
    EXPECT_EQ(unread.unresolved, "");
    fake::state().trees.erase(tree);
}

TEST_F(CacheTest, CatalogUseOpensTheCatalogOnceAndClosesItAtTheEnd) {
    {
        ferlix::CatalogUse outer(*cache);
        EXPECT_EQ(fake::state().catalogOpens, 0);  // nothing asked yet
        {
            // Uses nest: the end of the inner one leaves the catalog open, because the outer one
            // is still in effect.
            ferlix::CatalogUse inner(*cache);
            uint32_t tree = fake::makeTree({{14, 0, 1}});
            ASSERT_EQ(cache->ResolveReferences(kStd, tree), FMT_OK);
            fake::state().trees.erase(tree);
        }
        // The standard file went with its last holder; the catalog stays for the outer use.
        uint32_t tree = fake::makeTree({{14, 0, 1}});
        ASSERT_EQ(cache->ResolveReferences(kStd, tree), FMT_OK);
        fake::state().trees.erase(tree);
        EXPECT_EQ(fake::state().catalogOpens, 1);
        // A use keeps only the catalog open. The standard file closed after the first tree and was
        // opened again for the second.
        EXPECT_EQ(fake::state().fileOpens, 2);
        EXPECT_TRUE(cache->HasCatalog());
    }
    EXPECT_FALSE(cache->HasCatalog());
    { FileHolder c = cache->GetCatalog(); }
    // Once the outermost use is over, a request opens the catalog for itself and closes it again.
    EXPECT_EQ(fake::state().catalogOpens, 2);
}

TEST_F(CacheTest, CatalogUseTriesAFailedCatalogOnce) {
    fake::state().catalogExists = false;
    {
        ferlix::CatalogUse use(*cache);
        for (int i = 0; i < 3; ++i) {
            uint32_t tree = fake::makeTree({{14, 0, 1}});
            // All three rounds fail, but only the first one tries to open the catalog; the others
            // take over its failure.
            EXPECT_EQ(cache->ResolveReferences(kStd, tree), FMT_TYPE_FILE_NOT_OPENED);
            fake::state().trees.erase(tree);
        }
        EXPECT_EQ(cache->GetCatalog().status(), 4);
        EXPECT_EQ(fake::state().catalogOpens, 2);  // read-only, then read-write
        fake::state().catalogExists = true;
        // The catalog could be opened now, but within the use the earlier failure stands.
        EXPECT_FALSE(cache->GetCatalog().valid());
        cache->SetCatalogDirectory("/t");  // a new folder is tried again
        EXPECT_TRUE(cache->GetCatalog().valid());
        EXPECT_EQ(fake::state().catalogOpens, 3);
    }
    fake::state().catalogExists = false;
    EXPECT_FALSE(cache->GetCatalog().valid());
    fake::state().catalogExists = true;
    EXPECT_TRUE(cache->GetCatalog().valid());  // the use is over: every request tries
    // Three opens came from the use, two from the failed request after it in both modes, and one
    // from the request that worked.
    EXPECT_EQ(fake::state().catalogOpens, 6);
}

// One binding of the manufacturer's file with what a format file keeps, resolving one reference
// to a type of `scope` and `index`.
int32_t KeptBinding(TypeFileCache& cache, ferlix::KeptFiles& kept, uint8_t scope = 0,
                    uint16_t index = 1) {
    // Locals are destroyed in reverse order: the holder lets go first, then the use of the
    // catalog, and the keeping ends last. The file and the catalog are thus released while `kept`
    // can still take them over.
    ferlix::KeepingUse keeping(cache, kept);
    ferlix::CatalogUse use(cache);
    FileHolder own = cache.GetTypeFileByPath("/t/mfr.typ");
    // Without this a reference to scope 3 would not find its way back to the file just opened.
    cache.RecordIdentity(own, kMfr, 3);
    uint32_t tree = fake::makeTree({{14, scope, index}});
    const int32_t code = cache.ResolveReferences(kMfr, tree);
    fake::state().trees.erase(tree);
    return code;
}

TEST_F(CacheTest, KeptFilesComeBackAtTheNextBindingAndAreUnlistedBetween) {
    ferlix::KeptFiles kept(*cache);
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    // Between bindings the cache lists nothing and closes nothing.
    EXPECT_EQ(cache->TypeFileCount(), 0u);
    EXPECT_FALSE(cache->HasCatalog());
    // Kept files stay open in the library although the cache no longer lists them, which is what
    // spares the next binding from opening them.
    EXPECT_EQ(fake::state().openFiles.size(), 3u);  // mfr.typ, the catalog, std.typ
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    EXPECT_EQ(fake::state().fileOpens, 2);
    EXPECT_EQ(fake::state().catalogOpens, 1);
    EXPECT_EQ(fake::state().closes, 0);
    // Every other lookup finds them closed.
    {
        FileHolder other = cache->GetTypeFileByPath("/t/mfr.typ");
        // The kept file had been recorded with scope 3. The 255 of an unknown identity shows that
        // this is a separate open of the same path.
        EXPECT_EQ(other.entry()->scope, 255);
        FileHolder catalog = cache->GetCatalog();
        EXPECT_EQ(fake::state().fileOpens, 3);
        EXPECT_EQ(fake::state().catalogOpens, 2);
        // A listed file is found before a kept one, as it would be were that one closed.
        ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
        EXPECT_EQ(fake::state().fileOpens, 3);
        EXPECT_EQ(fake::state().catalogOpens, 2);
    }
    // The two holders of the block have closed theirs. Five opens less two closes leave three
    // handles, which Release then closes.
    EXPECT_EQ(fake::state().closes, 2);
    kept.Release();
    EXPECT_TRUE(fake::state().openFiles.empty());
    // Released, it opens again.
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    // The manufacturer's file and the standard file are opened once more, which takes the count
    // from 3 to 5.
    EXPECT_EQ(fake::state().fileOpens, 5);
    EXPECT_EQ(fake::state().catalogOpens, 3);
}

TEST_F(CacheTest, AKeptCatalogGoesWithANewFolderOrARefresh) {
    ferlix::KeptFiles kept(*cache);
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    EXPECT_EQ(cache->RefreshCatalog(), FMT_OK);
    // Taken after the refresh, which opens the catalog itself, so that only what the bindings do
    // is counted from here.
    const int opens = fake::state().catalogOpens;
    const int closes = fake::state().closes;
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    EXPECT_EQ(fake::state().catalogOpens, opens + 1);
    EXPECT_EQ(fake::state().closes, closes + 1);  // the catalog listed before the refresh
    EXPECT_EQ(fake::state().fileOpens, 2);        // the files still found where they were
    // Setting the same folder again counts as a new one: the kept catalog is dropped and the next
    // binding opens another.
    cache->SetCatalogDirectory("/t");
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    EXPECT_EQ(fake::state().catalogOpens, opens + 2);
}

// What a binding found through the catalog, a later one of the same opening takes without
// searching again, until the catalog may answer otherwise.
TEST_F(CacheTest, KeptFilesFoundThroughTheCatalogAreNotSearchedAgain) {
    // A step may first do something to the cache; a null `before` means nothing is done. The
    // counts are running totals, because all steps share one KeptFiles.
    struct Step {
        const char* name;
        void (*before)(TypeFileCache& cache);
        uint8_t scope;  // of the reference
        int searches;   // in all, after the binding
        int fileOpens;
    };
    // A refresh or a new folder costs one more search but no file open, since the path found is
    // still that of a kept file. The search for scope 5 finds nothing, and it does not push out
    // the answer remembered for scope 0, so the last step stays at 4.
    const Step steps[] = {
        {"the first binding", nullptr, 0, 1, 2},
        {"the next", nullptr, 0, 1, 2},
        {"after a refresh", [](TypeFileCache& c) { EXPECT_EQ(c.RefreshCatalog(), FMT_OK); }, 0, 2,
         2},
        {"the next again", nullptr, 0, 2, 2},
        {"after a new folder", [](TypeFileCache& c) { c.SetCatalogDirectory("/t"); }, 0, 3, 2},
        {"another scope", nullptr, 5, 4, 2},
        {"the first scope", nullptr, 0, 4, 2},
    };
    ferlix::KeptFiles kept(*cache);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before != nullptr) {
            s.before(*cache);
        }
        EXPECT_EQ(KeptBinding(*cache, kept, s.scope),
                  s.scope == 0 ? FMT_OK : FMT_TYPE_FILE_NOT_OPENED);
        EXPECT_EQ(fake::state().searches, s.searches);
        EXPECT_EQ(fake::state().fileOpens, s.fileOpens);
    }
    // Let go, the files are searched and opened anew.
    kept.Release();
    EXPECT_EQ(KeptBinding(*cache, kept), FMT_OK);
    // One more search after the 4 so far, and two more file opens after the 2, for the
    // manufacturer's file and the standard one.
    EXPECT_EQ(fake::state().searches, 5);
    EXPECT_EQ(fake::state().fileOpens, 4);
}

TEST_F(CacheTest, AKeptCatalogFailureStandsUntilANewFolder) {
    fake::state().catalogExists = false;
    ferlix::KeptFiles kept(*cache);
    EXPECT_EQ(KeptBinding(*cache, kept), FMT_TYPE_FILE_NOT_OPENED);
    EXPECT_EQ(fake::state().catalogOpens, 2);  // read-only, then read-write
    fake::state().catalogExists = true;
    // The failure is remembered along with the kept files, so it outlasts the CatalogUse of one
    // binding, even though the catalog exists by now.
    EXPECT_EQ(KeptBinding(*cache, kept), FMT_TYPE_FILE_NOT_OPENED);
    EXPECT_EQ(fake::state().catalogOpens, 2);
    // Without it every binding tries.
    ferlix::KeptFiles other(*cache);
    EXPECT_EQ(KeptBinding(*cache, other), FMT_OK);
    cache->SetCatalogDirectory("/t");
    EXPECT_EQ(KeptBinding(*cache, kept), FMT_OK);
    // Two opens from the first failure, one from the binding with the other KeptFiles, and one
    // after the folder was set.
    EXPECT_EQ(fake::state().catalogOpens, 4);
    // A reference within the file's own scope needs no catalog.
    ferlix::KeptFiles own(*cache);
    // Type 2 of scope 3 lies in mfr.typ itself, which the binding has open and identified, so the
    // count stays at 4.
    EXPECT_EQ(KeptBinding(*cache, own, 3, 2), FMT_OK);
    EXPECT_EQ(fake::state().catalogOpens, 4);
}

TEST_F(CacheTest, ShutdownClosesKeptFiles) {
    ferlix::KeptFiles kept(*cache);
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    cache->Shutdown();
    // Shutdown reaches the kept files too, although the cache does not list them between bindings.
    EXPECT_TRUE(fake::state().openFiles.empty());
    const int closes = fake::state().closes;
    kept.Release();  // counts down only
    EXPECT_EQ(fake::state().closes, closes);
    cache->SetCatalogDirectory("/t");
    ASSERT_EQ(KeptBinding(*cache, kept), FMT_OK);
    // The cache can be used again after a shutdown. Both type files are opened anew, which makes 2
    // + 2.
    EXPECT_EQ(fake::state().fileOpens, 4);
}

TEST_F(CacheTest, ShutdownClosesFilesStillHeld) {
    FileHolder h = cache->GetTypeFileByPath("/t/std.typ");
    // A held type file and a locked catalog are both open when the shutdown comes, and neither the
    // holder nor the lock holds it up.
    ASSERT_EQ(cache->LockCatalogOpen(), FMT_OK);
    cache->Shutdown();
    EXPECT_TRUE(fake::state().openFiles.empty());
    EXPECT_EQ(cache->TypeFileCount(), 0u);
    h.Release();  // counts down only
    // One close for the type file and one for the catalog, both made by the shutdown. The late
    // release must not close its handle a second time.
    EXPECT_EQ(fake::state().closes, 2);
}

}  // namespace
