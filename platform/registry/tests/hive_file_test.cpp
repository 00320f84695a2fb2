// Tests of the hive files: their exact text, damaged files, and failures while writing.
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fixture.h"
#include "platform/base/fault_file_system.h"

using namespace platform::registry;
using platform::base::FaultFileSystem;
using platform::base::FsCall;
using regtest::readFile;
using regtest::RegistryTest;
using regtest::writeFile;

namespace {

// Builds the root handle anew at each call, so a test can switch folders with useFolder and carry
// on with lm() instead of keeping a handle from the earlier folder.
Key lm() {
    return Key::root(Hive::LocalMachine);
}

// Counts the direct entries of a folder, names with a leading dot included, so a forgotten
// temporary file such as ".HKLM.reg.tmp.abc123" shows up in the number. A link counts as one entry
// even when its target is missing. The folder must exist, because the iterator throws otherwise.
std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

using HiveFile = RegistryTest;

// Compares the whole file as one string, so a change of order, spacing, escaping or line end fails
// here. The expected text also holds keys that the test did not ask for by name: SOFTWARE\Classes
// is predefined, and "b" is made on the way to "b\c".
TEST_F(HiveFile, WritesRegedit4Text) {
    Key m;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, m), kSuccess);
    // The length 13 is the 12 letters of the path and one NUL; without it the string would stop
    // before the NUL. Text that ends in its one NUL is written in quotes, with the NUL left out.
    ASSERT_EQ(m.setValue("Mirabus Path", kTypeText, std::string("/srv/mirabus\0", 13)), kSuccess);
    ASSERT_EQ(m.setDword("Level", 10), kSuccess);
    // The empty name is the default value, written as "@". Quotes and backslashes in the data gain
    // a backslash, while the byte E9 goes into the file as it is.
    ASSERT_EQ(m.setText("", "caf\xE9 \"q\" \\"), kSuccess);
    // These six bytes have no NUL at the end. The quoted form stands for text with a NUL, so the
    // file uses hex(1) to keep the difference.
    ASSERT_EQ(m.setValue("raw", kTypeText, "no nul"), kSuccess);
    ASSERT_EQ(m.setBinary("bin", std::string("\x01\xAB", 2)), kSuccess);
    // One text "a" is stored as 61,00,00: the letter, the NUL that ends the text and the NUL that
    // ends the list.
    ASSERT_EQ(m.setMultiText("multi", {"a"}), kSuccess);
    Key sub;
    ASSERT_EQ(m.create("b\\c", kAllAccess, sub), kSuccess);
    // Made after "b" but listed before it, since keys are sorted by their upper-case bytes and 'A'
    // (41) comes before 'B' (42). The values above stay in the order they were set.
    ASSERT_EQ(m.create("A", kAllAccess, sub), kSuccess);
    EXPECT_EQ(readFile(hklmFile()),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes]\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus]\r\n"
              "\"Mirabus Path\"=\"/srv/mirabus\"\r\n"
              "\"Level\"=dword:0000000a\r\n"
              "@=\"caf\xE9 \\\"q\\\" \\\\\"\r\n"
              "\"raw\"=hex(1):6e,6f,20,6e,75,6c\r\n"
              "\"bin\"=hex:01,ab\r\n"
              "\"multi\"=hex(7):61,00,00\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\A]\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\b]\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\b\\c]\r\n"
              "\r\n");
    struct stat st {};
    // The mask 0777 drops the file type bits from the mode. The fixture makes root_ but not
    // folder_, so the 0700 checked below is the mode of a folder that the registry made itself.
    ASSERT_EQ(::stat(hklmFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The reader accepts more than the writer produces: a comment ahead of the header, LF line ends,
// spaces around the equals sign, a dword of one digit and an indented continuation line.
TEST_F(HiveFile, ReadsWhatPeopleWriteByHand) {
    // The fixture merely sets the folder's name. Without this call writeFile would fail silently
    // and the test would run on a missing hive.
    std::filesystem::create_directories(folder_);
    writeFile(hklmFile(),
              "; made by hand, LF line ends\n"
              "REGEDIT4\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\Nuv\\Data Server\\Defaults]\n"
              "\"Float Format Precision\"=dword:ffffffff\n"
              "\"Raw Format Separator\" = dword:9\n"
              "\"Blob\"=hex:01,02,\\\n"
              "  03,04\n"
              "@=\"x\"\n"
              "@=\"y\"\n");
    Key k;
    ASSERT_EQ(lm().open("SOFTWARE\\Mirabus\\Nuv\\Data Server\\Defaults", kRead, k), kSuccess)
        << lastMessage();
    uint32_t dw = 0;
    ASSERT_EQ(k.readDword("Float Format Precision", &dw), kSuccess);
    // The eight f digits are read as the unsigned 0xffffffff, which is -1 once taken as a signed
    // number.
    EXPECT_EQ(static_cast<int32_t>(dw), -1);
    ASSERT_EQ(k.readDword("Raw Format Separator", &dw), kSuccess);
    EXPECT_EQ(dw, 9u);
    std::string bytes;
    ASSERT_EQ(k.readValue("Blob", nullptr, &bytes), kSuccess);
    // The backslash at the line end joins both lines, so 01,02 and 03,04 give one value of four
    // bytes.
    EXPECT_EQ(bytes, "\x01\x02\x03\x04");
    std::string text;
    ASSERT_EQ(k.readText("", &text), kSuccess);
    EXPECT_EQ(text, "y");  // a repeated value: the later line holds
    // Ancestors that the file does not list exist all the same.
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus\\Nuv", kRead, k), kSuccess);
}

TEST_F(HiveFile, LongHexDataWrapAndReadBack) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Long", kAllAccess, k), kSuccess);
    std::string blob;
    // 7 is odd, so the first 256 bytes take each value from 0 to 255 once, among them NUL, CR and
    // LF; i = 37 gives 259, stored as 3. At about three characters a byte, 300 bytes need some 900
    // characters and have to wrap.
    for (int i = 0; i < 300; ++i)
        blob.push_back(static_cast<char>(i * 7));
    ASSERT_EQ(k.setBinary("blob", blob), kSuccess);
    std::string file = readFile(hklmFile());
    std::size_t longest = 0, start = 0;
    while (start < file.size()) {
        // Measures from the line's start up to the LF, so the CR is part of the length.
        std::size_t nl = file.find('\n', start);
        longest = std::max(longest, nl - start);
        start = nl + 1;
    }
    // The limit of 82 counts the CR: 81 characters that can be seen, a continuation backslash
    // among them, and the CR.
    EXPECT_LE(longest, 82u);
    // The new folder forces a read from disk. Without it the value could come from memory and the
    // wrapped lines would go unread.
    reloadFromDisk();
    ASSERT_EQ(lm().open("SOFTWARE\\Long", kRead, k), kSuccess);
    std::string back;
    ASSERT_EQ(k.readValue("blob", nullptr, &back), kSuccess);
    EXPECT_EQ(back, blob);
}

// One bad line refuses the whole hive, for reads and writes alike, and the message names the line.
// Were a damaged hive read as far as possible and then written back, the part that could not be
// read would be lost.
TEST_F(HiveFile, DamagedHiveIsRefusedAndLeftUntouched) {
    const std::string good = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n\"v\"=\"1\"\r\n";
    struct Row {
        const char* name;
        std::string text;
        int line;
    } rows[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", 1},
        {"other header", "Windows Registry Editor Version 5.00\r\n", 1},
        {"another hive", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software]\r\n", 2},
        {"value before key", "REGEDIT4\r\n\"v\"=\"1\"\r\n", 2},
        {"key without bracket", good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\B\r\n", 5},
        {"deletion line", good + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n", 5},
        {"value deletion", good + "\"v\"=-\r\n", 5},
        {"bad dword", good + "\"d\"=dword:xyz\r\n", 5},
        {"long dword", good + "\"d\"=dword:123456789\r\n", 5},
        {"open quote", good + "\"v\"=\"abc\r\n", 5},
        {"unknown escape", good + "\"v\"=\"a\\qb\"\r\n", 5},
        {"bad hex", good + "\"h\"=hex:01,zz\r\n", 5},
        {"continuation at end", good + "\"h\"=hex:01,\\\r\n", 5},
        {"no equals sign", good + "\"v\" \"1\"\r\n", 5},
        {"stray text", good + "garbage\r\n", 5},
        {"empty component", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\X]\r\n", 2},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Gives the row a folder of its own, numbered by its index in the table, so that nothing
        // remembered from the previous row can answer for this one.
        useFolder(root_ + "/damaged-" + std::to_string(&r - rows));
        std::filesystem::create_directories(folder_);
        writeFile(hklmFile(), r.text);
        Key k;
        // SOFTWARE is predefined and opens even without a hive file, so this refusal comes from
        // the damaged text and not from a missing key.
        EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kRegistryCorrupt);
        std::string where = hklmFile() + ":" + std::to_string(r.line) + ":";
        // rfind with position 0 tests for a prefix: the message has to begin with path, line
        // number and colon, as in ".../HKLM.reg:5:".
        EXPECT_EQ(lastMessage().rfind(where, 0), 0u) << lastMessage();
        EXPECT_EQ(lm().create("SOFTWARE\\New", kAllAccess, k), kRegistryCorrupt);
        EXPECT_EQ(lm().deleteTree("SOFTWARE\\A"), kRegistryCorrupt);
        EXPECT_EQ(readFile(hklmFile()), r.text);
        // Has to be counted before the CurrentUser key below is created, because that hive writes
        // its files into the same folder.
        EXPECT_EQ(entries(folder_), 2u) << "only the hive and its lock file";
        // The other hive is not affected.
        EXPECT_EQ(Key::root(Hive::CurrentUser).create("Software\\X", kAllAccess, k), kSuccess);
    }
}

// A refusal must not be remembered. The second text goes to the same path in the same folder, and
// the next open has to accept it without a reload.
TEST_F(HiveFile, RepairedHiveIsReadAgain) {
    std::filesystem::create_directories(folder_);
    writeFile(hklmFile(), "REGEDIT4\r\n\"v\"=\"1\"\r\n");
    Key k;
    EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kRegistryCorrupt);
    writeFile(hklmFile(), "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Fixed]\r\n\"v\"=\"1\"\r\n");
    EXPECT_EQ(lm().open("SOFTWARE\\Fixed", kRead, k), kSuccess);
}

// Cuts a real hive after each possible number of bytes, as an interrupted copy could. The reader
// has to end with one of two results whatever the cut splits.
TEST_F(HiveFile, EveryTruncationEitherReadsOrIsRefused) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus\\Tamvel", kAllAccess, k), kSuccess);
    ASSERT_EQ(k.setText("Name \"x\"", "Report Generator"), kSuccess);
    ASSERT_EQ(k.setDword("ApiVersion", 1), kSuccess);
    // 60 bytes take about 180 characters of hex, more than one line holds, so some cuts fall
    // between a backslash and its continuation line. The quotes in the value name above add cuts
    // inside an escape.
    ASSERT_EQ(k.setBinary("Blob", std::string(60, '\x5A')), kSuccess);
    const std::string full = readFile(hklmFile());
    // Starts with the empty file and ends one byte short of the full text.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        useFolder(root_ + "/cut" + std::to_string(n));
        std::filesystem::create_directories(folder_);
        writeFile(hklmFile(), full.substr(0, n));
        Key probe;
        Result r = lm().open("SOFTWARE", kRead, probe);
        // Both results are right, depending on the cut: at a line end the rest can be a shorter
        // but valid hive, inside quotes it is an open quote.
        EXPECT_TRUE(r == kSuccess || r == kRegistryCorrupt) << r;
        // There is one folder for each byte of the hive, so they are removed along the way and do
        // not pile up until TearDown.
        std::filesystem::remove_all(folder_);
    }
}

