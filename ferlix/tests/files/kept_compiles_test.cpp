// Tests of the compiles the manager keeps: what a later opening must still see, and the cap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_trace.h"
#include "files_fixture.h"
#include "kept_compiles.h"

namespace {

namespace fs = std::filesystem;
using files_test::Later;
using files_test::ReadText;
using files_test::SamplesTest;
using files_test::WriteText;

const char kProbe[] =
    "set program_id 80:00:00:00:00:00:00:00;\n"
    "set selector STANDARD;\n"
    "*SNVT_amp: text(\"%f A\");\n"
    "SNVT_amp#mA: text(\"%f mA\", *1000);\n"
    "+SNVT_temp_f#SI: text(\"%f C\");\n"
    "+SNVT_temp_f#US: text(\"%f F\", *1.8+32);\n";
// Of the same size, other in a unit and a mark.
const char kProbeSameSize[] =
    "set program_id 80:00:00:00:00:00:00:00;\n"
    "set selector STANDARD;\n"
    "*SNVT_amp: text(\"%f B\");\n"
    "SNVT_amp#mA: text(\"%f mA\", *1000);\n"
    "+SNVT_temp_f#SI: text(\"%f K\");\n"
    "*SNVT_temp_f#US: text(\"%f F\", *1.8+32);\n";
const char kProbeLonger[] =
    "set program_id 80:00:00:00:00:00:00:00;\n"
    "set selector STANDARD;\n"
    "*SNVT_amp: text(\"%f A\");\n"
    "SNVT_amp#mA: text(\"%f mA\", *1000);\n"
    "+SNVT_temp_f#SI: text(\"%f C\");\n"
    "+SNVT_temp_f#US: text(\"%f F\", *1.8+32);\n"
    "SNVT_count: int;\n";

// A time just after the probe was last written: its stamp has not settled.
int64_t justAfterWrite = 0;
int64_t JustAfterWrite() {
    return justAfterWrite;
}

int64_t ChangeTimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// What a file holds as its callers see it: every format in list order with its kind, what it
// makes of fixed bytes, and the file's program ID, selector and separator.
std::string Describe(fmtFile& file) {
    std::string text = "selector " + std::to_string(file.GetProgramSelector()) + " separator " +
                       std::to_string(file.GetDefaultSeparator()) + " id";
    for (int i = 0; i < 8; ++i) {
        text += " " + std::to_string(file.GetProgramId()[i]);
    }
    text += "\n";
    std::unique_ptr<fmtStringVector> names;
    EXPECT_EQ(file.GetFormatList(&names), FMT_OK);
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string name = (*names)[i];
        std::unique_ptr<fmtSpec> spec;
        text += name + ": ";
        if (file.CreateFormatSpec(name.c_str(), &spec) != FMT_OK) {
            text += "none\n";
            continue;
        }
        unsigned char raw[4] = {0x42, 0xC8, 0x00, 0x00};
        fmtDataCtrl request(spec.get(), true);
        request.SetRawDataP(raw);
        request.SetRawDataLength(sizeof raw);
        const iFmtCode code = spec->Format(request);
        text += std::to_string(spec->GetFormatType()) + (spec->isDefault() ? " default " : " ") +
                std::to_string(code) + " '" + request.FormatStringData() + "'\n";
    }
    return text;
}

class KeptCompilesTest : public SamplesTest {
public:
    void SetUp() override {
        SamplesTest::SetUp();
        Kept().SetClock(Later);
        fmtPath = Path("standard/probe.fmt");
        lsPath = Path("standard/probe.ls");
        typPath = Path("standard/stdtypes.typ");
        WriteText(fmtPath, kProbe);
    }
    void TearDown() override {
        ferlix::UnloadLanguageModule();
        fmtEngineTracer().SetMask(0);
        fmtEngineTracer().SetCallback(nullptr);
        SamplesTest::TearDown();
    }
    ferlix::KeptCompiles& Kept() { return manager->GetKeptCompiles(); }
    fmtManager& Manager() { return *manager; }
    std::string Folder() const { return dir.string(); }

    // Opens the probe and closes it again, with what the opening made of it.
    iFmtCode OpenAndClose(fmtManager& m, std::string* description = nullptr,
                          const std::string* format = nullptr) {
        unsigned handle = 0;
        const std::string& path = format != nullptr ? *format : fmtPath;
        const iFmtCode code = m.OpenFormatFile(path.c_str(), typPath.c_str(), &handle);
        if (code == FMT_OK) {
            fmtFile* file = nullptr;
            EXPECT_EQ(m.GetFormatFile(handle, &file), FMT_OK);
            if (description != nullptr) {
                *description = Describe(*file);
            }
            EXPECT_EQ(m.CloseFormatFile(handle), FMT_OK);
        }
        return code;
    }

