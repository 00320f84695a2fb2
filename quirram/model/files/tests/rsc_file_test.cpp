// Tests of resource files, their headers and the language strings of the string service.
#include "quirram/model/files/rsc_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include <dorvan/dorvan.h>
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/fpt_file.h"
#include "quirram/model/files/rsc_string.h"
#include "quirram/model/files/str_file.h"
#include "quirram/model/files/type_file.h"

namespace {

// Listed ahead of kEnglishUs in SetLanguages when a test wants German texts preferred and English
// as the fallback.
constexpr uint32_t kGerman = 0x64657500;

// Points the string service at a types folder for the life of the object.
class ServiceOn {
public:
    // Languages and folder are static settings of CRscString, shared by the whole test program, so
    // both are set here whatever an earlier test left. Declare the object after the SampleTypes or
    // TempDir whose folder it names: it is then destroyed first and the service stops pointing at
    // that folder while its owner still exists.
    explicit ServiceOn(const std::string& folder) {
        drf::CRscString::SetLanguages({drf::CRscString::kEnglishUs});
        drf::CRscString::SetServiceFolder(folder);
    }
    // The languages are put back as well as the folder, because a test may have called
    // SetLanguages in between and the choice would otherwise carry over into the next test.
    ~ServiceOn() {
        drf::CRscString::SetLanguages({drf::CRscString::kEnglishUs});
        drf::CRscString::SetServiceFolder("");
    }
};

// Probes a raw handle by asking the library for its file's version; any answer other than VESK_OK
// counts as not open. It takes the number and not the object, so a test can still ask after the
// owning object has been reassigned or destroyed.
bool handleIsOpen(uint32_t handle) {
    uint8_t major = 0;
    return VeskGetFileVersion(handle, &major, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr) == VESK_OK;
}

// Expected header of one sample file. A null url or description means that the value is not
// compared, while "" demands an empty text. The creator is compared under the description's
// condition, so a row that gives a description must give a creator too.
struct HeaderCase {
    const char* path;
    uint32_t kind;
    const char* programId;
    uint32_t scope;
    const char* dataVersion;
    const char* formatVersion;
    const char* timeStamp;
    const char* url;
    const char* description;
    const char* creator;
};

TEST(RscFile, HeadersAndStringsOfEverySampleKind) {
    filestest::SampleTypes types;
    // Description and creator are looked up through the string service, so it must point at the
    // sample folder before the files are asked for them.
    ServiceOn service(types.types());
    const HeaderCase cases[] = {
        {"standard/stdtypes.typ", drf::kFileType, "80:00:00:00:00:00:00:00", 0, "4.20", "2.00",
         "3/14/2025 9:30:0", "http://types.example.invalid/standard", "Standard resource file set.",
         "Varsel interoperability group."},
        {"standard/stdtypes.fpt", drf::kFileProfiles, "80:00:00:00:00:00:00:00", 0, "4.20", "2.00",
         "3/14/2025 9:30:0", nullptr, nullptr, nullptr},
        {"standard/stdtypes.enu", drf::kFileLanguage, "80:00:00:00:00:00:00:00", 0, "4.20", "2.00",
         "3/14/2025 9:30:0", "", "Standard resource file set.", "Varsel interoperability group."},
        {"hollen/hollen.fpt", drf::kFileProfiles, "80:01:23:00:00:00:00:00", 3, "2.05", "2.00",
         "6/2/2025 14:10:0", "", "Hollen Controls valve and pump resources.", "Hollen Controls."},
        {"hollen/vx200/vx200.typ", drf::kFileType, "80:01:23:4A:01:05:04:02", 6, "1.02", "1.00",
         "9/21/2025 8:0:0", nullptr, nullptr, nullptr},
        {"tessaro/tessaro.typ", drf::kFileType, "80:04:56:21:00:00:00:00", 4, "3.00", "3.00",
         "1/5/2026 16:45:0", nullptr, nullptr, nullptr},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.path);
        drf::CRscFile file(c.kind, types / c.path);
        // A file that does not open ends the whole test here, remaining rows included, since the
        // getters below would have no header to answer from.
        ASSERT_TRUE(file.IsOpen());
        EXPECT_NE(file.GetHandle(), 0u);
        EXPECT_EQ(file.GetName(), types / c.path);
        EXPECT_EQ(file.GetProgramIdText(), c.programId);
        EXPECT_EQ(file.GetScope(), c.scope);
        EXPECT_EQ(file.GetDataVersion().GetText(), c.dataVersion);
        EXPECT_EQ(file.GetFormatVersion().GetText(), c.formatVersion);
        EXPECT_EQ(file.GetTimeStamp(), c.timeStamp);
        if (c.url != nullptr) {
            // Header text number 3 is the URL. For stdtypes.enu and hollen.fpt the expected value
            // is "", so those headers must answer with an empty text.
            EXPECT_EQ(file.GetHeaderText(3), c.url);
        }
        if (c.description != nullptr) {
            EXPECT_EQ(file.GetDescription(), c.description);
            EXPECT_EQ(file.GetCreator(), c.creator);
        }
    }
    drf::CRscFile format(drf::kFileFormat, types / "standard/stdtypes.fmt");
    EXPECT_TRUE(format.IsOpen());
    EXPECT_EQ(format.GetKindText(), "Format file");
}

