// Tests of keys and values: names, sizes, types, create and delete, order and rights.
#include <cstring>

#include "fixture.h"

using namespace platform::registry;
using regtest::RegistryTest;

namespace {

Key lm() {
    return Key::root(Hive::LocalMachine);
}

// Creates the key with all rights and returns a handle to the last component. It uses EXPECT
// because ASSERT needs a function without a result; after a failure the caller gets a closed key,
// whose calls answer kInvalidParameter.
Key make(const Key& parent, std::string_view path, Lifetime lifetime = Lifetime::Persistent) {
    Key k;
    EXPECT_EQ(parent.create(path, kAllAccess, k, nullptr, lifetime), kSuccess) << path;
    return k;
}

}  // namespace

using Keys = RegistryTest;

TEST_F(Keys, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Key k = make(lm(), "Software\\Mirabus");  // "SOFTWARE" already exists in this spelling
    // The handle reports the stored spelling and not the one it was asked for, so "Software" comes
    // back as "SOFTWARE".
    EXPECT_EQ(k.path(), "SOFTWARE\\Mirabus");
    ASSERT_EQ(k.setText("Mirabus Path", "/opt/mirabus"), kSuccess);

    Key again;
    ASSERT_EQ(lm().open("software\\MIRABUS", kRead, again), kSuccess);
    EXPECT_EQ(again.path(), "SOFTWARE\\Mirabus");
    std::string text;
    EXPECT_EQ(again.readText("mirabus path", &text), kSuccess);
    EXPECT_EQ(text, "/opt/mirabus");

    // A later write under another spelling overwrites the value and keeps the first name.
    ASSERT_EQ(k.setText("MIRABUS PATH", "/srv/m"), kSuccess);
    std::string name;
    ASSERT_EQ(k.enumValue(0, &name), kSuccess);
    EXPECT_EQ(name, "Mirabus Path");
    // One value after two writes: the second spelling did not add another.
    EXPECT_EQ(k.enumValue(1, &name), kNoMoreItems);

    // Latin-1 letters fold too.
    make(k, "\xC9t\xC9");
    Key accent;
    // E9 is the lower-case form of C9, so the two names match, although path and enumeration
    // return the bytes used at creation.
    EXPECT_EQ(k.open("\xE9t\xE9", kRead, accent), kSuccess);
    EXPECT_EQ(accent.path(), "SOFTWARE\\Mirabus\\\xC9t\xC9");
    ASSERT_EQ(k.enumKey(0, &name), kSuccess);
    EXPECT_EQ(name, "\xC9t\xC9");
}

// Both ways of reading take a capacity in stored bytes. With 100, "fits" has 99 letters and a NUL,
// exactly 100 bytes, and "over" has 100 letters and a NUL, one byte too many.
TEST_F(Keys, ReadingIntoACapacity) {
    Key k = make(lm(), "SOFTWARE\\Sizes");
    for (uint32_t limit : {100u, 250u, 255u, 1024u}) {
        SCOPED_TRACE(limit);
        // limit stored bytes, the NUL counted: limit-1 letters and a NUL.
        ASSERT_EQ(k.setText("fits", std::string(limit - 1, 'a')), kSuccess);
        ASSERT_EQ(k.setText("over", std::string(limit, 'b')), kSuccess);
        std::string text;
        EXPECT_EQ(k.readText("fits", &text, limit), kSuccess);
        // The capacity counts the NUL but the returned text leaves it out, hence one less than the
        // limit.
        EXPECT_EQ(text.size(), limit - 1);
        // A known content shows that a text which does not fit leaves the output alone instead of
        // being cut.
        text = "untouched";
        EXPECT_EQ(k.readText("over", &text, limit), kMoreData);
        EXPECT_EQ(text, "untouched");

        // Filled with '#', so that even a partly written buffer would be noticed below.
        std::vector<char> buf(limit, '#');
        // Goes in as the capacity and comes back as the length of the data, which is why it is set
        // again before the second query.
        uint32_t size = limit;
        uint32_t type = 0;
        EXPECT_EQ(k.queryValue("over", &type, buf.data(), &size), kMoreData);
        EXPECT_EQ(size, limit + 1);  // the length it needs
        EXPECT_EQ(type, kTypeText);
        EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(limit, '#'));
        size = limit;
        EXPECT_EQ(k.queryValue("fits", &type, buf.data(), &size), kSuccess);
        EXPECT_EQ(size, limit);
        EXPECT_EQ(buf[limit - 1], '\0');
    }
    // Only the length is asked.
    uint32_t size = 0;
    // A null buffer asks for the length alone and is no failure, even though the size passed in is
    // 0. The value is the one from the last round, where the limit was 1024.
    EXPECT_EQ(k.queryValue("fits", nullptr, nullptr, &size), kSuccess);
    EXPECT_EQ(size, 1024u);
    char c;
    // A buffer without a size gives no capacity to check against, so the call is refused.
    EXPECT_EQ(k.queryValue("fits", nullptr, &c, nullptr), kInvalidParameter);
}

