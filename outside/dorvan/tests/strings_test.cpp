// The language table, string services over a catalog's language files, and error texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "../src/texts.h"

#include "support.h"

using namespace dorvan_test;

namespace {

// A language key packs the three lower-case letters of its code into the upper three bytes and
// leaves the low byte zero: 'e' 0x65, 'n' 0x6E, 'u' 0x75 give 0x656E7500.
constexpr uint32_t kEnu = 0x656E7500;
constexpr uint32_t kDeu = 0x64657500;

// Returns the text and hands the error code back through rc. The buffer starts as all zeros and
// the service is told of 1023 of its 1024 bytes, so the last byte stays zero and the result ends
// inside the buffer. A call that fails without writing text therefore comes back as an empty
// string, which the NOT_FOUND checks below rely on.
std::string request(VeskStringService s, const uint8_t* pid, uint8_t scope, uint32_t index,
                    VeskErrorCode* rc) {
    char text[1024] = "";
    uint32_t len = 1023;
    *rc = VeskStringServiceRequest(s, pid, scope, index, text, &len);
    return text;
}

}  // namespace

TEST(Language, TableAndKeys) {
    uint32_t count = 0;
    ASSERT_EQ(VeskGetNumLanguages(&count), VESK_OK);
    // A lower bound, so that adding languages to the table does not break the test.
    EXPECT_GE(count, 15u);
    EXPECT_EQ(VeskGetNumLanguages(nullptr), VESK_ERR_BAD_PARAMETER);
    VeskLanguageInfo info;
    ASSERT_EQ(VeskGetLanguageInfo(1, kEnu, &info), VESK_OK);
    EXPECT_EQ(info.key, kEnu);
    EXPECT_STREQ(info.code, "enu");
    EXPECT_STREQ(info.name, "English (United States)");
    bool sawGerman = false;
    // Table indexes are 1-based: 1 to count are valid, while 0 and count + 1 are the nearest
    // values outside and must give NOT_FOUND.
    for (uint32_t i = 1; i <= count; ++i) {
        ASSERT_EQ(VeskGetLanguageInfo(i, kEnu, &info), VESK_OK);
        // The names are asked for in English, so the German entry has to read "German". The flag
        // stays false both when the key is absent and when its name differs.
        if (info.key == kDeu)
            sawGerman = std::strcmp(info.name, "German") == 0;
    }
    EXPECT_TRUE(sawGerman);
    EXPECT_EQ(VeskGetLanguageInfo(count + 1, kEnu, &info), VESK_ERR_NOT_FOUND);
    EXPECT_EQ(VeskGetLanguageInfo(0, kEnu, &info), VESK_ERR_NOT_FOUND);
    // The index is valid here and only the language asked for is unknown (the letters x, y, z
    // packed as a key). That is a bad parameter, whereas a bad index is NOT_FOUND.
    EXPECT_EQ(VeskGetLanguageInfo(1, 0x78797A00, &info), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskGetLanguageInfo(1, kEnu, nullptr), VESK_ERR_BAD_PARAMETER);

    struct Row {
        uint32_t locale;
        const char* code;
        VeskErrorCode rc;
        uint32_t key;
    };
    // With locale 0 the code decides, in either letter case: "DEU" gives the same key as "deu"
    // would. A wrong length ("en") or a digit ("e1u") is simply not found. With a null code the
    // locale is looked up as a key, and only when both are missing is the call itself wrong.
    const Row rows[] = {{0, "enu", VESK_OK, kEnu},
                        {0, "DEU", VESK_OK, kDeu},
                        {0, "xyz", VESK_ERR_NOT_FOUND, 0},
                        {0, "en", VESK_ERR_NOT_FOUND, 0},
                        {0, "e1u", VESK_ERR_NOT_FOUND, 0},
                        {kDeu, nullptr, VESK_OK, kDeu},
                        {0x78797A00, nullptr, VESK_ERR_NOT_FOUND, 0},
                        {0, nullptr, VESK_ERR_BAD_PARAMETER, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code ? r.code : "(key)");
        uint32_t key = 0;
        EXPECT_EQ(VeskGetLanguageKeyFromLocale(r.locale, r.code, &key), r.rc);
        // The key is compared only on success; what a failing call leaves in it is not laid down
        // here.
        if (r.rc == VESK_OK) {
            EXPECT_EQ(key, r.key);
        }
    }
}