// Checks the item counts and index validation of both file classes, then that copying, loading
// another set and failing to open leave each object in a consistent state.
TEST(RscFile, TypeAndProfileFilesCountTheirItems) {
    filestest::SampleTypes types;
    drf::CTypeFile typ(types / "standard/stdtypes.typ");
    ASSERT_TRUE(typ.IsInfoLoaded());
    // The count bounds the indexes and does not promise that each one is usable: it is 25 here,
    // yet 20 and 21 below are refused. Code that walks the items has to validate or load each
    // index.
    EXPECT_EQ(typ.GetNvtCount(), 25u);
    EXPECT_EQ(typ.GetCptCount(), 12u);
    EXPECT_EQ(typ.GetEnumCount(), 6u);
    EXPECT_TRUE(typ.ValidateNvt(1));
    EXPECT_FALSE(typ.ValidateNvt(20));  // deleted
    EXPECT_FALSE(typ.ValidateNvt(21));  // a gap
    EXPECT_TRUE(typ.ValidateCpt(1));
    EXPECT_FALSE(typ.ValidateEnum(4));

    // A copy opens the file again for itself. The handles must differ, because each object closes
    // its own and a shared one would be gone for the survivor.
    drf::CTypeFile copy(typ);
    EXPECT_TRUE(copy.ValidateNvt(1));
    EXPECT_NE(copy.GetHandle(), typ.GetHandle());

    drf::CFptFile fpt(types / "hollen/hollen.fpt");
    ASSERT_TRUE(fpt.IsInfoLoaded());
    EXPECT_EQ(fpt.GetFptCount(), 3u);
    EXPECT_TRUE(fpt.ValidateFpt(1));

    // A type file taken from another set's path reads that file's counts.
    ASSERT_TRUE(copy.LoadInfo(types / "tessaro/tessaro.fmt"));
    // LoadInfo was given the path ending in ".fmt"; a type file swaps the extension for ".typ"
    // before opening, and the name it reports is the swapped one.
    EXPECT_EQ(copy.GetName(), types / "tessaro/tessaro.typ");
    // 25 is the count read from the standard set, so any other number shows that the counts were
    // replaced along with the file.
    EXPECT_NE(copy.GetNvtCount(), 25u);

    // Opening a file that does not exist leaves an object that can still be questioned: handle 0,
    // nothing loaded, and validation answers false even for index 1.
    drf::CTypeFile missing(types / "standard/none.typ");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.IsInfoLoaded());
    EXPECT_FALSE(missing.ValidateNvt(1));
    EXPECT_EQ(missing.GetHandle(), 0u);
}