// The mode decides here, as the bytes of the file stay the same throughout. The refusal has to
// appear and go away in one folder, with no reload in between.
TEST_F(HiveFile, HiveThatOthersMayWriteIsRefused) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, k), kSuccess);
    ASSERT_EQ(::chmod(hklmFile().c_str(), 0666), 0);
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus", kRead, k), kRegistryCorrupt);
    // The result is the same as for damaged text, so the message is what tells the user to look at
    // the mode.
    EXPECT_NE(lastMessage().find("other users"), std::string::npos) << lastMessage();
    ASSERT_EQ(::chmod(hklmFile().c_str(), 0600), 0);
    EXPECT_EQ(lm().open("SOFTWARE\\Mirabus", kRead, k), kSuccess);
}

// A write that fails at one of its steps must leave three things as they were: the hive's bytes,
// the folder's entries and what this process reads. A new step in the write path needs a row here.
TEST_F(HiveFile, FailedWriteKeepsTheOldHive) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, k), kSuccess);
    ASSERT_EQ(k.setText("v", "old"), kSuccess);
    const std::string before = readFile(hklmFile());
    // Each row makes one step fail. The expected result follows the errno: EIO gives the general
    // failure, ENOSPC the full disk and EACCES denied access.
    struct Row {
        const char* name;
        FsCall call;
        int error;
        Result expected;
    } rows[] = {
        {"rename", FsCall::Rename, EIO, kRegistryIoFailed},
        {"write, disk full", FsCall::Write, ENOSPC, kDiskFull},
        {"fsync", FsCall::Fsync, EIO, kRegistryIoFailed},
        {"temporary file", FsCall::CreateTemp, EACCES, kAccessDenied},
        {"lock", FsCall::Flock, EIO, kRegistryIoFailed},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        FaultFileSystem fs;
        // Fails from the first such call onwards, so the create below meets the same error as the
        // setText.
        fs.failFrom(r.call, 1, r.error);
        // The hook keeps pointing at this local object until it is reset below. Only EXPECTs stand
        // in between: an ASSERT would return early and leave the pointer to a destroyed object
        // until TearDown.
        hooks::setFileSystem(&fs);
        EXPECT_EQ(k.setText("v", "new"), r.expected);
        Key other;
        EXPECT_EQ(lm().create("SOFTWARE\\Other", kAllAccess, other), r.expected);
        hooks::setFileSystem(nullptr);
        EXPECT_EQ(readFile(hklmFile()), before);
        // The two are the hive and its lock file; a third would be the temporary that was to
        // replace the hive.
        EXPECT_EQ(entries(folder_), 2u) << "a temporary file was left";
        // The change that failed is not seen in this process either.
        std::string text;
        ASSERT_EQ(k.readText("v", &text), kSuccess);
        EXPECT_EQ(text, "old");
        EXPECT_EQ(lm().open("SOFTWARE\\Other", kRead, other), kFileNotFound);
    }
    // The same handle works once the error is gone, so a failure does not spoil it for later
    // writes.
    EXPECT_EQ(k.setText("v", "new"), kSuccess);
}

