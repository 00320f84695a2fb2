// Tests of the atomic file writer: whole new file or whole old file, never a leftover.
#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/base/error_text.h"
#include "platform/base/fault_file_system.h"
#include "temp_dir.h"

using namespace platform::base;

namespace {

// Keeps the name of every temporary a write makes.
class TempNameRecorder : public FaultFileSystem {
public:
    // The base call fills in the name in place, so t is recorded after it. Recorded before, it
    // would still hold the XXXXXX template that TemporaryNamesAreUnpredictable checks for.
    int createTemp(std::string& t, uint32_t mode) override {
        int fd = FaultFileSystem::createTemp(t, mode);
        names.push_back(t);
        return fd;
    }
    std::vector<std::string> names;
};

// Counts what lies directly in the folder, without descending. Names with a leading dot count too,
// so a temporary left behind raises the number, and a symbolic link counts as one entry.
std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// The umask can be read only by setting it, so it is 0 between the two calls. It belongs to the
// whole process: a file that another thread made in that moment would get its mode unmasked.
unsigned currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

TEST(AtomicFile, WritesNewFileAndReplacesOld) {
    TempDir dir;
    std::string path = dir.file("usage.xml");
    std::string err;
    ASSERT_TRUE(writeFileAtomic(path, "first", LineEnds::AsIs, &err)) << err;
    EXPECT_EQ(readFile(path), "first");
    ASSERT_TRUE(writeFileAtomic(path, "second\n", LineEnds::AsIs, &err)) << err;
    EXPECT_EQ(readFile(path), "second\n");
    // One entry after two writes: neither the write that made the file nor the one that replaced
    // it left a temporary beside it.
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, CrlfOnRequest) {
    // A lone \n gains a \r before it, so the 4 bytes of "a\nb\n" become 6. A \n that already
    // follows a \r is not doubled, and a \r on its own is no line end and passes through.
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"a\nb\n", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"},  // already CRLF stays as it is
        {"\n\n", "\r\n\r\n"},     {"a\rb", "a\rb"},     {"", ""},
    };
    TempDir dir;
    for (auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(toCrlf(r.in), r.out);
        // The row goes through the file as well, so LineEnds::Crlf has to give the same bytes as
        // toCrlf. The rows share one name, so from the second row on the write replaces the
        // previous row's file.
        ASSERT_TRUE(writeFileAtomic(dir.file("f.txt"), r.in, LineEnds::Crlf));
        EXPECT_EQ(readFile(dir.file("f.txt")), r.out);
    }
}

TEST(AtomicFile, KeepsThePermissionsOfTheReplacedFile) {
    TempDir dir;
    std::string path = dir.file("hive.reg");
    writeFile(path, "old");
    // chmod is not subject to the umask, so the old file has exactly 0640 whatever mask the test
    // runs under.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // With no failure set, this file system does the real work and counts the calls, which the
    // last two checks read.
    FaultFileSystem fs;
    ASSERT_TRUE(writeFileAtomic(path, "new", LineEnds::AsIs, nullptr, &fs));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky, so a stray special bit would fail the test too.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The look for a link already told what the old file is.
    EXPECT_EQ(fs.calls(FsCall::Lstat), 1);
    EXPECT_EQ(fs.calls(FsCall::Stat), 0);
}

TEST(AtomicFile, FailureLeavesOldFileWholeAndNoTemporary) {
    // One row for each step on the way to the replaced file. A failure in the last steps is the
    // hardest to clean up: when the rename fails, the temporary is already complete and still has
    // to go.
    struct Row {
        const char* name;
        FsCall call;
    } rows[] = {
        {"create", FsCall::CreateTemp}, {"write", FsCall::Write},   {"fsync", FsCall::Fsync},
        {"close", FsCall::Close},       {"rename", FsCall::Rename}, {"fchmod", FsCall::Fchmod},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        std::string path = dir.file("report.xml");
        writeFile(path, "old content");
        FaultFileSystem fs;
        // The same ENOSPC is used for calls that would seldom report it, so that one message text
        // can be checked in all rows.
        fs.failFrom(r.call, 1, ENOSPC);
        std::string err;
        EXPECT_FALSE(writeFileAtomic(path, std::string(100000, 'n'), LineEnds::AsIs, &err, &fs));
        EXPECT_EQ(readFile(path), "old content");
        // The one entry is the old file itself.
        EXPECT_EQ(entries(dir.path()), 1u) << "temporary file left behind";
        // The message has to name the caller's path, not the temporary's, which the caller has
        // never seen.
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find("No space left"), std::string::npos) << err;
    }
}