TEST(RscFile, AProfileOnlySetHasItsHeaderAndStrings) {
    filestest::SampleTypes types;
    // Receives only the profile and English language files of the set, so no type file is there to
    // supply the header or the strings.
    testsupport::TempDir only;
    std::filesystem::copy(types / "hollen/hollen.fpt", only / "hollen.fpt");
    std::filesystem::copy(types / "hollen/hollen.enu", only / "hollen.enu");
    // The new folder is refreshed as a catalog before the string service is pointed at it. The
    // handle serves only for that refresh and is closed straight after.
    VeskCatalogHandle catalog = 0;
    ASSERT_EQ(VeskOpenCatalog(only.path().c_str(), 0, &catalog), VESK_OK);
    ASSERT_EQ(VeskCatalogRefresh(catalog), VESK_OK);
    VeskCloseCatalog(catalog);

    ServiceOn service(only.path());
    drf::CFptFile fpt(only / "hollen.fpt");
    ASSERT_TRUE(fpt.IsInfoLoaded());
    EXPECT_EQ(fpt.GetDescription(), "Hollen Controls valve and pump resources.");
    EXPECT_EQ(fpt.GetCreator(), "Hollen Controls.");
    // The profile file's path is turned into "hollen.typ", which was not copied. The open fails,
    // but the derived name is kept and can still be reported.
    drf::CTypeFile typ(only / "hollen.fpt");
    EXPECT_FALSE(typ.IsOpen());
    EXPECT_EQ(typ.GetName(), only / "hollen.typ");
}

TEST(RscFile, TheStringServiceUsesTheChosenLanguages) {
    filestest::SampleTypes types;
    ServiceOn service(types.types());
    CId standard("8000000000000000", "standard", 0);
    // String 200 of scope 0 exists in the German file alone. With English as the only language the
    // lookup finds nothing and the text is empty.
    drf::CRscString onlyGerman(0, 200, standard);
    EXPECT_EQ(onlyGerman.GetText(), "");
    // Languages are tried in the order given. The description is found in German, while the
    // creator below comes back in English because the search goes on to the second language.
    drf::CRscString::SetLanguages({kGerman, drf::CRscString::kEnglishUs});
    drf::CTypeFile typ(types / "standard/stdtypes.typ");
    EXPECT_EQ(typ.GetDescription(), "Standard-Ressourcensatz");
    EXPECT_EQ(typ.GetCreator(), "Varsel interoperability group.");
    // The string was looked up before the languages changed, so it is fetched again; the same
    // object then finds its German text.
    onlyGerman.Fetch(standard);
    EXPECT_EQ(onlyGerman.GetText(), "Nur auf Deutsch.");
}

TEST(RscString, AStringThatCannotBeFoundIsEmptyAndWarned) {
    filestest::SampleTypes types;
    ServiceOn service(types.types());
    // Must exist before the string is constructed, because the lookup and its warning happen
    // inside that constructor.
    quirram::CRecordingReport report;
    CId standard("8000000000000000", "standard", 0);
    drf::CRscString missing(0, 999, standard);
    EXPECT_EQ(missing.GetText(), "");
    // An assertion and not an expectation, since the next lines index into the vector.
    ASSERT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(report.lines[0].level, 1);
    EXPECT_EQ(report.lines[0].text,
              "Warning: String ^0:999 can not be located for program ID 80:00:00:00:00:00:00:00: "
              "Item not found.");

    // The pair 0:0 means "no string": it gives an empty text without a lookup failure, so the
    // report still holds the single line from before.
    drf::CRscString none(0, 0, standard);
    EXPECT_EQ(none.GetText(), "");
    EXPECT_EQ(report.lines.size(), 1u);
    EXPECT_EQ(drf::CRscString().GetText(), "");
    // Without a program ID nothing is looked up, and the text is the reference itself: scope 3 and
    // index 7 give "^3:7", and the key "3-7".
    drf::CRscString unfetched(3, 7);
    EXPECT_EQ(unfetched.GetText(), "^3:7");
    EXPECT_EQ(unfetched.GetKey(), "3-7");
    // The largest 32-bit values give the longest key: ten digits, a dash and ten digits, 21
    // characters in all. A fixed buffer for keys would have to hold that.
    EXPECT_EQ(drf::CRscString(4294967295u, 4294967295u).GetKey(), "4294967295-4294967295");
}

