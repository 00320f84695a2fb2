// A type, profile or language file refused for one of its records: the error text of the code
// names the record, the line where the fault lies and what is wrong there.
#include <string>
#include <thread>

#include "support.h"

namespace dorvan_test {
namespace {

// It holds no line break, so a file built around it can count its lines without regard to the
// head.
const char kHead[] = "<head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/>";

// A type file with one record a line: the first record is on line 3.
std::string types(const std::string& records) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<types version=\"2.0\">") +
           kHead + "\n" + records + "</types>\n";
}

std::string profiles(const std::string& records) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles version=\"2.0\">") +
           kHead + "\n" + records + "</profiles>\n";
}

std::string nvt(int idx, const std::string& name, const std::string& root) {
    return "<nvt idx=\"" + std::to_string(idx) + "\" name=\"" + name + "\">" + root + "</nvt>\n";
}

// Fetches the text for a code on the calling thread. Asking does not use the text up: the same
// code can be asked for again and gives the same answer, as a test below checks.
std::string errorText(VeskErrorCode code) {
    // Brindo's buffer: no text is ever cut in it.
    char text[254] = {};
    // Goes in as the room in the buffer and comes back as the length of the text. The buffer has
    // one byte more and starts zeroed.
    uint32_t length = 253;
    EXPECT_EQ(VeskGetDRFAPIErrorString(code, text, &length), VESK_OK);
    EXPECT_EQ(length, std::string(text).size());
    return text;
}

// One refused file: what it holds, the code that opening it must return, and the whole text
// expected for that code, including the words the code has by itself.
struct Case {
    const char* name;
    std::string content;
    VeskErrorCode rc;
    const char* text;
};

// Writes the content to a scratch file, expects the open to be refused, and compares the text. A
// failed assertion leaves only this function, so the caller's loop goes on with its next case.
void check(const Case& c, const char* fileName, VeskFileType kind) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const std::string path = s.write(fileName, c.content);
    VeskFileHandle h = 0;
    ASSERT_EQ(VeskOpenFile(path.c_str(), kind, 0, 1, &h), c.rc);
    // A refused open must leave no handle behind.
    EXPECT_EQ(h, 0u);
    // The text has to be fetched before any other library call on this thread, because such a call
    // drops it.
    EXPECT_EQ(errorText(c.rc), c.text);
}