// Stored bytes and returned text are two things: reading stops at the first NUL, while the value
// keeps what was set. For "ab", NUL, "cd", NUL the text is "ab" and the stored size stays 6.
TEST_F(Keys, TextsWithAndWithoutNul) {
    Key k = make(lm(), "SOFTWARE\\Texts");
    struct Row {
        const char* name;
        std::string stored;
        std::string text;
    } rows[] = {
        {"with NUL", std::string("abc\0", 4), "abc"},     {"without NUL", "abc", "abc"},
        {"empty as one NUL", std::string("\0", 1), ""},   {"nothing at all", "", ""},
        {"NUL inside", std::string("ab\0cd\0", 6), "ab"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(k.setValue(r.name, kTypeText, r.stored), kSuccess);
        // Starts as "x", so the rows that expect an empty text prove that the output was really
        // set. A value without a single byte reads as empty and not as missing.
        std::string text = "x";
        EXPECT_EQ(k.readText(r.name, &text), kSuccess);
        EXPECT_EQ(text, r.text);
        uint32_t size = 0;
        EXPECT_EQ(k.queryValue(r.name, nullptr, nullptr, &size), kSuccess);
        EXPECT_EQ(size, r.stored.size()) << "a NUL was added or removed";
    }
}

TEST_F(Keys, AbsentTooLongAndWrongTypeAreTold) {
    Key k = make(lm(), "SOFTWARE\\Types");
    ASSERT_EQ(k.setDword("Number", 7), kSuccess);
    ASSERT_EQ(k.setText("Text", "7"), kSuccess);
    // Has the dword type but two bytes instead of four. Such a value can be stored; it is
    // readDword that refuses it.
    ASSERT_EQ(k.setValue("Short", kTypeDword, "ab"), kSuccess);
    std::string text;
    uint32_t dw = 0;
    // The calls run while the table is being filled, from top to bottom, so the three values have
    // to be set before it. The loop below merely compares results. The "too long" row asks for "7"
    // and its NUL, two bytes, with a capacity of one.
    struct Row {
        const char* what;
        Result got, expected;
    } rows[] = {
        {"missing text", k.readText("None", &text), kFileNotFound},
        {"missing dword", k.readDword("None", &dw), kFileNotFound},
        {"dword as text", k.readText("Number", &text), kUnsupportedType},
        {"dword as any", k.readText("Number", &text, 1024, TypeRule::AnyType), kSuccess},
        {"text as dword", k.readDword("Text", &dw), kUnsupportedType},
        {"dword of 2 bytes", k.readDword("Short", &dw), kUnsupportedType},
        {"too long", k.readText("Text", &text, 1), kMoreData},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got, r.expected);
    }
    Key gone;
    EXPECT_EQ(lm().open("SOFTWARE\\Nothing", kRead, gone), kFileNotFound);
    // A failed open leaves this handle closed, so using it by mistake gives an error and not
    // another key.
    EXPECT_FALSE(gone.isOpen());
}

