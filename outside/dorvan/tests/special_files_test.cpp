// Catalogs and resource files that are no regular files: refused at once, where an open used to
// wait on a FIFO for ever.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/testing/finishes_within.h"
#include "support.h"

namespace dorvan_test {
namespace {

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
        Scratch s;
        const std::string special = s / c.file;
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::symlink("/dev/zero", special.c_str()), 0);
        }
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
                return rc == VESK_ERR_SYSTEM ? 0 : 10 + static_cast<int>(rc);
            },
            rlim_t(1) << 30);
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

// What a catalog or a resource file is in place of a regular file, made at `path`.
enum class Thing { Fifo, Folder, DeviceLink, DanglingLink, LinkLoop, Huge };

bool make(Thing thing, const std::string& path) {
    switch (thing) {
        case Thing::Fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Thing::Folder:
            return ::mkdir(path.c_str(), 0700) == 0;
        case Thing::DeviceLink:
            return ::symlink("/dev/zero", path.c_str()) == 0;
        case Thing::DanglingLink:
            return ::symlink("nowhere", path.c_str()) == 0;
        case Thing::LinkLoop:
            return ::symlink(path.c_str(), path.c_str()) == 0;
        case Thing::Huge:
            // Sparse: a byte past the size the library reads, taking no room on the disk.
            if (std::FILE* f = std::fopen(path.c_str(), "w"))
                std::fclose(f);
            return ::truncate(path.c_str(), (off_t(64) << 20) + 1) == 0;
    }
    return false;
}

std::string errorText(VeskErrorCode code) {
    char text[256] = {};
    uint32_t length = sizeof text;
    VeskGetDRFAPIErrorString(code, text, &length);
    return text;
}

TEST(SpecialFiles, EachRefusalSaysWhatThePathIs) {
    enum class Call { CatalogReadOnly, CatalogReadWrite, TypeFile, AnyKind, LanguageFile, Convert };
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
        const std::string path = s / (catalog                        ? "vesk.cat"
                                      : c.call == Call::LanguageFile ? "a.enu"
                                                                     : "a.typ");
        ASSERT_TRUE(make(c.thing, path));
        // In a child: a regression hangs or fills memory there, and this test fails.
        const auto outcome = platform::testing::finishesWithin(
            std::chrono::seconds(60),
            [&] {
                VeskErrorCode rc = VESK_OK;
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
                const std::string text = errorText(rc);
                if (rc == c.rc && text == c.text && handle == 0)
                    return 0;
                std::fprintf(stderr, "answered %d \"%s\", handle %u\n", rc, text.c_str(), handle);
                return 1;
            },
            rlim_t(1) << 30);
        EXPECT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

}  // namespace
}  // namespace dorvan_test