// A language file that the catalog lists but that does not read is passed over by the string
// service: the strings it held are not found, and the file is named once with its reason.
TEST(RscString, ALanguageFileThatCannotBeReadIsNamedOnce) {
    // One way of damaging the language file and the reason the library then gives. The lambdas
    // capture nothing, which is what lets them convert to the plain function pointer.
    struct Case {
        const char* name;
        std::string (*damage)(const std::string& text);
        const char* reason;
    };
    // The first row keeps the leading 300 bytes. The second inserts a "<" after byte 250 and keeps
    // the rest, and the library reports it as a checksum failure. The sample must be at least 250
    // bytes long, as substr throws when it starts beyond the end.
    const Case cases[] = {
        {"cut short", [](const std::string& text) { return text.substr(0, 300); }, "Truncated."},
        {"not well-formed",
         [](const std::string& text) { return text.substr(0, 250) + "<" + text.substr(250); },
         "Bad checksum."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so each row damages its own sample files and not those already
        // changed by the row before.
        filestest::SampleTypes types;
        const std::string path = types / "hollen/hollen.enu";
        testsupport::writeFile(path, c.damage(testsupport::readFile(path)));
        // Refreshed after the damage is written, so that the catalog is up to date with the file
        // as it now stands.
        VeskCatalogHandle catalog = 0;
        ASSERT_EQ(VeskOpenCatalog(types.types().c_str(), 0, &catalog), VESK_OK);
        ASSERT_EQ(VeskCatalogRefresh(catalog), VESK_OK);
        VeskCloseCatalog(catalog);

        ServiceOn service(types.types());
        quirram::CRecordingReport report;
        CId hollen("8001230000000000", "hollen", 3);
        drf::CRscString first(3, 2, hollen);
        drf::CRscString second(3, 20, hollen);
        EXPECT_EQ(first.GetText(), "");
        EXPECT_EQ(second.GetText(), "");
        const std::string id = "80:01:23:00:00:00:00:00";
        // The order counts. The first failed string is reported, then the unreadable file with its
        // reason, and the second string adds only its own line because the file has already been
        // named.
        const std::vector<std::string> expected = {
            "Warning: String ^3:2 can not be located for program ID " + id + ": Item not found.",
            "Warning: Cannot read the language file " + path + ": " + c.reason,
            "Warning: String ^3:20 can not be located for program ID " + id + ": Item not found.",
        };
        std::vector<std::string> lines;
        for (const auto& line : report.lines) {
            lines.push_back(line.text);
        }
        // Comparing the whole list catches a repeated, missing or misplaced line, which a check
        // for single texts would let through.
        EXPECT_EQ(lines, expected);
        // Another program ID whose strings of that scope are the set's asks the same file: it is
        // not named again. The other sets' strings are found as ever.
        drf::CRscString model(3, 2, CId("8001234A01050402", "vx200", 6));
        EXPECT_EQ(model.GetText(), "");
        drf::CRscString standard(0, 22, CId("8000000000000000", "standard", 0));
        EXPECT_EQ(standard.GetText(), "Temperature");
        // Three lines from above plus one for the vx200 string. The standard string was found and
        // adds none, and the damaged file is not named again.
        ASSERT_EQ(report.lines.size(), 4u);
        EXPECT_EQ(report.lines[3].text,
                  "Warning: String ^3:2 can not be located for program ID "
                  "80:01:23:4A:01:05:04:02: Item not found.");
    }
}

TEST(RscString, LibraryTextsAreSpelledInPlainCharacters) {
    // Besides spelling or dropping special bytes, Spell ends a text of several words with a
    // period: "25 \xB0C" becomes "25 degC.". No period follows a single word, a text already
    // ending in "!" or "-", or one whose only space leads it. Some literals are split because a
    // hex escape swallows following hex digits: "\xB0C" in one piece would be read as a single
    // escape.
    const std::pair<std::string, std::string> cases[] = {
        {"\xB0"
         "C",
         "degC"},
        {"25 \xB0"
         "C",
         "25 degC."},
        {"\x80 5", "EUR 5."},
        {"a\xB9"
         "b",
         "ab"},
        {"x\xE9y", "xy"},
        {"\xA9 Hollen", "(c) Hollen."},
        {"two words", "two words."},
        {"two words!", "two words!"},
        {"ends in a dash -", "ends in a dash -"},
        {"one", "one"},
        {" leading", " leading"},
        {"", ""},
        {"\xBD", " 1/2"},
        {"\xB0\xB0\xE9\xB0", "degdegdeg"},
        {"ab\xE9", "ab"},
        {"x \xB0", "x deg."},
        // Longer texts, with the bytes to spell on either side of every eighth.
        {"abcdefg\xB0", "abcdefgdeg"},
        {"abcdefgh\xB0", "abcdefghdeg"},
        {"abcdefghi\xB0", "abcdefghideg"},
        {"\xB0"
         "bcdefgh ijklmnop\xE9qrstuvw\xB2",
         "degbcdefgh ijklmnopqrstuvw^2."},
        {"a long text of several words", "a long text of several words."},
    };
    for (const auto& [text, spelled] : cases) {
        EXPECT_EQ(drf::CRscString::Spell(text), spelled) << text;
    }
}

// Two objects with the same scope and index each write their own element into the parent, but
// share one entry in the strings element, recognised by its key.
TEST(RscString, EachStringStandsOnceInAReport) {
    drf::CRscString a(0, 1);
    drf::CRscString b(0, 1);
    drf::CRscString none;
    xml::CElement parent("nvt");
    xml::CElement strings("strings");
    a.WriteElement("description", parent, strings);
    b.WriteElement("name", parent, strings);
    // The pair 0:0 writes nothing at all, so the parent ends with two children and not three.
    drf::CRscString(0, 0).WriteElement("creator", parent, strings);
    std::string text;
    parent.Write(text);
    strings.Write(text);
    EXPECT_EQ(parent.GetChildren().size(), 2u);
    EXPECT_EQ(strings.GetChildren().size(), 1u);
    // The strings were never fetched, so the entry holds the reference "^0:1" as its text; the id
    // is the key "0-1".
    EXPECT_EQ(strings.GetChildren().front().GetValueString(), "^0:1");
    EXPECT_STREQ(strings.GetChildren().front().FindAttribute("id")->GetValue(), "0-1");
}

// The service runs while any string that was not moved from lives, whichever way the strings
// were made, moved and copied; a moved-to string keeps its text.
TEST(RscString, TheServiceLivesAsLongAsItsLastUserWhateverMoves) {
    filestest::SampleTypes types;
    ServiceOn service(types.types());
    // Holds only if no string from another test is still alive. A CRscString with static lifetime
    // anywhere in the test program would make this fail.
    ASSERT_FALSE(drf::CRscString::IsServiceRunning());
    {
        std::vector<drf::CRscString> strings;
        for (uint32_t i = 1; i <= 40; ++i) {
            strings.emplace_back(0, i);  // growing moves the earlier ones
        }
        EXPECT_TRUE(drf::CRscString::IsServiceRunning());
        // The move hands over the service use together with the text: `moved` becomes a user and
        // the front element stops being one.
        drf::CRscString moved(std::move(strings.front()));
        EXPECT_EQ(moved.GetText(), "^0:1");
        EXPECT_EQ(moved.GetKey(), "0-1");
        strings.clear();
        // clear() destroyed 39 users and the moved-from front element. If destroying that one also
        // gave up a use, the service would stop here although `moved` still lives.
        EXPECT_TRUE(drf::CRscString::IsServiceRunning());
        drf::CRscString target(0, 2);
        // The target was already a user with the text "^0:2"; it takes over "^0:1" and must still
        // count as one user, not two.
        target = std::move(moved);
        EXPECT_EQ(target.GetText(), "^0:1");
        {
            // From here `reused` is the only user, since both `moved` and `target` have been moved
            // from.
            drf::CRscString reused(std::move(target));
            EXPECT_TRUE(drf::CRscString::IsServiceRunning());
            // A moved-from string assigned to is a user again.
            target = reused;
        }
        // With `reused` gone, the service runs only because the copy assignment made `target` a
        // user again.
        EXPECT_TRUE(drf::CRscString::IsServiceRunning());
        EXPECT_EQ(target.GetText(), "^0:1");
    }
    // All the strings have ended with the block. A use counted twice anywhere above would keep the
    // service running here.
    EXPECT_FALSE(drf::CRscString::IsServiceRunning());
}

TEST(RscFile, TheHeaderElements) {
    filestest::SampleTypes types;
    ServiceOn service(types.types());
    drf::CTypeFile typ(types / "standard/stdtypes.typ");
    xml::CElement parent("header");
    xml::CElement strings("strings");
    typ.WriteHeader(parent, strings);
    std::vector<std::string> names;
    for (const xml::CElement& child : parent.GetChildren()) {
        names.push_back(child.GetNameString() + "=" + child.GetValueString());
    }
    // Description and creator appear with empty values because their texts go to the strings
    // element; the other header values stand inline. The comparison also fixes the order of the
    // elements.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "data-version=4.20", "format-version=2.00", "timestamp=3/14/2025 9:30:0",
                         "url=http://types.example.invalid/standard", "description=", "creator="}));
    // One entry for the description and one for the creator.
    EXPECT_EQ(strings.GetChildren().size(), 2u);
}