TEST_F(HiveFile, AWriteReadsTheHiveAgainOnlyWhenItChanged) {
    // A save of many values made each write read and parse the whole hive again: a save of
    // hundreds of report sets grew with the square of their values.
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Prefs", kAllAccess, k), kSuccess);
    // Run before the counter is installed, so what these first writes had to read is not counted.
    ASSERT_EQ(k.setDword("first", 1), kSuccess);
    FaultFileSystem counting;
    hooks::setFileSystem(&counting);
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(k.setDword("v" + std::to_string(i), i), kSuccess);
    }
    EXPECT_EQ(counting.calls(FsCall::Read), 0) << "the unchanged hive was read again";
    hooks::setFileSystem(nullptr);

    // Changed by someone else, by hand in place or replaced whole: the next write reads it and
    // keeps that change.
    struct Row {
        const char* name;
        // Takes the complete new text, not a piece to append, so both ways of changing the file
        // end with the same content.
        std::function<void(const std::string& path, const std::string& text)> change;
    } rows[] = {
        {"edited in place", [](const std::string& p, const std::string& t) { writeFile(p, t); }},
        {"replaced",
         [](const std::string& p, const std::string& t) {
             writeFile(p + ".new", t);
             // The new file gets its mode from the umask, and a hive that others may write is
             // refused. The in-place row needs no such step, since it keeps the mode of the
             // existing file.
             ASSERT_EQ(::chmod((p + ".new").c_str(), 0600), 0);
             ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
         }},
    };
    int n = 0;
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Hand0 for the first row and Hand1 for the second, so the second row cannot pass by
        // finding the key of the first.
        const std::string key = "Hand" + std::to_string(n++);
        r.change(hklmFile(), readFile(hklmFile()) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\" + key +
                                 "]\r\n\"h\"=\"edit\"\r\n\r\n");
        // In the second row the value is already 1, so this call changes nothing itself, and the
        // key added by hand must still be there afterwards.
        ASSERT_EQ(k.setDword("after", 1), kSuccess);
        Key hand;
        EXPECT_EQ(lm().open("SOFTWARE\\" + key, kRead, hand), kSuccess);
        // Looks at the file as well as at the open above: a write based on the old tree would have
        // replaced the file without the new key.
        EXPECT_NE(readFile(hklmFile()).find(key), std::string::npos) << "the change was lost";
        uint32_t v = 0;
        // v9 is the last value of the loop above. Reading the hive again must keep earlier values
        // as well as bring in the new key.
        EXPECT_EQ(k.readDword("v9", &v), kSuccess);
        EXPECT_EQ(v, 9u);
    }
}