TEST(Texts, Windows1252FromUtf8) {
    // Plain ASCII goes through as it is, wherever the first other byte stands.
    struct Row {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    // U+00FC is C3 BC in UTF-8 and the single byte FC in Windows-1252; the euro sign U+20AC, E2 82
    // AC, becomes 80. A valid character without a place gives one '?' for all its bytes, and a
    // broken sequence gives one '?' while the byte that broke it is kept, so C3 'z' becomes "?z".
    // Literals such as "\xFC" "ber" are split because a hex escape takes in every hex digit that
    // follows, and 'b' and 'e' are hex digits.
    const Row rows[] = {
        {"empty", "", ""},
        {"ASCII", "Temperature 12 C", "Temperature 12 C"},
        {"Latin-1 letter last", "Temperaturf\xC3\xBC", "Temperaturf\xFC"},
        {"Latin-1 letter first",
         "\xC3\xBC"
         "ber",
         "\xFC"
         "ber"},
        {"euro sign", "\xE2\x82\xAC 5", "\x80 5"},
        {"no Windows-1252 place",
         "a\xE4\xB8\x80"
         "b",
         "a?b"},
        {"stray continuation byte",
         "ab\x80"
         "c",
         "ab?c"},
        {"invalid lead byte", "ab\xFF", "ab?"},
        {"truncated sequence", "ab\xC3", "ab?"},
        {"broken sequence", "ab\xC3z", "ab?z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dorvan::toWindows1252(r.utf8), r.expected);
    }
}

TEST(Texts, Windows1252WhereverTheFirstOtherByteStands) {
    // ASCII runs of every length around the eight bytes looked at together, one letter beyond
    // ASCII after them and a run after that, appended to text already there.
    for (size_t before = 0; before <= 20; ++before) {
        for (size_t after = 0; after <= 9; ++after) {
            SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after");
            const std::string head(before, 'a'), tail(after, 'z');
            // The string is not empty at the start, so a conversion that overwrites or clears it
            // instead of appending shows up.
            std::string out = "kept";
            dorvan::appendWindows1252(out, head + "\xC3\xBC" + tail);
            EXPECT_EQ(out, "kept" + head + "\xFC" + tail);
            // The same runs without the letter: pure ASCII of up to 29 bytes, where the search for
            // another byte reaches the end without finding one.
            out = "kept";
            dorvan::appendWindows1252(out, head + tail);
            EXPECT_EQ(out, "kept" + head + tail);
        }
    }
}

TEST(StringService, LanguagesInOrderWithFallback) {
    VeskStringService s = 0;
    // Languages answer in the order they were added, German before English here. Index 22 exists
    // in both and comes out as "Temperatur"; index 21 falls through to the English text.
    ASSERT_EQ(VeskStartStringService(kDeu, samples().c_str(), &s), VESK_OK);
    ASSERT_EQ(VeskAddStringServiceLocale(s, kEnu), VESK_OK);
    // Adding German again must not move it behind English, or the row for index 22 would give
    // "Temperature".
    ASSERT_EQ(VeskAddStringServiceLocale(s, kDeu), VESK_OK);  // already listed: no change
    uint8_t dev[8] = {0x9F, 0x01, 0x23, 0, 0, 0, 0x55, 0};
    struct Row {
        const char* name;
        const uint8_t* pid;
        uint8_t scope;
        uint32_t index;
        VeskErrorCode rc;
        const char* text;
    };
    // The expected texts are Windows-1252 bytes, not UTF-8. The degree sign stands apart from its
    // 'C' because 'C' is a hex digit and would be read as part of the escape.
    const Row rows[] = {
        {"first language", kStdPid, 0, 22, VESK_OK, "Temperatur"},
        {"second language", kStdPid, 0, 21, VESK_OK, "Electric current in tenths of an ampere"},
        {"Windows-1252 bytes", kStdPid, 0, 102, VESK_OK, "Temperaturf\xFChler"},
        {"degree sign", kStdPid, 0, 11, VESK_OK,
         "\xB0"
         "C"},
        {"development id at scope 0", dev, 0, 20, VESK_OK, "Strom"},
        {"manufacturer set", kHollenPid, 3, 43, VESK_OK, "Manual override"},
        {"model id finds its manufacturer set", kVxPid, 3, 2, VESK_OK, "Hollen Controls"},
        {"model set", kVxPid, 6, 50, VESK_OK, "VX200 valve"},
        {"no such index", kStdPid, 0, 9999, VESK_ERR_NOT_FOUND, ""},
        {"index 0 is no string", kStdPid, 0, 0, VESK_ERR_NOT_FOUND, ""},
        {"no set of that scope", kStdPid, 2, 1, VESK_ERR_NOT_FOUND, ""},
    };
    // The second pass asks every program ID and scope again.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", pass " + std::to_string(pass));
            VeskErrorCode rc;
            std::string text = request(s, r.pid, r.scope, r.index, &rc);
            EXPECT_EQ(rc, r.rc);
            EXPECT_EQ(text, r.text);
        }
    }
    EXPECT_EQ(VeskStopStringService(&s), VESK_OK);
    // Stopping the service also sets the caller's handle to 0.
    EXPECT_EQ(s, 0u);
}