// Covers data that the quoted form cannot hold, such as control bytes or a missing NUL, and types
// whose size does not fit their data. Name, type and bytes must come back from the file unchanged,
// as must the order of the values.
TEST_F(Keys, EveryTypeRoundTripsThroughTheFile) {
    Key k = make(lm(), "SOFTWARE\\Round");
    // All 256 byte values; the binary row uses them twice, and its 512 bytes take several lines in
    // the file.
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    // The upper half of the byte range, for text that is not ASCII.
    std::string high;
    for (int c = 0x80; c < 0x100; ++c)
        high.push_back(static_cast<char>(c));
    // The values are read back by index, so the order of the rows is part of the test. Explicit
    // lengths keep NULs that a plain literal would end at.
    struct Row {
        const char* name;
        uint32_t type;
        std::string bytes;
    } rows[] = {
        {"", kTypeText, std::string("default\0", 8)},
        {"Latin-1", kTypeText, high + '\0'},
        {"quote \" and \\", kTypeText, std::string("a \"b\" \\c\0", 10)},
        {"control bytes", kTypeText, std::string("a\r\nb\0", 5)},
        {"no NUL", kTypeText, "raw"},
        {"two NULs", kTypeText, std::string("x\0\0", 3)},
        {"empty text", kTypeText, std::string("\0", 1)},
        {"minus eight", kTypeDword, std::string("\xF8\xFF\xFF\xFF", 4)},
        {"binary", kTypeBinary, all + all},
        {"empty binary", kTypeBinary, ""},
        {"multi", kTypeMultiText, std::string("one\0two\0\0", 9)},
        {"qword", 11, std::string("12345678", 8)},
        {"none", kTypeNone, ""},
        {"odd dword", kTypeDword, "abc"},
    };
    for (auto& r : rows)
        ASSERT_EQ(k.setValue(r.name, r.type, r.bytes), kSuccess) << r.name;
    // Without this the values could come from memory and the file format would not be tested.
    reloadFromDisk();
    Key back;
    ASSERT_EQ(lm().open("SOFTWARE\\Round", kRead, back), kSuccess);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto& r = rows[i];
        SCOPED_TRACE(r.name);
        std::string name, bytes;
        // 99 is the type of no row, so an output that was not set would be noticed.
        uint32_t type = 99;
        ASSERT_EQ(back.enumValue(static_cast<uint32_t>(i), &name, &type, &bytes), kSuccess);
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(type, r.type);
        EXPECT_EQ(bytes, r.bytes);
    }
    uint32_t dw = 0;
    ASSERT_EQ(back.readDword("minus eight", &dw), kSuccess);
    // The bytes F8 FF FF FF are stored with the low byte first, giving 0xFFFFFFF8, which is -8 as
    // a signed number.
    EXPECT_EQ(static_cast<int32_t>(dw), -8);
    std::vector<std::string> texts;
    ASSERT_EQ(back.readMultiText("multi", &texts), kSuccess);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
}

// A new key has no default value, and reading it tells so. Setting it to an empty text makes it
// exist, so callers can tell "not set" from "set to nothing".
TEST_F(Keys, UnsetDefaultIsNotAnEmptyText) {
    Key k = make(lm(), "SOFTWARE\\Defaults");
    std::string text = "x";
    EXPECT_EQ(k.readText("", &text), kFileNotFound);
    ASSERT_EQ(k.setText("", ""), kSuccess);
    EXPECT_EQ(k.readText("", &text), kSuccess);
    EXPECT_EQ(text, "");
}

TEST_F(Keys, MultiText) {
    Key k = make(lm(), "SOFTWARE\\Multi");
    ASSERT_EQ(k.setMultiText("list", {"a", "bc"}), kSuccess);
    std::string bytes;
    ASSERT_EQ(k.readValue("list", nullptr, &bytes), kSuccess);
    // "a", NUL, "bc", NUL and the NUL that ends the list: 1 + 1 + 2 + 1 + 1 = 6 bytes.
    EXPECT_EQ(bytes, std::string("a\0bc\0\0", 6));
    ASSERT_EQ(k.setMultiText("empty", {}), kSuccess);
    // Starts with one element, to show that reading an empty list clears what was there before.
    std::vector<std::string> texts{"x"};
    ASSERT_EQ(k.readMultiText("empty", &texts), kSuccess);
    EXPECT_TRUE(texts.empty());
    // An empty text inside the list would be a lone NUL, which marks the end of the list, so it
    // cannot be stored.
    EXPECT_EQ(k.setMultiText("bad", {"a", ""}), kInvalidParameter);
    // A null output is allowed: the call then tells whether a readable list exists without
    // returning it.
    EXPECT_EQ(k.readMultiText("list", nullptr), kSuccess);
    ASSERT_EQ(k.setText("plain", "p"), kSuccess);
    EXPECT_EQ(k.readMultiText("plain", &texts), kUnsupportedType);
}