TEST_F(HiveFile, WritesCanBeMadeToFail) {
    Key k;
    ASSERT_EQ(lm().create("SOFTWARE\\Prefs", kAllAccess, k), kSuccess);
    // Lets two writes through and fails the third. Here "a" is the first, its repetition is not
    // counted, "b" is the second, and "c" fails.
    hooks::failWritesAfter(2);
    EXPECT_EQ(k.setDword("a", 1), kSuccess);
    EXPECT_EQ(k.setDword("a", 1), kSuccess) << "a write that changes nothing does not count";
    EXPECT_EQ(k.setDword("b", 2), kSuccess);
    EXPECT_EQ(k.setDword("c", 3), kRegistryIoFailed);
    uint32_t v = 0;
    // The refused value must not stay in memory either.
    EXPECT_EQ(k.readDword("c", &v), kFileNotFound);
    // A negative count switches the failing off; a count of 0 would fail the very next write.
    hooks::failWritesAfter(-1);
    EXPECT_EQ(k.setDword("c", 3), kSuccess);
}

// The texts are compared letter by letter because failureText can hand them to the user unchanged.
// The last row shows that a code without a text gives an empty string.
TEST_F(HiveFile, SystemMessages) {
    struct Row {
        Result code;
        const char* text;
    } rows[] = {
        {kFileNotFound, "The system cannot find the file specified."},
        {kAccessDenied, "Access is denied."},
        {kInvalidParameter, "The parameter is incorrect."},
        {kMoreData, "More data is available."},
        {kNoMoreItems, "No more data is available."},
        {kRegistryCorrupt, "The registry is corrupted."},
        {kKeyDeleted,
         "Illegal operation attempted on a registry key that has been marked for deletion."},
        {kChildMustBeVolatile, "Cannot create a stable subkey under a volatile parent key."},
        {12345, ""},
    };
    for (auto& r : rows)
        EXPECT_EQ(systemMessage(r.code), r.text) << r.code;
}

