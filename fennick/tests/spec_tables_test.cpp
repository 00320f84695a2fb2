// Tests of the format spec-handle tables: handle allocation, the default table, deletion and walks.
#include "spec_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using fennick::FileTables;
using fennick::SpecHandleTable;

std::unique_ptr<fmtSpec> NewSpec() {
    return std::make_unique<fmtSpecInt>("T");
}

TEST(SpecHandleTable, HandlesCountUpAndSkipTheCandidateOnlyAfterItIsTaken) {
    SpecHandleTable table(false);
    EXPECT_EQ(table.Add(NewSpec()), 1u);
    EXPECT_EQ(table.Add(NewSpec()), 2u);
    ASSERT_TRUE(table.Remove(1));
    // The candidate (3) comes first; handle 1 waits until the candidate meets a used handle.
    EXPECT_EQ(table.Add(NewSpec()), 3u);
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_NE(table.Find(2), nullptr);
}

TEST(SpecHandleTable, WrapsAfterTheLastHandleAndSkipsHandlesInUse) {
    struct Step {
        const char* action;  // "add" or "del"
        uint32_t handle;     // expected for add, deleted for del
    };
    // Last handle 4: 1..4, then the wrap finds only the free ones.
    const std::vector<Step> steps = {
        {"add", 1}, {"add", 2}, {"add", 3}, {"add", 4}, {"del", 2}, {"add", 2},
        {"add", 0}, {"del", 4}, {"del", 1}, {"add", 1}, {"add", 4}, {"add", 0},
    };
    SpecHandleTable table(false, 4);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (std::string(steps[i].action) == "add") {
            EXPECT_EQ(table.Add(NewSpec()), steps[i].handle);
        } else {
            EXPECT_TRUE(table.Remove(steps[i].handle));
        }
    }
    EXPECT_EQ(table.Size(), 4u);
}

// Each handle in use finds what it was handed out for, and only that, however adding after the
// wrap and deleting have mixed the order in which handles were taken.
TEST(SpecHandleTable, EveryHandleFindsItsOwnSpecAfterWrapsAndDeletes) {
    SpecHandleTable table(false, 6);
    std::map<uint32_t, const fmtSpec*> live;
    auto add = [&](uint32_t expected) {
        auto spec = NewSpec();
        const fmtSpec* raw = spec.get();
        const uint32_t h = table.Add(std::move(spec));
        ASSERT_EQ(h, expected);
        live[h] = raw;
    };
    auto remove = [&](uint32_t h) {
        ASSERT_TRUE(table.Remove(h));
        live.erase(h);
    };
    for (uint32_t h = 1; h <= 6; ++h) {
        add(h);
    }
    remove(5);
    remove(2);
    remove(6);
    add(2);  // the wrap: the lowest free handle, in the middle of those in use
    add(5);
    remove(1);
    add(6);  // the candidate again, after every other
    add(1);  // the wrap again, before every other
    remove(3);
    for (uint32_t h = 0; h <= 7; ++h) {
        SCOPED_TRACE(h);
        auto it = live.find(h);
        EXPECT_EQ(table.Find(h), it == live.end() ? nullptr : it->second);
    }
    EXPECT_EQ(table.Size(), live.size());
    EXPECT_FALSE(table.Remove(3));
    EXPECT_FALSE(table.Remove(7));
}

TEST(FileTables, FirstFileSpecIsOneAndFirstDefaultSpecCarriesBit31) {
    FileTables tables;
    int32_t h = 0;
    ASSERT_EQ(tables.AddSpec(7, &h, NewSpec()), FMT_OK);
    EXPECT_EQ(h, 1);
    ASSERT_EQ(tables.AddSpec(7, &h, NewSpec()), FMT_OK);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(tables.AddSpec(0, &h, NewSpec()), FMT_OK);
    EXPECT_EQ(static_cast<uint32_t>(h), 0x80000001u);
    EXPECT_LT(h, 0);
    // A default handle is found whatever the file handle given with it.
    for (uint32_t file : {0u, 7u, 99u}) {
        SCOPED_TRACE(file);
        EXPECT_NE(tables.FindSpec(file, h), nullptr);
    }
    // A file handle keeps its own handles: 1 of file 7 is no handle of file 8.
    EXPECT_NE(tables.FindSpec(7, 1), nullptr);
    EXPECT_EQ(tables.FindSpec(8, 1), nullptr);
}