// The disposition describes the last component. The handle's rights are those asked for in the
// call, even when the key was made earlier with more.
TEST_F(Keys, CreateTellsCreatedFromOpened) {
    Disposition d{};
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus\\Tamvel\\SnapIns", kAllAccess, k, &d), kSuccess);
    EXPECT_EQ(d, Disposition::CreatedNew);
    // Opens the same key through another spelling; the path below still shows the one used at
    // creation.
    ASSERT_EQ(lm().create("software\\mirabus\\tamvel\\snapins", kRead, k, &d), kSuccess);
    EXPECT_EQ(d, Disposition::OpenedExisting);
    EXPECT_EQ(k.path(), "SOFTWARE\\Mirabus\\Tamvel\\SnapIns");
    EXPECT_EQ(k.access(), kRead);
    // Only the last component counts: a parent that existed does not make it "opened".
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus\\Other", kAllAccess, k, &d), kSuccess);
    EXPECT_EQ(d, Disposition::CreatedNew);
}

// A malformed path is a wrong parameter and not a missing key, and create, open and deleteTree
// agree on that. A caller can thus tell a bad name from an absent one.
TEST_F(Keys, BadPathsAndNames) {
    struct Row {
        const char* name;
        std::string path;
    } rows[] = {
        {"leading backslash", "\\SOFTWARE"},
        {"trailing backslash", "SOFTWARE\\"},
        {"empty component", "SOFTWARE\\\\X"},
        {"component of 256 bytes", "SOFTWARE\\" + std::string(256, 'k')},
        {"control byte", "SOFTWARE\\a\tb"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        Key k;
        EXPECT_EQ(lm().create(r.path, kAllAccess, k), kInvalidParameter);
        EXPECT_EQ(lm().open(r.path, kRead, k), kInvalidParameter);
        EXPECT_EQ(lm().deleteTree(r.path), kInvalidParameter);
    }
    Key ok;
    // 255 bytes is the longest component allowed, one less than in the refused row above.
    EXPECT_EQ(lm().create("SOFTWARE\\" + std::string(255, 'k'), kAllAccess, ok), kSuccess);
    EXPECT_EQ(ok.setText("a\nb", "x"), kInvalidParameter);
    // A key made without an open or create is closed: calls on it are refused as a wrong
    // parameter.
    Key closed;
    EXPECT_EQ(closed.setText("a", "x"), kInvalidParameter);
    EXPECT_EQ(closed.open("", kRead, ok), kInvalidParameter);
    // The empty path means the key itself, which deleteKey does not accept as its target.
    EXPECT_EQ(lm().deleteKey(""), kInvalidParameter);
}

// Follows handles across deletion. A handle outlives its key and then answers kKeyDeleted, while a
// lookup by path answers kFileNotFound.
TEST_F(Keys, DeleteKeyValueAndTree) {
    Key top = make(lm(), "SOFTWARE\\Top");
    // The handle belongs to Grandchild, the last component, and not to Child.
    Key child = make(top, "Child\\Grandchild");
    ASSERT_EQ(top.setText("v", "1"), kSuccess);

    EXPECT_EQ(top.deleteValue("V"), kSuccess);
    EXPECT_EQ(top.deleteValue("v"), kFileNotFound);
    // Refused because Child is still there; the calls on "top" below show that nothing was
    // removed.
    EXPECT_EQ(lm().deleteKey("SOFTWARE\\Top"), kAccessDenied)
        << "a plain delete of a key with subkeys";
    EXPECT_EQ(lm().deleteKey("SOFTWARE\\Missing"), kFileNotFound);
    EXPECT_EQ(lm().deleteTree("SOFTWARE\\Missing"), kFileNotFound);
    EXPECT_EQ(top.deleteKey("child\\grandchild"), kSuccess);
    EXPECT_EQ(child.setText("x", "y"), kKeyDeleted);
    Key k;
    // The empty path opens the handle's own key, and even that fails once the key is deleted.
    EXPECT_EQ(child.open("", kRead, k), kKeyDeleted);
    // Gives Child a subkey again, so that deleteTree has more than one level to remove.
    make(top, "Child\\Again");
    EXPECT_EQ(lm().deleteTree("software\\top"), kSuccess);
    EXPECT_EQ(top.setText("x", "y"), kKeyDeleted);
    EXPECT_EQ(top.create("New", kAllAccess, k), kKeyDeleted);
    EXPECT_EQ(lm().open("SOFTWARE\\Top", kRead, k), kFileNotFound);
}

// These keys exist without a hive file and cannot be deleted, in whatever case they are named, so
// callers may open them without creating them first.
TEST_F(Keys, PredefinedKeysAlwaysExist) {
    Key k;
    EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kSuccess);
    EXPECT_EQ(lm().open("Software\\Classes", kRead, k), kSuccess);
    EXPECT_EQ(Key::root(Hive::CurrentUser).open("Software", kRead, k), kSuccess);
    EXPECT_EQ(lm().deleteTree("SOFTWARE"), kAccessDenied);
    EXPECT_EQ(lm().deleteTree("software\\classes"), kAccessDenied);
    EXPECT_EQ(Key::root(Hive::CurrentUser).deleteTree("SOFTWARE"), kAccessDenied);
    // Covers the refused deletes as well as the opens: none of them may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(hklmFile())) << "reading created a file";
}