// The kind of file must be known before it is read: opening a fifo for reading can wait forever
// for a writer, and /dev/zero has no end. A check that came later would make this test hang
// instead of fail.
TEST_F(HiveFile, HiveThatIsNoRegularFileIsRefusedWithAMessage) {
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> make;
        // A part of the message that gives the reason, needed because the result code is the same
        // for all rows.
        const char* why;
    } rows[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"link to /dev/zero",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         "not a regular file"},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file"},
        {"dangling link",
         [](const std::string& p) { ASSERT_EQ(::symlink("nowhere/HKLM.reg", p.c_str()), 0); },
         "symbolic link"},
        {"too large",
         [](const std::string& p) {
             // A valid header and a private mode leave the size as the one reason to refuse this
             // file.
             writeFile(p, "REGEDIT4\r\n");
             ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
             // 65 << 20 is 68,157,440 bytes, or 65 MiB. Extending a file this way leaves a hole,
             // so the test does not fill the disk.
             ASSERT_EQ(::truncate(p.c_str(), off_t(65) << 20), 0);  // sparse
         },
         "larger than"},
    };
    int n = 0;
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        useFolder(root_ + "/odd" + std::to_string(++n));
        std::filesystem::create_directories(folder_);
        r.make(hklmFile());
        Key k;
        EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kRegistryCorrupt);
        EXPECT_NE(lastMessage().find(hklmFile()), std::string::npos) << lastMessage();
        EXPECT_NE(lastMessage().find(r.why), std::string::npos) << lastMessage();
        // A write has to be refused as well, since replacing the entry by a new file would destroy
        // whatever the path holds.
        EXPECT_EQ(lm().create("SOFTWARE\\Mirabus", kAllAccess, k), kRegistryCorrupt);
        EXPECT_NE(lastMessage().find(r.why), std::string::npos) << lastMessage();
        // Left as it was: never replaced by a plain file.
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and fail on the dangling one.
        ASSERT_EQ(::lstat(hklmFile().c_str(), &st), 0);
        // A regular file is right in the "too large" row alone. The std::string makes the
        // comparison one of letters and not of pointers.
        EXPECT_FALSE(S_ISREG(st.st_mode) && std::string(r.why) != "larger than");
        // Removing a missing file is no error here, so the count below holds whether or not the
        // calls above left a lock file.
        std::filesystem::remove(folder_ + "/HKLM.lock");
        EXPECT_EQ(entries(folder_), 1u);  // nothing beside the hive
    }
}

