// Tests of the bindings a closed format file keeps for its next opening: what that opening must
// still see of every file they read, and what a fresh manager gives to compare.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_trace.h"
#include "files_fixture.h"
#include "kept_compiles.h"
#include "type_file_cache.h"

namespace {

namespace fs = std::filesystem;
using files_test::Later;
using files_test::ReadText;
using files_test::SamplesTest;
using files_test::WriteText;

// A time just after the type file of the set was last changed: its stamp has not settled.
int64_t justAfterChange = 0;
int64_t JustAfterChange() {
    return justAfterChange;
}

// Replaces the one place of `from` in the file by `to`.
void Edit(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
    WriteText(path, text.replace(at, from.size(), to));
}

int64_t ChangeTimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// What each format of a file makes of fixed bytes as wide as its type, or its failure.
std::string Describe(fmtFile& file) {
    std::string text;
    std::unique_ptr<fmtStringVector> names;
    EXPECT_EQ(file.GetFormatList(&names), FMT_OK);
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string name = (*names)[i];
        std::unique_ptr<fmtSpec> spec;
        text += name + ": ";
        if (const iFmtCode code = file.CreateFormatSpec(name.c_str(), &spec); code != FMT_OK) {
            text += "code " + std::to_string(code) + "\n";
            continue;
        }
        unsigned char raw[16] = {0x41, 0x20, 0x00, 0x00, 0x02, 0x01, 0x30, 0x07,
                                 0x10, 0x22, 0x03, 0x44, 0x05, 0x06, 0x07, 0x08};
        const int size = spec->GetTypeSize();
        fmtDataCtrl request(spec.get(), true);
        request.SetRawDataP(raw);
        request.SetRawDataLength(size > 0 && size <= 16 ? size : 4);
        const iFmtCode code = spec->Format(request);
        text += std::to_string(size) + " " + std::to_string(code) + " '" +
                request.FormatStringData() + "'\n";
    }
    return text;
}

// One change between two openings of the Hollen set's format file, whose types refer to the
// standard set's through the catalog and to its own.
struct Change {
    const char* name;
    // Made before the first opening (may be null).
    std::function<void(const std::string& dir)> before;
    // Made between the two.
    std::function<void(const std::string& dir)> between;
    // The second opening sees other formats than the first.
    bool seen;
    // The second opening takes over the first one's bindings.
    bool reused;
    // The first opening reads the set's type file just after its last change.
    bool unsettled = false;
};

std::string HollenTypes(const std::string& dir) {
    return dir + "/hollen/hollen.typ";
}
std::string StandardTypes(const std::string& dir) {
    return dir + "/standard/stdtypes.typ";
}

// The standard type a Hollen type refers to, as a scaled integer instead of a float.
const char kTempFloat[] = "<float min=\"-273.17\" max=\"1e38\" ns=\"0:22\" us=\"0:11\"/>";
const char kTempLong[] = "<slong min=\"-27317\" max=\"99999\" a=\"1\" b=\"-2\" us=\"0:11\"/>";

