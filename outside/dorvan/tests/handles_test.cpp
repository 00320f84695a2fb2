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
    // Eight neighbouring keys share one hash: 16 to 23 all give 2. The 600 keys of the test below
    // therefore have only 75 hashes, 0 to 74, and entries keep colliding.
    size_t operator()(uint32_t k) const { return k / 8; }
};

// The map is the model: it decides which operation is due and takes the same change as the index,
// so at each check the two must agree on size and on the answer for each key.
TEST(FlatIndex, AgreesWithAMapThroughInsertsMovesAndErases) {
    dorvan::FlatIndex<uint32_t, Crowded> index;
    std::map<uint32_t, uint32_t> expected;
    // The seed is fixed and the engine's sequence is laid down by the standard, so a failure comes
    // back at the same step.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        // With 20000 steps over 600 keys, a key is drawn about 33 times on average, enough to be
        // inserted, changed and erased again and again.
        const uint32_t key = random() % 600;
        // Looking in the map first keeps the calls within bounds: insert gets only absent keys,
        // move and erase only present ones.
        auto it = expected.find(key);
        if (it == expected.end()) {
            index.insert(key, key * 3);
            expected.emplace(key, key * 3);
        } else if (random() % 3 == 0) {
            // The key stays and its value changes: key 5 goes in with 15 and holds 6 after the
            // move. Since key * 3 never equals key + 1, a move that did nothing would show.
            index.move(key, key + 1);
            it->second = key + 1;
        } else {
            index.erase(key);
            expected.erase(it);
        }
        // A full comparison costs 600 lookups, so it runs on one step in 97, beginning with step
        // 0.
        if (step % 97 == 0) {
            ASSERT_EQ(index.size(), expected.size()) << "step " << step;
            // Absent keys are asked for too: an erase must neither lose a neighbour from a shared
            // run nor leave the erased key to be found.
            for (uint32_t k = 0; k < 600; ++k) {
                auto e = expected.find(k);
                ASSERT_EQ(index.find(k), e == expected.end() ? index.kNone : e->second)
                    << "step " << step << " key " << k;
            }
        }
    }
}

// Issues 700 trees and 700 arrays from one property, frees half of them in shuffled order, and
// checks that exactly the freed ones are refused. Closing the file must then end the rest.
TEST(Handles, ManyTreesAndArraysFreedInAnyOrder) {
    VeskFileHandle file = 0;
    ASSERT_EQ(VeskOpenFile(sample("standard/stdtypes.typ").c_str(), VESK_FILE_TYPE, 0, 0, &file),
              VESK_OK);
    constexpr int kCount = 700;
    std::vector<VeskTypeTree> trees(kCount);
    std::vector<VeskByteArray> arrays(kCount);
    for (int i = 0; i < kCount; ++i) {
        // The same property is asked for each time, yet each call must issue a tree and an array
        // of its own, since they are freed one by one below.
        ASSERT_EQ(VeskGetCPT(file, 1, &trees[i], nullptr, nullptr, nullptr, &arrays[i], nullptr),
                  VESK_OK);
        ASSERT_NE(arrays[i], nullptr);
    }
    std::vector<int> order(kCount);
    for (int i = 0; i < kCount; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<bool> freed(kCount, false);
    // The first 350 places of the shuffled order are freed, so freed and live entries lie mixed by
    // the time they are checked.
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
        // A freed tree gets a null array because its own array is freed as well.
        EXPECT_EQ(VeskApplyValOverride(trees[i], freed[i] ? nullptr : arrays[i], nullptr), live);
    }
    // What is left goes with the file.
    EXPECT_EQ(VeskCloseFile(file), VESK_OK);
    // After the close no tree handle is known, whether it was freed by hand or went with the file.
    // Of the arrays, those still live at the close are tried.
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(VeskFreeTypeTree(trees[i]), VESK_ERR_BAD_PARAMETER);
        if (!freed[i]) {
            EXPECT_EQ(VeskFreeByteArray(arrays[i]), VESK_ERR_BAD_PARAMETER);
        }
    }
}

// Arrays come and go by the thousand: each one issued holds its own value whole, whatever size
// was freed before it, and a freed one is unknown until issued again.
TEST(Handles, EachArrayHoldsItsOwnValueWhateverWasFreedBefore) {
    Scratch s;
    const std::string longValue = "00112233445566778899AABBCCDDEEFF0123456789";  // 21 bytes
    const std::string doc = typesDoc(
        "<cpt idx=\"1\" name=\"UCPT_a\" def=\"E00042C80000\"><struct/></cpt>"
        "<cpt idx=\"2\" name=\"UCPT_b\" def=\"" +
        longValue +
        "\"><struct/></cpt>"
        "<cpt idx=\"3\" name=\"UCPT_c\" def=\"7F\"><struct/></cpt>");
    File f(s.write("v.typ", doc), VESK_FILE_TYPE);
    ASSERT_EQ(f.rc(), VESK_OK);
    struct Want {
        uint16_t index;
        std::string hex;
    };
    // The sizes run 6, 21, 1, 21, 6, 1, 6 bytes, so in the first round a longer value follows a
    // freed shorter one and the reverse.
    const Want wants[] = {{1, "E00042C80000"}, {2, longValue}, {3, "7F"},          {2, longValue},
                          {1, "E00042C80000"}, {3, "7F"},      {1, "E00042C80000"}};
    // Writes two capital digits a byte, high half first, as the file spells its values: byte 0x7F
    // gives "7F".
    auto hexOf = [](const VeskByteArray a, size_t n) {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            out += digits[a[i] >> 4];
            out += digits[a[i] & 15];
        }
        return out;
    };
    std::vector<VeskByteArray> held;
    for (int round = 0; round < 2; ++round) {
        for (const Want& w : wants) {
            SCOPED_TRACE(w.hex);
            VeskByteArray def = nullptr;
            uint16_t length = 0;
            ASSERT_EQ(VeskGetCPTEx(f.h(), w.index, nullptr, nullptr, nullptr, nullptr, &def,
                                   nullptr, &length),
                      VESK_OK);
            ASSERT_NE(def, nullptr);
            // Two hex digits make a byte, so the 42 digits of the long value must be reported as
            // 21.
            ASSERT_EQ(length * 2u, w.hex.size());
            EXPECT_EQ(hexOf(def, length), w.hex);
            // The first round frees each at once, the second keeps them all.
            if (round == 0) {
                EXPECT_EQ(VeskFreeByteArray(def), VESK_OK);
                // Nothing was issued between the two calls, so the second free must find the array
                // unknown.
                EXPECT_EQ(VeskFreeByteArray(def), VESK_ERR_BAD_PARAMETER);
            } else {
                // Kept in the order of wants, so that held[i] can be compared with wants[i] below.
                held.push_back(def);
            }
        }
    }
    // Live together, no two share room, and each still holds its value.
    for (size_t i = 0; i < held.size(); ++i) {
        for (size_t j = i + 1; j < held.size(); ++j)
            EXPECT_NE(held[i], held[j]);
        const Want& w = wants[i];
        EXPECT_EQ(hexOf(held[i], w.hex.size() / 2), w.hex);
    }
    for (VeskByteArray a : held)
        EXPECT_EQ(VeskFreeByteArray(a), VESK_OK);
}

}  // namespace