// Answers are kept for each program ID and scope; a language added later is heard for what
// only other languages had, and what the first languages had stays theirs.
TEST(StringService, ALanguageAddedLaterAnswersWhatWasUnavailable) {
    VeskStringService s = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, samples().c_str(), &s), VESK_OK);
    VeskErrorCode rc;
    // The second pass checks that a kept answer still tells the two kinds of miss apart: index 200
    // exists in another language and gives VESK_OK with a placeholder text, while index 9999
    // exists in none and gives NOT_FOUND.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(request(s, kStdPid, 0, 200, &rc), "Message string is unavailable");
        EXPECT_EQ(rc, VESK_OK);
        EXPECT_EQ(request(s, kStdPid, 0, 9999, &rc), "");
        EXPECT_EQ(rc, VESK_ERR_NOT_FOUND);
    }
    EXPECT_EQ(request(s, kStdPid, 0, 22, &rc), "Temperature");
    // German comes after answers were already given. The placeholder kept for index 200 must give
    // way to the German text, but index 22 stays English because English is listed first, although
    // German has a text for it too.
    ASSERT_EQ(VeskAddStringServiceLocale(s, kDeu), VESK_OK);
    EXPECT_EQ(request(s, kStdPid, 0, 200, &rc), "Nur auf Deutsch");
    EXPECT_EQ(rc, VESK_OK);
    EXPECT_EQ(request(s, kStdPid, 0, 22, &rc), "Temperature");
    EXPECT_EQ(VeskStopStringService(&s), VESK_OK);
}

TEST(StringService, AnAnswerKeptIsTheAnswerFoundFirst) {
    // Every index of a range asked, then again in the other order and spread over other
    // program IDs' runs: each answer kept is the one a first search gives.
    VeskStringService s = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, samples().c_str(), &s), VESK_OK);
    struct Answer {
        VeskErrorCode rc;
        std::string text;
    };
    // The answer for index i is stored at position i - 1, since the indexes asked start at 1.
    std::vector<Answer> first;
    for (uint32_t index = 1; index <= 300; ++index) {
        VeskErrorCode rc;
        std::string text = request(s, kStdPid, 0, index, &rc);
        first.push_back({rc, text});
    }
    size_t found = 0;
    for (const Answer& a : first)
        found += a.rc == VESK_OK ? 1 : 0;
    // Guards the test against proving nothing: if nearly all the indexes were missing, the
    // comparison below would pass on empty texts alone.
    EXPECT_GT(found, 20u);
    // The counter is unsigned, so the loop has to stop at 1; a condition of index >= 0 would
    // always hold and wrap around after 0.
    for (uint32_t index = 300; index >= 1; --index) {
        SCOPED_TRACE(index);
        VeskErrorCode rc;
        EXPECT_EQ(request(s, kStdPid, 0, index, &rc), first[index - 1].text);
        EXPECT_EQ(rc, first[index - 1].rc);
        // The result is ignored. This request only puts an answer for another program ID and scope
        // between two answers for the first one.
        request(s, kHollenPid, 3, index, &rc);
    }
    EXPECT_EQ(VeskStopStringService(&s), VESK_OK);
}