TEST(AtomicFile, FlushToDiskOnlyWhenAsked) {
    struct Row {
        const char* name;
        Flush flush;
        // A rename changes the folder, whose data is stored apart from the file's. Syncing the
        // file alone could leave the new name missing after a power loss, hence 2 calls for
        // ToDisk.
        int fsyncs;  // the file and its folder
    } rows[] = {{"to disk", Flush::ToDisk, 2}, {"deferred", Flush::Deferred, 0}};
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        std::string path = dir.file("nvs.xml");
        writeFile(path, "old");
        FaultFileSystem fs;
        ASSERT_TRUE(writeFileAtomic(path, "new", LineEnds::AsIs, nullptr, &fs, 0666, r.flush));
        EXPECT_EQ(readFile(path), "new");
        EXPECT_EQ(fs.calls(FsCall::Fsync), r.fsyncs);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
    // A deferred write still fails whole when the data cannot be written.
    TempDir dir;
    std::string path = dir.file("nvs.xml");
    writeFile(path, "old");
    FaultFileSystem fs;
    // Deferred gives up the flush, not the replacement by rename: the failing write hits the
    // temporary, so "old" is still whole.
    fs.failFrom(FsCall::Write, 1, ENOSPC);
    EXPECT_FALSE(writeFileAtomic(path, "new", LineEnds::AsIs, nullptr, &fs, 0666, Flush::Deferred));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, ShortWritesAreCompleted) {
    // A file system whose write takes at most 7 bytes at a time.
    class Trickle : public FaultFileSystem {
    public:
        // POSIX lets write take fewer bytes than it was given, so the writer has to go on from
        // where the last call stopped. The 1003 bytes here need 144 calls: 143 of 7 bytes and one
        // of 2.
        long write(int fd, const void* data, std::size_t size) override {
            return FaultFileSystem::write(fd, data, size < 7 ? size : 7);
        }
    } fs;
    TempDir dir;
    std::string content(1000, 'x');
    // A tail unlike the filler shows a loop that drops the end or starts again from the beginning
    // of the data.
    content += "end";
    ASSERT_TRUE(writeFileAtomic(dir.file("f"), content, LineEnds::AsIs, nullptr, &fs));
    EXPECT_EQ(readFile(dir.file("f")), content);
}

TEST(AtomicFile, TemporaryNamesAreUnpredictable) {
    // Record the temporary names of two writes of the same file.
    TempNameRecorder fs;
    TempDir dir;
    // The first write makes the file and the second replaces it. Without Flush::Deferred both go
    // through a temporary, so two names are recorded.
    ASSERT_TRUE(writeFileAtomic(dir.file("f"), "1", LineEnds::AsIs, nullptr, &fs));
    ASSERT_TRUE(writeFileAtomic(dir.file("f"), "2", LineEnds::AsIs, nullptr, &fs));
    ASSERT_EQ(fs.names.size(), 2u);
    EXPECT_NE(fs.names[0], fs.names[1]);
    // rfind with position 0 tests for a prefix. The temporary has to be in the file's own folder
    // because a rename cannot cross file systems.
    EXPECT_EQ(fs.names[0].rfind(dir.path() + "/", 0), 0u) << "temporary is not in the same folder";
    EXPECT_EQ(fs.names[0].find("XXXXXX"), std::string::npos);
}

