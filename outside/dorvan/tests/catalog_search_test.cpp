// A catalog's search table: the first file from a position on whose program ID matches at a scope.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "../src/catalog.h"
#include "../src/util.h"

namespace {

// Program IDs drawn from few values, so that many agree in the bytes a scope compares.
dorvan::ProgramId drawnId(std::mt19937& rng) {
    // Each byte is first drawn from 0, 1 and 2; then the first byte is replaced by 0x80, 0x81,
    // 0x90 or 0x91.
    dorvan::ProgramId pid{};
    for (uint8_t& b : pid)
        b = static_cast<uint8_t>(rng() % 3);
    pid[0] = static_cast<uint8_t>(0x80 | (rng() % 2 ? 0x10 : 0) | (rng() % 2));
    return pid;
}

TEST(CatalogSearch, MatchedBytesAgreeWithTheMatchAtEveryScope) {
    // A fixed seed, so that a failing round comes up again on the next run.
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        const dorvan::ProgramId a = drawnId(rng), b = drawnId(rng);
        for (uint8_t scope = 0; scope <= 6; ++scope) {
            SCOPED_TRACE(std::to_string(round) + " scope " + std::to_string(scope));
            // Two IDs match at a scope exactly when their matchedBytes are equal there, so
            // comparing those values can stand in for the match itself.
            EXPECT_EQ(
                dorvan::programIdMatches(a, scope, b.data(), scope),
                dorvan::matchedBytes(a.data(), scope) == dorvan::matchedBytes(b.data(), scope));
        }
    }
}

TEST(CatalogSearch, FirstMatchIsWhatAWalkOfTheListFinds) {
    std::mt19937 rng(11);
    dorvan::CatalogList list;
    for (int i = 0; i < 300; ++i) {
        dorvan::CatalogFile f;
        // Gives the kinds 2 to 5, the ones a listed file can have.
        f.kind = static_cast<VeskFileType>(2 + rng() % 4);
        f.pid = drawnId(rng);
        f.scope = static_cast<uint8_t>(rng() % 7);
        list.files.push_back(f);
    }
    // Has to follow the last push_back: both the walk and firstMatch go by the positions it
    // builds.
    list.indexKinds();
    // The plain answer to compare with: a place in the kind's own list of positions, not in
    // list.files, or SIZE_MAX when none matches.
    auto walk = [&](VeskFileType kind, const dorvan::ProgramId& pid, uint8_t scope, size_t start) {
        const auto& positions = list.positions[kind];
        for (size_t i = start; i < positions.size(); ++i) {
            const dorvan::CatalogFile& f = list.files[positions[i]];
            if (dorvan::programIdMatches(f.pid, f.scope, pid.data(), scope))
                return i;
        }
        return SIZE_MAX;
    };
    size_t found = 0;
    for (int round = 0; round < 300; ++round) {
        const dorvan::ProgramId pid = drawnId(rng);
        for (int kind = VESK_FILE_ANY; kind <= VESK_FILE_FORMAT; ++kind) {
            for (uint8_t scope = 0; scope <= 6; ++scope) {
                // 299 is the last place a list of 300 files can have; 300 and 1000 lie past its
                // end and must find nothing.
                for (size_t start :
                     {size_t{0}, size_t{1}, size_t{37}, size_t{299}, size_t{300}, size_t{1000}}) {
                    SCOPED_TRACE(std::to_string(round) + " kind " + std::to_string(kind) +
                                 " scope " + std::to_string(scope) + " from " +
                                 std::to_string(start));
                    const auto k = static_cast<VeskFileType>(kind);
                    const size_t expected = walk(k, pid, scope, start);
                    ASSERT_EQ(list.firstMatch(k, pid.data(), scope, start), expected);
                    found += expected != SIZE_MAX ? 1 : 0;
                }
            }
        }
    }
    // The draw must give both answers often.
    EXPECT_GT(found, 5000u);
    // 300 rounds, 6 kinds, 7 scopes and 6 starts make 75600 searches, so more than 5000 must also
    // find nothing.
    EXPECT_LT(found, 300u * 6 * 7 * 6 - 5000u);
}

}  // namespace
