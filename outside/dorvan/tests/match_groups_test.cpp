// Files grouped by what they match: a group holds exactly the files a walk of every file finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../src/match_groups.h"
#include "../src/util.h"

namespace {

// Program IDs drawn from few values, so that many agree in the bytes a scope compares; the
// format nibble varies too, which no match looks at.
dorvan::ProgramId drawnId(std::mt19937& rng) {
    dorvan::ProgramId pid{};
    for (uint8_t& b : pid)
        b = static_cast<uint8_t>(rng() % 3);
    pid[0] = static_cast<uint8_t>((rng() % 2 ? 0x80 : 0x90) | (rng() % 2));
    return pid;
}

TEST(MatchGroups, AGroupIsWhatAWalkOfTheFilesFinds) {
    std::mt19937 rng(5);
    struct Listed {
        dorvan::ProgramId pid;
        uint8_t scope;
    };
    std::vector<Listed> files;
    dorvan::MatchGroups groups;
    for (int i = 0; i < 400; ++i) {
        // Now and then a scope that matches nothing.
        const uint8_t beyond[] = {7, 8, 255};
        const uint8_t scope = rng() % 20 == 0 ? beyond[rng() % 3] : static_cast<uint8_t>(rng() % 7);
        files.push_back({drawnId(rng), scope});
        groups.add(files.back().pid, scope);
    }
    size_t found = 0;
    for (int round = 0; round < 400; ++round) {
        const dorvan::ProgramId pid = drawnId(rng);
        for (int scope : {0, 1, 2, 3, 4, 5, 6, 7, 8, 255}) {
            SCOPED_TRACE(std::to_string(round) + " scope " + std::to_string(scope));
            const auto asked = static_cast<uint8_t>(scope);
            std::vector<uint32_t> walked;
            for (uint32_t i = 0; i < files.size(); ++i)
                if (dorvan::programIdMatches(files[i].pid, files[i].scope, pid.data(), asked))
                    walked.push_back(i);
            const uint32_t group = groups.find(pid.data(), asked);
            if (walked.empty()) {
                ASSERT_EQ(group, dorvan::MatchGroups::kNone);
                continue;
            }
            ASSERT_NE(group, dorvan::MatchGroups::kNone);
            ASSERT_EQ(groups.members(group), walked);
            ++found;
        }
    }
    // The draw must give both answers often.
    EXPECT_GT(found, 1000u);
    EXPECT_LT(found, 400u * 7 - 1000u);
}

}  // namespace