TEST(FileTables, DeleteAnswersZeroThenOneAndOneForAFileWithoutTable) {
    FileTables tables;
    int32_t h = 0;
    ASSERT_EQ(tables.AddSpec(3, &h, NewSpec()), FMT_OK);
    EXPECT_EQ(tables.DeleteSpec(3, h), FMT_OK);
    EXPECT_EQ(tables.DeleteSpec(3, h), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(tables.DeleteSpec(42, 1), FMT_FORMAT_NOT_FOUND);
    ASSERT_EQ(tables.AddSpec(0, &h, NewSpec()), FMT_OK);
    EXPECT_EQ(tables.DeleteSpec(5, h), FMT_OK);  // default handles ignore the file
    EXPECT_EQ(tables.FindSpec(0, h), nullptr);
}

TEST(FileTables, AnEmptyTableIsAFileTableWithoutSpecs) {
    FileTables tables;
    int32_t kept = 0, gone = 0, standard = 0;
    ASSERT_EQ(tables.AddSpec(3, &kept, NewSpec()), FMT_OK);
    ASSERT_EQ(tables.AddSpec(3, &gone, NewSpec()), FMT_OK);
    ASSERT_EQ(tables.AddSpec(4, &gone, NewSpec()), FMT_OK);
    ASSERT_EQ(tables.DeleteSpec(4, gone), FMT_OK);
    ASSERT_EQ(tables.AddSpec(0, &standard, NewSpec()), FMT_OK);
    ASSERT_EQ(tables.DeleteSpec(0, standard), FMT_OK);
    struct Case {
        uint32_t file;
        bool empty;
    };
    const Case cases[] = {
        {3, false},  // a spec left
        {4, true},   // its only spec deleted
        {0, false},  // the default table, even empty
        {9, false},  // no table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(tables.HasEmptyTable(c.file), c.empty);
    }
}

TEST(FileTables, NoFreeHandleGives21AndLeavesTheOutHandle) {
    FileTables tables(2);
    int32_t h = 0;
    ASSERT_EQ(tables.AddSpec(1, &h, NewSpec()), FMT_OK);
    ASSERT_EQ(tables.AddSpec(1, &h, NewSpec()), FMT_OK);
    h = 77;
    EXPECT_EQ(tables.AddSpec(1, &h, NewSpec()), FMT_NO_RESOURCES);
    EXPECT_EQ(h, 77);
    EXPECT_EQ(tables.AddSpec(1, &h, nullptr), FMT_NO_RESOURCES);
}

fennick::FormatListSource ListOf(std::vector<std::string> names, int* calls) {
    return [names, calls](uint32_t, std::unique_ptr<fmtStringVector>* out) {
        ++*calls;
        auto list = std::make_unique<fmtStringVector>();
        for (const auto& n : names) {
            list->push_back(n);
        }
        *out = std::move(list);
        return FMT_OK;
    };
}

TEST(FileTables, NameWalkGivesEveryNameThenEndsAndStartsAfresh) {
    FileTables tables;
    int calls = 0;
    auto source = ListOf({"SNVT_temp", "UCPT_x", "UNVT_y#SI"}, &calls);
    struct Row {
        std::string name;
        int32_t standard;
        int32_t position;
    };
    const std::vector<Row> rows = {{"SNVT_temp", 1, 1}, {"UCPT_x", 0, 2}, {"UNVT_y#SI", 1, 3}};
    for (int walk = 0; walk < 2; ++walk) {
        SCOPED_TRACE(walk);
        int32_t pos = -1;
        for (const Row& row : rows) {
            std::string name;
            int32_t standard = -5;
            ASSERT_EQ(tables.NextFormatName(9, &pos, &name, &standard, source), FMT_OK);
            EXPECT_EQ(name, row.name);
            EXPECT_EQ(standard, row.standard);
            EXPECT_EQ(pos, row.position);
        }
        std::string name = "x";
        int32_t standard = 1;
        EXPECT_EQ(tables.NextFormatName(9, &pos, &name, &standard, source), FMT_FORMAT_NOT_FOUND);
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(name, "");
        EXPECT_EQ(standard, 0);
        EXPECT_FALSE(tables.HasCachedList(9));
    }
    EXPECT_EQ(calls, 2);  // one list a walk
}

TEST(FileTables, NameWalkEdges) {
    struct Row {
        const char* what;
        std::vector<std::string> names;
        int32_t position;
        iFmtCode code;
    };
    const std::vector<Row> rows = {
        {"empty file", {}, -1, FMT_FORMAT_NOT_FOUND},
        {"negative position other than -1", {"A", "B"}, -2, FMT_FORMAT_NOT_FOUND},
        {"position past the end", {"A"}, 5, FMT_FORMAT_NOT_FOUND},
        {"position inside", {"A", "B"}, 1, FMT_OK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileTables tables;
        int calls = 0;
        int32_t pos = row.position;
        std::string name;
        int32_t standard = 0;
        EXPECT_EQ(tables.NextFormatName(1, &pos, &name, &standard, ListOf(row.names, &calls)),
                  row.code);
        if (row.code != FMT_OK) {
            EXPECT_EQ(pos, 0);
            EXPECT_FALSE(tables.HasCachedList(1));
        }
    }
}

TEST(FileTables, NameWalkPassesTheSourceFailureAndCachesNothing) {
    FileTables tables;
    int32_t pos = -1;
    std::string name;
    int32_t standard = 0;
    auto failing = [](uint32_t, std::unique_ptr<fmtStringVector>*) { return FMT_FORMAT_NOT_FOUND; };
    EXPECT_EQ(tables.NextFormatName(4, &pos, &name, &standard, failing), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(pos, -1);
    EXPECT_FALSE(tables.HasCachedList(4));
}

}  // namespace

namespace {

// A remembered lookup answers only while it is right: a deleted spec, a handle given again to
// another spec, and tables made anew at the same place are all seen.
TEST(FileTables, RememberedLookupFollowsDeletionsAndNewTables) {
    fennick::SpecLookup last;
    alignas(FileTables) unsigned char place[sizeof(FileTables)];
    auto* tables = new (place) FileTables(2);
    int32_t h = 0;
    ASSERT_EQ(tables->AddSpec(7, &h, NewSpec()), FMT_OK);
    fmtSpec* first = tables->FindSpec(7, h);
    EXPECT_EQ(tables->FindSpec(7, h, last), first);
    EXPECT_EQ(tables->FindSpec(7, h, last), first);
    EXPECT_EQ(tables->FindSpec(8, h, last), nullptr);  // another file's table
    EXPECT_EQ(tables->FindSpec(7, h, last), first);

    ASSERT_EQ(tables->DeleteSpec(7, h), FMT_OK);
    EXPECT_EQ(tables->FindSpec(7, h, last), nullptr);
    int32_t again = 0;
    ASSERT_EQ(tables->AddSpec(7, &again, NewSpec()), FMT_OK);  // handle 2
    ASSERT_EQ(tables->AddSpec(7, &again, NewSpec()), FMT_OK);  // wraps to handle 1
    ASSERT_EQ(again, h);
    EXPECT_EQ(tables->FindSpec(7, h, last), tables->FindSpec(7, h));

    tables->~FileTables();
    tables = new (place) FileTables(2);
    EXPECT_EQ(tables->FindSpec(7, h, last), nullptr);
    tables->~FileTables();
}

}  // namespace
