// Catalog folders and files of awkward names: listed by the file system's bytes, and vesk.cat
// written so that its bytes are what its declaration says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/base/latin1.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// A text as an XML attribute value.
std::string attribute(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

std::string fileAt(VeskCatalogHandle c, uint16_t index) {
    char path[1024] = {};
    uint32_t len = sizeof path;
    if (VeskCatalogGetFile(c, VESK_FILE_TYPE, index, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, path, &len) != VESK_OK)
        return {};
    return path;
}

std::string declaredEncoding(const std::string& text) {
    const auto at = text.find("encoding=\"");
    if (at == std::string::npos || at > text.find("?>"))
        return {};
    const auto from = at + 10;
    return text.substr(from, text.find('"', from) - from);
}

}  // namespace

TEST(CatalogNames, FoldersAndFilesOfAnyNameAreListedByTheirBytes) {
    struct Case {
        const char* name;
        std::string folder;    // the catalog folder's name, which vesk.cat names
        const char* encoding;  // what the rewritten vesk.cat declares
    } cases[] = {
        {"Latin-1 byte", "caf\xe9", "ISO-8859-1"},
        {"byte of no character set", "x\xff\xfe", "ISO-8859-1"},
        {"UTF-8 accent", "caf\xc3\xa9", "UTF-8"},
        {"blanks", "a  b ", "UTF-8"},
        {"quotes and markup", "q'\"<&>", "UTF-8"},
        {"leading dash", "-rf", "UTF-8"},
        {"newline", "two\nlines", "UTF-8"},
        {"255 bytes", std::string(254, 'L') + "\xe9", "ISO-8859-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        ASSERT_EQ(::mkdir((s / c.folder).c_str(), 0700), 0);
        // The file bears the folder's name too, cut to leave room for its extension.
        const std::string file = c.folder.substr(0, 251) + ".typ";
        s.write(c.folder + "/" + file, typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>"));
        // As one would write it by hand: Latin-1 holds any byte.
        s.write("vesk.cat",
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<catalog version=\"1.0\">"
                "<folder path=\"" +
                    attribute(c.folder) + "\"/></catalog>\n");
        const std::string expected = s.path() + "/" + c.folder + "/" + file;
        {
            Cat rw(s.path(), 0);
            ASSERT_EQ(rw.rc(), VESK_OK);
            ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
            EXPECT_EQ(fileAt(rw.h(), 1), expected);
        }
        const std::string text = readAll(s / "vesk.cat");
        EXPECT_EQ(declaredEncoding(text), c.encoding);
        if (declaredEncoding(text) == "UTF-8") {
            EXPECT_TRUE(platform::base::isUtf8(text)) << text;
        }
        // Read back as written, the catalog names the same bytes, which open.
        Cat ro(s.path(), 1);
        ASSERT_EQ(ro.rc(), VESK_OK);
        uint16_t types = 0;
        VeskGetCatalogInfo(ro.h(), nullptr, nullptr, nullptr, &types, nullptr, nullptr);
        EXPECT_EQ(types, 1);
        EXPECT_EQ(fileAt(ro.h(), 1), expected);
        File f(expected, VESK_FILE_TYPE);
        EXPECT_EQ(f.rc(), VESK_OK);
    }
}

TEST(CatalogNames, AFolderThatCannotBeListedFailsTheRefreshAndKeepsTheCatalog) {
    struct Case {
        const char* name;
        bool rootCanRead;  // the super-user reads the folder anyway
        VeskErrorCode rc;
        const char* text;
    } cases[] = {
        {"a link loop", false, VESK_ERR_SYSTEM, "Too many levels of symbolic links."},
        {"a folder without read permission", true, VESK_ERR_ACCESS_DENIED,
         "Access denied. Cannot list the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootCanRead && ::geteuid() == 0)
            continue;
        Scratch s;
        s.write("kept/a.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>"));
        const std::string catalog =
            "<catalog version=\"1.0\"><folder path=\"kept\"/><folder path=\"other\"/>"
            "<file kind=\"3\" folder=\"2\" name=\"b.typ\" pid=\"80:00:00:00:00:00:00:00\" "
            "scope=\"0\"/></catalog>";
        s.write("vesk.cat", catalog);
        if (c.rootCanRead) {
            s.write("other/b.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_b\"><uchar/></nvt>"));
            ASSERT_EQ(::chmod((s / "other").c_str(), 0), 0);
        } else {
            ASSERT_EQ(::symlink("other", (s / "other").c_str()), 0);
        }
        {
            Cat rw(s.path(), 0);
            ASSERT_EQ(rw.rc(), VESK_OK);
            EXPECT_EQ(VeskCatalogRefresh(rw.h()), c.rc);
            char text[128] = {};
            uint32_t length = sizeof text;
            VeskGetDRFAPIErrorString(c.rc, text, &length);
            // A refusal names the folder and the system's reason.
            EXPECT_EQ(text, c.rc == VESK_ERR_ACCESS_DENIED
                                ? c.text + (s / "other") + ": Permission denied."
                                : std::string(c.text));
        }
        ::chmod((s / "other").c_str(), 0700);
        // The file listed in that folder is still listed.
        EXPECT_EQ(readAll(s / "vesk.cat"), catalog);
    }
}

TEST(CatalogNames, MoreFilesThanACatalogHoldsFailTheRefreshAndKeepTheCatalog) {
    Scratch s;
    // 65,536 listed files: one type file and the format files of all the other spellings of
    // its name, each of which belongs to it.
    const std::string base = "abcdefghijklmnop";
    s.write("big/" + base + ".typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>"));
    for (uint32_t bits = 1; bits < (1u << base.size()); ++bits) {
        std::string name = base;
        for (size_t i = 0; i < base.size(); ++i) {
            if (bits & (1u << i))
                name[i] = static_cast<char>(name[i] - 'a' + 'A');
        }
        const int fd = ::open((s / ("big/" + name + ".fmt")).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const std::string catalog = "<catalog version=\"1.0\"><folder path=\"big\"/></catalog>";
    s.write("vesk.cat", catalog);
    {
        Cat rw(s.path(), 0);
        ASSERT_EQ(rw.rc(), VESK_OK);
        EXPECT_EQ(VeskCatalogRefresh(rw.h()), VESK_ERR_TRUNCATED);
    }
    EXPECT_EQ(readAll(s / "vesk.cat"), catalog);
    // One fewer fits.
    ASSERT_EQ(::unlink((s / ("big/" + std::string("ABCDEFGHIJKLMNOP") + ".fmt")).c_str()), 0);
    Cat rw(s.path(), 0);
    ASSERT_EQ(rw.rc(), VESK_OK);
    EXPECT_EQ(VeskCatalogRefresh(rw.h()), VESK_OK);
    uint16_t total = 0;
    ASSERT_EQ(VeskGetCatalogInfo(rw.h(), &total, nullptr, nullptr, nullptr, nullptr, nullptr),
              VESK_OK);
    EXPECT_EQ(total, 65535);
}
