// Tests of the regional settings of real C library locales, built with localedef into a folder
// of the test's own: decimal points, pictures, month names and a time stamp read back.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_spec.h"
#include "files_fixture.h"
#include "regional_settings_posix.h"

// Turns C library locale data into regional settings and checks a time stamp formatted under them.
// The suite first compiles its locales into one folder per process; each test then points LOCPATH
// at that folder, which must happen before any settings are made. Table rows go through one shared
// check: the setting items, then the formatted text, then the bytes read back from that text. A
// locale that could not be built is noted and passed over instead of failing. The last test needs
// no locale and calls the codeset conversion directly.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using files_test::SamplesTest;
using Bytes = std::vector<unsigned char>;

struct LocaleRow {
    const char* name;    // as a user would name it
    const char* source;  // locale source that localedef compiles; null: the C library has it
    const char* decimal;
    const char* shortDate;
    const char* dateSeparator;
    const char* time;
    const char* timeSeparator;
    // Text of LOCALE_IMEASURE: "0" is metric, "1" is U.S. units.
    const char* measure;
    const char* language;
    const char* march;
    const char* abbrevMarch;
    const char* stamp;  // 2051-03-14 09:05:07
    // Differs from 2051 where the picture prints two year digits: "51" comes back as 1951.
    int readBackYear;
};

const LocaleRow kRows[] = {
    // No conventions: the defaults, with a four-digit year.
    {"C", nullptr, ".", "M/d/yyyy", "/", "H:mm:ss", ":", "1", "ENU", "March", "Mar",
     "3/14/2051 9:05:07", 2051},
    {"POSIX", nullptr, ".", "M/d/yyyy", "/", "H:mm:ss", ":", "1", "ENU", "March", "Mar",
     "3/14/2051 9:05:07", 2051},
    {"C.UTF-8", nullptr, ".", "M/d/yyyy", "/", "H:mm:ss", ":", "1", "ENU", "March", "Mar",
     "3/14/2051 9:05:07", 2051},
    // UTF-8 text that Latin-1 holds arrives in Latin-1.
    {"de_DE.UTF-8", "de_DE", ",", "dd.MM.yyyy", ".", "HH:mm:ss", ":", "0", "DEU", "M\xe4rz",
     "M\xe4r", "14.03.2051 09:05:07", 2051},
    // Pictures and names Latin-1 cannot hold take the defaults, never some of their bytes.
    {"ja_JP.UTF-8", "ja_JP", ".", "M/d/yyyy", "/", "H:mm:ss", ":", "0", "JPN", "March", "Mar",
     "3/14/2051 9:05:07", 2051},
    {"ps_AF.UTF-8", "ps_AF", ".", "M/d/yyyy", "/", "HH:mm:ss", ":", "0", "ENU", "March", "Mar",
     "3/14/2051 09:05:07", 2051},
    // The locale's own two-digit year reads back by the century rule.
    {"en_GB.UTF-8", "en_GB", ".", "dd/MM/yy", "/", "HH:mm:ss", ":", "0", "ENG", "March", "Mar",
     "14/03/51 09:05:07", 1951},
};