TEST(StringService, StringsOnlyInOtherLanguagesAreUnavailable) {
    VeskStringService s = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, samples().c_str(), &s), VESK_OK);
    VeskErrorCode rc;
    EXPECT_EQ(request(s, kStdPid, 0, 200, &rc), "Message string is unavailable");
    EXPECT_EQ(rc, VESK_OK);
    // A short buffer gets the text cut.
    char text[5];
    // On the way in, len is the capacity with the terminator; on the way out it is the length
    // without it. "Temperature" in 5 bytes leaves "Temp" and a length of 4.
    uint32_t len = sizeof text;
    EXPECT_EQ(VeskStringServiceRequest(s, kStdPid, 0, 22, text, &len), VESK_ERR_TRUNCATED);
    EXPECT_STREQ(text, "Temp");
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(VeskStringServiceRequest(s, nullptr, 0, 22, text, &len), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskAddStringServiceLocale(s, 0), VESK_ERR_BAD_PARAMETER);
    // Stopping clears only the variable it is given. The copy still holds the old value, and the
    // service must refuse it both in a request and in a second stop.
    VeskStringService copy = s;
    EXPECT_EQ(VeskStopStringService(&s), VESK_OK);
    EXPECT_EQ(VeskStringServiceRequest(copy, kStdPid, 0, 22, text, &len), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskStopStringService(&copy), VESK_ERR_BAD_PARAMETER);
    // Even a stop that fails sets the handle to 0.
    EXPECT_EQ(copy, 0u);
}

TEST(StringService, Latin1LanguageFilesComeOutAsTheSameBytes) {
    Scratch s;
    // Scope 3 and this program ID tie the file to kHollenPid, which the requests below use.
    const std::string head = "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\"/>";
    s.write("set/x.enu",
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><strings version=\"1.0\">" + head +
                "<lang code=\"enu\"><s i=\"1\">Gr\xFC\xDF \xB0</s>" +
                "<s i=\"2\">\xE2\x82\xAC</s></lang></strings>");
    s.write("vesk.cat", "<catalog version=\"1.0\"><folder path=\"set\"/></catalog>");
    {
        // The inner block ends the life of the Cat object before the service starts on the same
        // folder. The refresh has to come after the files are written, so that they are listed.
        Cat rw(s.path(), 0);
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    }
    VeskStringService svc = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, s.path().c_str(), &svc), VESK_OK);
    VeskErrorCode rc;
    EXPECT_EQ(request(svc, kHollenPid, 3, 1, &rc), "Gr\xFC\xDF \xB0");
    EXPECT_EQ(rc, VESK_OK);
    // Read as Latin-1, not UTF-8: three characters, of which the middle one is a control
    // character that Windows-1252 has no place for.
    EXPECT_EQ(request(svc, kHollenPid, 3, 2, &rc), "\xE2?\xAC");
    VeskStopStringService(&svc);
}

// Each listed language file is read once, when a program ID first matches it, and then serves
// every program ID it matches; one that does not read by then is passed over.
TEST(StringService, ALanguageFileIsReadOnceForEveryProgramIdItMatches) {
    Scratch s;
    // Builds an English language file for one fixed program ID at scope 3, so the three files
    // differ only in their strings and all match the same requests.
    auto language = [](const char* texts) {
        return std::string("<?xml version=\"1.0\"?><strings version=\"1.0\">") +
               "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\"/><lang code=\"enu\">" + texts +
               "</lang></strings>";
    };
    // Index 1 is in both a.enu and b.enu, so its answer shows which file is asked first; index 2
    // is only in b.enu and shows that the search goes on to the next file.
    s.write("set/a.enu", language("<s i=\"1\">From a</s>"));
    s.write("set/b.enu", language("<s i=\"1\">From b</s><s i=\"2\">Only b</s>"));
    s.write("set/c.enu", language("<s i=\"3\">From c</s>"));
    s.write("vesk.cat", "<catalog version=\"1.0\"><folder path=\"set\"/></catalog>");
    {
        Cat rw(s.path(), 0);
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    }
    VeskStringService svc = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, s.path().c_str(), &svc), VESK_OK);
    // Gone before anything asked for it: c.enu is never read.
    std::filesystem::remove(s / "set/c.enu");
    // Agrees with the files' ID in the first three bytes and differs in the other five. Scope 3
    // does not compare those five, so the same files match.
    const uint8_t otherPid[8] = {0x80, 0x01, 0x23, 0x11, 0x22, 0x33, 0x44, 0x55};
    struct Row {
        const char* name;
        const uint8_t* pid;
        uint32_t index;
        VeskErrorCode rc;
        const char* text;
    };
    // The order of the rows matters: those for kHollenPid cause a.enu and b.enu to be read, and
    // only after that may the rows for otherPid do without the files.
    const Row rows[] = {
        {"first listed file first", kHollenPid, 1, VESK_OK, "From a"},
        {"next file", kHollenPid, 2, VESK_OK, "Only b"},
        {"file gone before it was read", kHollenPid, 3, VESK_ERR_NOT_FOUND, ""},
        // The files are gone by now: what was read still answers a program ID asked first now.
        {"other program ID, first file", otherPid, 1, VESK_OK, "From a"},
        {"other program ID, next file", otherPid, 2, VESK_OK, "Only b"},
        {"other program ID, file never read", otherPid, 3, VESK_ERR_NOT_FOUND, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The first row for otherPid deletes the files. On the later rows remove finds nothing,
        // which it reports by returning false and not as an error.
        if (r.pid == otherPid) {
            std::filesystem::remove(s / "set/a.enu");
            std::filesystem::remove(s / "set/b.enu");
        }
        VeskErrorCode rc;
        EXPECT_EQ(request(svc, r.pid, 3, r.index, &rc), r.text);
        EXPECT_EQ(rc, r.rc);
    }
    EXPECT_EQ(VeskStopStringService(&svc), VESK_OK);
}

