// The library's handle and array tables under many live entries freed in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "../src/flat_index.h"
#include "support.h"

using namespace dorvan_test;

namespace {

// Few buckets' worth of spread: every key of a run lands in a handful of homes, so removals
// shift long probe runs.
struct Crowded {
    size_t operator()(uint32_t k) const { return k / 8; }
};

TEST(FlatIndex, AgreesWithAMapThroughInsertsMovesAndErases) {
    dorvan::FlatIndex<uint32_t, Crowded> index;
    std::map<uint32_t, uint32_t> expected;
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const uint32_t key = random() % 600;
        auto it = expected.find(key);
        if (it == expected.end()) {
            index.insert(key, key * 3);
            expected.emplace(key, key * 3);
        } else if (random() % 3 == 0) {
            index.move(key, key + 1);
            it->second = key + 1;
        } else {
            index.erase(key);
            expected.erase(it);
        }
        if (step % 97 == 0) {
            ASSERT_EQ(index.size(), expected.size()) << "step " << step;
            for (uint32_t k = 0; k < 600; ++k) {
                auto e = expected.find(k);
                ASSERT_EQ(index.find(k), e == expected.end() ? index.kNone : e->second)
                    << "step " << step << " key " << k;
            }
        }
    }
}

TEST(Handles, ManyTreesAndArraysFreedInAnyOrder) {
    VeskFileHandle file = 0;
    ASSERT_EQ(VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 0, &file),
              VESK_OK);
    constexpr int kCount = 700;
    std::vector<VeskTypeTree> trees(kCount);
    std::vector<VeskByteArray> arrays(kCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(VeskGetCPT(file, 1, &trees[i], nullptr, nullptr, nullptr, &arrays[i], nullptr),
                  VESK_OK);
        ASSERT_NE(arrays[i], nullptr);
    }
    std::vector<int> order(kCount);
    for (int i = 0; i < kCount; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<bool> freed(kCount, false);
    for (int n = 0; n < kCount / 2; ++n) {
        const int i = order[n];
        EXPECT_EQ(VeskFreeTypeTree(trees[i]), VESK_OK);
        EXPECT_EQ(VeskFreeByteArray(arrays[i]), VESK_OK);
        freed[i] = true;
    }
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const VeskErrorCode live = freed[i] ? VESK_ERR_BAD_PARAMETER : VESK_OK;
        EXPECT_EQ(VeskScanTypeTree(trees[i], nullptr, nullptr), live);
        EXPECT_EQ(VeskApplyValOverride(trees[i], freed[i] ? nullptr : arrays[i], nullptr), live);
    }
    // What is left goes with the file.
    EXPECT_EQ(VeskCloseFile(file), VESK_OK);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VeskFreeTypeTree(trees[i]), VESK_ERR_BAD_PARAMETER);
        if (!freed[i]) {
            EXPECT_EQ(VeskFreeByteArray(arrays[i]), VESK_ERR_BAD_PARAMETER);
        }
    }
}

}  // namespace