// A dangling link is refused, but no file at all is an empty hive in which the predefined keys
// exist. Once the link is gone, SOFTWARE opens again without a new folder.
TEST_F(HiveFile, RemovedDanglingLinkIsNoHiveAgain) {
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(::symlink("nowhere/HKLM.reg", hklmFile().c_str()), 0);
    Key k;
    EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kRegistryCorrupt);
    ASSERT_EQ(::unlink(hklmFile().c_str()), 0);
    EXPECT_EQ(lm().open("SOFTWARE", kRead, k), kSuccess);
}

// Covers a hive kept elsewhere and linked into the registry folder. A rename onto the link's own
// path would put a plain file in its place and leave the target with the old content.
TEST_F(HiveFile, WritesGoThroughALinkToItsTarget) {
    const std::string kept = root_ + "/dotfiles";
    std::filesystem::create_directories(kept);
    std::filesystem::create_directories(folder_);
    writeFile(kept + "/HKLM.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n\r\n");
    ASSERT_EQ(::chmod((kept + "/HKLM.reg").c_str(), 0600), 0);
    // A temporary left by a writer killed earlier, beside the target.
    writeFile(kept + "/.HKLM.reg.tmp.abc123", "stale");
    ASSERT_EQ(::symlink((kept + "/HKLM.reg").c_str(), hklmFile().c_str()), 0);
    Key k;
    ASSERT_EQ(lm().open("SOFTWARE\\Old", kRead, k), kSuccess);
    ASSERT_EQ(lm().create("SOFTWARE\\New", kAllAccess, k), kSuccess);
    // Tests the entry itself and not its target, so it fails if the write has replaced the link.
    EXPECT_TRUE(std::filesystem::is_symlink(hklmFile()));
    EXPECT_NE(readFile(kept + "/HKLM.reg").find("SOFTWARE\\New]"), std::string::npos);
    // Just the target is left: the write has removed the stale temporary as well as its own, and
    // the lock file is not kept here.
    EXPECT_EQ(entries(kept), 1u);
    // copy_file follows the link, so the new folder holds a plain file with the target's content.
    reloadFromDisk();
    EXPECT_EQ(lm().open("SOFTWARE\\New", kRead, k), kSuccess);
}

