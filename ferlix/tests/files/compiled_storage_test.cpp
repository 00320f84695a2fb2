// Tests of where a compiled file keeps its specs: added together in name order, kept in the
// manager's blocks, and alive as long as any copy shares them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "block_reserve.h"
#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/fmt_data_ctrl.h"
#include "files_fixture.h"
#include "format_file_builder.h"
#include "staged_specs.h"

namespace {

using files_test::SamplesTest;

// What a compile hands its builder, kept to be added again one format at a time.
class RecordingBuilder final : public ferlix::compiler::FormatBuilder {
public:
    void setProgramId(const ferlix::compiler::ProgramId& id) override { programId = id; }
    void setSelector(int32_t s) override { selector = s; }
    void addFormat(ferlix::compiler::FormatDraft&& f) override { drafts.push_back(std::move(f)); }

    ferlix::compiler::ProgramId programId{};
    int32_t selector = 0;
    std::vector<ferlix::compiler::FormatDraft> drafts;
};

// Every group with its formats in order: name, kind, marks, program ID and selector.
std::vector<std::string> Describe(const fmtFile& file) {
    std::vector<std::string> lines;
    for (const auto& [type, group] : file.GetTypeGroups()) {
        lines.push_back("type " + type);
        for (const fmtTypeGroup::Node& node : group.Formats()) {
            std::string line = node.spec->GetFormatName().str();
            line += " kind " + std::to_string(node.spec->GetFormatType());
            line += " mode " + std::to_string(node.spec->GetProgramIdMode());
            line += " pid " + std::to_string(node.spec->GetProgramId()[0]);
            if (group.Default() == &node) {
                line += " default";
            }
            if (group.SiDefault() == &node) {
                line += " si";
            }
            if (group.UsDefault() == &node) {
                line += " us";
            }
            lines.push_back(line);
        }
    }
    return lines;
}

class CompiledStorageTest : public SamplesTest {
protected:
    // A file of n formats of one type, their names arriving out of order.
    std::string WriteFile(const char* name, int n) {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < n; ++i) {
            out << "SNVT_count#v" << (i * 37) % n << ": text(\"%d\");\n";
        }
        return path;
    }
    unsigned Open(const std::string& format) {
        unsigned handle = 0;
        EXPECT_EQ(
            manager->OpenFormatFile(format.c_str(), Path("standard/stdtypes.typ").c_str(), &handle),
            FMT_OK);
        return handle;
    }
};

// The compile adds a file's formats together; the file must come out as if each had been added
// on its own as it came: groups in name order, equal names in arrival order, and the marks
// that came last.
TEST_F(CompiledStorageTest, ACompileGivesWhatAddingEachFormatInTurnGives) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"one type out of order, names alike past their first 16 bytes",
         "SNVT_count#v00003: int;\nSNVT_count#v00001: real;\nSNVT_count#v00010: int;\n"
         "SNVT_count#v00002: discrete;\nSNVT_count#v0000: int;\nSNVT_count#v000030: real;\n"},
        {"equal names keep their arrival order",
         "A#x: int;\nA#x: real;\nB: int;\nA#x: discrete;\nA: int;\nA#x: text(\"%d\");\n"},
        {"a later mark wins whatever the name order",
         "*A#z: int;\n*A#a: real;\n+A#SI_b: int;\n+A#SI_a: real;\n+A#US: real;\n+A#US: int;\n"
         "*B: int;\n*B: real;\n"},
        {"types in reverse, short and long, Latin-1",
         "UNVT_\xE9: int;\nUNVT_longTypeName_past16#b: int;\nUNVT_longTypeName_past16: int;\n"
         "UNVT_longTypeName_past1: real;\nUNVT_a#x: int;\nSCPT_b: int;\nSCPT_a: real;\n"
         "UNVT_longTypeName_past16_b: real;\nUNVT_longTypeName_past16_#a: int;\n"},
        {"under a program ID and selector",
         "set program_id 80:01:23:00:00:00:00:00;\nset selector MANUFACTURER;\n"
         "UNVT_y: int;\nUNVT_x: real;\n*UNVT_x#a: int;\n"},
    };
    // Large enough for the sort by the bytes the names differ in: three types, names short
    // and past their first 16 bytes, marks here and there, out of order.
    std::string large;
    for (int i = 0; i < 600; ++i) {
        const int k = (i * 7919) % 600;
        const char* mark = k % 97 == 0 ? "*" : k % 89 == 0 ? "+" : "";
        const char* type = k % 3 == 0 ? "SNVT_count" : k % 3 == 1 ? "SNVT_temp_p" : "SCPT_a";
        const char* unit = k % 4 == 0 ? "#SI_" : k % 4 == 1 ? "#US_" : "#v";
        large += std::string(mark) + type + unit + std::to_string(k % 150) +
                 (k % 5 == 0 ? "_and_a_longer_tail" : "") + ": int;\n";
    }
    const Case more[] = {{"a large file", large.c_str()}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(more), std::end(more));
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        fmtFile compiled(9, *manager);
        ASSERT_TRUE(ferlix::CompileFormatText(c.text, compiled).ok);

        RecordingBuilder recorder;
        ferlix::EngineCompileHost host;
        ASSERT_TRUE(ferlix::compiler::compileText(c.text, "<text>", recorder, host).ok);
        fmtFile added(9, *manager);
        added.SetProgramId(recorder.programId.data());
        added.SetProgramSelector(static_cast<ProgramIdMode>(recorder.selector));
        for (const ferlix::compiler::FormatDraft& draft : recorder.drafts) {
            added.AddSpec(ferlix::MakeSpec(draft));
        }

        EXPECT_EQ(Describe(compiled), Describe(added));
        EXPECT_EQ(compiled.GetSpecCount(), recorder.drafts.size());
        std::unique_ptr<fmtStringVector> a;
        std::unique_ptr<fmtStringVector> b;
        ASSERT_EQ(compiled.GetFormatList(&a), FMT_OK);
        ASSERT_EQ(added.GetFormatList(&b), FMT_OK);
        ASSERT_EQ(a->size(), b->size());
        for (std::size_t i = 0; i < a->size(); ++i) {
            EXPECT_EQ((*a)[i], (*b)[i]);
        }
    }
}