TEST(RscFile, OpenAsDerivesThePathAndReopensOnlyWhenNeeded) {
    filestest::SampleTypes types;
    drf::CRscFile file;
    EXPECT_EQ(file.GetKindText(), "Undetermined file type (wildcard)");
    ASSERT_TRUE(file.OpenAs(drf::kFileType, types / "standard/stdtypes.fmt"));
    EXPECT_EQ(file.GetName(), types / "standard/stdtypes.typ");
    uint32_t handle = file.GetHandle();
    // Differs from the open path in case only. It counts as the same file, so the handle and the
    // name first used are both kept. Where file names are case-sensitive this path may name
    // nothing, and success then rests on not reopening.
    std::string upper = types / "STANDARD/STDTYPES.TYP";
    ASSERT_TRUE(file.OpenAs(drf::kFileType, upper));
    EXPECT_EQ(file.GetHandle(), handle);
    EXPECT_EQ(file.GetName(), types / "standard/stdtypes.typ");

    // The path has no extension, so ".fpt" is appended. The kind differs from the open one, so the
    // profile file is opened and the type file's handle is closed.
    ASSERT_TRUE(file.OpenAs(drf::kFileProfiles, types / "standard/stdtypes"));
    EXPECT_EQ(file.GetName(), types / "standard/stdtypes.fpt");
    EXPECT_FALSE(handleIsOpen(handle));
    EXPECT_EQ(file.GetPathWithExtension(".fmt"), types / "standard/stdtypes.fmt");
    // The dot belongs to the folder, so it does not start an extension and ".typ" is appended.
    EXPECT_EQ(drf::CRscFile::ReplaceExtension("/a.b/c", ".typ"), "/a.b/c.typ");
}