// Written through one root and read through the other, in another case. Both have to reach the
// same key, so ClassesRoot is a second way in and not a hive with its own content.
TEST_F(Keys, ClassesRootIsMachineSoftwareClasses) {
    Key cr = Key::root(Hive::ClassesRoot);
    Key prog;
    ASSERT_EQ(cr.create("Quenvar.Quirram.1\\CLSID", kAllAccess, prog), kSuccess);
    ASSERT_EQ(prog.setText("", "{00000000-0000-0000-0000-000000000001}"), kSuccess);
    Key same;
    ASSERT_EQ(lm().open("SOFTWARE\\Classes\\quenvar.quirram.1\\clsid", kRead, same), kSuccess);
    std::string text;
    EXPECT_EQ(same.readText("", &text), kSuccess);
    EXPECT_EQ(text, "{00000000-0000-0000-0000-000000000001}");
}

TEST_F(Keys, EnumerationOrder) {
    Key k = make(lm(), "SOFTWARE\\Order");
    for (const char* n : {"b", "A", "c", "_x", "\xE9"})
        make(k, n);
    for (const char* v : {"z", "a", "M"})
        ASSERT_EQ(k.setDword(v, 1), kSuccess);
    // "A" is the existing "a", so the value changes but keeps its second place and its spelling.
    ASSERT_EQ(k.setDword("A", 2), kSuccess);  // overwrite in place
    std::vector<std::string> keys, values;
    std::string name;
    for (uint32_t i = 0; k.enumKey(i, &name) == kSuccess; ++i)
        keys.push_back(name);
    for (uint32_t i = 0; k.enumValue(i, &name) == kSuccess; ++i)
        values.push_back(name);
    // Keys ascend by their upper-case bytes ('_' sorts after the letters), values keep
    // the order they were made in.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "c", "_x", "\xE9"}));
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "M"}));
    // Five keys have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(k.enumKey(5, &name), kNoMoreItems);
    KeyInfo info;
    ASSERT_EQ(k.info(&info), kSuccess);
    EXPECT_EQ(info.subKeys, 5u);
    EXPECT_EQ(info.values, 3u);
    // The longest subkey name is "_x", with two bytes. The value names have one byte and the data
    // are dwords of four.
    EXPECT_EQ(info.maxSubKeyNameLength, 2u);
    EXPECT_EQ(info.maxValueNameLength, 1u);
    EXPECT_EQ(info.maxValueDataSize, 4u);
    // The order holds after a reload.
    reloadFromDisk();
    ASSERT_EQ(lm().open("SOFTWARE\\Order", kRead, k), kSuccess);
    ASSERT_EQ(k.enumKey(0, &name), kSuccess);
    EXPECT_EQ(name, "A");
    ASSERT_EQ(k.enumValue(2, &name), kSuccess);
    EXPECT_EQ(name, "M");
}

// Rights belong to the handle and not to the key: three handles to one key allow different calls.
TEST_F(Keys, AccessRightsOfHandles) {
    make(lm(), "SOFTWARE\\Rights");
    Key read, queryOnly;
    ASSERT_EQ(lm().open("SOFTWARE\\Rights", kRead, read), kSuccess);
    ASSERT_EQ(lm().open("SOFTWARE\\Rights", kQueryValue, queryOnly), kSuccess);
    Key k;
    std::string name;
    EXPECT_EQ(read.setText("v", "x"), kAccessDenied);
    // The value does not exist yet, and the answer is still kAccessDenied: the rights are checked
    // before the value is looked up.
    EXPECT_EQ(read.deleteValue("v"), kAccessDenied);
    EXPECT_EQ(read.create("Sub", kAllAccess, k), kAccessDenied);
    // The right to query values does not include listing subkeys.
    EXPECT_EQ(queryOnly.enumKey(0, &name), kAccessDenied);
    Key write;
    ASSERT_EQ(lm().open("SOFTWARE\\Rights", kSetValue, write), kSuccess);
    ASSERT_EQ(write.setText("v", "x"), kSuccess);
    // The right to set does not include reading back, not even a value this handle has just
    // written.
    EXPECT_EQ(write.readText("v", &name), kAccessDenied);
    // This handle was opened before the value was set and sees it all the same, so a handle is no
    // snapshot.
    EXPECT_EQ(read.readText("v", &name), kSuccess);
}