/// Runs a program with its arguments (no shell); its exit status, or -1.
int RunProgram(const std::vector<std::string>& args) {
    // The pointers lead into the strings of args, so args must outlive the spawn. The cast only
    // meets the signature; posix_spawnp does not write to the strings.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output and error to /dev/null, so that its messages do not mix
    // with the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Searches PATH, so a bare "localedef" is enough. Failure comes back as an error number in rc,
    // not through errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit status, so it gives -1 as well.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The folder and the list of missing locales are static because they are built once for the suite;
// only the saved LOCPATH belongs to a single test.
class RegionalLocales : public SamplesTest {
protected:
    static void SetUpTestSuite() {
        // The process ID keeps test runs going on at the same time apart. Process IDs are reused,
        // so leftovers under the same name are removed before the folder is made.
        folder_ = new fs::path(fs::temp_directory_path() /
                               ("ferlix-locales-" + std::to_string(::getpid())));
        fs::remove_all(*folder_);
        fs::create_directories(*folder_);
        for (const LocaleRow& row : kRows) {
            if (row.source == nullptr) {
                continue;
            }
            if (!fs::exists(fs::path("/usr/share/i18n/locales") / row.source)) {
                missing_ += std::string(" ") + row.source;
                continue;
            }
            // -c: warnings of the locale source do not stop the locale being written.
            RunProgram({"localedef", "-c", "-i", row.source, "-f", "UTF-8",
                        (*folder_ / row.name).string()});
            // Success is judged by the file written, not by the exit status, which may be non-zero
            // after mere warnings. The output name contains slashes, so localedef writes a folder
            // of category files there and leaves the system's locale archive alone.
            if (!fs::exists(*folder_ / row.name / "LC_TIME")) {
                missing_ += std::string(" ") + row.name;
            }
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        SamplesTest::SetUp();
        const char* old = std::getenv("LOCPATH");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        oldLocPath_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("LOCPATH", folder_->c_str(), 1);
    }
    void TearDown() override {
        // An unset variable and an empty one are different states; the optional keeps them apart
        // so that each is restored as it was.
        if (oldLocPath_) {
            setenv("LOCPATH", oldLocPath_->c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
        SamplesTest::TearDown();
    }
    static bool Available(const LocaleRow& row) {
        return row.source == nullptr || fs::exists(*folder_ / row.name / "LC_TIME");
    }

    // Returns null when a step fails. ASSERT macros cannot be used in a function that returns a
    // value, so the callers must test the result themselves.
    std::unique_ptr<fmtSpec> TimeStamp() {
        unsigned handle = 0;
        EXPECT_EQ(manager->OpenFormatFile(Path("standard/stdtypes.fmt").c_str(),
                                          Path("standard/stdtypes.typ").c_str(), &handle),
                  FMT_OK);
        fmtFile* file = nullptr;
        EXPECT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
        std::unique_ptr<fmtSpec> spec;
        if (file != nullptr) {
            EXPECT_EQ(file->CreateFormatSpec("SNVT_time_stamp", &spec), FMT_OK);
        }
        return spec;
    }

    static fs::path* folder_;
    static std::string missing_;
    std::optional<std::string> oldLocPath_;
};

fs::path* RegionalLocales::folder_ = nullptr;
std::string RegionalLocales::missing_;

// The items of one locale, and the time stamp 2051-03-14 09:05:07 formatted and read back.
void CheckLocale(const LocaleRow& row, fmtSpec& stampSpec) {
    SCOPED_TRACE(row.name);
    fmtSpec* stamp = &stampSpec;
    // The year takes two bytes, high byte first: 0x08 * 256 + 0x03 = 2051. Month, day, hour,
    // minute and second follow, one byte each.
    const Bytes raw = {0x08, 0x03, 3, 14, 9, 5, 7};
    // The same name is passed twice, so the loop below can expect equal answers for the user and
    // the system default.
    auto regional = ferlix::MakeRegionalSettingsFor(row.name, row.name);
    fmtLocaleInfoCache cache(*regional);
    for (fmtLocales s : {FMT_LOCALE_USER_DEFAULT, FMT_LOCALE_SYSTEM_DEFAULT}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(cache.Item(s, LOCALE_SDECIMAL), row.decimal);
        EXPECT_EQ(cache.Item(s, LOCALE_SSHORTDATE), row.shortDate);
        EXPECT_EQ(cache.Item(s, LOCALE_SDATE), row.dateSeparator);
        EXPECT_EQ(cache.Item(s, LOCALE_STIMEFORMAT), row.time);
        EXPECT_EQ(cache.Item(s, LOCALE_STIME), row.timeSeparator);
        EXPECT_EQ(cache.Item(s, LOCALE_IMEASURE), row.measure);
        EXPECT_EQ(cache.Item(s, LOCALE_SABBREVLANGNAME), row.language);
        // The month items are numbered consecutively from January, so + 2 is March.
        EXPECT_EQ(cache.Item(s, LOCALE_SMONTHNAME1 + 2), row.march);
        EXPECT_EQ(cache.Item(s, LOCALE_SABBREVMONTHNAME1 + 2), row.abbrevMarch);
        // Every item is Latin-1 text the settings sets accept as they stand.
        for (int32_t item : fmtLocaleInfoCache::Items()) {
            EXPECT_EQ(cache.Item(s, item).find('?'), std::string::npos) << item;
        }
    }

    // Format and UnFormat are given no settings below, so the row's settings must be installed
    // before either runs.
    ferlix::EngineLocaleSettings().Init(*regional);
    Bytes in = raw;
    fmtDataCtrl out(stamp, true);
    out.SetRawDataP(in.data());
    out.SetRawDataLength(static_cast<int32_t>(in.size()));
    ASSERT_EQ(stamp->Format(out), FMT_OK);
    const std::string text = out.FormatStringData();
    EXPECT_EQ(text, row.stamp);

    // Starts at zero while no byte of raw is zero, so a byte that UnFormat leaves unwritten fails
    // the comparison.
    Bytes back(raw.size(), 0);
    fmtDataCtrl read(stamp, true);
    read.SetRawDataP(back.data());
    read.SetRawDataLength(static_cast<int32_t>(back.size()));
    read.SetUnFormatStringP(text.c_str());
    ASSERT_EQ(stamp->UnFormat(read), FMT_OK);
    // The year is compared apart from the rest, since a two-digit picture changes it: "14/03/51"
    // gives 0x07 0x9F, which is 1951. The other five bytes must match raw.
    EXPECT_EQ((back[0] << 8) | back[1], row.readBackYear);
    EXPECT_EQ(Bytes(back.begin() + 2, back.end()), Bytes(raw.begin() + 2, raw.end()));
}

TEST_F(RegionalLocales, TheCLibrarysOwnLocalesHaveNoConventions) {
    std::unique_ptr<fmtSpec> stamp = TimeStamp();
    ASSERT_NE(stamp, nullptr);
    for (const LocaleRow& row : kRows) {
        if (row.source == nullptr) {
            CheckLocale(row, *stamp);
        }
    }
}

TEST_F(RegionalLocales, GeneratedLocales) {
    std::unique_ptr<fmtSpec> stamp = TimeStamp();
    ASSERT_NE(stamp, nullptr);
    int tried = 0;
    for (const LocaleRow& row : kRows) {
        if (row.source != nullptr && Available(row)) {
            CheckLocale(row, *stamp);
            ++tried;
        }
    }
    // Skips only when no row ran. If some ran, the test stands on those and merely prints which
    // locales were left out.
    if (tried == 0) {
        GTEST_SKIP() << "localedef or the locale sources are missing:" << missing_;
    }
    if (!missing_.empty()) {
        std::cout << "skipped, localedef or the locale sources are missing:" << missing_ << "\n";
    }
}

TEST(RegionalLatin1, ConversionKeepsOnlyWhatLatin1Holds) {
    struct Case {
        const char* codeset;
        const char* text;
        std::optional<std::string> latin1;
    };
    // The result is all or nothing: one character outside Latin-1 gives nullopt for the whole
    // text, not a shortened one. Bytes cannot simply be passed through either: 0xA4 is the euro in
    // ISO-8859-15 but another sign in Latin-1, while UTF-8 0xC3 0xA4 must become the single byte
    // 0xE4.
    const Case cases[] = {
        {"UTF-8", "M\xc3\xa4rz", "M\xe4rz"},
        {"UTF-8", "\xd9\xab", std::nullopt},          // the Arabic decimal separator
        {"UTF-8", "%H\xe6\x99\x82%M", std::nullopt},  // a picture with a kanji in it
        {"UTF-8", "M\xc3", std::nullopt},             // a cut sequence
        {"ISO-8859-1", "M\xe4rz", "M\xe4rz"},
        {"ISO-8859-15", "\xa4", std::nullopt},  // the euro sign
        {"ISO-8859-15", "M\xe4rz", "M\xe4rz"},
        {"EUC-JP", "\xa4\xa2", std::nullopt},
        {"ANSI_X3.4-1968", "%m/%d/%y", "%m/%d/%y"},
        {"NO-SUCH-CODESET", "\xe4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codeset) + " " + c.text);
        EXPECT_EQ(ferlix::ToLatin1(c.codeset, c.text), c.latin1);
    }
}

}  // namespace