    std::string fmtPath;
    std::string lsPath;
    std::string typPath;
};

TEST_F(KeptCompilesTest, AnUnchangedFileIsNotCompiledAgain) {
    std::string first;
    ASSERT_EQ(OpenAndClose(*manager, &first), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), 1u);
    EXPECT_EQ(Kept().Count(), 1u);
    const std::string listing = ReadText(lsPath);
    for (int round = 0; round < 3; ++round) {
        std::string again;
        ASSERT_EQ(OpenAndClose(*manager, &again), FMT_OK);
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(Kept().Compiles(), 1u);
    EXPECT_EQ(ReadText(lsPath), listing);
    // Another opener of an open file shares it, as before.
    unsigned a = 0;
    unsigned b = 0;
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &a), FMT_OK);
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &b), FMT_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(manager->CloseFormatFile(a), FMT_OK);
    EXPECT_EQ(manager->CloseFormatFile(b), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), 1u);
}

// Each change between two openings, the second compared with a fresh compile of what is on
// disk then.
TEST_F(KeptCompilesTest, ChangesBetweenTwoOpeningsAreSeen) {
    struct Row {
        const char* name;
        std::function<void(KeptCompilesTest&)> change;
        bool compiles;                // the second opening compiles
        bool unsettledFirst = false;  // the first opening happens just after the write
    };
    const Row rows[] = {
        {"nothing", [](KeptCompilesTest&) {}, false},
        {"same size within the same tick",
         [](KeptCompilesTest& t) { WriteText(t.fmtPath, kProbeSameSize); }, true, true},
        {"made longer", [](KeptCompilesTest& t) { WriteText(t.fmtPath, kProbeLonger); }, true},
        {"replaced by rename",
         [](KeptCompilesTest& t) {
             WriteText(t.fmtPath + ".new", kProbeSameSize);
             fs::rename(t.fmtPath + ".new", t.fmtPath);
         },
         true},
        {"touched",
         [](KeptCompilesTest& t) {
             const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, t.fmtPath.c_str(), times, 0), 0);
         },
         true},
        {"removed", [](KeptCompilesTest& t) { fs::remove(t.fmtPath); }, true},
        {"another separator", [](KeptCompilesTest& t) { t.Manager().SetDefaultSeparatorAll(';'); },
         true},
        {"listing removed", [](KeptCompilesTest& t) { fs::remove(t.lsPath); }, false},
        {"listing edited", [](KeptCompilesTest& t) { WriteText(t.lsPath, "edited\r\n"); }, false},
        {"listing replaced by a link",
         [](KeptCompilesTest& t) {
             WriteText(t.lsPath + ".other", "other\r\n");
             fs::remove(t.lsPath);
             fs::create_symlink(t.lsPath + ".other", t.lsPath);
         },
         false},
        {"another message language",
         [](KeptCompilesTest& t) {
             WriteText(t.Folder() + "/ferlixDEU.strings", "1108\tKompiliert.\n");
             ASSERT_TRUE(ferlix::LoadLanguageModule(t.Folder(), "DEU"));
         },
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ferlix::UnloadLanguageModule();
        WriteText(fmtPath, kProbe);
        manager->SetDefaultSeparatorAll('\t');
        Kept().Clear();
        justAfterWrite = ChangeTimeOf(fmtPath) + 1000;
        Kept().SetClock(r.unsettledFirst ? JustAfterWrite : Later);
        ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
        EXPECT_EQ(Kept().Count(), r.unsettledFirst ? 0u : 1u);
        const uint64_t compiles = Kept().Compiles();

        r.change(*this);
        std::string seen;
        const iFmtCode code = OpenAndClose(*manager, &seen);
        EXPECT_EQ(Kept().Compiles() - compiles, r.compiles ? 1u : 0u);
        const std::string listing = ReadText(lsPath);
        if (std::string(r.name) == "another message language") {
            EXPECT_NE(listing.find("Kompiliert."), std::string::npos) << listing;
        }

        fmtManager fresh;
        // A manager starts the engine's settings afresh: the same measurement for both.
        files_test::UseMeasurement("0");
        fresh.SetCatalogDirectory(dir.string().c_str());
        fresh.SetDefaultSeparatorAll(manager->GetDefaultSeparatorAll());
        std::string expected;
        EXPECT_EQ(OpenAndClose(fresh, &expected), code);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(listing, ReadText(lsPath));
        EXPECT_FALSE(listing.empty());
    }
}

