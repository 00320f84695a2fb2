// Path parts of catalog files and their grouping into sets.
#include <gtest/gtest.h>

#include "brindo/resource_file_set.h"

namespace brindo {
namespace {

// Checks how a path splits into folder, file name and base name, and which files a set takes in.
// InitFromFile gives a set its identity: base name, folder, program id and scope. AddFile then
// accepts or refuses further files against that identity and stores them by kind. The two ids
// differ in their last byte alone, so one differing byte is enough to keep a file out.
const uint8_t kId[8] = {0x9F, 0xFF, 0xFF, 0x05, 0x00, 0x12, 0x04, 0x01};
const uint8_t kOther[8] = {0x9F, 0xFF, 0xFF, 0x05, 0x00, 0x12, 0x04, 0x02};

TEST(ResourceFileTest, PathParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* base;
    };
    // Both slash kinds separate, and the last of either ends the folder. Only the name's last dot
    // is cut, so "name.v1.typ" gives "name.v1" and the dot in "/r/a.b" has no effect. Without a
    // separator, Folder() returns the whole path, not an empty one.
    const Case cases[] = {
        {"/r/a.b/file.typ", "/r/a.b", "file.typ", "file"},
        {"/data/noext", "/data", "noext", "noext"},
        {"c:\\x\\abc.typ", "c:\\x", "abc.typ", "abc"},
        {"/mixed\\sep/last\\name.v1.typ", "/mixed\\sep/last", "name.v1.typ", "name.v1"},
        {"plain.fpt", "plain.fpt", "plain.fpt", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CResourceFile f = CResourceFile::Make(kKindType, 0, CProgramId(kId), 1, c.path);
        EXPECT_EQ(f.Folder(), c.folder);
        EXPECT_EQ(f.FileName(), c.name);
        EXPECT_EQ(f.BaseName(), c.base);
    }
}

TEST(ResourceFileSetTest, MembershipByNameFolderIdAndScope) {
    struct Case {
        const char* name;
        const char* path;
        const uint8_t* id;
        uint8_t scope;
        bool belongs;
    };
    // Each refused row changes one part of the seed's identity ("/r/abc", kId, 3). The first row
    // is accepted because folder and base name compare without regard to case.
    const Case cases[] = {
        {"same set other case", "/R/ABC.fpt", kId, 3, true},
        {"other scope", "/r/abc.fpt", kId, 4, false},
        {"other program id", "/r/abc.fpt", kOther, 3, false},
        {"other base name", "/r/abd.fpt", kId, 3, false},
        {"other folder", "/s/abc.fpt", kId, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResourceFileSet set;
        set.InitFromFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 1, "/r/abc.typ"));
        const CResourceFile f =
            CResourceFile::Make(kKindProfiles, c.scope, CProgramId(c.id), 2, c.path);
        EXPECT_EQ(set.AddFile(f, false), c.belongs);
        EXPECT_EQ(set.HasProfileFile(), c.belongs);
        // Passing true skips the identity check, so even the rows refused above are accepted here.
        EXPECT_TRUE(set.AddFile(f, true));
    }
}

TEST(ResourceFileSetTest, FilesAreStoredByKind) {
    CResourceFileSet set;
    // InitFromFile also stores the seed itself: it is language file 0, which puts "/r/abc.deu" at
    // index 1.
    set.InitFromFile(CResourceFile::Make(kKindLanguage, 3, CProgramId(kId), 1, "/r/abc.eng"));
    EXPECT_TRUE(set.AddFile(CResourceFile::Make(kKindLanguage, 3, CProgramId(kId), 3, "/r/abc.deu"),
                            false));
    EXPECT_TRUE(
        set.AddFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 2, "/r/abc.typ"), false));
    EXPECT_TRUE(set.AddFile(CResourceFile::Make(5, 3, CProgramId(kId), 1, "/r/abc.fmt"), false));
    EXPECT_EQ(set.LanguageFileCount(), 2u);
    EXPECT_EQ(set.LanguageFile(1).Path(), "/r/abc.deu");
    EXPECT_TRUE(set.HasTypeFile());
    EXPECT_FALSE(set.HasProfileFile());
    const CResourceFileSet copy = set;
    EXPECT_EQ(copy.LanguageFileCount(), 2u);
    EXPECT_EQ(copy.TypeFile().Path(), "/r/abc.typ");
    EXPECT_TRUE(copy.SameIdentity(set));
}

// The same file offered again (its folder listed twice by the catalog) stays one language of
// the set; another file of the set, named in other case, is another language.
TEST(ResourceFileSetTest, ALanguageFileOfferedAgainIsHeldOnce) {
    CResourceFileSet set;
    set.InitFromFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 1, "/r/abc.typ"));
    // Five offers leave three files, in order of first offer. Membership ignores case but the
    // duplicate check does not, and a repeat still returns true.
    const char* offered[] = {"/r/abc.eng", "/r/abc.deu", "/r/abc.eng", "/r/ABC.eng", "/r/abc.deu"};
    for (const char* path : offered) {
        EXPECT_TRUE(
            set.AddFile(CResourceFile::Make(kKindLanguage, 3, CProgramId(kId), 2, path), false));
    }
    ASSERT_EQ(set.LanguageFileCount(), 3u);
    EXPECT_EQ(set.LanguageFile(0).Path(), "/r/abc.eng");
    EXPECT_EQ(set.LanguageFile(1).Path(), "/r/abc.deu");
    EXPECT_EQ(set.LanguageFile(2).Path(), "/r/ABC.eng");
}

TEST(ResourceFileSetTest, DisplayText) {
    CResourceFileSet set;
    set.InitFromFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 1, "/r/abc.typ"));
    EXPECT_EQ(set.DisplayText(), "abc 9F:FF:FF:05:00:12:04:01 / 3");
    EXPECT_EQ(CResourceFileSet().DisplayText(), " 00:00:00:00:00:00:00:00 / 0");
}

TEST(ResourceFileSetTest, EqualDisplayTextsInOtherFoldersAreOtherSets) {
    CResourceFileSet a, b;
    a.InitFromFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 1, "/r/abc.typ"));
    b.InitFromFile(CResourceFile::Make(kKindType, 3, CProgramId(kId), 1, "/s/abc.typ"));
    // The folder is not part of the text, so equal texts do not prove equal sets; SameIdentity
    // compares the folder too.
    EXPECT_EQ(a.DisplayText(), b.DisplayText());
    EXPECT_FALSE(a.SameIdentity(b));
}

}  // namespace
}  // namespace brindo