// What a look at a hive saw stands for a stat too, except at a link, which is followed.
TEST_F(HiveFile, AHiveIsLookedAtOnceUnlessItIsALink) {
    const std::string kept = root_ + "/elsewhere";
    std::filesystem::create_directories(kept);
    std::filesystem::create_directories(folder_);
    const std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\r\n\r\n";
    struct Row {
        const char* name;
        std::function<void()> make;
        Result opened;
        bool followed;  // the hive's path was looked at through a link too
    } rows[] = {
        {"a file",
         [&] {
             writeFile(hklmFile(), text);
             ASSERT_EQ(::chmod(hklmFile().c_str(), 0600), 0);
         },
         kSuccess, false},
        {"none", [] {}, kFileNotFound, false},
        {"a link to a file",
         [&] {
             writeFile(kept + "/HKLM.reg", text);
             ASSERT_EQ(::chmod((kept + "/HKLM.reg").c_str(), 0600), 0);
             ASSERT_EQ(::symlink((kept + "/HKLM.reg").c_str(), hklmFile().c_str()), 0);
         },
         kSuccess, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Removes the link and not what it points to, and does nothing when the path is empty, as
        // in the first row. The folder stays the same, so the registry must notice the change from
        // row to row.
        std::filesystem::remove(hklmFile());
        r.make();
        FaultFileSystem counting;
        hooks::setFileSystem(&counting);
        Key k;
        EXPECT_EQ(lm().open("SOFTWARE\\Old", kRead, k), r.opened);
        hooks::setFileSystem(nullptr);
        // The look without following links happens in each row, even when there is no file. A Stat
        // call is added just for the link, whose target has to be looked at too.
        EXPECT_GT(counting.calls(FsCall::Lstat), 0);
        EXPECT_EQ(counting.calls(FsCall::Stat) > 0, r.followed);
    }
}

// Two sections that differ in case are one key, and J between them must stay apart. "Name" starts
// as "1", becomes "2" through "NAME" and ends as the dword 3 from the second section, but keeps
// its spelling and first place. The accented pair merges too, as E9 and C9 are one letter in two
// cases.
TEST_F(HiveFile, RepeatedValueNamesInAFileKeepTheFirstSpellingAndTheLastData) {
    std::filesystem::create_directories(folder_);
    writeFile(
        hklmFile(),
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"Name\"=\"1\"\r\n\"other\"=\"x\"\r\n"
        "\"NAME\"=\"2\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\J]\r\n\"name\"=\"j\"\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\k]\r\n\"name\"=dword:00000003\r\n\"\xC9t\xE9\"=\"a\"\r\n"
        "\"\xE9T\xC9\"=\"b\"\r\n");
    ::chmod(hklmFile().c_str(), 0600);
    Key k;
    ASSERT_EQ(lm().open("SOFTWARE\\K", kRead, k), kSuccess);
    std::vector<std::string> names;
    std::string name, data;
    uint32_t type = 0;
    // Stops at the first result other than success, which is how the end of the values is told.
    for (uint32_t i = 0; k.enumValue(i, &name, &type, &data) == kSuccess; ++i)
        names.push_back(name + "=" + std::to_string(type) + ":" + data);
    // Type 4 is the dword, stored with its low byte first, and type 1 the text with its NUL. The
    // explicit lengths keep the NULs in the expected strings.
    EXPECT_EQ(names, (std::vector<std::string>{"Name=4:" + std::string("\x03\0\0\0", 4),
                                               "other=1:" + std::string("x\0", 2),
                                               "\xC9t\xE9=1:" + std::string("b\0", 2)}));
    ASSERT_EQ(lm().open("SOFTWARE\\J", kRead, k), kSuccess);
    // J has its own "name", so the values of K on either side of it in the file did not reach it.
    EXPECT_EQ(k.readText("NAME", &data), kSuccess);
    EXPECT_EQ(data, "j");
}