const Change kChanges[] = {
    {"Nothing", nullptr, [](const std::string&) {}, false, true},
    {"SameSize", nullptr,
     [](const std::string& d) {
         Edit(HollenTypes(d), "a=\"5\" b=\"-1\" ns=\"3:21\"", "a=\"3\" b=\"-1\" ns=\"3:21\"");
     },
     true, false},
    {"Longer", nullptr,
     [](const std::string& d) {
         Edit(HollenTypes(d), "a=\"5\" b=\"-1\" ns=\"3:21\"", "a=\"25\" b=\"-1\" ns=\"3:21\"");
     },
     true, false},
    {"ReplacedByRename", nullptr,
     [](const std::string& d) {
         std::string text = ReadText(HollenTypes(d));
         text.replace(text.find("a=\"5\" b=\"-1\""), 12, "a=\"7\" b=\"-1\"");
         WriteText(d + "/hollen/new.typ", text);
         ASSERT_EQ(std::rename((d + "/hollen/new.typ").c_str(), HollenTypes(d).c_str()), 0);
     },
     true, false},
    // The same bytes under a new stamp: the stamp alone tells.
    {"Touched", nullptr,
     [](const std::string& d) { WriteText(HollenTypes(d), ReadText(HollenTypes(d))); }, false,
     false},
    {"Removed", nullptr, [](const std::string& d) { fs::remove(HollenTypes(d)); }, true, false},
    // Unreadable for all but the superuser, whom the mode does not stop.
    {"MadeUnreadable", nullptr,
     [](const std::string& d) { ASSERT_EQ(::chmod(HollenTypes(d).c_str(), 0), 0); },
     ::geteuid() != 0, false},
    {"ReferredSetChanged", nullptr,
     [](const std::string& d) { Edit(StandardTypes(d), kTempFloat, kTempLong); }, true, false},
    {"CatalogFindsAnotherSet", nullptr,
     [](const std::string& d) {
         fs::copy(d + "/standard", d + "/other", fs::copy_options::recursive);
         Edit(d + "/other/stdtypes.typ", kTempFloat, kTempLong);
         Edit(d + "/vesk.cat", "<folder path=\"standard\" />", "<folder path=\"other\" />");
     },
     true, false},
    {"CatalogFindsNone", nullptr,
     [](const std::string& d) {
         Edit(d + "/vesk.cat", "name=\"stdtypes.typ\" pid=\"80:00:00:00:00:00:00:00\" scope=\"0\"",
              "name=\"stdtypes.typ\" pid=\"80:00:00:00:00:00:00:00\" scope=\"1\"");
     },
     true, false},
    {"MissingFileAppears",
     [](const std::string& d) { fs::rename(StandardTypes(d), d + "/standard/stdtypes.away"); },
     [](const std::string& d) { fs::rename(d + "/standard/stdtypes.away", StandardTypes(d)); },
     true, false},
    // Read within the file system's tick of its last change, the type file cannot vouch for
    // what was read, even unchanged.
    {"ReadWithinTheTick", nullptr, [](const std::string&) {}, false, false, true},
};

class HollenTest : public SamplesTest {
public:
    void SetUp() override {
        SamplesTest::SetUp();
        Settle(*manager);
        fmtPath = Path("hollen/hollen.fmt");
        typPath = Path("hollen/hollen.typ");
    }
    void TearDown() override {
        ::chmod(typPath.c_str(), 0644);
        fmtEngineTracer().SetMask(0);
        fmtEngineTracer().SetCallback(nullptr);
        SamplesTest::TearDown();
    }
    static void Settle(fmtManager& m) {
        m.GetKeptCompiles().SetClock(Later);
        m.GetTypeFileCache().SetClock(Later);
    }
    // What an opening of the Hollen set's format file gives, closed again after.
    std::string OpenDescribeClose(fmtManager& m) {
        unsigned handle = 0;
        if (m.OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &handle) != FMT_OK) {
            ADD_FAILURE() << "not opened";
            return {};
        }
        fmtFile* file = nullptr;
        EXPECT_EQ(m.GetFormatFile(handle, &file), FMT_OK);
        std::string text = Describe(*file);
        EXPECT_EQ(m.CloseFormatFile(handle), FMT_OK);
        return text;
    }

    ferlix::KeptCompiles& Kept() { return manager->GetKeptCompiles(); }

    std::string fmtPath;
    std::string typPath;
};

class KeptBindingsTest : public HollenTest, public testing::WithParamInterface<Change> {};