// A copy of a compiled format shares the file's elements: it keeps working after the file is
// closed and the manager gone, and the file's storage is given back only when the copy goes.
TEST_F(CompiledStorageTest, CopiesOutliveTheirFileAndManager) {
    const std::shared_ptr<ferlix::BlockReserve> reserve = manager->GetBlockReserve();
    unsigned handle = Open(Path("standard/stdtypes.fmt"));
    fmtFile* file = nullptr;
    ASSERT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
    std::unique_ptr<fmtSpec> us;
    std::unique_ptr<fmtSpec> si;
    ASSERT_EQ(file->CreateFormatSpec("SNVT_temp_f#US", &us), FMT_OK);
    ASSERT_EQ(file->CreateFormatSpec("SNVT_temp_f#SI", &si), FMT_OK);
    ASSERT_EQ(manager->CloseFormatFile(handle), FMT_OK);
    // The copies hold the closed file's storage.
    EXPECT_EQ(reserve->KeptBytes(), 0u);
    manager.reset();

    auto format = [](fmtSpec& spec) {
        std::vector<unsigned char> raw = {0x42, 0xC8, 0x00, 0x00};
        fmtDataCtrl request(&spec, true);
        request.SetRawDataP(raw.data());
        request.SetRawDataLength(static_cast<int32_t>(raw.size()));
        EXPECT_EQ(spec.Format(request), FMT_OK);
        return std::string(request.FormatStringData());
    };
    EXPECT_EQ(format(*us), "212 F");
    // A copy of the copy, the first copy dropped on another thread.
    std::unique_ptr<fmtSpec> again = us->Clone();
    std::thread([&us] { us.reset(); }).join();
    EXPECT_EQ(format(*again), "212 F");
    // A change makes the copy's own elements; the shared ones stay as they were.
    si->SetByteSwapFlag(si->GetByteSwapFlag());
    EXPECT_EQ(format(*si), "100 C");
    again.reset();
    si.reset();
    // The manager is gone: nothing given back is kept.
    EXPECT_EQ(reserve->KeptBytes(), 0u);
}

