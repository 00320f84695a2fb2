// Tests of the sort of a compile's staged specs: by type, then by name, equal names in arrival
// order, whichever way the batch is sorted, and of the specs a batch holds until placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ferlix/fmt_spec.h"
#include "staged_specs.h"

namespace {

using ferlix::StagedSpecs;

// The type of a name: up to its first '#', past a leading "#<program ID>." prefix.
std::string_view TypeOf(std::string_view name) {
    // "#80:01:02:03:04:05:06:07.SNVT_x1#005" is first cut to "SNVT_x1#005" and then gives
    // "SNVT_x1". Without the cut, the leading '#' would make the type empty.
    if (!name.empty() && name[0] == '#') {
        const std::size_t dot = name.find('.');
        if (dot != std::string_view::npos) {
            name.remove_prefix(dot + 1);
        }
    }
    // With no '#', find returns npos and substr keeps the whole name, so "B" is its own type.
    return name.substr(0, name.find('#'));
}

// The batch's sorted entries as "name" lines, "type" marking where a type starts.
std::vector<std::string> SortedBy(const std::vector<std::string>& names) {
    StagedSpecs staged;
    const uint64_t key[3] = {};
    for (const std::string& name : names) {
        // No spec is needed to sort names. Entries are added in the order of names, so an entry's
        // index is also its arrival number and can look up names below.
        staged.Add(nullptr, name, TypeOf(name), false, key);
    }
    ferlix::SortStaged(staged);
    std::vector<std::string> lines;
    for (uint32_t entry : staged.sorted) {
        // An entry packs the index and a flag for the start of a type into one number; the flag
        // must be masked off before indexing.
        const uint32_t index = entry & ~StagedSpecs::kTypeStarts;
        if ((entry & StagedSpecs::kTypeStarts) != 0) {
            lines.push_back("type " + std::string(TypeOf(names[index])));
        }
        // The index tells equal names apart; without it, two of them in the wrong order would go
        // unnoticed.
        lines.push_back(names[index] + " @" + std::to_string(index));
    }
    return lines;
}

// The same from a plain stable sort: types byte-wise, then names byte-wise.
std::vector<std::string> Expected(const std::vector<std::string>& names) {
    std::vector<uint32_t> order(names.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Compares as unsigned bytes, so 0xE9 orders after 'z' (0x7A) even where char is signed.
    auto bytes = [](std::string_view s) {
        return std::basic_string_view<unsigned char>(
            reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    // Types must be compared before whole names. "A#x" has type "A" and so precedes "A!", though
    // '!' (0x21) is below '#' (0x23) and whole names alone would reverse them. The stable sort
    // keeps equal names in arrival order.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto ta = bytes(TypeOf(names[a]));
        const auto tb = bytes(TypeOf(names[b]));
        return ta != tb ? ta < tb : bytes(names[a]) < bytes(names[b]);
    });
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view type = TypeOf(names[order[k]]);
        // The k == 0 test must come first, as it keeps k - 1 from wrapping around.
        if (k == 0 || type != TypeOf(names[order[k - 1]])) {
            lines.push_back("type " + std::string(type));
        }
        lines.push_back(names[order[k]] + " @" + std::to_string(order[k]));
    }
    return lines;
}

// n names from make(i), in an order that is not theirs.
template <typename Make>
std::vector<std::string> Shuffled(int n, Make make) {
    std::vector<std::string> names;
    // Multiplying by the prime 7919 modulo n visits each number below n exactly once, unless n is
    // a multiple of 7919. For n = 600 the sequence starts 0, 119, 238.
    for (int i = 0; i < n; ++i) {
        names.push_back(
            make(static_cast<int>((static_cast<unsigned>(i) * 7919u) % static_cast<unsigned>(n))));
    }
    return names;
}

std::string Number(int i, int width) {
    std::string text = std::to_string(i);
    // Number(7, 3) is "007", which makes byte order agree with numeric order. A number wider than
    // width stays whole; the max keeps a negative difference from becoming a huge unsigned length.
    return std::string(static_cast<std::size_t>(std::max(0, width - int(text.size()))), '0') + text;
}

TEST(StagedSortTest, OrdersByTypeThenNameThenArrival) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    // The second case, traced by hand: type A holds "A" @5, "A#x" @2, "A#x" @4, "A#y" @1, then
    // type B holds "B" @3, "B#x" @0.
    const Case cases[] = {
        {"none", {}},
        {"a few, with equal names", {"B#x", "A#y", "A#x", "B", "A#x", "A"}},
        {"a type orders before a longer one whatever follows it", {"A!", "A#x", "A", "A!#b"}},
        {"Latin-1 bytes after ASCII", {"T#\xE9", "T#z", "\xE9T", "zT"}},
        {"one type, a number each",
         Shuffled(600, [](int i) { return "SNVT_count#v" + Number(i, 5); })},
        {"a type each", Shuffled(600, [](int i) { return "UNVT_t" + Number(i, 5); })},
        {"names past 16 bytes alike in their first 16",
         Shuffled(300,
                  [](int i) {
                      // The first 30 bytes are the same in every name. The numbers 0 and 150 give
                      // equal names, and a name without the suffix is a prefix of others that have
                      // it.
                      return "SNVT_temp#" + std::string(20, 'a') + Number(i % 50, 3) +
                             (i % 3 == 0 ? "" : "_" + Number(i, 4));
                  })},
        {"types past 16 bytes alike in their first 16", Shuffled(300,
                                                                 [](int i) {
                                                                     // The types share 18 bytes and differ only in the
                                                                     // two digits after them.
                                                                     return "UNVT_longTypeName_" +
                                                                            Number(i % 7, 2) +
                                                                            (i % 2 ? "#b" : "#a") +
                                                                            Number(i, 3);
                                                                 })},
        {"names under a program ID prefix among those without",
         Shuffled(400,
                  [](int i) {
                      // Prefixed and plain names share the same four types, so the prefix must not
                      // split a type. Within a type the prefixed names come first, as '#' is below
                      // 'S'.
                      const std::string rest = "SNVT_x" + Number(i % 4, 1) + "#" + Number(i, 3);
                      return i % 5 == 0 ? "#80:01:02:03:04:05:06:07." + rest : rest;
                  })},
        {"equal names in numbers",
         Shuffled(500, [](int i) { return "SCPT_a#" + Number(i % 9, 1) + (i % 2 ? "x" : ""); })},
        {"names that differ in many bytes",
         Shuffled(400,
                  [](int i) {
                      // Names repeat every 78 numbers, the least common multiple of 3 and 26, so 0
                      // and 78 also test arrival order.
                      std::string name = "T" + Number(i % 3, 1) + "#";
                      for (int b = 0; b < 12; ++b) {
                          name += static_cast<char>('a' + (i * (b + 3)) % 26);
                      }
                      return name;
                  })},
        {"names differing past the eighth byte after their type",
         Shuffled(500, [](int i) { return "SNVT_x#abcdefgh" + Number(i, 3); })},
        {"numbers of six digits",
         Shuffled(600, [](int i) { return "SNVT_b#" + Number((i * 104729) % 1000000, 6); })},
        {"one name repeated", Shuffled(200, [](int) { return std::string("SNVT_a#b"); })},
        {"names differing in one byte only",
         Shuffled(256,
                  [](int i) { return "T#" + std::string(1, static_cast<char>(i == 0 ? 1 : i)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SortedBy(c.names), Expected(c.names));
    }
}

// A spec that counts its destruction.
class CountedSpec final : public fmtSpecInt {
public:
    CountedSpec(const char* name, int* deaths) : fmtSpecInt(name), deaths_(deaths) {}
    ~CountedSpec() override { ++*deaths_; }

private:
    // Not owned; the counter must outlive the spec.
    int* deaths_;
};

// A batch that was never placed deletes its specs when emptied or destroyed; a placed one
// (its specs taken out) deletes none.
TEST(StagedSortTest, ABatchDeletesOnlyTheSpecsNotPlaced) {
    const uint64_t key[3] = {};
    int deaths = 0;
    {
        StagedSpecs staged;
        staged.Add(new CountedSpec("A#x", &deaths), "A#x", "A", false, key);
        staged.Add(new CountedSpec("A#y", &deaths), "A#y", "A", true, key);
        // Clear deletes both specs at once and leaves the batch fit for use again. The spec added
        // after it is left for the destructor at the end of the block, which brings the count to
        // 3.
        staged.Clear();
        EXPECT_EQ(deaths, 2);
        EXPECT_TRUE(staged.specs.empty());
        staged.Add(new CountedSpec("B", &deaths), "B", "B", false, key);
    }
    EXPECT_EQ(deaths, 3);

    // Lives on the stack, so the batch must not delete it. It is declared after deaths and is
    // therefore destroyed before it, once the last check has run.
    CountedSpec kept("C", &deaths);
    {
        StagedSpecs staged;
        staged.Add(&kept, "C", "C", false, key);
        // The slot is cleared while the batch is still alive, because its destructor deletes the
        // specs it still holds.
        staged.specs[0].spec = nullptr;  // placed
        staged.settled = true;
    }
    EXPECT_EQ(deaths, 3);
}

}  // namespace
