// Tests of the members-by-number table that profiles and enumerations hold.
#include "quirram/model/items/number_table.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Table = drf::CNumberTable<int32_t, std::string>;

// Joins the members in the order of the table's walk, for example "1=a 2=b", so one comparison
// covers both order and content. An empty table gives an empty string.
std::string contents(const Table& table) {
    std::string out;
    for (const auto& [number, text] : table) {
        out += (out.empty() ? "" : " ") + std::to_string(number) + "=" + text;
    }
    return out;
}

// In the row "again", 1=a and 2=b are put in, then c replaces a and d replaces b, and 0=e goes in
// front, which leaves "0=e 1=c 2=d".
TEST(NumberTable, MembersStandInNumberOrderAndALaterOneOfANumberTakesItsPlace) {
    // Enumeration members come in file order, their values in any order and repeated.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::string>> given;
        std::string held;
    };
    // Texts too long to stand in the string itself move as well as short ones.
    const std::string longText(40, 'c');
    const Case cases[] = {
        {"none", {}, ""},
        {"ascending", {{0, "a"}, {1, "b"}, {5, "c"}}, "0=a 1=b 5=c"},
        {"descending", {{5, "c"}, {1, "b"}, {-3, "a"}}, "-3=a 1=b 5=c"},
        {"between", {{1, "a"}, {9, "c"}, {4, "b"}, {2, "x"}}, "1=a 2=x 4=b 9=c"},
        {"again", {{1, "a"}, {2, "b"}, {1, "c"}, {2, "d"}, {0, "e"}}, "0=e 1=c 2=d"},
        {"long texts",
         {{3, longText}, {1, longText + "a"}, {3, "b"}, {2, longText}},
         "1=" + longText + "a 2=" + longText + " 3=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table;
        for (const auto& [number, text] : c.given) {
            // The rows are const, so a temporary copy is passed, which the table can take over by
            // moving.
            table.insert_or_assign(number, std::string(text));
        }
        EXPECT_EQ(contents(table), c.held);
    }
}

// The table is filled through append, with numbers already in ascending order, where the test
// above uses insert_or_assign for any order.
TEST(NumberTable, LooksUpAsAMapOfNumberToMember) {
    Table table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(1), table.end());
    EXPECT_THROW(table.at(1), std::out_of_range);
    for (int32_t number : {1, 2, 4}) {
        table.append(number, std::to_string(number * 10));
    }
    EXPECT_EQ(table.size(), 3u);
    // The absent numbers cover each place a search can miss: 0 before the first member, 3 in the
    // gap and 5 past the last.
    for (int32_t number : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(number);
        const bool held = number == 1 || number == 2 || number == 4;
        EXPECT_EQ(table.count(number), held ? 1u : 0u);
        EXPECT_EQ(table.find(number) != table.end(), held);
        if (held) {
            EXPECT_EQ(table.at(number), std::to_string(number * 10));
            EXPECT_EQ(table.find(number)->first, number);
        } else {
            EXPECT_THROW(table.at(number), std::out_of_range);
        }
    }
    // Members are changed in place through the walk.
    for (auto& [number, text] : table) {
        // The binding refers to the member held in the table, so "10" becomes "10!" there and the
        // second walk sees it.
        text += "!";
    }
    EXPECT_EQ(contents(table), "1=10! 2=20! 4=40!");
}

}  // namespace