// The temporary's name adds to the file's: a name near the file system's longest still gets one,
// cut where no character is split, and it is removed as a temporary when it is left behind.
TEST(AtomicFile, NamesAsLongAsTheFileSystemTakesAreReplacedToo) {
    // A temporary is named "." + name + ".tmp." + 6 characters, 12 bytes more than the file. A
    // name of 243 bytes gives exactly 255 and fits whole; one of 244 would give 256, so from there
    // on the name has to be cut.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"243 bytes", std::string(239, 'n') + ".xml"},
        {"244 bytes", std::string(240, 'n') + ".xml"},
        {"255 bytes", std::string(251, 'n') + ".xml"},
        {"255 bytes of two-byte characters and one more",
         [] {
             // 127 characters of 2 bytes and the "x" make 255 bytes. Keeping 243 of them, an odd
             // number, would end on the first byte of a character, so the cut has to step back to
             // 242.
             std::string s;
             for (int i = 0; i < 127; ++i)
                 s += "\xc3\xa9";
             return s + "x";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.file);
        TempNameRecorder fs;
        std::string err;
        ASSERT_TRUE(writeFileAtomic(path, "first", LineEnds::AsIs, &err, &fs)) << err;
        // The second write replaces an existing file of this length, so both the making and the
        // replacing are tried with a cut name.
        ASSERT_TRUE(writeFileAtomic(path, "second", LineEnds::AsIs, &err, &fs)) << err;
        EXPECT_EQ(readFile(path), "second");
        EXPECT_EQ(entries(dir.path()), 1u);
        ASSERT_FALSE(fs.names.empty());
        // Strips the folder and the slash after it, leaving the bare name whose length the file
        // system limits.
        const std::string temp = fs.names.back().substr(dir.path().size() + 1);
        EXPECT_LE(temp.size(), 255u);
        // However much is cut, the start of the name stays readable after the dot. 32 bytes are 16
        // whole characters in the two-byte case.
        EXPECT_EQ(temp.rfind("." + c.file.substr(0, 32), 0), 0u) << temp;
        // The last 11 bytes are ".tmp." and the 6 random characters, so the twelfth from the end
        // is the last byte kept of the file's name. In UTF-8 a byte from 0xC0 up starts a
        // character of several bytes; standing last, it would have lost the rest.
        const unsigned char last = static_cast<unsigned char>(temp[temp.size() - 12]);
        EXPECT_FALSE(last >= 0xC0) << "no character is cut in two";

        // One left behind, as by a writer that died, is taken for a temporary.
        writeFile(dir.file(temp), "stale");
        // With an age of 0 even a temporary written just now is removed. The count of 1 below
        // shows that the file with the long name was not taken along with it.
        removeStaleTemporaries(dir.path(), nullptr, 0);
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

// A file's time can be finer than the coarse clock and a tick ahead of its second: a temporary
// left a moment ago still counts as of no age, across every second's turn.
TEST(AtomicFile, ATemporaryLeftJustNowIsOfNoAge) {
    TempDir dir;
    // The name has the form the writer gives its temporaries: a leading dot, the file's name,
    // ".tmp." and six characters. Without that form the cleanup would have no reason to take it.
    const std::string temp = dir.file(".usage.xml.tmp.Ab12cd");
    // A span of 2.1 seconds crosses the turn of a second at least twice, wherever in a second it
    // starts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        writeFile(temp, "stale");
        removeStaleTemporaries(dir.path(), nullptr, 0);
        // Stops at the first file left over, so the round in the message is the one that failed.
        ASSERT_EQ(entries(dir.path()), 0u) << "left in round " << rounds;
        ++rounds;
    }
}

TEST(AtomicFile, MissingFolderFails) {
    TempDir dir;
    std::string err;
    // Neither "no" nor "such" exists, and the writer is expected to fail here instead of making
    // the folders on the way.
    EXPECT_FALSE(writeFileAtomic(dir.file("no/such/file"), "x", LineEnds::AsIs, &err));
    EXPECT_NE(err.find("no/such/file"), std::string::npos);
}

TEST(AtomicFile, NewFileModeIsTheCallersChoice) {
    TempDir dir;
    std::string path = dir.file("HKLM.reg");
    // 0600 has no bits for group or others, so a usual umask such as 022 or 077 takes nothing from
    // it and the mode can be compared exactly.
    ASSERT_TRUE(writeFileAtomic(path, "x", LineEnds::AsIs, nullptr, nullptr, 0600));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(AtomicFile, ReadOnlyFileStaysReadOnly) {
    TempDir dir;
    std::string path = dir.file("abc.typ");
    writeFile(path, "old");
    // A rename needs write permission on the folder, not on the file it replaces. A writer that
    // opened the old file for writing would be refused here, unless it ran as root.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(readFile(path), "new");
}

TEST(AtomicFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("elsewhere"));
    const std::string target = dir.file("elsewhere/hive.reg");
    writeFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = dir.file("hive.reg");
    // A relative link is resolved from the folder it lies in, not from the working directory, so
    // the writer has to join the two to find the target.
    ASSERT_EQ(::symlink("elsewhere/hive.reg", link.c_str()), 0);
    ASSERT_TRUE(writeFileAtomic(link, "new"));
    // A rename onto the link's own path would put a regular file in the link's place and leave the
    // target old. The link has to be followed before the temporary is made.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The temporary was made beside the target and is gone.
    EXPECT_EQ(entries(dir.file("elsewhere")), 1u);
    // The link and the folder "elsewhere".
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(AtomicFile, DanglingSymbolicLinkIsRefused) {
    TempDir dir;
    const std::string link = dir.file("hive.reg");
    ASSERT_EQ(::symlink("gone/hive.reg", link.c_str()), 0);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(link, "new", LineEnds::AsIs, &err));
    // errno is part of what the caller gets, so composing the message or cleaning up must not
    // leave another value in it.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_NE(err.find("symbolic link"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, SymbolicLinkLoopIsRefusedWithItsReason) {
    TempDir dir;
    const std::string link = dir.file("usage.xml");
    // The link names itself, so following it can never arrive at a file and the system gives up
    // with ELOOP.
    ASSERT_EQ(::symlink("usage.xml", link.c_str()), 0);
    // Both ways are tried because a deferred write may open the path directly, while the other
    // goes through a temporary. The refusal has to be the same, down to the text.
    for (Flush flush : {Flush::ToDisk, Flush::Deferred}) {
        std::string err;
        EXPECT_FALSE(writeFileAtomic(link, "new", LineEnds::AsIs, &err, nullptr, 0666, flush));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_EQ(err, "cannot write " + link +
                           ": the symbolic link cannot be followed: " + systemErrorText(ELOOP));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(entries(dir.path()), 1u);
    }
}

// A rename would drop whatever stands at the path: only a regular file is replaced, also
// through a link, and the rest stays as it is.
TEST(AtomicFile, OnlyARegularFileIsReplaced) {
    struct Case {
        const char* name;
        bool throughLink;
        // The errno expected: EISDIR for a folder, EPERM for a FIFO. It does not depend on whether
        // the path is the thing itself or a link to it.
        int error;
    };
    const Case cases[] = {
        {"fifo", false, EPERM},
        {"fifo", true, EPERM},
        {"folder", false, EISDIR},
        {"folder", true, EISDIR},
    };
    for (const Case& c : cases) {
        for (Flush flush : {Flush::ToDisk, Flush::Deferred}) {
            SCOPED_TRACE(std::string(c.name) + (c.throughLink ? " through a link" : ""));
            TempDir dir;
            const std::string target = dir.file("target");
            if (std::string(c.name) == "fifo") {
                // Nobody reads this FIFO, so a plain blocking open for writing would wait without
                // end. The refusal has to come from looking at the file's type.
                ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            } else {
                ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
            }
            std::string path = target;
            if (c.throughLink) {
                path = dir.file("link");
                ASSERT_EQ(::symlink("target", path.c_str()), 0);
            }
            std::string err;
            EXPECT_FALSE(writeFileAtomic(path, "new", LineEnds::AsIs, &err, nullptr, 0666, flush));
            EXPECT_EQ(errno, c.error);
            // Through a link the message has to name the target, since that is what stands in the
            // way, not the link the caller passed.
            EXPECT_NE(err.find(target), std::string::npos) << err;
            struct stat st {};
            // lstat does not follow links, so this sees what stands at the target's own name.
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(std::string(c.name) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode),
                      true);
            EXPECT_EQ(entries(dir.path()), c.throughLink ? 2u : 1u);
        }
    }
}