// Runs the same checks for both ways of making a hive read-only. The "mirabus" handle got all
// rights before the switch, so its refused write shows that the state is looked at with each write
// and not just at open.
TEST_F(Keys, ReadOnlyMachineHive) {
    Key mirabus = make(lm(), "SOFTWARE\\Mirabus");
    ASSERT_EQ(mirabus.setText("Mirabus Path", "/m"), kSuccess);
    std::string before = regtest::readFile(hklmFile());

    auto check = [&](const char* how) {
        SCOPED_TRACE(how);
        Key k;
        std::string text;
        EXPECT_EQ(lm().open("SOFTWARE\\Mirabus", kRead, k), kSuccess);
        EXPECT_EQ(k.readText("Mirabus Path", &text), kSuccess);
        // Asking for write access fails at the open already, although the key exists and opens
        // with kRead.
        EXPECT_EQ(lm().open("SOFTWARE\\Mirabus", kAllAccess, k), kAccessDenied);
        EXPECT_EQ(lm().create("SOFTWARE\\Mirabus\\New", kAllAccess, k), kAccessDenied);
        EXPECT_EQ(mirabus.setText("Mirabus Path", "/other"), kAccessDenied);
        EXPECT_EQ(lm().deleteTree("SOFTWARE\\Mirabus"), kAccessDenied);
        EXPECT_EQ(regtest::readFile(hklmFile()), before);
        // The user's own hive stays writable.
        EXPECT_EQ(Key::root(Hive::CurrentUser).create("Software\\Mine", kAllAccess, k), kSuccess);
    };
    hooks::setReadOnly(Hive::LocalMachine, true);
    check("in-process switch");
    // Has to be switched off first, or the second run would pass because of the hook and not of
    // the environment.
    hooks::setReadOnly(Hive::LocalMachine, false);
    ::setenv("MIRABUS_REGISTRY_READONLY", "hkcu-not,HKLM", 1);
    // The variable is a list of names, and case does not protect a lookalike: "hkcu-not" must not
    // be taken for HKCU, which the check proves by writing to the user's hive. The variable works
    // although the registry is already in use, and the next SetUp removes it.
    check("environment");
}

TEST_F(Keys, VolatileKeys) {
    Key mirabus = make(lm(), "SOFTWARE\\Mirabus");
    Disposition d{};
    Key su;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus\\Run\\VarselSuperUser", kAllAccess, su, &d,
                          Lifetime::Volatile),
              kSuccess);
    EXPECT_EQ(d, Disposition::CreatedNew);
    // Every key that create made is volatile, the ancestor "Run" too.
    std::string file = regtest::readFile(hklmFile());
    // The persistent file must not mention "Run" even as an empty key, or it would come back after
    // a restart without its content.
    EXPECT_EQ(file.find("Run"), std::string::npos) << file;
    std::string vol = volatileText();
    EXPECT_NE(vol.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\Run]"), std::string::npos) << vol;
    EXPECT_NE(vol.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\Run\\VarselSuperUser]"),
              std::string::npos);

    // No persistent key below a volatile one; an existing key keeps its kind.
    Key k;
    // Persistent is the default lifetime, and such a key would lose its parent at the next
    // restart. It is refused and not silently made volatile.
    EXPECT_EQ(su.create("Stable", kAllAccess, k), kChildMustBeVolatile);
    EXPECT_EQ(su.create("Fleeting", kAllAccess, k, nullptr, Lifetime::Volatile), kSuccess);
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, k, &d, Lifetime::Volatile), kSuccess);
    EXPECT_EQ(d, Disposition::OpenedExisting);
    ASSERT_EQ(mirabus.setText("kept", "1"), kSuccess);
    // The value is in the persistent file, which proves that asking for a volatile key above did
    // not change the kind of the existing one.
    EXPECT_NE(regtest::readFile(hklmFile()).find("\"kept\"=\"1\""), std::string::npos);

    // Volatile and persistent subkeys enumerate together.
    make(mirabus, "Persistent");
    std::string name;
    ASSERT_EQ(mirabus.enumKey(0, &name), kSuccess);
    EXPECT_EQ(name, "Persistent");
    ASSERT_EQ(mirabus.enumKey(1, &name), kSuccess);
    // Both kinds share one order by name: "Persistent" comes before "Run" though it was made later
    // and lives in another file.
    EXPECT_EQ(name, "Run");

    // After a restart (another boot id) the volatile keys are gone.
    hooks::setBootId("another-boot");
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus\\Run\\VarselSuperUser", kRead, k), kFileNotFound);
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus\\Persistent", kRead, k), kSuccess);
    // Back to the first boot id, where the volatile keys are found again: the other id had hidden
    // them and not deleted them.
    hooks::setBootId("");
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus\\Run\\VarselSuperUser", kRead, k), kSuccess);

    // A tree delete of a persistent key takes its volatile descendants with it.
    ASSERT_EQ(lm().deleteTree("SOFTWARE\\Mirabus"), kSuccess);
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus\\Run", kRead, k), kFileNotFound);
    // Deleting the tree must reach the volatile file too, or "Run" would be left there without its
    // parent.
    EXPECT_EQ(volatileText(), "");
}

