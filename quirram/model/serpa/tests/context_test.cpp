// Tests of the generator context's dotted name.
#include "quirram/model/serpa/context.h"

#include <gtest/gtest.h>

namespace {

// The naming tests need neither a set nor segments, so the pointers are null, and -1 stands for
// both scope and key.
serpa::CGeneratorContext emptyContext() {
    return serpa::CGeneratorContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    -1, -1);
}

}  // namespace

TEST(GeneratorContext, StartsEmpty) {
    // Two different values for scope and key would show if the constructor mixed them up.
    serpa::CGeneratorContext context(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     3, 17);
    EXPECT_EQ(context.scope, 3);
    EXPECT_EQ(context.key, 17);
    EXPECT_EQ(context.size, 0);
    EXPECT_EQ(context.bitMask, 0u);
    EXPECT_EQ(context.bitfieldGroups, 0);
    EXPECT_EQ(context.itemName, "");
    EXPECT_EQ(context.GetName(false), "");
    EXPECT_EQ(context.GetName(true), "");
}

TEST(GeneratorContext, PushPopAndLastComponent) {
    serpa::CGeneratorContext context = emptyContext();
    context.Push("temp");
    EXPECT_EQ(context.GetName(false), "temp");
    EXPECT_EQ(context.GetName(true), "temp");
    context.Push("pairType");
    context.Push("inner");
    EXPECT_EQ(context.GetName(false), "temp.pairType.inner");
    EXPECT_EQ(context.GetName(true), "inner");
    context.Pop();
    EXPECT_EQ(context.GetName(false), "temp.pairType");
    // Two more pops than the test needs to reach "temp": the first removes "pairType", the second
    // meets the only name left and has to leave it.
    context.Pop();
    context.Pop();
    // A single name is not popped away.
    EXPECT_EQ(context.GetName(false), "temp");
}

// The last component starts after the last dot, except when that dot is the first character. So
// ".x" is returned whole, while ".x.y" gives "y".
TEST(GeneratorContext, LeadingDotIsNoComponentBreak) {
    serpa::CGeneratorContext context = emptyContext();
    context.Push(".x");
    EXPECT_EQ(context.GetName(true), ".x");
    context.Push("y");
    EXPECT_EQ(context.GetName(true), "y");
}

TEST(GeneratorContext, UniqueNamesPerClassBodySharedByNestedContexts) {
    // Only here to supply two segments, whose pointers tell the class bodies apart. The test never
    // calls Write on it.
    serpa::CFile file("/nonexistent", "talvo/resources", "m");
    serpa::CFile::CSegment* outer = file.AddSegmentBack(false);
    serpa::CFile::CSegment* inner = file.AddSegmentBack(false);
    serpa::CGeneratorContext item = emptyContext();
    EXPECT_EQ(item.UniqueName(outer, "entryType"), "entryType");
    EXPECT_EQ(item.UniqueName(outer, "entryType"), "entryType_2");
    // Another class body has names of its own.
    EXPECT_EQ(item.UniqueName(inner, "entryType"), "entryType");

    serpa::CGeneratorContext nested = emptyContext();
    // Sharing works in both directions: the nested context goes on at "entryType_3" after the two
    // names given by item, and item then goes on at "entryType_4". With a mere copy, item would
    // give "entryType_3" a second time.
    nested.ShareNames(item);
    EXPECT_EQ(nested.UniqueName(outer, "entryType"), "entryType_3");
    EXPECT_EQ(item.UniqueName(outer, "entryType"), "entryType_4");

    // A context of another item starts afresh.
    serpa::CGeneratorContext other = emptyContext();
    EXPECT_EQ(other.UniqueName(outer, "entryType"), "entryType");
}