TEST(AtomicFile, DeferredNewFileIsWrittenInPlace) {
    TempDir dir;
    std::string path = dir.file("nvs.xml");
    FaultFileSystem fs;
    // Nothing stands at the path, so there is no old content to protect, and a deferred write can
    // make the file under its final name without a temporary or a rename.
    ASSERT_TRUE(writeFileAtomic(path, "a\nb", LineEnds::Crlf, nullptr, &fs, 0640, Flush::Deferred));
    EXPECT_EQ(readFile(path), "a\r\nb");
    EXPECT_EQ(fs.calls(FsCall::CreateTemp), 0);
    EXPECT_EQ(fs.calls(FsCall::Rename), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Here the mode goes through the umask as for any newly opened file: 0640 stays 0640 under 022
    // and becomes 0600 under 077.
    EXPECT_EQ(st.st_mode & 07777, 0640u & ~currentUmask());
    // The second write replaces a file, so it goes through a temporary again.
    ASSERT_TRUE(writeFileAtomic(path, "new", LineEnds::AsIs, nullptr, &fs, 0666, Flush::Deferred));
    EXPECT_EQ(readFile(path), "new");
    // The counters run on from the first write, which left them at 0, so the 1 comes from the
    // second write alone.
    EXPECT_EQ(fs.calls(FsCall::CreateTemp), 1);
    EXPECT_EQ(fs.calls(FsCall::Rename), 1);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, DeferredNewFileFailureLeavesNothing) {
    // The rows differ in their error numbers, so errno and the message are shown to come from the
    // call that failed and not from a fixed text or a later cleanup call.
    struct Row {
        const char* name;
        FsCall call;
        int error;
        const char* reason;
    } rows[] = {
        {"create", FsCall::Open, EACCES, "Permission denied"},
        {"write", FsCall::Write, ENOSPC, "No space left"},
        {"close", FsCall::Close, EIO, "Input/output error"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        std::string path = dir.file("cps.xml");
        FaultFileSystem fs;
        fs.failFrom(r.call, 1, r.error);
        std::string err;
        EXPECT_FALSE(writeFileAtomic(path, std::string(100000, 'n'), LineEnds::AsIs, &err, &fs,
                                     0666, Flush::Deferred));
        EXPECT_EQ(errno, r.error);
        // Without a temporary the half-written data sits under the final name, where a reader
        // would take it for the file. After a failed write or close the writer therefore has to
        // remove the path itself.
        EXPECT_EQ(entries(dir.path()), 0u) << "a half file was left behind";
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(r.reason), std::string::npos) << err;
    }
}

TEST(AtomicFile, DeferredNewFileInUnwritableFolderFails) {
    // Root passes the permission check, so the create below would succeed and the test would fail
    // for no fault of the writer.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    std::filesystem::create_directories(dir.file("locked"));
    // 0555 lets the path be looked up but no entry be added, so the look finds nothing there and
    // it is the create that fails.
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0555), 0);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(dir.file("locked/fps.xml"), "x", LineEnds::AsIs, &err, nullptr,
                                 0666, Flush::Deferred));
    EXPECT_EQ(errno, EACCES);
    EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
    EXPECT_EQ(entries(dir.file("locked")), 0u);
    ::chmod(dir.file("locked").c_str(), 0755);
}

