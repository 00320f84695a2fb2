// Bad, truncated and hostile files: each gives its result code, never a crash or a hang.
#include <string>
#include <thread>
#include <vector>

#include "../src/catalog.h"
#include "../src/reader.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// Wraps the given root markup in one nvt element. The text goes in unescaped, and root may be
// empty or hold several elements, which is how the "no root" and "two roots" rows are built.
// Callers that put several records in one document must pass different idx values, because a
// repeated index is itself an error under test.
std::string nvt(const std::string& root, int idx = 1, const std::string& name = "UNVT_x") {
    return "<nvt idx=\"" + std::to_string(idx) + "\" name=\"" + name + "\">" + root + "</nvt>";
}

// Joins the given number of copies of s, so that a row can reach a limit such as 65536 members
// without spelling them out. A count of zero gives an empty string.
std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

}  // namespace

// Table-driven: each row is written to disk, opened as the kind the row names, and the code kept
// by the File helper is compared. To add a case, add a row that is wrong in one respect, so that
// the expected code can come from one cause.
TEST(Corrupt, BadDocumentsGiveTheirCodes) {
    // A valid head for the documents put together by hand below. With it in place, a row about
    // profiles, strings or a missing version fails for its own reason and not for a missing head.
    const std::string head = "<head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/>";
    struct Row {
        const char* name;
        // A std::string and not a char pointer, because the "binary garbage" row starts with a NUL
        // byte. That row passes the length 5 explicitly; without it the text would end before its
        // first byte.
        std::string content;
        VeskFileType kind;
        // The array rows show how two of the codes divide. A count of 99999999999 is refused as a
        // value and gives VESK_ERR_BAD_CHECKSUM, while a count of 0 is a readable number that
        // makes an impossible tree and gives VESK_ERR_TYPE_TREE.
        VeskErrorCode rc;
    };
    // Limits are tried with numbers just as telling as the names. A ulong takes 2 bytes, so 40000
    // of them need 80000, and 300 x 300 uchar elements need 90000; both exceed 65535. A union of
    // 65536 members is refused while a struct of 65535 bitfields passes, and nested(30) passes
    // where nested(40) does not. A bitfield of width 4 at bit 5 would need bits 5 to 8, one past
    // the byte. Accepted rows sit beside refused ones so that a check that became too strict also
    // shows.
    const Row rows[] = {
        {"fine", typesDoc(nvt("<uchar/>")), VESK_FILE_TYPE, VESK_OK},
        {"cut in the root tag", "<types version=\"2.0\"", VESK_FILE_TYPE, VESK_ERR_TRUNCATED},
        {"not XML", "types version 2.0\n", VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"empty file", "", VESK_FILE_TYPE, VESK_ERR_TRUNCATED},
        {"binary garbage", std::string("\x00\xFF\xFE<\x01", 5), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"profile root asked as types", "<profiles version=\"2.0\">" + head + "</profiles>",
         VESK_FILE_TYPE, VESK_ERR_NOT_TYPE_FILE},
        {"types root asked as profiles", typesDoc(""), VESK_FILE_FPT, VESK_ERR_NOT_FPT_FILE},
        {"types root asked as strings", typesDoc(""), VESK_FILE_LANGUAGE, VESK_ERR_NOT_STRING_FILE},
        {"version too new", typesDoc("", "4.0"), VESK_FILE_TYPE, VESK_ERR_WRONG_VERSION},
        {"version too old", typesDoc("", "0.9"), VESK_FILE_TYPE, VESK_ERR_WRONG_VERSION},
        {"no version", "<types>" + head + "</types>", VESK_FILE_TYPE, VESK_ERR_WRONG_VERSION},
        {"no head", "<types version=\"2.0\"/>", VESK_FILE_TYPE, VESK_ERR_FILE_INFO},
        {"bad program id", typesDoc("", "2.0", "<head pid=\"80:00\" scope=\"0\"/>"), VESK_FILE_TYPE,
         VESK_ERR_FILE_INFO},
        {"scope 7", typesDoc("", "2.0", "<head pid=\"8000000000000000\" scope=\"7\"/>"),
         VESK_FILE_TYPE, VESK_ERR_FILE_INFO},
        {"bad stamp",
         typesDoc("", "2.0",
                  "<head pid=\"8000000000000000\" scope=\"0\" stamp=\"2025-13-01 00:00:00\"/>"),
         VESK_FILE_TYPE, VESK_ERR_FILE_INFO},
        {"duplicate index", typesDoc(nvt("<uchar/>") + nvt("<char/>")), VESK_FILE_TYPE,
         VESK_ERR_DUPLICATE},
        {"index 0", typesDoc(nvt("<uchar/>", 0)), VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"index above 65535", typesDoc(nvt("<uchar/>", 65536)), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"unknown node", typesDoc(nvt("<word/>")), VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"two roots", typesDoc(nvt("<uchar/><uchar/>")), VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"no root", typesDoc(nvt("")), VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"min not a number", typesDoc(nvt("<uchar min=\"low\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"max out of the kind's range", typesDoc(nvt("<uchar max=\"256\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"scale out of 16 bits", typesDoc(nvt("<long a=\"40000\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"float bound past a float", typesDoc(nvt("<float max=\"1e39\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"float bound at the largest float",
         typesDoc(nvt("<float min=\"-3.4e38\" max=\"3.4e38\"/>")), VESK_FILE_TYPE, VESK_OK},
        {"float bound not a number", typesDoc(nvt("<float min=\"nan\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"double bound infinite", typesDoc(nvt("<double max=\"inf\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"double bound past a float", typesDoc(nvt("<double min=\"-1e300\" max=\"1e308\"/>")),
         VESK_FILE_TYPE, VESK_OK},
        {"bitfield too wide", typesDoc(nvt("<bitf width=\"9\"/>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"bitfield past its byte", typesDoc(nvt("<bitf width=\"4\" bit=\"5\"/>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"array of nothing", typesDoc(nvt("<array n=\"2\"/>")), VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"array of zero", typesDoc(nvt("<array n=\"0\"><uchar/></array>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"huge array count", typesDoc(nvt("<array n=\"99999999999\"><uchar/></array>")),
         VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"type above 65535 bytes", typesDoc(nvt("<array n=\"40000\"><ulong/></array>")),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"nested arrays multiply",
         typesDoc(nvt("<array n=\"300\"><array n=\"300\"><uchar/></array></array>")),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"union of more members than a count holds",
         typesDoc(nvt("<union>" + repeat("<uchar/>", 65536) + "</union>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"struct of as many bitfields as a count holds",
         typesDoc(nvt("<struct>" + repeat("<bitf width=\"1\"/>", 65535) + "</struct>")),
         VESK_FILE_TYPE, VESK_OK},
        {"struct padded below its size", typesDoc(nvt("<struct size=\"1\"><ulong/></struct>")),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"too deep", typesDoc(nvt(nested(40))), VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"deep enough", typesDoc(nvt(nested(30))), VESK_FILE_TYPE, VESK_OK},
        {"known kind as generic node", typesDoc(nvt("<node k=\"5\" size=\"2\"/>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"enum without its set", typesDoc(nvt("<enum/>")), VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"reference without size", typesDoc(nvt("<ref to=\"3:1\"/>")), VESK_FILE_TYPE,
         VESK_ERR_BAD_CHECKSUM},
        {"reference to itself", typesDoc(nvt("<ref to=\"0:1\" size=\"1\"/>")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"references in a ring",
         typesDoc(nvt("<struct><ref name=\"b\" to=\"0:2\" size=\"1\"/></struct>", 1, "A") +
                  nvt("<struct><ref name=\"a\" to=\"0:1\" size=\"1\"/></struct>", 2, "B")),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"reference of the wrong size",
         typesDoc(nvt("<ulong/>", 1) + nvt("<ref to=\"0:1\" size=\"4\"/>", 2, "B")), VESK_FILE_TYPE,
         VESK_ERR_TYPE_TREE},
        {"property's reference of the wrong size",
         typesDoc(nvt("<ulong/>", 1) +
                  "<cpt idx=\"1\" name=\"C\"><ref to=\"0:1\" size=\"4\"/></cpt>"),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"property's reference of the right size",
         typesDoc(nvt("<ulong/>", 1) +
                  "<cpt idx=\"1\" name=\"C\"><ref to=\"0:1\" size=\"2\"/></cpt>"),
         VESK_FILE_TYPE, VESK_OK},
        {"values of unequal length",
         typesDoc("<cpt idx=\"1\" name=\"C\" min=\"00\" max=\"0000\"><ulong/></cpt>"),
         VESK_FILE_TYPE, VESK_ERR_TYPE_TREE},
        {"odd hex value", typesDoc("<cpt idx=\"1\" name=\"C\" def=\"000\"><ulong/></cpt>"),
         VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"member value out of range",
         typesDoc("<enumset idx=\"1\" name=\"e\"><m v=\"200\" name=\"M\"/></enumset>"),
         VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"duplicate profile key",
         "<profiles version=\"2.0\">" + head +
             "<fpt idx=\"1\" key=\"5\" name=\"A\"/><fpt idx=\"2\" key=\"5\" "
             "name=\"B\"/></profiles>",
         VESK_FILE_FPT, VESK_ERR_DUPLICATE},
        {"profile without key", "<profiles version=\"2.0\">" + head + "<fpt idx=\"1\"/></profiles>",
         VESK_FILE_FPT, VESK_ERR_BAD_CHECKSUM},
        {"bad direction",
         "<profiles version=\"2.0\">" + head +
             "<fpt idx=\"1\" key=\"1\"><nv name=\"n\" dir=\"both\"/></fpt></profiles>",
         VESK_FILE_FPT, VESK_ERR_BAD_CHECKSUM},
        {"duplicate string",
         "<strings version=\"2.0\">" + head +
             "<lang code=\"enu\"><s i=\"1\">a</s><s i=\"1\">b</s></lang></strings>",
         VESK_FILE_LANGUAGE, VESK_ERR_DUPLICATE},
        {"duplicate string out of order",
         "<strings version=\"2.0\">" + head +
             "<lang code=\"enu\"><s i=\"3\">a</s><s i=\"1\">b</s><s i=\"3\">c</s></lang>"
             "</strings>",
         VESK_FILE_LANGUAGE, VESK_ERR_DUPLICATE},
        {"duplicate string in a second list of the language",
         "<strings version=\"2.0\">" + head +
             "<lang code=\"enu\"><s i=\"1\">a</s></lang><lang code=\"ENU\"><s i=\"1\">b</s>"
             "</lang></strings>",
         VESK_FILE_LANGUAGE, VESK_ERR_DUPLICATE},
        {"duplicate before a bad index",
         "<strings version=\"2.0\">" + head +
             "<lang code=\"enu\"><s i=\"2\">a</s><s i=\"2\">b</s><s i=\"x\">c</s></lang>"
             "</strings>",
         VESK_FILE_LANGUAGE, VESK_ERR_DUPLICATE},
        {"bad language code", "<strings version=\"2.0\">" + head + "<lang code=\"e1\"/></strings>",
         VESK_FILE_LANGUAGE, VESK_ERR_BAD_CHECKSUM},
    };
    // One scratch folder serves the whole table, and every row overwrites the same case.xml. The
    // File of one row goes out of scope at the end of its pass, before the next row is written.
    Scratch s;
    for (const Row& r : rows) {
        // All rows share one expectation, so the row's name in the trace is what tells which
        // document failed.
        SCOPED_TRACE(r.name);
        File f(s.write("case.xml", r.content), r.kind);
        // EXPECT and not ASSERT, so that one wrong code does not hide the results of the rows
        // after it.
        EXPECT_EQ(f.rc(), r.rc);
    }
}

// The text up to `marker` (its n-th byte with `into`), as a file cut there holds it.
std::string cutAt(const std::string& text, const std::string& marker, size_t into = 0) {
    // Finds the first occurrence, so the marker must be in the text and its first place must be
    // the one meant. For example, "<nvt" with into 3 gives a text that ends in "<nv", and with
    // into 0 one that ends just before the tag.
    const size_t at = text.find(marker);
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // string. EXPECT records the failure and prints the marker that was not found.
    EXPECT_NE(at, std::string::npos) << marker;
    return text.substr(0, at + into);
}

// The text with `stray` put in at `marker`.
std::string strayAt(const std::string& text, const std::string& marker, const std::string& stray) {
    // Works on a copy, since many rows are derived from the same sample text.
    std::string out = text;
    const size_t at = out.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    // Nothing is removed: the stray text goes in directly before the marker and the rest of the
    // document follows unchanged. The result is therefore damaged but not short, which is the
    // opposite of what cutAt produces.
    return out.insert(at, stray);
}

// Separates two answers. Text that is a proper beginning of a document and merely stops gives
// VESK_ERR_TRUNCATED; text that is wrong where it stands, whatever might follow, gives
// VESK_ERR_BAD_CHECKSUM. The same cuts and strays are tried on type files and on the catalog,
// which are opened through different calls.
TEST(Corrupt, AFileCutShortIsToldFromADamagedOne) {
    // Read once as raw text; the rows below are made from these strings, so the markers they look
    // for must stay in the sample files. Changing a sample's layout, even the line break and
    // indent before an element, can break a row.
    const std::string typ = readAll(sample("hollen/hollen.typ"));
    const std::string cat = readAll(sample("vesk.cat"));
    // Latin-1 text is read as longer UTF-8: what follows it must still be placed by its byte.
    const std::string latin =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<types version=\"2.0\"><head pid=\"80:01:23:00:00:00:00:00\" "
        "scope=\"3\" title=\"" +
        std::string(300, '\xE9') + "\"/><nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt></types>\n";
    // Each of the 300 bytes becomes two in UTF-8, so the converted text is 300 bytes longer than
    // the file. The markup after the run is much shorter than that, so a position in the converted
    // text, taken for a position in the file, would lie past the file's end and make a stray '<'
    // look like a cut.
    const std::string latinCat =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<catalog version=\"1.0\"><folder path=\"" +
        std::string(300, '\xC4') + "\"/><folder path=\"b\"/></catalog>\n";
    // Chooses which reader a row goes through in the loop below.
    enum Kind { kType, kCatalog };
    struct Row {
        const char* name;
        Kind kind;
        std::string content;
        VeskErrorCode rc;
    };
    // Rows made with cutAt or substr expect a truncated file and rows made with strayAt expect a
    // damaged one. Empty text, blanks and a lone byte order mark count as cut short too, since a
    // document could still follow. The NUL row uses std::string(1, '\0') because a literal "\0"
    // would convert to an empty string and insert nothing. Cutting at rfind('>') drops the final
    // '>' together with any line break after it.
    const Row rows[] = {
        {"whole", kType, typ, VESK_OK},
        {"empty", kType, "", VESK_ERR_TRUNCATED},
        {"blank", kType, " \r\n\t\r\n", VESK_ERR_TRUNCATED},
        {"byte order mark only", kType, "\xEF\xBB\xBF", VESK_ERR_TRUNCATED},
        {"after the declaration and a comment", kType, cutAt(typ, "<types"), VESK_ERR_TRUNCATED},
        {"inside the declaration", kType, cutAt(typ, "UTF-8"), VESK_ERR_TRUNCATED},
        {"inside a tag", kType, cutAt(typ, " name=\"UNVT_valvePos"), VESK_ERR_TRUNCATED},
        {"inside an element name", kType, cutAt(typ, "<nvt", 3), VESK_ERR_TRUNCATED},
        {"inside an attribute value", kType, cutAt(typ, "UNVT_valvePos", 4), VESK_ERR_TRUNCATED},
        {"just after an equals sign", kType, cutAt(typ, "\"UNVT_valvePos"), VESK_ERR_TRUNCATED},
        {"between elements", kType, cutAt(typ, "\n  <nvt idx=\"2\""), VESK_ERR_TRUNCATED},
        {"inside an end tag", kType, cutAt(typ, "</nvt>", 3), VESK_ERR_TRUNCATED},
        {"before the last end tag", kType, typ.substr(0, typ.rfind("</")), VESK_ERR_TRUNCATED},
        {"one byte short", kType, typ.substr(0, typ.rfind('>')), VESK_ERR_TRUNCATED},
        {"stray '<' between elements", kType, strayAt(typ, "\n  <nvt idx=\"2\"", "<"),
         VESK_ERR_BAD_CHECKSUM},
        {"stray quote in a tag", kType, strayAt(typ, " name=\"UNVT_valvePos", "\""),
         VESK_ERR_BAD_CHECKSUM},
        {"stray NUL byte", kType, strayAt(typ, "\n  <nvt idx=\"2\"", std::string(1, '\0')),
         VESK_ERR_BAD_CHECKSUM},
        {"an end tag that does not match", kType, strayAt(typ, "</nvt>", "</struct>"),
         VESK_ERR_BAD_CHECKSUM},
        {"not XML", kType, "set program_id 80:01:23;\n", VESK_ERR_BAD_CHECKSUM},
        {"Latin-1 whole", kType, latin, VESK_OK},
        {"Latin-1 cut inside a value after its text", kType, cutAt(latin, "UNVT_a", 3),
         VESK_ERR_TRUNCATED},
        {"Latin-1 one byte short", kType, latin.substr(0, latin.rfind('>')), VESK_ERR_TRUNCATED},
        {"Latin-1 stray '<' near the end", kType, strayAt(latin, "</types>", "<"),
         VESK_ERR_BAD_CHECKSUM},
        {"catalog whole", kCatalog, cat, VESK_OK},
        {"catalog empty", kCatalog, "", VESK_ERR_TRUNCATED},
        {"catalog blank", kCatalog, "\n\n", VESK_ERR_TRUNCATED},
        {"catalog inside a tag", kCatalog, cutAt(cat, " folder=\"1\""), VESK_ERR_TRUNCATED},
        {"catalog inside an attribute value", kCatalog, cutAt(cat, "stdtypes.enu", 5),
         VESK_ERR_TRUNCATED},
        {"catalog between elements", kCatalog, cutAt(cat, "\n  <file"), VESK_ERR_TRUNCATED},
        {"catalog before the last end tag", kCatalog, cat.substr(0, cat.rfind("</")),
         VESK_ERR_TRUNCATED},
        {"catalog stray '<'", kCatalog, strayAt(cat, "\n  <file", "<"), VESK_ERR_BAD_CHECKSUM},
        {"catalog stray '>' in a tag", kCatalog, strayAt(cat, " folder=\"1\"", ">"),
         VESK_ERR_BAD_CHECKSUM},
        {"catalog Latin-1 cut inside a value", kCatalog, cutAt(latinCat, "\"/><folder"),
         VESK_ERR_TRUNCATED},
        {"catalog Latin-1 stray '<' near the end", kCatalog, strayAt(latinCat, "</catalog>", "<"),
         VESK_ERR_BAD_CHECKSUM},
    };
    // Declared outside the loop so that file numbers go on rising: the first type row writes
    // case1.typ and case2.typ, the second case3.typ and case4.typ.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scratch s;
        // The catalog is opened by its folder and not by a file name, so the text has to be stored
        // as vesk.cat in this row's own scratch folder.
        if (r.kind == kCatalog) {
            s.write("vesk.cat", r.content);
            Cat c(s.path(), 1);
            EXPECT_EQ(c.rc(), r.rc);
            // The checks below are for type files; a catalog row has been fully tested at this
            // point.
            continue;
        }
        // Asked for as a type file or as a file of any kind, the answer is the same.
        for (VeskFileType kind : {VESK_FILE_TYPE, VESK_FILE_ANY}) {
            // The counter rises before the name is built, so after this loop n still names the
            // last file written.
            File f(s.write("case" + std::to_string(++n) + ".typ", r.content), kind);
            EXPECT_EQ(f.rc(), r.rc) << "kind " << kind;
        }
        // Conversion must refuse the source with the same code that opening gave. It reads the
        // file written last in the loop above, which is why n must not change in between, and it
        // succeeds for the whole documents.
        EXPECT_EQ(VeskConvertFile((s / ("case" + std::to_string(n) + ".typ")).c_str(),
                                  (s / "out.typ").c_str(), 2, 1),
                  r.rc);
    }
}

// Goes further than the chosen cuts above: it tries prefixes byte by byte, straight through the
// parsers on strings in memory, with no file written for each length.
TEST(Corrupt, EveryTruncatedSampleIsRefusedAsCutShort) {
    // Covers type, profile and string files, so the three root elements all meet the cut-short
    // check.
    const char* files[] = {"standard/stdtypes.typ", "standard/stdtypes.fpt",
                           "standard/stdtypes.enu", "hollen/hollen.typ",
                           "tessaro/tessaro.typ",   "hollen/vx200/vx200.fpt"};
    for (const char* rel : files) {
        SCOPED_TRACE(rel);
        const std::string content = readAll(sample(rel));
        dorvan::Document whole;
        // The whole text has to parse first. Otherwise a broken sample could fail at every length
        // and say nothing about the cuts.
        ASSERT_EQ(dorvan::parseDocumentText(content, whole), VESK_OK);
        // Every prefix short of the root's last byte is a file cut short.
        const size_t end = content.rfind('>');
        // Lengths start at 0, the empty text. Taking the last '>' as the bound keeps a trailing
        // line break out of the range, because a document that lacks only that is already
        // complete.
        for (size_t n = 0; n < end; ++n) {
            // A new Document for each prefix, so that nothing parsed from one length can affect
            // the next.
            dorvan::Document doc;
            // ASSERT stops at the first bad length. With one check per byte of the sample, going
            // on could print thousands of failures with the same cause.
            ASSERT_EQ(dorvan::parseDocumentText(content.substr(0, n), doc), VESK_ERR_TRUNCATED)
                << "prefix " << n;
        }
    }
    // A Latin-1 file, whose text the parser reads as longer UTF-8.
    std::string latin = readAll(sample("hollen/hollen.typ"));
    // Rewrites the encoding name in the declaration; 5 is the length of "UTF-8". This has to go
    // with the next line, whose bytes are not valid UTF-8.
    latin.replace(latin.find("UTF-8"), 5, "iso-8859-1");
    // The 15 characters of "Hollen Controls" give way to text with six bytes above 0x7F. Each
    // takes two bytes in UTF-8, so from here on the parser's text runs six bytes ahead of the
    // file.
    latin.replace(latin.find("Hollen Controls"), 15, "H\xF6llen C\xF6ntr\xF6ls \xE9\xE9\xE9");
    for (size_t n = 0; n < latin.rfind('>'); ++n) {
        dorvan::Document doc;
        ASSERT_EQ(dorvan::parseDocumentText(latin.substr(0, n), doc), VESK_ERR_TRUNCATED)
            << "Latin-1 prefix " << n;
    }
    // Shows that the edited text is a valid document when whole, so the codes in the loop above
    // come from the cuts and not from the two replacements.
    dorvan::Document whole;
    ASSERT_EQ(dorvan::parseDocumentText(latin, whole), VESK_OK);
    // The catalog reader, too.
    const std::string cat = readAll(sample("vesk.cat"));
    // The catalog has a parser of its own, so the rule is tested again here with the same range of
    // lengths.
    for (size_t n = 0; n < cat.rfind('>'); ++n) {
        dorvan::Catalog c;
        ASSERT_EQ(dorvan::parseCatalogText(cat.substr(0, n), "/nowhere", c), VESK_ERR_TRUNCATED)
            << n;
    }
}

// Checks that large but permitted input is accepted and that sizes, node counts and offsets come
// out exactly.
TEST(Corrupt, ManyRecordsAndWideTreesStayBounded) {
    // Sizes that the counts allow but that stay cheap: 5000 records, a struct of 5000 members.
    std::string records;
    // Starts at 1 because index 0 is refused. The struct is stored under 6000, clear of 1 to 5000,
    // so no index appears twice.
    for (int i = 1; i <= 5000; ++i)
        records += nvt("<uchar/>", i, "T" + std::to_string(i));
    // Every member is a one-byte uchar, which keeps the struct at 5000 bytes, well below the 65535
    // limit, and makes the offset of a member equal to the number in its name.
    std::string members;
    for (int i = 0; i < 5000; ++i)
        members += "<uchar name=\"m" + std::to_string(i) + "\"/>";
    Scratch s;
    File f(s.write("big.typ", typesDoc(records + nvt("<struct>" + members + "</struct>", 6000))),
           VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    VeskTypeTree t = 0;
    ASSERT_EQ(VeskGetNVT(f.h(), 6000, &t), VESK_OK);
    uint16_t size = 0;
    uint32_t nodes = 0;
    ASSERT_EQ(VeskScanTypeTree(t, &size, &nodes), VESK_OK);
    // 5000 members of one byte each, with no padding. The node count below is one higher, since
    // the struct itself is a node as well.
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(nodes, 5001u);
    // Finding a node also places the walk on it, so the read that follows returns this member and
    // not the root.
    ASSERT_EQ(VeskFindTypeTreeNode(t, 0, "m4999"), VESK_OK);
    uint16_t offset = 0;
    // VESK_ERR_WALK_INCOMPLETE is the expected answer of a read that did deliver a node, so offset
    // is filled in. It is 4999 because the members m0 to m4998 lie before this one.
    EXPECT_EQ(VeskReadTypeTreeNode(t, nullptr, &offset, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_EQ(offset, 4999);
    VeskFreeTypeTree(t);
}

TEST(Threads, CallsFromManyThreadsAtOnce) {
    // One lock guards the library, so every call may come from any thread.
    std::vector<std::thread> threads;
    // One counter for each thread, created before the first thread starts and not resized
    // afterwards. Each thread writes only to its own element, so the counters need no lock. The
    // size must match the number of threads started below.
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing i while the thread
        // runs. The vector is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([i, &failures] {
            // Eight threads of 20 rounds make 160 passes of opening, walking and closing, with
            // calls from different threads free to overlap.
            for (int round = 0; round < 20; ++round) {
                VeskFileHandle h = 0;
                // Anything but zero is a failure. The round is then given up, since there is no
                // handle to read from or to close.
                if (VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 1,
                                 &h)) {
                    ++failures[i];
                    continue;
                }
                VeskTypeTree t = 0;
                if (VeskGetNVT(h, 7, &t) != VESK_OK)
                    ++failures[i];
                // Counts the reads that delivered a node. Another result ends the loop, whether it
                // is the normal end or an error, so an error in mid-walk shows as a count other
                // than 7.
                int nodes = 0;
                while (VeskReadTypeTreeNode(t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr,
                                            nullptr) == VESK_ERR_WALK_INCOMPLETE)
                    ++nodes;
                if (nodes != 7)
                    ++failures[i];
                VeskCatalogHandle c = 0;
                if (VeskOpenCatalog(samples().c_str(), 1, &c) != VESK_OK)
                    ++failures[i];
                VeskCloseCatalog(c);
                VeskCloseFile(h);
            }
        });
    }
    // Joining comes before the counters are read: it makes the threads' writes visible here, and
    // destroying a thread that was not joined would end the program.
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