namespace {

// Language files of every scope, listed in the order of their names. Each says its name for
// index 1 and for an index of its own (100 and its place in `kListed`); "d3b" is listed but no
// longer reads when the service starts.
struct Listed {
    const char* name;
    // The program ID in the text form that the head element of a language file takes: eight hex
    // bytes with colons between them.
    const char* pid;
    int scope;
};
// A file's position here fixes its own index: a0 has 100, d3b 105 and g6c 112. The names must stay
// sorted, because the tests take the table's order for the catalog's order. Several files share
// one ID under different scopes, so that only the scope tells them apart.
const Listed kListed[] = {
    {"a0", "80:00:00:00:00:00:00:00", 0},  {"a0b", "80:01:23:4A:01:05:04:02", 0},
    {"b1", "80:01:23:4A:01:00:00:00", 1},  {"c2", "80:01:23:4A:01:05:00:00", 2},
    {"d3a", "80:01:23:00:00:00:00:00", 3}, {"d3b", "80:01:23:77:00:00:00:00", 3},
    {"d3c", "80:01:23:4A:01:05:04:02", 3}, {"d3x", "80:01:24:00:00:00:00:00", 3},
    {"e4", "80:01:23:4A:01:00:00:00", 4},  {"f5", "80:01:23:4A:01:05:00:00", 5},
    {"g6", "80:01:23:4A:01:05:04:02", 6},  {"g6b", "80:01:23:4A:01:05:00:02", 6},
    {"g6c", "80:01:23:4A:01:05:04:03", 6},
};

// Writes the files, has the catalog list them and then spoils one. The ASSERT inside leaves only
// this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void writeListed(const Scratch& s) {
    for (size_t k = 0; k < std::size(kListed); ++k) {
        const Listed& f = kListed[k];
        const std::string name = f.name;
        std::string texts =
            "<s i=\"1\">" + name + "</s><s i=\"" + std::to_string(100 + k) + "\">" + name + "</s>";
        // Index 2 in the second and third files of one program ID, the second unreadable.
        if (name == "d3b" || name == "d3c")
            texts += "<s i=\"2\">" + name + "</s>";
        std::string other;
        // One file with two languages: index 50 exists only in the German part of d3a, so a
        // service with English alone finds it unavailable rather than missing.
        if (name == "d3a")
            other = "<lang code=\"deu\"><s i=\"50\">Nur deutsch</s></lang>";
        s.write("set/" + name + ".enu",
                "<?xml version=\"1.0\"?><strings version=\"1.0\"><head pid=\"" +
                    std::string(f.pid) + "\" scope=\"" + std::to_string(f.scope) +
                    "\"/><lang code=\"enu\">" + texts + "</lang>" + other + "</strings>");
    }
    s.write("vesk.cat", "<catalog version=\"1.0\"><folder path=\"set\"/></catalog>");
    {
        Cat rw(s.path(), 0);
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    }
    // Must come after the refresh: d3b has to be readable to be listed, and is then replaced by a
    // document that breaks off in its first tag.
    s.write("set/d3b.enu", "<strings");
}

}  // namespace