TEST_P(KeptBindingsTest, ASecondOpeningSeesTheFilesAsAFreshManagerDoes) {
    const Change& change = GetParam();
    if (change.before) {
        change.before(dir.string());
    }
    if (change.unsettled) {
        justAfterChange = ChangeTimeOf(typPath) + 1000000;
        manager->GetTypeFileCache().SetClock(JustAfterChange);
    }
    const std::string first = OpenDescribeClose(*manager);
    manager->GetTypeFileCache().SetClock(Later);
    ferlix::KeptCompiles& kept = manager->GetKeptCompiles();
    ASSERT_EQ(kept.Compiles(), 1u);
    change.between(dir.string());

    const std::string second = OpenDescribeClose(*manager);
    EXPECT_EQ(kept.Compiles(), 1u);
    EXPECT_EQ(kept.BoundReuses(), change.reused ? 1u : 0u);
    fmtManager fresh;
    fresh.SetCatalogDirectory(dir.string().c_str());
    Settle(fresh);
    // A manager's start reads the system's settings into the engine's.
    files_test::UseMeasurement("0");
    EXPECT_EQ(second, OpenDescribeClose(fresh));
    if (change.seen) {
        EXPECT_NE(second, first);
    } else {
        EXPECT_EQ(second, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, KeptBindingsTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) {
                             return std::string(info.param.name);
                         });

// What happens to the manager or to the open file before it is closed or opened again, none
// of which the file's kept bindings may outlast.
struct Condition {
    const char* name;
    std::function<void(fmtManager& m, fmtFile& open)> whileOpen;
    std::function<void(fmtManager& m)> beforeReopening;
};

const Condition kConditions[] = {
    {"SeparatorChangedWhileOpen", [](fmtManager& m, fmtFile&) { m.SetDefaultSeparatorAll(';'); },
     nullptr},
    {"SeparatorChangedAfter", nullptr, [](fmtManager& m) { m.SetDefaultSeparatorAll(';'); }},
    {"SeparatorChangedAndBack", [](fmtManager& m, fmtFile&) { m.SetDefaultSeparatorAll(';'); },
     [](fmtManager& m) { m.SetDefaultSeparatorAll('\t'); }},
    {"ProgramIdSetThroughTheFile",
     [](fmtManager&, fmtFile& open) {
         EXPECT_EQ(open.SetProgramIdText("80:01:23:00:00:00:00:01"), FMT_OK);
     },
     nullptr},
    {"SpecAddedThroughTheFile",
     [](fmtManager& m, fmtFile& open) {
         std::unique_ptr<fmtSpec> spec;
         ASSERT_EQ(m.CreateBuiltinSpec(FMT_INT, &spec, 2), FMT_OK);
         open.AddSpec(std::move(spec));
     },
     nullptr},
    {"TracerOn", nullptr,
     [](fmtManager&) {
         fmtEngineTracer().SetCallback([](int, const char*) {});
         fmtEngineTracer().SetMask(kFmtTraceInfo);
     }},
    {"ShutDown", nullptr, [](fmtManager& m) { m.Shutdown(); }},
};

class ConditionTest : public HollenTest, public testing::WithParamInterface<Condition> {};

TEST_P(ConditionTest, TheNextOpeningBindsAnew) {
    const Condition& condition = GetParam();
    unsigned handle = 0;
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &handle), FMT_OK);
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
    Describe(*file);
    if (condition.whileOpen) {
        condition.whileOpen(*manager, *file);
    }
    ASSERT_EQ(manager->CloseFormatFile(handle), FMT_OK);
    if (condition.beforeReopening) {
        condition.beforeReopening(*manager);
    }
    if (manager->GetCatalogDirectory().empty()) {
        manager->SetCatalogDirectory(dir.string().c_str());
        Settle(*manager);
    }
    const std::string second = OpenDescribeClose(*manager);
    EXPECT_EQ(Kept().BoundReuses(), 0u);

    fmtManager fresh;
    fresh.SetCatalogDirectory(dir.string().c_str());
    Settle(fresh);
    files_test::UseMeasurement("0");
    fresh.SetDefaultSeparatorAll(manager->GetDefaultSeparatorAll());
    EXPECT_EQ(second, OpenDescribeClose(fresh));
}

INSTANTIATE_TEST_SUITE_P(Conditions, ConditionTest, testing::ValuesIn(kConditions),
                         [](const testing::TestParamInfo<Condition>& info) {
                             return std::string(info.param.name);
                         });

// A format handed out keeps what it was bound to, whatever a later opening of its file binds; the
// handle of the first opening is not the file's again.
TEST_F(HollenTest, WhatAnEarlierOpeningHandedOutStaysAsItWas) {
    const char* name = "UNVT_valvePos#SI";
    unsigned first = 0;
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &first), FMT_OK);
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(first, &file), FMT_OK);
    std::unique_ptr<fmtSpec> kept;
    ASSERT_EQ(file->CreateFormatSpec(name, &kept), FMT_OK);
    auto format = [](fmtSpec& spec) {
        unsigned char raw[7] = {0x01, 0x20, 0x41, 0x20, 0x00, 0x00, 0x02};
        fmtDataCtrl request(&spec, true);
        request.SetRawDataP(raw);
        request.SetRawDataLength(sizeof raw);
        EXPECT_EQ(spec.Format(request), FMT_OK);
        return std::string(request.FormatStringData());
    };
    const std::string before = format(*kept);
    ASSERT_EQ(manager->CloseFormatFile(first), FMT_OK);

    // Unchanged: the same file again, under a handle of its own.
    unsigned second = 0;
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &second), FMT_OK);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager->GetFormatFile(first, &file), FMT_FORMAT_NOT_FOUND);
    ASSERT_EQ(manager->GetFormatFile(second, &file), FMT_OK);
    std::unique_ptr<fmtSpec> again;
    ASSERT_EQ(file->CreateFormatSpec(name, &again), FMT_OK);
    EXPECT_EQ(format(*again), before);
    ASSERT_EQ(manager->CloseFormatFile(second), FMT_OK);
    EXPECT_EQ(Kept().BoundReuses(), 1u);

    // Changed: the next opening binds the new type, the format handed out keeps the old one.
    Edit(typPath, "a=\"5\" b=\"-1\" ns=\"3:21\"", "a=\"3\" b=\"-1\" ns=\"3:21\"");
    unsigned third = 0;
    ASSERT_EQ(manager->OpenFormatFile(fmtPath.c_str(), typPath.c_str(), &third), FMT_OK);
    ASSERT_EQ(manager->GetFormatFile(third, &file), FMT_OK);
    ASSERT_EQ(file->CreateFormatSpec(name, &again), FMT_OK);
    EXPECT_NE(format(*again), before);
    EXPECT_EQ(format(*kept), before);
    ASSERT_EQ(manager->CloseFormatFile(third), FMT_OK);
    EXPECT_EQ(Kept().BoundReuses(), 1u);
}