// Closing keeps the file's blocks for the next opening, which takes them again; the manager
// keeps no more than its largest file needed.
TEST_F(CompiledStorageTest, ReopeningTakesTheBlocksTheLastClosingKept) {
    const std::string large = WriteFile("large.fmt", 2000);
    const std::string small = WriteFile("small.fmt", 20);
    const std::shared_ptr<ferlix::BlockReserve> reserve = manager->GetBlockReserve();
    EXPECT_EQ(reserve->KeptBytes(), 0u);

    ASSERT_EQ(manager->CloseFormatFile(Open(large)), FMT_OK);
    const std::size_t kept = reserve->KeptBytes();
    // The compile's staging buffers are kept too, with room for every format.
    std::unique_ptr<ferlix::StagedSpecs> buffers = manager->GetStagingSpare().Take();
    EXPECT_GE(buffers->specs.capacity(), 2000u);
    manager->GetStagingSpare().Give(std::move(buffers));
    EXPECT_GT(kept, 2000u * sizeof(fmtSpecText));
    EXPECT_EQ(reserve->Bound(), kept);

    const unsigned again = Open(large);
    EXPECT_LT(reserve->KeptBytes(), kept / 8);
    // A second file while the first is open: its blocks are new, and closing both keeps the
    // bound's worth only.
    const unsigned other = Open(small);
    ASSERT_EQ(manager->CloseFormatFile(other), FMT_OK);
    ASSERT_EQ(manager->CloseFormatFile(again), FMT_OK);
    // The large file's blocks, given back last, are those kept.
    EXPECT_EQ(reserve->Bound(), kept);
    EXPECT_EQ(reserve->KeptBytes(), kept);
}

// One set of buffers is kept between compiles, emptied, with its room.
TEST(StagingSpareTest, KeepsOneSetOfBuffers) {
    ferlix::StagingSpare spare;
    std::unique_ptr<ferlix::StagedSpecs> first = spare.Take();
    first->specs.resize(100);
    first->order.resize(100);
    const ferlix::StagedSpecs* kept = first.get();
    std::unique_ptr<ferlix::StagedSpecs> second = spare.Take();
    EXPECT_NE(second.get(), kept);
    spare.Give(std::move(first));
    // One set is kept already: this one is freed.
    spare.Give(std::move(second));
    std::unique_ptr<ferlix::StagedSpecs> again = spare.Take();
    EXPECT_EQ(again.get(), kept);
    EXPECT_TRUE(again->specs.empty());
    EXPECT_TRUE(again->order.empty());
    EXPECT_GE(again->specs.capacity(), 100u);
    EXPECT_NE(spare.Take().get(), kept);
}

TEST(BlockReserveTest, TakesTheSmallestKeptBlockThatFits) {
    ferlix::BlockReserve reserve;
    const std::vector<ferlix::BlockReserve::Block> given = {reserve.Take(4096), reserve.Take(1024),
                                                            reserve.Take(16384)};
    EXPECT_EQ(given[0].size, 4096u);
    reserve.Give(given);
    EXPECT_EQ(reserve.KeptBytes(), 4096u + 1024u + 16384u);

    struct Case {
        std::size_t want;
        std::size_t got;
        bool kept;
    };
    const Case cases[] = {
        {2000, 4096, true},   // not the larger one
        {1024, 1024, true},   // an exact fit
        {1024, 16384, true},  // only the largest is left
        {100, 100, false},    // none left: a new block of the size asked
    };
    std::vector<ferlix::BlockReserve::Block> taken;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const ferlix::BlockReserve::Block block = reserve.Take(c.want);
        EXPECT_EQ(block.size, c.got);
        const bool wasKept = std::any_of(given.begin(), given.end(),
                                         [&](const auto& g) { return g.data == block.data; });
        EXPECT_EQ(wasKept, c.kept);
        std::memset(block.data, 0xA5, block.size);
        taken.push_back(block);
    }
    EXPECT_EQ(reserve.KeptBytes(), 0u);
    reserve.Give(taken);
}

TEST(BlockReserveTest, KeepsNoMoreThanTheLargestStorageGivenBack) {
    ferlix::BlockReserve reserve;
    const ferlix::BlockReserve::Block spare = reserve.Take(2000);
    reserve.Give({reserve.Take(1000), reserve.Take(3000)});
    EXPECT_EQ(reserve.Bound(), 4000u);
    EXPECT_EQ(reserve.KeptBytes(), 4000u);
    // A larger storage raises the bound; past it, the blocks kept longest go.
    reserve.Give({reserve.Take(5000)});
    EXPECT_EQ(reserve.Bound(), 5000u);
    EXPECT_EQ(reserve.KeptBytes(), 5000u);
    reserve.Give({spare});
    EXPECT_EQ(reserve.Bound(), 5000u);
    EXPECT_EQ(reserve.KeptBytes(), 2000u);

    // Released, it frees what it kept and keeps nothing after.
    const ferlix::BlockReserve::Block out = reserve.Take(100);
    EXPECT_EQ(out.data, spare.data);
    reserve.Release();
    EXPECT_EQ(reserve.KeptBytes(), 0u);
    reserve.Give({out});
    EXPECT_EQ(reserve.KeptBytes(), 0u);
    EXPECT_EQ(reserve.Bound(), 0u);
}

}  // namespace