// Each case breaks one rule in an otherwise sound file. The expected text gives the code's words,
// the record with its index and name, the line, the element within the record, and what is wrong
// with it.
TEST(RecordFault, ATypeFileRefusedForARecordNamesItAndWhatIsWrong) {
    const std::string level = nvt(1, "SNVT_level", "<long/>");
    const Case cases[] = {
        {"reference of the wrong size",
         types(level + nvt(2, "UNVT_valve",
                           "<struct><uchar name=\"a\"/>\n<ref name=\"lvl\" to=\"0:1\" size=\"4\"/>"
                           "</struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 2 \"UNVT_valve\", line 5: in <ref name=\"lvl\">, "
         "size=\"4\" is not the size of network variable type 1 \"SNVT_level\", which is 2 "
         "bytes."},
        {"property's reference of the wrong size",
         types(level + "<cpt idx=\"3\" name=\"UCPT_lvl\">\n<struct><ref to=\"0:1\" "
                       "size=\"1\"/></struct></cpt>\n"),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Configuration property type 3 \"UCPT_lvl\", line 5: in <ref>, "
         "size=\"1\" is not the size of network variable type 1 \"SNVT_level\", which is 2 "
         "bytes."},
        {"reference to index 0",
         types(nvt(1, "UNVT_r", "<ref name=\"to\" to=\"3:0\" size=\"2\"/>")), VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_r\", line 3: in <ref name=\"to\">, "
         "to=\"3:0\" names no type."},
        {"reference without its size", types(nvt(1, "UNVT_r", "<ref to=\"3:1\"/>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_r\", line 3: in <ref>, size is missing: "
         "it must be a whole number from 0 to 65535."},
        {"reference to itself", types(nvt(1, "UNVT_r", "<ref to=\"0:1\" size=\"1\"/>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_r\", line 3: in <ref>, to=\"0:1\" "
         "refers to this type itself."},
        {"references in a ring",
         types(nvt(1, "A", "<struct><ref name=\"b\" to=\"0:2\" size=\"1\"/></struct>") +
               nvt(2, "B", "<struct><ref name=\"c\" to=\"0:3\" size=\"1\"/></struct>") +
               nvt(3, "C", "<struct><ref name=\"a\" to=\"0:1\" size=\"1\"/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 3 \"C\", line 5: in <ref name=\"a\">, "
         "to=\"0:1\" leads back to this type through network variable types 1, 2."},
        {"array without its element",
         types(level + nvt(4, "UNVT_block", "<struct>\n<array name=\"bytes\" n=\"8\"/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 4 \"UNVT_block\", line 5: in <array "
         "name=\"bytes\">, there is no element node: an array has exactly one."},
        {"array of two elements", types(nvt(1, "UNVT_a", "<array n=\"2\"><uchar/><char/></array>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_a\", line 3: in <array>, there are 2 "
         "element nodes: an array has exactly one."},
        {"array of no elements", types(nvt(1, "UNVT_a", "<array n=\"0\"><uchar/></array>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_a\", line 3: in <array>, n=\"0\" gives "
         "it no elements: an array has one or more."},
        {"type above 65535 bytes", types(nvt(1, "UNVT_a", "<array n=\"40000\"><ulong/></array>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_a\", line 3: in <array>, 40000 "
         "elements of 2 bytes make 80000 bytes, more than the 65535 a type may have."},
        {"member past 65535 bytes",
         types(nvt(1, "UNVT_s", "<struct><ulong name=\"x\" at=\"65535\"/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_s\", line 3: in <ulong name=\"x\">, the "
         "member ends at byte 65537, past the 65535 bytes a type may have."},
        {"struct padded below its members",
         types(nvt(1, "UNVT_s", "<struct name=\"s\" size=\"1\"><ulong/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_s\", line 3: in <struct name=\"s\">, "
         "size=\"1\" is less than the 2 bytes its members take."},
        {"bitfield past its byte",
         types(nvt(1, "UNVT_b", "<struct><bitf name=\"flag\" width=\"4\" bit=\"5\"/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_b\", line 3: in <bitf name=\"flag\">, "
         "width 4 at bit 5 does not fit its byte: the width is 1 to 8, and bit + width at most "
         "8."},
        {"enumeration node without its set",
         types(nvt(1, "UNVT_m", "<struct><enum name=\"mode\"/></struct>")), VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_m\", line 3: in <enum name=\"mode\">, set "
         "is missing: it must be scope:index with a scope of 0 to 6 and an index up to 65535."},
        {"enumeration member out of range",
         types("<enumset idx=\"4\" name=\"mode_t\">\n<m v=\"0\" name=\"OFF\"/>\n<m v=\"200\" "
               "name=\"ON\"/></enumset>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Enumeration 4 \"mode_t\", line 5: in <m name=\"ON\">, v=\"200\" is not a "
         "whole number from -128 to 127."},
        {"enumeration member without value",
         types("<enumset idx=\"4\" name=\"mode_t\"><m name=\"OFF\"/></enumset>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Enumeration 4 \"mode_t\", line 3: in <m name=\"OFF\">, v is missing: it "
         "must be a whole number from -128 to 127."},
        {"unknown node", types(nvt(1, "UNVT_w", "<struct><word name=\"w\"/></struct>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_w\", line 3: <word name=\"w\"> is no "
         "kind of node."},
        {"known kind as a generic node", types(nvt(1, "UNVT_g", "<node k=\"5\" size=\"2\"/>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_g\", line 3: in <node>, k=\"5\" is the "
         "kind of <long>: a generic node is of another kind."},
        {"no root", types(nvt(1, "UNVT_e", "")), VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_e\", line 3: it has no root node."},
        {"two roots", types(nvt(1, "UNVT_e", "<uchar/><uchar/>")), VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_e\", line 3: it holds 2 elements: a "
         "type has exactly one root node."},
        {"too deep", types(nvt(1, "UNVT_d", nested(40))), VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"UNVT_d\", line 3: in <struct name=\"s\">, the "
         "type nests deeper than 32 levels below its root."},
        {"scalar out of its kind's range",
         types(level + nvt(2, "UNVT_x", "<struct><uchar name=\"lo\" max=\"256\"/></struct>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 2 \"UNVT_x\", line 4: in <uchar name=\"lo\">, "
         "max=\"256\" is not a whole number from 0 to 255."},
        {"float bound past a float", types(nvt(1, "UNVT_f", "<float max=\"1e39\"/>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_f\", line 3: in <float>, max=\"1e39\" is "
         "not a number within the range of a float."},
        {"string reference of scope 9", types(nvt(1, "UNVT_x", "<uchar ns=\"9:1\"/>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_x\", line 3: in <uchar>, ns=\"9:1\" is not "
         "scope:index with a scope of 0 to 6."},
        {"values of unequal length",
         types("<cpt idx=\"2\" name=\"UCPT_c\" min=\"00\" max=\"0000\"><ulong/></cpt>\n"),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Configuration property type 2 \"UCPT_c\", line 3: its values are of "
         "unequal lengths: min 1 byte, max 2 bytes."},
        {"odd hex value", types("<cpt idx=\"2\" name=\"UCPT_c\" def=\"000\"><ulong/></cpt>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Configuration property type 2 \"UCPT_c\", line 3: def=\"000\" is not an "
         "even number of hex digits."},
        {"index 0", types(nvt(0, "UNVT_z", "<uchar/>")), VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 0 \"UNVT_z\", line 3: idx=\"0\" is not a whole "
         "number from 1 to 65535."},
        {"no index, no name", types("<nvt><uchar/></nvt>\n"), VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type, line 3: idx is missing: it must be a whole number "
         "from 1 to 65535."},
        {"duplicate index",
         types(level + nvt(7, "UNVT_a", "<uchar/>") + nvt(7, "UNVT_b", "<char/>")),
         VESK_ERR_DUPLICATE,
         "VESK_ERR_DUPLICATE: Network variable type 7 \"UNVT_b\", line 5: its index 7 is also "
         "that of \"UNVT_a\" (line 4)."},
    };
    for (const Case& c : cases)
        check(c, "set.typ", VESK_FILE_TYPE);
}

// Profiles go through the same reporting as types. A fault in a member is placed at the member's
// line and a fault of the whole profile at the line of the profile.
TEST(RecordFault, AProfileFileRefusedForARecordNamesIt) {
    const Case cases[] = {
        {"duplicate key",
         profiles("<fpt idx=\"1\" key=\"5\" name=\"A\"/>\n<fpt idx=\"2\" key=\"5\" name=\"B\"/>\n"),
         VESK_ERR_DUPLICATE,
         "VESK_ERR_DUPLICATE: Functional profile 2 \"B\", line 4: its key 5 is also that of "
         "\"A\" (line 3)."},
        {"bad direction",
         profiles("<fpt idx=\"1\" key=\"1\" name=\"P\">\n<nv name=\"n\" dir=\"both\"/></fpt>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Functional profile 1 \"P\", line 4: in <nv name=\"n\">, dir=\"both\" is "
         "not \"in\" or \"out\"."},
        {"member values of unequal length",
         profiles("<fpt idx=\"1\" key=\"1\" name=\"P\"><cp name=\"c\" min=\"00\" "
                  "max=\"0000\"/></fpt>\n"),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Functional profile 1 \"P\", line 3: in <cp name=\"c\">, its values are "
         "of unequal lengths: min 1 byte, max 2 bytes."},
        {"too many members",
         profiles("<fpt idx=\"1\" key=\"1\" name=\"P\">" +
                  [] {
                      std::string s;
                      for (int i = 0; i < 256; ++i)
                          s += "<nv name=\"n\"/>";
                      return s;
                  }() +
                  "</fpt>\n"),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Functional profile 1 \"P\", line 3: it has more than 255 nv members."},
    };
    for (const Case& c : cases)
        check(c, "set.fpt", VESK_FILE_FPT);
}

// Language records have no index, so the text names them by their code, and the string at fault by
// its <s> element.
TEST(RecordFault, ALanguageFileRefusedForALanguageNamesItAndTheString) {
    const std::string head =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings version=\"2.0\">") +
        kHead + "\n";
    const Case cases[] = {
        {"string index twice",
         head + "<lang code=\"enu\"><s i=\"1\">a</s>\n<s i=\"2\">b</s></lang>\n<lang code=\"deu\">"
                "<s i=\"1\">c</s></lang>\n<lang code=\"enu\"><s i=\"1\">d</s></lang></strings>",
         VESK_ERR_DUPLICATE,
         "VESK_ERR_DUPLICATE: Language \"enu\", line 6: in <s>, its index 1 is also that of a "
         "string before it (line 3)."},
        {"index 0", head + "<lang code=\"deu\"><s i=\"0\">a</s></lang></strings>",
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Language \"deu\", line 3: in <s>, i=\"0\" is not a whole number from 1 "
         "to 4294967295."},
        {"code of two letters", head + "<lang code=\"en\"><s i=\"1\">a</s></lang></strings>",
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Language \"en\", line 3: code=\"en\" is not three letters."},
    };
    for (const Case& c : cases)
        check(c, "set.enu", VESK_FILE_LANGUAGE);
}

// Every version the library reads has one layout: an element it does not know is no later
// version's, and what the user wrote in it would be lost unread.
TEST(RecordFault, AnElementTheFormatHasNoPlaceForIsNamedWithItsLine) {
    const std::string level = nvt(1, "SNVT_level", "<long/>");
    const Case types_[] = {
        {"misspelled record", types(level + "<nvtt idx=\"5\" name=\"UNVT_x\"><uchar/></nvtt>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Line 4: <nvtt name=\"UNVT_x\"> has no place in <types>: it holds <head>, "
         "<nvt>, <cpt> and <enumset>."},
        {"profile in a type file", types("<fpt idx=\"1\" key=\"1\" name=\"SFPT_x\"/>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Line 3: <fpt name=\"SFPT_x\"> has no place in <types>: it holds <head>, "
         "<nvt>, <cpt> and <enumset>."},
        {"element in a leaf node",
         types(nvt(2, "UNVT_a", "<struct><uchar name=\"a\">\n<max>3</max></uchar></struct>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 2 \"UNVT_a\", line 4: <max> has no place in "
         "<uchar name=\"a\">: it holds no element."},
        {"misspelled enumeration member",
         types("<enumset idx=\"4\" name=\"mode_t\">\n<m v=\"0\" name=\"OFF\"/>\n<mm v=\"1\" "
               "name=\"ON\"/></enumset>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Enumeration 4 \"mode_t\", line 5: <mm name=\"ON\"> has no place in "
         "<enumset name=\"mode_t\">: it holds <m> members."},
    };
    for (const Case& c : types_)
        check(c, "set.typ", VESK_FILE_TYPE);
    // The misspelled member is reported under profile 1 because it lies inside it; the misspelled
    // profile is reported by its line only.
    const Case profiles_[] = {
        {"misspelled member",
         profiles(
             "<fpt idx=\"1\" key=\"1\" name=\"P\"><nv name=\"a\"/>\n<nvv name=\"b\"/></fpt>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Functional profile 1 \"P\", line 4: <nvv name=\"b\"> has no place in "
         "<fpt name=\"P\">: it holds <nv> and <cp> members."},
        {"misspelled profile",
         profiles(
             "<fpt idx=\"1\" key=\"1\" name=\"P\"/>\n<fptt idx=\"2\" key=\"2\" name=\"Q\"/>\n"),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Line 4: <fptt name=\"Q\"> has no place in <profiles>: it holds <head> and "
         "<fpt>."},
    };
    for (const Case& c : profiles_)
        check(c, "set.fpt", VESK_FILE_FPT);
    const std::string head =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings version=\"2.0\">") +
        kHead + "\n";
    // Markup in a text is refused, not flattened: "a<b>c</b>" must not be read as "ac". The
    // unknown <language> lies outside any record, so its text names no language.
    const Case strings_[] = {
        {"misspelled text",
         head + "<lang code=\"enu\"><s i=\"1\">a</s>\n<ss i=\"2\">b</ss></lang></strings>",
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Language \"enu\", line 4: <ss> has no place in <lang>: it holds <s> "
         "texts."},
        {"markup in a text", head + "<lang code=\"deu\"><s i=\"1\">a<b>c</b></s></lang></strings>",
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Language \"deu\", line 3: <b> has no place in <s>: it holds text only."},
        {"misspelled language", head + "<lang code=\"enu\"/>\n<language code=\"deu\"/></strings>",
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Line 4: <language> has no place in <strings>: it holds <head> and "
         "<lang>."},
    };
    for (const Case& c : strings_)
        check(c, "set.enu", VESK_FILE_LANGUAGE);
}

// Bounds a bitfield's bits cannot hold would let a value in that loses its high bits when it is
// written; bounds within them, even the wrong way round, are the file's to give.
TEST(RecordFault, ABitfieldsBoundsLieWithinWhatItsBitsHold) {
    // The allowed range follows from width and sign. Three unsigned bits hold 0 to 7, eight hold 0
    // to 255 and one holds 0 to 1, while three signed bits hold -4 to 3. Each case has a bound
    // outside its range, and the text must state that range.
    const Case refused[] = {
        {"unsigned maximum past its bits",
         types(nvt(1, "UNVT_b",
                   "<struct><bitf name=\"x\" width=\"3\" bit=\"0\" "
                   "max=\"100\"/></struct>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_b\", line 3: in <bitf name=\"x\">, "
         "max=\"100\" is not a whole number from 0 to 7."},
        {"unsigned minimum below 0", types(nvt(1, "UNVT_b", "<bitf width=\"8\" min=\"-1\"/>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_b\", line 3: in <bitf>, min=\"-1\" is not "
         "a whole number from 0 to 255."},
        {"signed minimum past its bits",
         types(nvt(1, "UNVT_b", "<bitf width=\"3\" signed=\"1\" min=\"-5\"/>")),
         VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_b\", line 3: in <bitf>, min=\"-5\" is not "
         "a whole number from -4 to 3."},
        {"one bit", types(nvt(1, "UNVT_b", "<bitf width=\"1\" max=\"2\"/>")), VESK_ERR_BAD_CHECKSUM,
         "Bad checksum. Network variable type 1 \"UNVT_b\", line 3: in <bitf>, max=\"2\" is not "
         "a whole number from 0 to 1."},
    };
    for (const Case& c : refused)
        check(c, "set.typ", VESK_FILE_TYPE);
    // A node the reader must accept, with the bounds expected back from the tree.
    struct Kept {
        const char* node;
        int32_t min, max;
    };
    // The first two rows sit exactly on their limits. In the third, 9 and 2 both fit four bits, so
    // they are kept as given although the minimum is the larger. The last gives no bounds and gets
    // the full range of two signed bits, -2 to 1.
    const Kept kept[] = {
        {"<bitf width=\"3\" min=\"0\" max=\"7\"/>", 0, 7},
        {"<bitf width=\"3\" signed=\"1\" min=\"-4\" max=\"3\"/>", -4, 3},
        {"<bitf width=\"4\" min=\"9\" max=\"2\"/>", 9, 2},
        {"<bitf width=\"2\" signed=\"1\"/>", -2, 1},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.node);
        Scratch s;
        // Going through a file and its type tree shows that the bounds are not only accepted but
        // handed out unchanged.
        File f(s.write("set.typ", types(nvt(1, "UNVT_b", k.node))), VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_OK);
        VeskTypeTree t = 0;
        ASSERT_EQ(VeskGetNVT(f.h(), 1, &t), VESK_OK);
        uint32_t kind = 0;
        ASSERT_EQ(VeskScanTypeTree(t, nullptr, nullptr), VESK_OK);
        // VESK_ERR_WALK_INCOMPLETE is the expected answer here, not a failure: the test goes on to
        // ask for the node's details.
        ASSERT_EQ(VeskReadTypeTreeNode(t, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        int32_t min = 0, max = 0;
        // The bounds are delivered along with the same code, so min and max are compared although
        // the call does not return VESK_OK.
        EXPECT_EQ(VeskGetBitfieldDetails(t, nullptr, nullptr, nullptr, &min, &max, nullptr, nullptr,
                                         nullptr),
                  VESK_ERR_WALK_INCOMPLETE);
        EXPECT_EQ(min, k.min);
        EXPECT_EQ(max, k.max);
        VeskFreeTypeTree(t);
    }
}

// Lines are those of the file as written: CR LF ends, a byte order mark and Latin-1 bytes
// before the fault count as they stand, and names come out in the code page.
TEST(RecordFault, TheLineIsTheFilesWhateverItsLineEndsAndEncoding) {
    // It has an array without its element and no line break of its own, so the case around it
    // alone decides the line reported.
    const std::string bad = "<nvt idx=\"2\" name=\"UNVT_b\"><array n=\"2\"/></nvt>";
    // CR LF counts as one line end, and the empty line counts too: root 1, head 2, empty 3, fault
    // 4. The byte order mark adds no line. Names are converted from the file's encoding: in the
    // last case the UTF-8 bytes C3 B6 become F6 and the euro sign becomes 80, while the arrow,
    // which the code page lacks, becomes a question mark.
    const Case cases[] = {
        {"CR LF",
         "<types version=\"2.0\">\r\n" + std::string(kHead) + "\r\n\r\n" + bad + "\r\n</types>",
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 2 \"UNVT_b\", line 4: in <array>, there is no "
         "element node: an array has exactly one."},
        {"byte order mark",
         "\xEF\xBB\xBF<types version=\"2.0\">\n" + std::string(kHead) + "\n" + bad + "</types>",
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 2 \"UNVT_b\", line 3: in <array>, there is no "
         "element node: an array has exactly one."},
        {"Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<types version=\"2.0\">" +
             std::string(kHead) + "\n<nvt idx=\"1\" name=\"Gr\xF6\xDF\xE9\"><uchar/></nvt>\n" +
             "<nvt idx=\"3\" name=\"\xC4rger\"><array name=\"\xFC\" n=\"2\"/></nvt></types>",
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 3 \"\xC4rger\", line 4: in <array name=\"\xFC\">, "
         "there is no element node: an array has exactly one."},
        {"UTF-8 names in the code page",
         types(nvt(1, "Gr\xC3\xB6\xC3\x9F\xE2\x82\xAC\xE2\x86\x92", "<array n=\"2\"/>")),
         VESK_ERR_TYPE_TREE,
         "Type tree error. Network variable type 1 \"Gr\xF6\xDF\x80?\", line 3: in <array>, there "
         "is no element node: an array has exactly one."},
    };
    for (const Case& c : cases)
        check(c, "set.typ", VESK_FILE_TYPE);
}

TEST(RecordFault, LongNamesAndValuesAreCutSoThatTheTextFitsTheCallersBuffer) {
    // Far longer than the text can carry, as is the member name, so both must be cut for the
    // reason of the refusal to fit in.
    const std::string name(300, 'N');
    const std::string member(300, 'm');
    Scratch s;
    // Index 65535 has the most digits an index can have, and the set of 100 nines is no valid
    // scope:index, so record name, member name and value are all long at once.
    const std::string path = s.write(
        "set.typ", types("<cpt idx=\"65535\" name=\"" + name + "\"><struct><enum name=\"" + member +
                         "\" set=\"" + std::string(100, '9') + "\"/></struct></cpt>\n"));
    VeskFileHandle h = 0;
    ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &h), VESK_ERR_BAD_CHECKSUM);
    const std::string text = errorText(VESK_ERR_BAD_CHECKSUM);
    // One below the 253 that errorText offers as room.
    EXPECT_LE(text.size(), 252u);
    // A name is cut to 37 characters and three dots, 40 in all.
    const std::string start =
        "Bad checksum. Configuration property type 65535 \"" + std::string(37, 'N') + "...\"";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // The member name is cut like the record's, the value to 21 characters and three dots, 24 in
    // all. The text must still reach the words that say what is wrong.
    EXPECT_NE(text.find("in <enum name=\"" + std::string(37, 'm') + "...\">, set=\"" +
                        std::string(21, '9') + "...\" is not scope:index"),
              std::string::npos)
        << text;
}

// The text belongs to the call that refused the file, on its thread, and to its code; the
// code's own message stays what it was everywhere else.
TEST(RecordFault, TheTextIsTheLastCallsOnItsThreadAndForItsCodeOnly) {
    // Kept for the whole test, because the same path is opened again later and then written anew.
    Scratch s;
    const std::string path = s.write("set.typ", types(nvt(1, "UNVT_e", "")));
    const std::string detail =
        "Type tree error. Network variable type 1 \"UNVT_e\", line 3: it has no root node.";
    VeskFileHandle h = 0;
    // The refusal that leaves the text behind; the checks after it depend on no other library call
    // than errorText being made until the text is meant to go.
    ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &h), VESK_ERR_TYPE_TREE);
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), detail);
    // Asking again, or for another code, leaves it to the next call.
    EXPECT_EQ(errorText(VESK_ERR_BAD_CHECKSUM), "Bad checksum.");
    // Asking for the other code in between gave that code's plain words and must not have cleared
    // this one.
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), detail);
    // Another thread has its own last call.
    std::string elsewhere;
    // Joined at once, so elsewhere is written before it is read.
    std::thread([&] { elsewhere = errorText(VESK_ERR_TYPE_TREE); }).join();
    EXPECT_EQ(elsewhere, "Type tree error.");
    // The other thread's question must not have touched the text of this one.
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), detail);
    // Any other call forgets it.
    uint8_t low = 0, high = 0;
    // Even a call that succeeds and has nothing to do with the file drops the text.
    ASSERT_EQ(VeskSupportedFormats(VESK_FILE_TYPE, &low, &high), VESK_OK);
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), "Type tree error.");
    // A file refused before its records says no more than its code.
    const std::string cut = s.write("cut.typ", types(nvt(1, "UNVT_e", "")).substr(0, 60));
    // The first 60 characters are the declaration with its line end, 39, and the <types> start
    // tag, 21. The file thus ends before its head and any record, and the plain words of the code
    // are all there is to say.
    ASSERT_EQ(VeskOpenFile(cut.c_str(), VESK_FILE_TYPE, 0, 1, &h), VESK_ERR_TRUNCATED);
    EXPECT_EQ(errorText(VESK_ERR_TRUNCATED), "Truncated.");
    const std::string noHead = s.write("nohead.typ", "<types version=\"2.0\"/>");
    // With no head the file is refused before any record could be named. This code has no words of
    // its own, so its text is its name.
    ASSERT_EQ(VeskOpenFile(noHead.c_str(), VESK_FILE_TYPE, 0, 1, &h), VESK_ERR_FILE_INFO);
    EXPECT_EQ(errorText(VESK_ERR_FILE_INFO), "VESK_ERR_FILE_INFO");
    // Opened again the file says it again; mended, it opens.
    ASSERT_EQ(VeskOpenFile(path.c_str(), VESK_FILE_TYPE, 0, 1, &h), VESK_ERR_TYPE_TREE);
    // The text is made afresh by each refusal: calls in between had replaced it.
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), detail);
    // Written over the same path, now with a root node. The earlier refusals must leave nothing
    // that stops the mended file from opening.
    s.write("set.typ", types(nvt(1, "UNVT_e", "<uchar/>")));
    File mended(path, VESK_FILE_TYPE);
    EXPECT_EQ(mended.rc(), VESK_OK);
}

// Four threads open and ask at the same time, each with a file of its own. If the text were
// shared, one thread could get the record named by another's refusal.
TEST(RecordFault, EachThreadGetsItsOwnText) {
    Scratch s;
    // The files differ in index and name, so each refusal has a text that can be told from the
    // other three.
    std::string paths[4];
    for (int i = 0; i < 4; ++i)
        paths[i] = s.write("set" + std::to_string(i) + ".typ",
                           types(nvt(i + 1, "UNVT_" + std::to_string(i), "")));
    // Each thread writes only its own element, and the main thread reads them after the joins, so
    // they need no lock.
    std::string texts[4];
    {
        std::thread threads[4];
        for (int i = 0; i < 4; ++i) {
            // The loop variable is captured by value, since it moves on while the thread runs; the
            // arrays are captured by reference.
            threads[i] = std::thread([&, i] {
                // Two hundred rounds make it likely that the threads' calls overlap.
                for (int round = 0; round < 200; ++round) {
                    VeskFileHandle h = 0;
                    if (VeskOpenFile(paths[i].c_str(), VESK_FILE_TYPE, 0, 1, &h) !=
                        VESK_ERR_TYPE_TREE)
                        return;
                    const std::string text = errorText(VESK_ERR_TYPE_TREE);
                    if (round > 0 && text != texts[i])
                        return;
                    texts[i] = text;
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    // The index in the text is i + 1 because the files were numbered from 1: index 0 would itself
    // be refused, with another text.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(texts[i], "Type tree error. Network variable type " + std::to_string(i + 1) +
                                " \"UNVT_" + std::to_string(i) +
                                "\", line 3: it has no root node.");
}

// Converting and purging read the source as opening does, so a file refused for a record must give
// the same code and the same text from all three.
TEST(RecordFault, ConversionAndPurgeSayTheSame) {
    Scratch s;
    const std::string source = s.write("set.typ", types(nvt(1, "UNVT_e", "<array n=\"2\"/>")));
    const char* text =
        "Type tree error. Network variable type 1 \"UNVT_e\", line 3: in <array>, there is no "
        "element node: an array has exactly one.";
    // Scope 0 asks for the super-user key only once the file reads.
    EXPECT_EQ(VeskConvertFile(source.c_str(), (s / "out.typ").c_str(), 1, 1), VESK_ERR_TYPE_TREE);
    // Asked before the purge, whose own refusal then takes the place of this text.
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), text);
    // Names the same output path as the conversion, so the one check at the end covers both calls.
    EXPECT_EQ(VeskPurgeFile(source.c_str(), (s / "out.typ").c_str(), 1), VESK_ERR_TYPE_TREE);
    EXPECT_EQ(errorText(VESK_ERR_TYPE_TREE), text);
    // A refused source must leave no output behind, neither an empty file nor a partly written
    // one.
    EXPECT_FALSE(fs::exists(s / "out.typ"));
}

}  // namespace
}  // namespace dorvan_test
