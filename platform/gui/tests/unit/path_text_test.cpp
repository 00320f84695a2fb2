// Tests of the bridge between the file system's names, the suite's Latin-1 texts and the toolkit.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/latin1.h"
#include "platform/gui/gui.h"

namespace {

using namespace platform::gui;

TEST(PathText, NamesCrossWholeAndReadAsTheirCharacters) {
    struct Case {
        const char* name;
        std::string path;   // bytes as the file system holds them
        const char* shown;  // UTF-8 of what the toolkit shows; none for a name that is no UTF-8
    } cases[] = {
        {"ASCII", "/tmp/usage.xml", "/tmp/usage.xml"},
        {"accent", "/tmp/caf\xc3\xa9/usage.xml", "/tmp/caf\xc3\xa9/usage.xml"},
        {"ampersand, quotes, blanks", "/tmp/A&B 'q' \"x\"/u", "/tmp/A&B 'q' \"x\"/u"},
        {"beyond Latin-1", "/tmp/\xe2\x82\xac\xce\xa9", "/tmp/\xe2\x82\xac\xce\xa9"},
        {"empty", "", ""},
        {"not UTF-8", "/tmp/caf\xe9/x", nullptr},
        {"cut sequence", "/tmp/\xc3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString shown = pathToWx(c.path);
        EXPECT_EQ(pathFromWx(shown), c.path);
        if (c.shown != nullptr) {
            EXPECT_EQ(shown, wxString::FromUTF8(c.shown));
        }
    }
    // A name the user typed: "é" is the file system's two bytes, not Latin-1's one.
    EXPECT_EQ(pathFromWx(wxString::FromUTF8("/tmp/\xc3\xa9")), "/tmp/\xc3\xa9");
    EXPECT_NE(pathToWx("/tmp/\xc3\xa9"), wxString::FromUTF8("/tmp/\xc3\x83\xc2\xa9"));  // "Ã©"
}

TEST(PathText, AShownPathReadsAsTheDesktopShowsTheName) {
    struct Case {
        const char* name;
        std::string path;
        const char* shown;  // UTF-8
    } cases[] = {
        {"ASCII", "/tmp/usage.xml", "/tmp/usage.xml"},
        {"accent", "/tmp/caf\xc3\xa9", "/tmp/caf\xc3\xa9"},
        {"Greek and CJK", "/tmp/\xce\x9b\xce\xac\xce\xbc\xcf\x80\xce\xb5\xcf\x82 \xe7\x81\xaf",
         "/tmp/\xce\x9b\xce\xac\xce\xbc\xcf\x80\xce\xb5\xcf\x82 \xe7\x81\xaf"},
        {"beyond the first plane", "/tmp/\xf0\x9f\x92\xa1", "/tmp/\xf0\x9f\x92\xa1"},
        {"a Latin-1 byte", "/tmp/caf\xe9/x", "/tmp/caf\xef\xbf\xbd/x"},
        {"a cut sequence", "/tmp/\xe2\x82", "/tmp/\xef\xbf\xbd\xef\xbf\xbd"},
        {"an encoded surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString shown = pathToShow(c.path);
        EXPECT_EQ(shown, wxString::FromUTF8(c.shown));
        // A message that names the path shows it as the title does, Latin-1 text around it.
        EXPECT_EQ(textWithPathToWx("\xe9: " + platform::base::pathAsShown(c.path)),
                  wxString::FromUTF8("\xc3\xa9: ") + shown);
        // Nothing of the private area that pathToWx keeps a stray byte in, which no font draws.
        for (const wxUniChar ch : shown) {
            EXPECT_LT(ch.GetValue(), 0xF0000u);
        }
    }
}

TEST(PathText, ATextNamingAPathShowsBothRight) {
    struct Case {
        const char* name;
        std::string text;
        const char* shown;  // UTF-8
    } cases[] = {
        {"Latin-1 only", "Caf\xe9 ok", "Caf\xc3\xa9 ok"},
        {"path only", "/tmp/caf\xc3\xa9", "/tmp/caf\xc3\xa9"},
        {"Latin-1 text around a path", "\xe9t\xe9: /tmp/caf\xc3\xa9.",
         "\xc3\xa9t\xc3\xa9: /tmp/caf\xc3\xa9."},
        {"a lone lead byte", "\xc3 x", "\xc3\x83 x"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textWithPathToWx(c.text), wxString::FromUTF8(c.shown));
    }
}

TEST(PathText, ANameStaysOnOneLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* shown;  // UTF-8
    } cases[] = {
        {"plain", "stdtypes", "stdtypes"},
        {"line feed", "set\nname", "set\\nname"},
        {"carriage return and tab", "a\r\tb", "a\\r\\tb"},
        {"first and last control", std::string("\0\x1f", 2), "\\x00\\x1f"},
        {"delete", "x\x7f", "x\\x7f"},
        {"a backslash stays", "a\\nb", "a\\nb"},
        {"Latin-1 and a path's bytes kept", "\xe9 /tmp/caf\xc3\xa9", "\xc3\xa9 /tmp/caf\xc3\xa9"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameToWx(c.text), wxString::FromUTF8(c.shown));
    }
}

}  // namespace