// The closed files lie beside their compiles within a cap of their own, the least lately used
// going first, and go with their compiles.
TEST_F(HollenTest, TheClosedFilesStayWithinTheCap) {
    ferlix::KeptCompiles table;
    table.SetClock(Later);
    auto compileOf = [&](const char* relative) {
        ferlix::KeptCompile compile;
        compile.listing = relative;
        struct stat st {};
        EXPECT_EQ(::stat(Path(relative).c_str(), &st), 0);
        compile.stamp = platform::base::stampOf(st);
        return compile;
    };
    auto fileOf = [&] { return std::make_unique<fmtFile>('\t', *manager); };
    const std::string a = ferlix::KeptCompiles::KeyOf("a.fmt", "a.typ", '\t', 0);
    const std::string b = ferlix::KeptCompiles::KeyOf("b.fmt", "b.typ", '\t', 0);
    EXPECT_FALSE(table.KeepBound(a, fileOf(), 100));  // no compile to lie beside
    table.Keep(a, compileOf("hollen/hollen.fmt"), Later());
    table.Keep(b, compileOf("tessaro/tessaro.fmt"), Later());
    const std::size_t compiles = table.Bytes();
    const std::size_t cap = 1000;
    const std::size_t half = cap / 2 + 1;
    table.SetBoundCapBytes(cap);
    EXPECT_FALSE(table.KeepBound(a, fileOf(), cap + 1));  // alone beyond the cap
    EXPECT_EQ(table.BoundCount(), 0u);

    ASSERT_TRUE(table.KeepBound(a, fileOf(), half));
    ASSERT_TRUE(table.KeepBound(b, fileOf(), half));
    // Both would pass the cap: the file of the compile used less lately goes, the compiles stay.
    EXPECT_EQ(table.BoundCount(), 1u);
    EXPECT_EQ(table.BoundBytes(), half);
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Bytes(), compiles);
    // Nor do the files count against the compiles' cap.
    table.SetCapBytes(compiles);
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.BoundCount(), 1u);
    EXPECT_EQ(table.TakeBound(a), nullptr);
    // Taken, it is no longer there; laid back, it replaces none but itself.
    std::unique_ptr<fmtFile> taken = table.TakeBound(b);
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(table.BoundBytes(), 0u);
    ASSERT_TRUE(table.KeepBound(b, std::move(taken), 120));
    ASSERT_TRUE(table.KeepBound(b, fileOf(), 90));
    EXPECT_EQ(table.BoundCount(), 1u);
    EXPECT_EQ(table.BoundBytes(), 90u);
    // A compile that goes takes its file along.
    table.Drop(b);
    EXPECT_EQ(table.BoundCount(), 0u);
    EXPECT_EQ(table.BoundBytes(), 0u);
}

// A report opens and closes every set's file again and again: from the second opening on, an
// unchanged file is taken over with its bindings each time, until the manager shuts down.
TEST_F(HollenTest, UnchangedFilesAreTakenOverAtEveryOpening) {
    const std::string first = OpenDescribeClose(*manager);
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(OpenDescribeClose(*manager), first);
        EXPECT_EQ(Kept().BoundReuses(), static_cast<uint64_t>(round));
    }
    EXPECT_EQ(Kept().Compiles(), 1u);
    EXPECT_EQ(Kept().BoundCount(), 1u);
    manager->Shutdown();
    EXPECT_EQ(Kept().BoundCount(), 0u);
    EXPECT_EQ(Kept().BoundBytes(), 0u);
}

}  // namespace
