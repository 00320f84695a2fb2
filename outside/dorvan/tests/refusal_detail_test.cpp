// "Access denied." and "Wrong version.": the error text of the call that answered them names
// the file or folder and why, or the version found; the codes and their messages stay.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>

#include "../src/util.h"
#include "platform/base/fault_file_system.h"
#include "platform/base/scoped_env.h"
#include "support.h"

namespace dorvan_test {
namespace {

const char kHead[] = "<head pid=\"80:00:00:00:00:00:00:00\" scope=\"3\"/>";

std::string errorText(VeskErrorCode code) {
    // Brindo's buffer: no text is ever cut in it.
    char text[254] = {};
    uint32_t length = 253;
    EXPECT_EQ(VeskGetDRFAPIErrorString(code, text, &length), VESK_OK);
    return text;
}

// Runs `f` as a user whom permissions stop: the super-user reads everything, so when the tests
// run as root `f` runs on a thread of its own whose file-system user is "nobody" (which takes
// that right from the thread alone). The error texts are the thread's, so `f` asks there.
template <typename F>
void asAnotherUser(F f) {
    if (::geteuid() != 0) {
        f();
        return;
    }
    std::thread([&] {
        ::setfsgid(65534);
        ::setfsuid(65534);
        f();
    }).join();
}

// A scratch folder that the other user may walk through.
struct OpenScratch : Scratch {
    OpenScratch() { ::chmod(path().c_str(), 0755); }
};

TEST(RefusalDetail, WrongVersionNamesTheFileAndTheVersionFound) {
    Scratch s;
    struct Case {
        const char* name;
        std::string file;
        std::string content;
        VeskFileType kind;
        std::string text;  // after the path
    };
    const Case cases[] = {
        {"later type file", "set.typ", "<types version=\"4.0\">" + std::string(kHead) + "</types>",
         VESK_FILE_TYPE, " is \"4.0\": this library reads versions 1 to 3."},
        {"profile file of version 0", "set.fpt",
         "<profiles version=\"0.9\">" + std::string(kHead) + "</profiles>", VESK_FILE_ANY,
         " is \"0.9\": this library reads versions 1 to 3."},
        {"no version", "set.enu", "<strings>" + std::string(kHead) + "</strings>",
         VESK_FILE_LANGUAGE, " gives no format version: this library reads versions 1 to 3."},
        {"a version that is none", "x.typ", "<types version=\"two\"/>", VESK_FILE_TYPE,
         " is \"two\": this library reads versions 1 to 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = s.write(c.file, c.content);
        File f(path, c.kind);
        ASSERT_EQ(f.rc(), VESK_ERR_WRONG_VERSION);
        const std::string found = c.text.starts_with(" gives") ? "Wrong version. " + path
                                                               : "Wrong version. The format "
                                                                 "version of " +
                                                                     path;
        EXPECT_EQ(errorText(VESK_ERR_WRONG_VERSION), found + c.text);
        // The detail is the call's: the next call has its own.
        uint8_t lo = 0, hi = 0;
        ASSERT_EQ(VeskSupportedFormats(VESK_FILE_TYPE, &lo, &hi), VESK_OK);
        EXPECT_EQ(errorText(VESK_ERR_WRONG_VERSION), "Wrong version.");
    }

    // A conversion names the source's version, or the target version it cannot write.
    const std::string later = s / "set.typ";
    EXPECT_EQ(VeskConvertFile(later.c_str(), (s / "out.typ").c_str(), 2, 1),
              VESK_ERR_WRONG_VERSION);
    EXPECT_EQ(errorText(VESK_ERR_WRONG_VERSION),
              "Wrong version. The format version of " + later +
                  " is \"4.0\": this library reads versions 1 to 3.");
    EXPECT_EQ(VeskConvertFile(sample("hollen/hollen.typ").c_str(), (s / "out.typ").c_str(), 4, 1),
              VESK_ERR_WRONG_VERSION);
    EXPECT_EQ(errorText(VESK_ERR_WRONG_VERSION),
              "Wrong version. Version 4 is no format version this library writes: it writes "
              "versions 1 to 3.");

    // A catalog of a later version.
    Scratch c;
    c.write("vesk.cat", "<catalog version=\"2.1\"/>");
    Cat cat(c.path(), 1);
    ASSERT_EQ(cat.rc(), VESK_ERR_WRONG_VERSION);
    EXPECT_EQ(errorText(VESK_ERR_WRONG_VERSION),
              "Wrong version. The format version of " + c.path() +
                  "/vesk.cat is \"2.1\": this library reads version 1.");
}

TEST(RefusalDetail, AccessDeniedNamesWhatWasRefusedAndWhy) {
    // A catalog opened to read only.
    Scratch c;
    c.copySamples();
    {
        Cat ro(c.path(), 1);
        ASSERT_EQ(ro.rc(), VESK_OK);
        ASSERT_EQ(VeskCatalogRefresh(ro.h()), VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED),
                  "Access denied. The catalog of " + c.path() +
                      " is open to read only: a refresh needs it opened to write.");
    }

    // A standard file converted without the super-user key, in a registry that lacks it.
    {
        Scratch registry;
        platform::base::ScopedEnv hives("MIRABUS_REGISTRY", registry / "hives");
        platform::base::ScopedEnv volatileKeys("MIRABUS_REGISTRY_VOLATILE", registry / "volatile");
        const std::string standard = c / "standard/stdtypes.typ";
        ASSERT_EQ(VeskConvertFile(standard.c_str(), (c / "out.typ").c_str(), 1, 1),
                  VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED),
                  "Access denied. " + standard +
                      " is of standard scope 0: it is written only while HKLM "
                      "\"SOFTWARE\\Mirabus\\VarselSuperUser\" exists.");
    }

