// Bad, truncated and hostile files: each gives its result code, never a crash or a hang.
#include <string>
#include <thread>
#include <vector>

#include "../src/catalog.h"
#include "../src/reader.h"
#include "support.h"

using namespace dorvan_test;

namespace {

std::string nvt(const std::string& root, int idx = 1, const std::string& name = "UNVT_x") {
    return "<nvt idx=\"" + std::to_string(idx) + "\" name=\"" + name + "\">" + root + "</nvt>";
}

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<struct name=\"s\">";
    s += "<uchar/>";
    for (int i = 0; i < depth; ++i)
        s += "</struct>";
    return s;
}

}  // namespace

TEST(Corrupt, BadDocumentsGiveTheirCodes) {
    const std::string head = "<head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"/>";
    struct Row {
        const char* name;
        std::string content;
        VeskFileType kind;
        VeskErrorCode rc;
    };
    const Row rows[] = {
        {"fine", typesDoc(nvt("<uchar/>")), VESK_FILE_TYPE, VESK_OK},
        {"not XML", "<types version=\"2.0\"", VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
        {"empty file", "", VESK_FILE_TYPE, VESK_ERR_BAD_CHECKSUM},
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
    Scratch s;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        File f(s.write("case.xml", r.content), r.kind);
        EXPECT_EQ(f.rc(), r.rc);
    }
}

TEST(Corrupt, EveryTruncatedSampleIsRefusedWithACode) {
    const char* files[] = {"standard/stdtypes.typ", "standard/stdtypes.fpt",
                           "standard/stdtypes.enu", "hollen/hollen.typ",
                           "tessaro/tessaro.typ",   "hollen/vx200/vx200.fpt"};
    for (const char* rel : files) {
        SCOPED_TRACE(rel);
        const std::string content = readAll(sample(rel));
        dorvan::Document whole;
        ASSERT_EQ(dorvan::parseDocumentText(content, whole), VESK_OK);
        const size_t end = content.rfind('>');
        for (size_t n = 0; n < end; n += (n < 64 || end - n < 64) ? 1 : 7) {
            dorvan::Document doc;
            VeskErrorCode rc = dorvan::parseDocumentText(content.substr(0, n), doc);
            ASSERT_NE(rc, VESK_OK) << "prefix " << n;
            ASSERT_GE(rc, 1);
            ASSERT_LE(rc, 28);
        }
    }
    // The catalog reader, too.
    const std::string cat = readAll(sample("vesk.cat"));
    for (size_t n = 0; n < cat.rfind('>'); ++n) {
        dorvan::Catalog c;
        ASSERT_NE(dorvan::parseCatalogText(cat.substr(0, n), "/nowhere", c), VESK_OK) << n;
    }
}

TEST(Corrupt, ManyRecordsAndWideTreesStayBounded) {
    // Sizes that the counts allow but that stay cheap: 5000 records, a struct of 5000 members.
    std::string records;
    for (int i = 1; i <= 5000; ++i)
        records += nvt("<uchar/>", i, "T" + std::to_string(i));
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
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(nodes, 5001u);
    ASSERT_EQ(VeskFindTypeTreeNode(t, 0, "m4999"), VESK_OK);
    uint16_t offset = 0;
    EXPECT_EQ(VeskReadTypeTreeNode(t, nullptr, &offset, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
              VESK_ERR_WALK_INCOMPLETE);
    EXPECT_EQ(offset, 4999);
    VeskFreeTypeTree(t);
}

TEST(Threads, CallsFromManyThreadsAtOnce) {
    // One lock guards the library, so every call may come from any thread.
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &failures] {
            for (int round = 0; round < 20; ++round) {
                VeskFileHandle h = 0;
                if (VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 1,
                                 &h)) {
                    ++failures[i];
                    continue;
                }
                VeskTypeTree t = 0;
                if (VeskGetNVT(h, 7, &t) != VESK_OK)
                    ++failures[i];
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
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}