// A program ID and scope find the listed files of that scope whose ID agrees in the bytes the
// scope compares, in catalog order, passing over a file that does not read.
TEST(StringService, APairFindsTheFilesItsScopeMatchesInCatalogOrder) {
    Scratch s;
    ASSERT_NO_FATAL_FAILURE(writeListed(s));
    VeskStringService svc = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, s.path().c_str(), &svc), VESK_OK);
    struct Row {
        const char* name;
        uint8_t pid[8];
        uint8_t scope;
        std::vector<std::string> files;  // in the order they answer
    };
    // Ignored bytes are filled with values no file has, and the "other" rows change one compared
    // byte. At scope 3 the low half of byte 0 counts and the high half does not: 0x90 still finds
    // d3a, 0x81 finds nothing. At scope 6, 0x99 in byte 6 still finds g6 (04) and g6b (00), as
    // both end in 02, while an ending of 03 finds g6c. A file answers only at its own scope, even
    // if its bytes agree. d3b is expected nowhere, as it does not read.
    const Row rows[] = {
        {"scope 0 compares no byte", {0x80, 0x04, 0x56, 0x21, 0, 0, 0, 0}, 0, {"a0", "a0b"}},
        {"scope 0, development ID", {0x9F, 0x01, 0x23, 0, 0, 0, 0x55, 0}, 0, {"a0", "a0b"}},
        {"scope 1", {0x80, 0x99, 0x99, 0x4A, 0x01, 0x99, 0x99, 0x99}, 1, {"b1"}},
        {"scope 1, other byte 4", {0x80, 0x01, 0x23, 0x4A, 0x02, 0, 0, 0}, 1, {}},
        {"scope 2", {0x80, 0x77, 0x77, 0x4A, 0x01, 0x05, 0x77, 0x77}, 2, {"c2"}},
        {"scope 2, other byte 5", {0x80, 0x01, 0x23, 0x4A, 0x01, 0x06, 0, 0}, 2, {}},
        {"scope 3, several files",
         {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02},
         3,
         {"d3a", "d3c"}},
        {"scope 3, other format nibble", {0x90, 0x01, 0x23, 0, 0, 0, 0, 0}, 3, {"d3a", "d3c"}},
        {"scope 3, other byte 2", {0x80, 0x01, 0x24, 0x4A, 0, 0, 0, 0}, 3, {"d3x"}},
        {"scope 3, other low nibble of byte 0", {0x81, 0x01, 0x23, 0, 0, 0, 0, 0}, 3, {}},
        {"scope 4", {0x80, 0x01, 0x23, 0x4A, 0x01, 0x66, 0x66, 0x66}, 4, {"e4"}},
        {"scope 4, other byte 3", {0x80, 0x01, 0x23, 0x4B, 0x01, 0, 0, 0}, 4, {}},
        {"scope 5", {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x66, 0x66}, 5, {"f5"}},
        {"scope 6 leaves byte 6",
         {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x99, 0x02},
         6,
         {"g6", "g6b"}},
        {"scope 6 compares byte 7", {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x03}, 6, {"g6c"}},
        {"scope 6, other byte 1", {0x80, 0x02, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02}, 6, {}},
        // The bytes of a file of another scope.
        {"scope 1, the bytes of scope-0 files", {0x80, 0, 0, 0, 0, 0, 0, 0}, 1, {}},
        {"scope 4, the bytes of a scope-3 file", {0x80, 0x01, 0x23, 0, 0, 0, 0, 0}, 4, {}},
        {"scope 7 matches nothing", {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02}, 7, {}},
        {"scope 255 matches nothing", {0x80, 0, 0, 0, 0, 0, 0, 0}, 255, {}},
    };
    // The second pass asks every pair again, now with answers kept.
    for (int pass = 1; pass <= 2; ++pass) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + ", pass " + std::to_string(pass));
            VeskErrorCode rc;
            // Each file gives its own name for index 1, so this answer names the first file that
            // matched and was readable.
            const std::string first = request(svc, r.pid, r.scope, 1, &rc);
            EXPECT_EQ(rc, r.files.empty() ? VESK_ERR_NOT_FOUND : VESK_OK);
            EXPECT_EQ(first, r.files.empty() ? "" : r.files.front());
            // Index 100 + k is in file k alone. Asking for all of them shows the whole set of
            // files found, so a file too many fails the test just as a missing one does.
            for (size_t k = 0; k < std::size(kListed); ++k) {
                const std::string name = kListed[k].name;
                const bool found = std::find(r.files.begin(), r.files.end(), name) != r.files.end();
                SCOPED_TRACE(name);
                EXPECT_EQ(request(svc, r.pid, r.scope, static_cast<uint32_t>(100 + k), &rc),
                          found ? name : "");
                EXPECT_EQ(rc, found ? VESK_OK : VESK_ERR_NOT_FOUND);
            }
        }
    }
    VeskErrorCode rc;
    // Row 6 is "scope 3, several files"; a row put in before it would shift this index. Index 2
    // was written to d3b and d3c, and the answer must come from d3c because d3b cannot be read.
    EXPECT_EQ(request(svc, rows[6].pid, 3, 2, &rc), "d3c");
    EXPECT_EQ(rc, VESK_OK);
    EXPECT_EQ(VeskStopStringService(&svc), VESK_OK);
}