TEST_F(Keys, VolatileKeysNeedAPrivateFolder) {
    // A volatile folder that others may enter could be someone else's trap in a shared /tmp.
    std::filesystem::create_directories(volatileFolder());
    // 0755 lets other users enter and list the folder but not write to it, and even that is too
    // much.
    std::filesystem::permissions(volatileFolder(), std::filesystem::perms(0755));
    Key k;
    EXPECT_EQ(lm().create("SOFTWARE\\Fleeting", kAllAccess, k, nullptr, Lifetime::Volatile),
              kAccessDenied);
    EXPECT_NE(lastMessage().find("not private"), std::string::npos) << lastMessage();
    // The refused key must not exist in memory either. A plain read still works while the folder
    // is not private.
    EXPECT_EQ(lm().open("SOFTWARE\\Fleeting", kRead, k), kFileNotFound);
    // Correcting the mode is enough: the same call succeeds without a reload.
    std::filesystem::permissions(volatileFolder(), std::filesystem::perms(0700));
    EXPECT_EQ(lm().create("SOFTWARE\\Fleeting", kAllAccess, k, nullptr, Lifetime::Volatile),
              kSuccess);
}

// The code alone would say that access is denied and no more. The text has to give the folder, the
// mode it needs and the variable that moves it, so that the user can act on it.
TEST_F(Keys, RefusedVolatileFolderIsNamedWithTheRule) {
    std::filesystem::create_directories(volatileFolder());
    std::filesystem::permissions(volatileFolder(), std::filesystem::perms(0755));
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Fleeting", kAllAccess, k, nullptr, Lifetime::Volatile),
              kAccessDenied);
    // Asked for right after the failed call, as the text draws on what is known about the latest
    // failure.
    const std::string text = failureText(kAccessDenied);
    EXPECT_NE(text.find(volatileFolder()), std::string::npos) << text;
    EXPECT_NE(text.find("0700"), std::string::npos) << text;
    EXPECT_NE(text.find("MIRABUS_REGISTRY_VOLATILE"), std::string::npos) << text;
}

TEST_F(Keys, FailureTextIsTheSystemMessageWhenNothingMoreIsKnown) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Fleeting", kAllAccess, k, nullptr, Lifetime::Volatile),
              kSuccess);
    ASSERT_EQ(lm().open("SOFTWARE\\Missing", kRead, k), kFileNotFound);
    // A missing key is an ordinary answer with nothing to add, so the text is just the system
    // message.
    EXPECT_EQ(failureText(kFileNotFound), systemMessage(kFileNotFound));
    // A message of an earlier failure does not stick to a later one.
    hooks::failWritesAfter(0);
    // With no writes allowed this fails and leaves a message of its own, which the open of a
    // missing key below has to clear.
    EXPECT_EQ(lm().create("SOFTWARE\\Other", kAllAccess, k), kRegistryIoFailed);
    hooks::failWritesAfter(-1);
    ASSERT_EQ(lm().open("SOFTWARE\\Missing", kRead, k), kFileNotFound);
    EXPECT_EQ(failureText(kFileNotFound), systemMessage(kFileNotFound));
}