// The listing is looked at by its stamp once it was found as written: every change after any
// number of openings from the kept compile is still seen, and put right as a compile would.
TEST_F(KeptCompilesTest, AListingChangedAfterReusesIsWrittenAgain) {
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    const std::string written = ReadText(lsPath);
    ASSERT_FALSE(written.empty());
    struct Row {
        const char* name;
        std::function<void()> change;
        bool replaced;  // the listing is written again; else it stands, as a compile leaves it
    };
    const Row rows[] = {
        {"edited", [&] { WriteText(lsPath, "edited\r\n"); }, true},
        {"removed", [&] { fs::remove(lsPath); }, true},
        {"same size", [&] { WriteText(lsPath, std::string(written.size(), 'x')); }, true},
        {"a link to another file",
         [&] {
             WriteText(lsPath + ".other", "other\r\n");
             fs::remove(lsPath);
             fs::create_symlink(lsPath + ".other", lsPath);
         },
         true},
        // A listing that would overwrite the format file is never written.
        {"a link to the format file",
         [&] {
             fs::remove(lsPath);
             fs::create_symlink(fmtPath, lsPath);
         },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(lsPath);
        ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
        ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
        r.change();
        ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
        EXPECT_EQ(fs::is_symlink(lsPath), !r.replaced);
        EXPECT_EQ(ReadText(lsPath), r.replaced ? written : std::string(kProbe));
        EXPECT_EQ(ReadText(fmtPath), kProbe);
    }
    EXPECT_EQ(Kept().Compiles(), 1u);
}

TEST_F(KeptCompilesTest, ATracerGetsTheLinesOfACompile) {
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    static std::vector<std::string> lines;
    lines.clear();
    fmtEngineTracer().SetCallback([](int, const char* line) { lines.emplace_back(line); });
    fmtEngineTracer().SetMask(kFmtTraceInfo);
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), 2u);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Compilation complete."), std::string::npos) << lines.back();
}

TEST_F(KeptCompilesTest, AFailedCompileIsNotKept) {
    WriteText(fmtPath, "SNVT_amp: text(\"%f\";\n");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(OpenAndClose(*manager), FMT_COMPILE_FAILED);
    }
    EXPECT_EQ(Kept().Count(), 0u);
    EXPECT_EQ(Kept().Compiles(), 2u);
    // Mended, it opens at once.
    WriteText(fmtPath, kProbe);
    EXPECT_EQ(OpenAndClose(*manager), FMT_OK);
}

// What is bound outlasts no change of its type file: one changed between two openings is bound
// anew.
TEST_F(KeptCompilesTest, BindingsSeeTheTypeFilesOfEachOpening) {
    std::string before;
    ASSERT_EQ(OpenAndClose(*manager, &before), FMT_OK);
    EXPECT_EQ(before.find("none"), std::string::npos) << before;
    fs::copy_file(Path("hollen/hollen.typ"), typPath, fs::copy_options::overwrite_existing);
    std::string after;
    ASSERT_EQ(OpenAndClose(*manager, &after), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), 1u);
    EXPECT_NE(after, before);
}

TEST_F(KeptCompilesTest, TheLeastLatelyUsedGoBeyondTheCap) {
    const std::string other = Path("standard/other.fmt");
    WriteText(other, kProbeLonger);
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    const std::size_t probeBytes = Kept().Bytes();
    ASSERT_EQ(OpenAndClose(*manager, nullptr, &other), FMT_OK);
    const std::size_t bothBytes = Kept().Bytes();
    ASSERT_GT(bothBytes, probeBytes);
    EXPECT_EQ(Kept().Count(), 2u);

    // The probe used last: the other one goes.
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    Kept().SetCapBytes(bothBytes - 1);
    EXPECT_EQ(Kept().Count(), 1u);
    EXPECT_EQ(Kept().Bytes(), probeBytes);
    const uint64_t compiles = Kept().Compiles();
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), compiles);
    ASSERT_EQ(OpenAndClose(*manager, nullptr, &other), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), compiles + 1);
    // Kept now in place of the probe, the oldest.
    EXPECT_EQ(Kept().Count(), 1u);
    EXPECT_LE(Kept().Bytes(), bothBytes - 1);
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    EXPECT_EQ(Kept().Compiles(), compiles + 2);

    // A compile larger than the cap is not kept at all.
    Kept().SetCapBytes(probeBytes - 1);
    EXPECT_EQ(Kept().Count(), 0u);
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    EXPECT_EQ(Kept().Count(), 0u);
    EXPECT_EQ(Kept().Bytes(), 0u);
}

TEST_F(KeptCompilesTest, ShutdownLetsTheKeptCompilesGo) {
    ASSERT_EQ(OpenAndClose(*manager), FMT_OK);
    EXPECT_EQ(Kept().Count(), 1u);
    manager->Shutdown();
    EXPECT_EQ(Kept().Count(), 0u);
    EXPECT_EQ(Kept().Bytes(), 0u);
}

}  // namespace