// IDs that a scope cannot tell apart share their answers, and a language added later is heard
// for all of them.
TEST(StringService, ALanguageAddedLaterAnswersEveryIdOfTheSameFiles) {
    Scratch s;
    ASSERT_NO_FATAL_FAILURE(writeListed(s));
    VeskStringService svc = 0;
    ASSERT_EQ(VeskStartStringService(kEnu, s.path().c_str(), &svc), VESK_OK);
    // Both IDs have a low half of 0 in byte 0 and then 01 23, which is all that scope 3 compares,
    // so they match the same files although their other bytes differ.
    const uint8_t one[8] = {0x80, 0x01, 0x23, 0, 0, 0, 0, 0};
    const uint8_t other[8] = {0x90, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
    VeskErrorCode rc;
    EXPECT_EQ(request(svc, one, 3, 50, &rc), "Message string is unavailable");
    EXPECT_EQ(request(svc, other, 3, 50, &rc), "Message string is unavailable");
    EXPECT_EQ(request(svc, one, 3, 1, &rc), "d3a");
    ASSERT_EQ(VeskAddStringServiceLocale(svc, kDeu), VESK_OK);
    // The two IDs are asked in the opposite order from before, so the first request after the
    // change comes from the one that was second. Neither may still get the placeholder kept
    // earlier.
    EXPECT_EQ(request(svc, other, 3, 50, &rc), "Nur deutsch");
    EXPECT_EQ(request(svc, one, 3, 50, &rc), "Nur deutsch");
    EXPECT_EQ(rc, VESK_OK);
    EXPECT_EQ(request(svc, one, 3, 1, &rc), "d3a");
    EXPECT_EQ(VeskStopStringService(&svc), VESK_OK);
}

TEST(StringService, StartNeedsACatalog) {
    Scratch s;
    VeskStringService svc = 0;
    // The scratch folder exists but holds no vesk.cat. A folder that does not exist gives the same
    // error below, and the handle stays 0.
    EXPECT_EQ(VeskStartStringService(kEnu, s.path().c_str(), &svc), VESK_ERR_STRING_SERVICE);
    EXPECT_EQ(svc, 0u);
    EXPECT_EQ(VeskStartStringService(kEnu, (s / "missing").c_str(), &svc), VESK_ERR_STRING_SERVICE);
    EXPECT_EQ(VeskStartStringService(kEnu, samples().c_str(), nullptr), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskStopStringService(nullptr), VESK_ERR_BAD_PARAMETER);
}

TEST(ErrorString, EveryCodeHasItsText) {
    struct Row {
        VeskErrorCode code;
        const char* text;
    };
    const Row rows[] = {{0, "No error."},
                        {1, "Bad parameter."},
                        {5, "VESK_ERR_FILE_INFO"},
                        {9, "Wrong version."},
                        {16, "Not a VESK catalog."},
                        {21, "Type tree error."},
                        {22, "Tree walk incomplete."},
                        {25, "No more nodes (tree walk complete)."},
                        {28, "String service failure."}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        char text[253];
        uint32_t len = sizeof text;
        EXPECT_EQ(VeskGetDRFAPIErrorString(r.code, text, &len), VESK_OK);
        EXPECT_STREQ(text, r.text);
    }
    // Codes 0 to 28 must each have a text without a gap; the table above checks the wording of
    // only some of them.
    for (VeskErrorCode code = 0; code <= 28; ++code) {
        char text[253];
        uint32_t len = sizeof text;
        EXPECT_EQ(VeskGetDRFAPIErrorString(code, text, &len), VESK_OK) << code;
    }
    char text[253] = "unchanged";
    uint32_t len = sizeof text;
    // 29 and -1 are the nearest codes outside the range. A refused code must leave the caller's
    // buffer as it was.
    EXPECT_EQ(VeskGetDRFAPIErrorString(29, text, &len), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(VeskGetDRFAPIErrorString(-1, text, &len), VESK_ERR_BAD_PARAMETER);
    EXPECT_STREQ(text, "unchanged");
}

namespace {

// Asks on the calling thread, which matters because the reason for a system error belongs to the
// thread whose call failed. It uses EXPECT and not ASSERT, since ASSERT returns without a value
// and cannot stand in a function that returns a string.
std::string ErrorText(VeskErrorCode code) {
    char text[253] = {};
    uint32_t len = sizeof text;
    EXPECT_EQ(VeskGetDRFAPIErrorString(code, text, &len), VESK_OK);
    return text;
}

}  // namespace

TEST(ErrorString, ASystemErrorSaysTheSystemsReasonForTheCallJustMade) {
    Scratch s;
    s.write("plain.txt", "x");
    struct Row {
        const char* name;
        std::string folder;
        const char* text;
    };
    // The system tells two cases apart: a name that is not there, and a path that takes a plain
    // file for a folder. The second holds both for the file itself and for a name below it.
    const Row rows[] = {
        {"missing folder", s / "missing", "No such file or directory."},
        {"below a missing folder", s / "missing/below", "No such file or directory."},
        {"a file, not a folder", s / "plain.txt", "Not a directory."},
        {"below a file", s / "plain.txt/below", "Not a directory."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VeskCatalogHandle h = 0;
        // ASSERT, because without this failure there would be no reason for the next lines to ask
        // about.
        ASSERT_EQ(VeskOpenCatalog(r.folder.c_str(), 1, &h), VESK_ERR_SYSTEM);
        EXPECT_EQ(ErrorText(VESK_ERR_SYSTEM), r.text);
        // Asking again says it again; other codes keep their own texts meanwhile.
        EXPECT_EQ(ErrorText(VESK_ERR_NOT_FOUND), "Item not found.");
        EXPECT_EQ(ErrorText(VESK_ERR_SYSTEM), r.text);
    }
    // Another thread made no failing call: it has no reason to give.
    std::string other;
    // The join comes before other is read, so capturing it by reference is sound and the thread
    // has finished writing.
    std::thread([&] { other = ErrorText(VESK_ERR_SYSTEM); }).join();
    EXPECT_EQ(other, "System error.");
    // The next call forgets the reason, whatever it answers.
    uint8_t low = 0, high = 0;
    // This call succeeds, and that alone is enough to drop the reason: the text goes back to the
    // general one.
    EXPECT_EQ(VeskSupportedFormats(VESK_FILE_TYPE, &low, &high), VESK_OK);
    EXPECT_EQ(ErrorText(VESK_ERR_SYSTEM), "System error.");
    // A file opened by a missing path says why as well.
    VeskFileHandle f = 0;
    EXPECT_EQ(VeskOpenFile((s / "missing.typ").c_str(), VESK_FILE_TYPE, 0, 1, &f), VESK_ERR_SYSTEM);
    EXPECT_EQ(ErrorText(VESK_ERR_SYSTEM), "No such file or directory.");
}

TEST(TextOutput, CapacityIncludesTheTerminator) {
    // "Bad parameter." has 14 characters.
    struct Row {
        uint32_t capacity;
        VeskErrorCode rc;
        const char* text;
        // The length reported afterwards, without the terminator.
        uint32_t length;
    };
    // 15 bytes hold the 14 characters and the terminator. At 14 the last character is lost, and at
    // 1 only the terminator fits. A cut text is still terminated and its reported length is that
    // of the cut text.
    const Row rows[] = {{15, VESK_OK, "Bad parameter.", 14},
                        {14, VESK_ERR_TRUNCATED, "Bad parameter", 13},
                        {2, VESK_ERR_TRUNCATED, "B", 1},
                        {1, VESK_ERR_TRUNCATED, "", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.capacity);
        char text[32];
        // The fill makes any byte written too far visible. The array is larger than the largest
        // capacity tried, so text[r.capacity] is a valid element in every row.
        std::memset(text, 'x', sizeof text);
        uint32_t len = r.capacity;
        EXPECT_EQ(VeskGetDRFAPIErrorString(1, text, &len), r.rc);
        EXPECT_STREQ(text, r.text);
        EXPECT_EQ(len, r.length);
        EXPECT_EQ(text[r.capacity], 'x');  // nothing written past the capacity
    }
    // A null buffer with length 0 asks for the size: the call succeeds and gives 14 without the
    // terminator, so a caller has to provide 15 bytes.
    uint32_t len = 0;
    EXPECT_EQ(VeskGetDRFAPIErrorString(1, nullptr, &len), VESK_OK);
    EXPECT_EQ(len, 14u);
}