    // A target that cannot be written.
    const std::string target = c / "hollen/hollen.fpt";
    for (int error : {EACCES, EROFS}) {
        SCOPED_TRACE(error);
        platform::base::FaultFileSystem faulty;
        faulty.failFrom(platform::base::FsCall::CreateTemp, 1, error);
        dorvan::writerFileSystem() = &faulty;
        VeskErrorCode rc = VeskConvertFile(target.c_str(), target.c_str(), 1, 1);
        dorvan::writerFileSystem() = nullptr;
        ASSERT_EQ(rc, VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED),
                  "Access denied. Cannot write " + target + ": " +
                      (error == EACCES ? "Permission denied." : "Read-only file system."));
    }

    // Files and folders that the user may not read.
    OpenScratch s;
    s.write("cat/vesk.cat", "<catalog version=\"1.0\"><folder path=\"locked\"/></catalog>");
    const std::string locked = s.write("cat/locked/set.typ", typesDoc(""));
    const std::string file = s.write("set.typ", typesDoc(""));
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    ASSERT_EQ(::chmod((s / "cat/locked").c_str(), 0), 0);
    ASSERT_EQ(::mkdir((s / "shut").c_str(), 0), 0);
    // A catalog folder that cannot be entered, and one that can be entered but not listed.
    s.write("closed/vesk.cat", "<catalog version=\"1.0\"/>");
    ASSERT_EQ(::chmod((s / "closed").c_str(), 0), 0);
    ASSERT_EQ(::mkdir((s / "unlisted").c_str(), 0311), 0);
    ::chmod((s / "unlisted").c_str(), 0311);
    ::chmod((s / "cat").c_str(), 0777);
    asAnotherUser([&] {
        File f(file, VESK_FILE_TYPE);
        ASSERT_EQ(f.rc(), VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED),
                  "Access denied. Cannot read " + file + ": Permission denied.");

        Cat rw(s / "cat", 0);
        ASSERT_EQ(rw.rc(), VESK_OK);
        ASSERT_EQ(VeskCatalogRefresh(rw.h()), VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED), "Access denied. Cannot list the folder " +
                                                         s.path() +
                                                         "/cat/locked: Permission denied.");

        for (uint8_t mode : {0, 1}) {
            Cat closed(s / "closed", mode);
            ASSERT_EQ(closed.rc(), VESK_ERR_ACCESS_DENIED) << int(mode);
            EXPECT_EQ(
                errorText(VESK_ERR_ACCESS_DENIED),
                "Access denied. Cannot read " + s.path() + "/closed/vesk.cat: Permission denied.");
        }
        Cat unlisted(s / "unlisted", 1);
        ASSERT_EQ(unlisted.rc(), VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(
            errorText(VESK_ERR_ACCESS_DENIED),
            "Access denied. Cannot list the folder " + s.path() + "/unlisted: Permission denied.");

        Cat below(s / "shut/inner", 1);
        ASSERT_EQ(below.rc(), VESK_ERR_ACCESS_DENIED);
        EXPECT_EQ(errorText(VESK_ERR_ACCESS_DENIED), "Access denied. Cannot reach the folder " +
                                                         s.path() +
                                                         "/shut/inner: Permission denied.");
    });
    ::chmod((s / "cat/locked").c_str(), 0700);
    ::chmod((s / "shut").c_str(), 0700);
    ::chmod((s / "closed").c_str(), 0700);
    ::chmod((s / "unlisted").c_str(), 0700);
}

TEST(RefusalDetail, ALongPathIsNamedByItsEndAndTheTextFitsTheCallersBuffer) {
    OpenScratch s;
    std::string folder = s.path();
    for (int i = 0; i < 12; ++i)
        folder += "/" + std::string(20, static_cast<char>('a' + i));
    const std::string path = s.write(folder.substr(s.path().size() + 1) + "/set.typ",
                                     "<types version=\"9.0\">" + std::string(kHead) + "</types>");
    File f(path, VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_ERR_WRONG_VERSION);
    const std::string text = errorText(VESK_ERR_WRONG_VERSION);
    EXPECT_LE(text.size(), 252u);
    const std::string end = path.substr(path.size() - 147);
    EXPECT_EQ(text, "Wrong version. The format version of ..." + end +
                        " is \"9.0\": this library reads versions 1 to 3.");
}

}  // namespace
}  // namespace dorvan_test