TEST(AtomicFile, DeferredFileThatAppearsMeanwhileIsReplacedWhole) {
    // Another writer makes the file between the look and the exclusive create.
    class Racer : public FaultFileSystem {
    public:
        std::string path;
        int open(const std::string& p, int flags, uint32_t mode) override {
            // O_EXCL makes open fail with EEXIST when the name is taken. Writing the rival file
            // just before that call stands for the worst moment of a race; opens of other paths or
            // without the flag pass unchanged.
            if (p == path && (flags & O_EXCL) != 0)
                writeFile(p, "theirs");
            return FaultFileSystem::open(p, flags, mode);
        }
    } fs;
    TempDir dir;
    fs.path = dir.file("enums.xml");
    ASSERT_TRUE(
        writeFileAtomic(fs.path, "ours", LineEnds::AsIs, nullptr, &fs, 0666, Flush::Deferred));
    EXPECT_EQ(readFile(fs.path), "ours");
    // The one rename shows that the writer turned to a temporary after the exclusive create
    // failed, instead of writing into the other writer's file.
    EXPECT_EQ(fs.calls(FsCall::Rename), 1);
    EXPECT_EQ(entries(dir.path()), 1u);
    // A failure on that road keeps their file whole.
    writeFile(fs.path, "theirs");
    // The rival's file now stands before the call, so the failing write goes to a temporary and
    // their content is not touched.
    fs.failFrom(FsCall::Write, 1, ENOSPC);
    EXPECT_FALSE(
        writeFileAtomic(fs.path, "ours", LineEnds::AsIs, nullptr, &fs, 0666, Flush::Deferred));
    EXPECT_EQ(readFile(fs.path), "theirs");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, DeferredDanglingSymbolicLinkIsRefused) {
    TempDir dir;
    const std::string link = dir.file("nvs.xml");
    ASSERT_EQ(::symlink("gone/nvs.xml", link.c_str()), 0);
    EXPECT_FALSE(
        writeFileAtomic(link, "new", LineEnds::AsIs, nullptr, nullptr, 0666, Flush::Deferred));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Opening through the link to create the file would write to a place the user may not expect;
    // neither the target nor its folder may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

TEST(AtomicFile, NewFileIsMadeOnlyWhereNothingStands) {
    struct Row {
        const char* name;
        const char* there;  // "file", "folder", "link", "dangling" or nothing
        NewFile result;
        int error;
    } rows[] = {
        {"nothing there", nullptr, NewFile::Written, 0},
        {"a file", "file", NewFile::Exists, 0},
        {"a folder", "folder", NewFile::Exists, 0},
        {"a link to a file", "link", NewFile::Exists, 0},
        {"a link that names no file", "dangling", NewFile::Exists, 0},
        {"a missing folder on the way", "missing", NewFile::Failed, ENOENT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        std::string path = dir.file("usage.xml");
        // A std::string must not be built from a null pointer, so the row without anything there
        // gets an empty text, which matches no branch below.
        const std::string there = r.there != nullptr ? r.there : "";
        if (there == "file") {
            writeFile(path, "user's hints");
        } else if (there == "folder") {
            std::filesystem::create_directories(path);
        } else if (there == "link") {
            writeFile(dir.file("hints.xml"), "user's hints");
            ASSERT_EQ(::symlink("hints.xml", path.c_str()), 0);
        } else if (there == "dangling") {
            // A check that follows links would report that nothing is there. An exclusive create
            // counts the link itself as taken, which gives Exists.
            ASSERT_EQ(::symlink("gone/hints.xml", path.c_str()), 0);
        } else if (there == "missing") {
            path = dir.file("missing/usage.xml");
        }
        FaultFileSystem fs;
        std::string err;
        // Cleared so that the value checked in the Failed branch cannot be left over from
        // preparing the row.
        errno = 0;
        EXPECT_EQ(createNewFile(path, "a\nb", &err, &fs, 0640), r.result);
        EXPECT_EQ(fs.calls(FsCall::CreateTemp), 0);
        if (r.result == NewFile::Written) {
            EXPECT_EQ(readFile(path), "a\nb");
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u & ~currentUmask());
            EXPECT_EQ(err, "");
        } else if (r.result == NewFile::Exists) {
            // A name already taken is an answer and not an error, so the message stays empty and
            // the caller tells the two apart by the result.
            EXPECT_EQ(err, "");
            if (there == "file" || there == "link") {
                EXPECT_EQ(readFile(path), "user's hints");
            }
            EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
        } else {
            EXPECT_EQ(errno, r.error);
            EXPECT_NE(err.find(path), std::string::npos) << err;
            EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
        }
    }
}