TEST(RscFile, ReplaceExtensionTakesTheLastDotOfTheFileName) {
    struct Case {
        const char* path;
        const char* replaced;
    };
    // Both "/" and "\\" end a folder name, whichever comes last, and only a dot after it starts an
    // extension: "/a.b\\c" gains ".typ", while "C:\\a.b\\c.d" loses ".d". A lone trailing dot is
    // replaced, and an empty file name becomes just ".typ".
    const Case cases[] = {
        {"/a/b.fpt", "/a/b.typ"},
        {"/a/b.c.fpt", "/a/b.c.typ"},
        {"/a.b/c", "/a.b/c.typ"},
        {"C:\\a.b\\c", "C:\\a.b\\c.typ"},
        {"C:\\a.b\\c.d", "C:\\a.b\\c.typ"},
        {"/a.b\\c", "/a.b\\c.typ"},
        {"/a\\b.c/d", "/a\\b.c/d.typ"},
        {"/a/b.", "/a/b.typ"},
        {"/a/.b", "/a/.typ"},
        {"/a/", "/a/.typ"},
        {"b.fpt", "b.typ"},
        {".fpt", ".typ"},
        {"b", "b.typ"},
        {"", ".typ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(drf::CRscFile::ReplaceExtension(c.path, ".typ"), c.replaced);
    }
}

TEST(RscFile, InfoForTheOpenFileIsReadOnceWhateverItsExtensionOrCase) {
    // A type file open at the standard set's path: a path naming the same file (after its
    // extension is made ".typ", ignoring case) keeps the handle; any other opens anew.
    filestest::SampleTypes types;
    // `same` tells whether the handle must survive the call, `opens` what LoadInfo must answer. A
    // path can fail to open and still cost the object its old file.
    struct Case {
        const char* path;
        bool same;
        bool opens;
    };
    // The near misses are one letter shorter and one letter longer than the open name, which
    // catches a comparison of prefixes. "stdtypes.typ.fmt" turns into "stdtypes.typ.typ", a
    // different file that does not exist.
    const Case cases[] = {
        {"standard/stdtypes.typ", true, true},  {"standard/stdtypes.fmt", true, true},
        {"STANDARD/STDTYPES.FPT", true, true},  {"standard/stdtypes", true, true},
        {"standard/stdtypes.", true, true},     {"standard/stdtypes.typ.fmt", false, false},
        {"standard/stdtype.typ", false, false}, {"standard/stdtypess.typ", false, false},
        {"standard.typ", false, false},         {"tessaro/tessaro.typ", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        drf::CTypeFile typ(types / "standard/stdtypes.typ");
        ASSERT_TRUE(typ.IsInfoLoaded());
        uint32_t handle = typ.GetHandle();
        EXPECT_EQ(typ.LoadInfo(types / c.path), c.opens);
        EXPECT_EQ(typ.GetHandle() == handle, c.same);
        // The old handle is closed in every row that leaves the file, including those where the
        // new open fails: LoadInfo does not fall back to the earlier file.
        EXPECT_EQ(handleIsOpen(handle), c.same);
        if (c.same) {
            EXPECT_EQ(typ.GetName(), types / "standard/stdtypes.typ");
            EXPECT_EQ(typ.GetNvtCount(), 25u);
        }
    }
}

TEST(RscFile, EveryHandleIsClosedOnce) {
    filestest::SampleTypes types;
    // Kept outside the block so that the numbers can still be probed after their owners are
    // destroyed.
    uint32_t original = 0, copied = 0, assigned = 0;
    {
        drf::CTypeFile typ(types / "standard/stdtypes.typ");
        original = typ.GetHandle();
        drf::CTypeFile copy(typ);
        copied = copy.GetHandle();
        drf::CTypeFile target(types / "tessaro/tessaro.typ");
        assigned = target.GetHandle();
        // Assignment closes the tessaro handle that the target held and gives it the standard
        // set's file and counts, while the source keeps its own handle.
        target = typ;
        EXPECT_FALSE(handleIsOpen(assigned));
        EXPECT_TRUE(target.IsOpen());
        EXPECT_TRUE(target.ValidateNvt(1));
        EXPECT_EQ(target.GetNvtCount(), 25u);
        EXPECT_TRUE(handleIsOpen(original));
        EXPECT_TRUE(handleIsOpen(copied));
    }
    // Destroying the objects at the end of the block must have closed both handles.
    EXPECT_FALSE(handleIsOpen(original));
    EXPECT_FALSE(handleIsOpen(copied));
}

TEST(RscFile, KindTexts) {
    // Indexed by the kind number, so the order matters: 0 is the wildcard, 1 to 5 are the known
    // kinds, and 6, the first number beyond them, gives the unknown text.
    const char* texts[] = {
        "Undetermined file type (wildcard)", "Catalog file", "Language file",    "Type file",
        "Functional profiles file",          "Format file",  "Unknown file type"};
    for (uint32_t kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(drf::CRscFile::GetKindText(kind), texts[kind]);
    }
    // A language file object has the undetermined kind 0 until it opens a file.
    drf::CStrFile language;
    EXPECT_EQ(language.GetKind(), 0u);
}

TEST(RscFile, LanguageFilesOpenAsTheirKind) {
    filestest::SampleTypes types;
    drf::CStrFile german(types / "standard/stdtypes.deu");
    EXPECT_TRUE(german.IsOpen());
    EXPECT_EQ(german.GetKind(), drf::kFileLanguage);
    EXPECT_EQ(german.GetKindText(), "Language file");
    // The type file exists, as other tests open it, so the refusal comes from its kind and not
    // from a missing path.
    drf::CStrFile wrong(types / "standard/stdtypes.typ");
    EXPECT_FALSE(wrong.IsOpen());
}

}  // namespace
