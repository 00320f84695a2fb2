// Catalogs and resource files that are no regular files: refused at once, where an open used to
// wait on a FIFO for ever.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/testing/finishes_within.h"
#include "support.h"

namespace dorvan_test {
namespace {

// Puts FIFOs, folders, links and an oversized file where the library expects a catalog or resource
// file, then checks how its calls refuse them. Opens run in a child process with a time limit and
// a resource limit, and the child reports back through its exit code, 0 meaning the expected
// refusal. The first test asks only that the open ends with the right error, the second also
// compares the error text and the handle. The last turns to writing: it compares the target before
// and after a refused write to show that it was left in place.
TEST(SpecialFiles, CatalogsAndFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* file;
        bool fifo;  // else a link to /dev/zero
    } cases[] = {
        {"catalog a FIFO", "vesk.cat", true},
        {"catalog a link to /dev/zero", "vesk.cat", false},
        {"type file a FIFO", "a.typ", true},
        {"type file a link to /dev/zero", "a.typ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since the cases reuse the same file names and mkfifo and
        // symlink fail on a name that exists.
        Scratch s;
        const std::string special = s / c.file;
        // A blocking open of a FIFO for reading waits for a writer, and none comes here; /dev/zero
        // opens at once but never reaches an end of file.
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::symlink("/dev/zero", special.c_str()), 0);
        }
        // The comparison goes through std::string because == on two char pointers would compare
        // addresses, not text.
        const bool catalog = std::string(c.file) == "vesk.cat";
        // In a child: a regression hangs or fills memory there, and this test fails.
        const auto outcome = platform::testing::finishesWithin(
            std::chrono::seconds(60),
            [&] {
                VeskErrorCode rc;
                if (catalog) {
                    VeskCatalogHandle h = 0;
                    rc = VeskOpenCatalog(s.path().c_str(), 1, &h);
                } else {
                    VeskFileHandle h = 0;
                    rc = VeskOpenFile(special.c_str(), VESK_FILE_TYPE, 0, 0, &h);
                }
                // The offset keeps a returned code of 0 from passing as success: it would exit as
                // 10, and a code of 3 as 13.
                return rc == VESK_ERR_SYSTEM ? 0 : 10 + static_cast<int>(rc);
            },
            rlim_t(1) << 30);
        // Checked apart from the exit code, so that a child that was stopped is told from one that
        // ended with the wrong answer.
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

// What a catalog or a resource file is in place of a regular file, made at `path`.
enum class Thing { Fifo, Folder, DeviceLink, DanglingLink, LinkLoop, Huge };

// Returns whether the system call worked. Nothing may exist at `path` yet: mkfifo, mkdir and
// symlink refuse a name that is taken.
bool make(Thing thing, const std::string& path) {
    switch (thing) {
        case Thing::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Thing::Folder:
            return ::mkdir(path.c_str(), 0700) == 0;
        case Thing::DeviceLink:
            return ::symlink("/dev/zero", path.c_str()) == 0;
        // The relative target is looked up in the link's own folder, where the tests make nothing
        // of that name.
        case Thing::DanglingLink:
            return ::symlink("nowhere", path.c_str()) == 0;
        // The link names itself, so following it never arrives and the system gives up with ELOOP.
        case Thing::LinkLoop:
            return ::symlink(path.c_str(), path.c_str()) == 0;
        case Thing::Huge:
            // Sparse: a byte past the size the library reads, taking no room on the disk.
            if (std::FILE* f = std::fopen(path.c_str(), "w"))
                std::fclose(f);
            // truncate needs an existing file, hence the fopen before it; if that failed, this
            // fails too and the function returns false. The size is 64 * 1048576 + 1 = 67108865
            // bytes, one more than 64 MiB.
            return ::truncate(path.c_str(), (off_t(64) << 20) + 1) == 0;
    }
    return false;
}

// Ask right after the call that failed, in the same process and thread: the detail in the text
// belongs to that call and does not outlast the next one.
std::string errorText(VeskErrorCode code) {
    char text[256] = {};
    uint32_t length = sizeof text;
    VeskGetDRFAPIErrorString(code, text, &length);
    return text;
}

TEST(SpecialFiles, EachRefusalSaysWhatThePathIs) {
    enum class Call { CatalogReadOnly, CatalogReadWrite, TypeFile, AnyKind, LanguageFile, Convert };
    // Many cases share VESK_ERR_SYSTEM, so only the text tells a FIFO from a folder or a link
    // loop. The oversized file is the one thing answered with VESK_ERR_INTERNAL.
    struct Case {
        const char* name;
        Thing thing;
        Call call;
        VeskErrorCode rc;
        const char* text;
    } cases[] = {
        {"catalog a FIFO", Thing::Fifo, Call::CatalogReadOnly, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"catalog a FIFO, read-write", Thing::Fifo, Call::CatalogReadWrite, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"catalog a folder", Thing::Folder, Call::CatalogReadOnly, VESK_ERR_SYSTEM,
         "Is a directory."},
        {"catalog a link to a device", Thing::DeviceLink, Call::CatalogReadWrite, VESK_ERR_SYSTEM,
         "Is a device, not a regular file."},
        {"catalog a dangling link", Thing::DanglingLink, Call::CatalogReadOnly, VESK_ERR_SYSTEM,
         "No such file or directory."},
        {"catalog a link loop", Thing::LinkLoop, Call::CatalogReadOnly, VESK_ERR_SYSTEM,
         "Too many levels of symbolic links."},
        {"catalog too large", Thing::Huge, Call::CatalogReadOnly, VESK_ERR_INTERNAL,
         "File too large: more than 64 MiB."},
        {"type file a FIFO", Thing::Fifo, Call::TypeFile, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"file of any kind a FIFO", Thing::Fifo, Call::AnyKind, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"type file a folder", Thing::Folder, Call::TypeFile, VESK_ERR_SYSTEM, "Is a directory."},
        {"type file a link to a device", Thing::DeviceLink, Call::AnyKind, VESK_ERR_SYSTEM,
         "Is a device, not a regular file."},
        {"type file a link loop", Thing::LinkLoop, Call::TypeFile, VESK_ERR_SYSTEM,
         "Too many levels of symbolic links."},
        {"type file too large", Thing::Huge, Call::TypeFile, VESK_ERR_INTERNAL,
         "File too large: more than 64 MiB."},
        {"language file a FIFO", Thing::Fifo, Call::LanguageFile, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"language file too large", Thing::Huge, Call::LanguageFile, VESK_ERR_INTERNAL,
         "File too large: more than 64 MiB."},
        {"conversion source a FIFO", Thing::Fifo, Call::Convert, VESK_ERR_SYSTEM,
         "Is a FIFO, not a regular file."},
        {"conversion source a folder", Thing::Folder, Call::Convert, VESK_ERR_SYSTEM,
         "Is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const bool catalog = c.call == Call::CatalogReadOnly || c.call == Call::CatalogReadWrite;
        // A catalog is opened by its folder, so the thing must carry the name vesk.cat to be found
        // there; the other calls are given this path itself.
        const std::string path = s / (catalog                        ? "vesk.cat"
                                      : c.call == Call::LanguageFile ? "a.enu"
                                                                     : "a.typ");
        ASSERT_TRUE(make(c.thing, path));
        // In a child: a regression hangs or fills memory there, and this test fails.
        const auto outcome = platform::testing::finishesWithin(
            std::chrono::seconds(60),
            [&] {
                VeskErrorCode rc = VESK_OK;
                // Starts at 0 so that the check below can tell whether a refused open handed out a
                // handle. A conversion takes none and leaves it at 0.
                uint32_t handle = 0;
                switch (c.call) {
                    case Call::CatalogReadOnly:
                    case Call::CatalogReadWrite:
                        rc = VeskOpenCatalog(s.path().c_str(),
                                             c.call == Call::CatalogReadOnly ? 1 : 0, &handle);
                        break;
                    case Call::TypeFile:
                    case Call::AnyKind:
                    case Call::LanguageFile:
                        rc = VeskOpenFile(path.c_str(),
                                          c.call == Call::TypeFile       ? VESK_FILE_TYPE
                                          : c.call == Call::LanguageFile ? VESK_FILE_LANGUAGE
                                                                         : VESK_FILE_ANY,
                                          0, 1, &handle);
                        break;
                    case Call::Convert:
                        rc = VeskConvertFile(path.c_str(), (s / "b.typ").c_str(), 2, 1);
                        break;
                }
                // The text is fetched here in the child, where the call failed; the parent's copy
                // of the library never saw that error.
                const std::string text = errorText(rc);
                if (rc == c.rc && text == c.text && handle == 0)
                    return 0;
                // The exit code 1 says only that something differed, so the actual code, text and
                // handle are printed for the reader of the test log.
                std::fprintf(stderr, "answered %d \"%s\", handle %u\n", rc, text.c_str(), handle);
                return 1;
            },
            rlim_t(1) << 30);
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

TEST(SpecialFiles, AWriteReplacesOnlyARegularFile) {
    // A target that is no regular file stays what it is: a rename would have put the written
    // file in place of the FIFO or the device a link names.
    enum class Call { Convert, Purge, Refresh };
    // These are the things of the earlier test without the oversized one, which is a regular file
    // and so no case for this test.
    enum class Target { Fifo, Folder, DeviceLink, DanglingLink, LinkLoop };
    struct Case {
        const char* name;
        Target target;
        Call call;
        const char* text;
    } cases[] = {
        {"converted onto a FIFO", Target::Fifo, Call::Convert, "Is a FIFO, not a regular file."},
        {"purged onto a FIFO", Target::Fifo, Call::Purge, "Is a FIFO, not a regular file."},
        {"converted onto a folder", Target::Folder, Call::Convert, "Is a directory."},
        {"converted through a link onto a device", Target::DeviceLink, Call::Convert,
         "Is a device, not a regular file."},
        {"purged through a link onto a device", Target::DeviceLink, Call::Purge,
         "Is a device, not a regular file."},
        {"converted onto a dangling link", Target::DanglingLink, Call::Convert,
         "No such file or directory."},
        {"converted onto a link loop", Target::LinkLoop, Call::Convert,
         "Too many levels of symbolic links."},
        {"catalog a FIFO at refresh", Target::Fifo, Call::Refresh,
         "Is a FIFO, not a regular file."},
        {"catalog a link to a device at refresh", Target::DeviceLink, Call::Refresh,
         "Is a device, not a regular file."},
    };
    // Scope 3 and not 0: a file of standard scope is refused with VESK_ERR_ACCESS_DENIED unless a
    // registry key exists, which would hide the refusal under test.
    const std::string head = "<head pid=\"80:01:23:00:00:00:00:00\" scope=\"3\" data=\"1.00\"/>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string source = s.write(
            "a.typ", typesDoc("<nvt idx=\"1\" name=\"UNVT_a\"><uchar/></nvt>", "2.0", head));
        const std::string target = s / (c.call == Call::Refresh ? "vesk.cat" : "b.typ");
        // Opened before the target is made, and to write. With a FIFO already at vesk.cat the open
        // itself would be refused and the refresh never reached; opened to read only, the refresh
        // would be denied for that reason instead.
        Cat catalog(s.path(), 0);
        ASSERT_EQ(catalog.rc(), VESK_OK);
        struct stat before {};
        switch (c.target) {
            case Target::Fifo:
                ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
                break;
            case Target::Folder:
                ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
                break;
            // The `continue` below acts on the loop over the cases, not on the switch: without the
            // right to make devices the case is skipped, not failed.
            case Target::DeviceLink:
                // A device of the test's own: a regression must not replace one of the system's.
                if (::mknod((s / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                    continue;  // only the super-user makes devices
                // The relative name leads to the device just made in the scratch folder.
                ASSERT_EQ(::symlink("zero", target.c_str()), 0);
                break;
            case Target::DanglingLink:
                ASSERT_EQ(::symlink("nowhere/b.typ", target.c_str()), 0);
                break;
            case Target::LinkLoop:
                ASSERT_EQ(::symlink(target.c_str(), target.c_str()), 0);
                break;
        }
        // lstat looks at the link itself; stat would follow it and fail on the dangling link and
        // the loop.
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        VeskErrorCode rc = VESK_OK;
        switch (c.call) {
            case Call::Convert:
                rc = VeskConvertFile(source.c_str(), target.c_str(), 1, 1);
                break;
            case Call::Purge:
                rc = VeskPurgeFile(source.c_str(), target.c_str(), 1);
                break;
            case Call::Refresh:
                rc = VeskCatalogRefresh(catalog.h());
                break;
        }
        EXPECT_EQ(rc, VESK_ERR_WRITE);
        // Read before any other library call, while the text still describes the refused write.
        EXPECT_EQ(errorText(rc), c.text);
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        // A rename would bring in the written file's own inode, so an equal number shows the same
        // object is still there; the mode also holds its type, such as FIFO or link.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        // The checks above saw only the link. A writer that followed it could have replaced the
        // device behind it and left the link untouched, so the device is looked at by its own
        // name.
        if (c.target == Target::DeviceLink) {
            struct stat device {};
            ASSERT_EQ(::lstat((s / "zero").c_str(), &device), 0);
            EXPECT_TRUE(S_ISCHR(device.st_mode));
        }
    }
}

}  // namespace
}  // namespace dorvan_test
