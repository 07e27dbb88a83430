#include <gtest/gtest.h>

#include <vector>

#include "IniList.h"

namespace {

std::vector<std::string> Keys(const IniList& list)
{
    std::vector<std::string> keys;
    list.ForEach([&](const IniEntry& e) { keys.push_back(e.Section + "." + e.Key); });
    return keys;
}

TEST(IniList, InsertGoesAfterTheLastEntryOfItsSectionIgnoringCase)
{
    IniList list;
    list.Append({"Fonts", "a", "1"});
    list.Append({"Other", "x", "1"});
    list.Append({"FONTS", "b", "1"});
    list.Append({"Other", "y", "1"});
    list.InsertIntoSection({"fonts", "c", "1"});
    list.InsertIntoSection({"fonts", "d", "1"});
    list.InsertIntoSection({"New", "n", "1"});
    EXPECT_EQ(Keys(list),
              (std::vector<std::string>{"Fonts.a", "Other.x", "FONTS.b", "fonts.c", "fonts.d", "Other.y", "New.n"}));
}

TEST(IniList, FindsTheFirstOfEqualKeys)
{
    IniList list;
    list.Append({"S", "Key", "first"});
    list.Append({"s", "KEY", "second"});
    list.PushFront({"", "k", "front"});
    ASSERT_NE(list.FindFirst("S", "key"), nullptr);
    EXPECT_EQ(list.FindFirst("S", "key")->Value, "first");
    EXPECT_EQ(list.FindFirst("", "K")->Value, "front");
    EXPECT_EQ(list.FindFirst("T", "key"), nullptr);
}

TEST(IniList, RemovalKeepsTheIndexRight)
{
    IniList list;
    list.Append({"A", "k", "1"});
    list.Append({"B", "k", "1"});
    list.Append({"a", "K", "2"});
    list.Append({"A", "m", "1"});
    list.RemoveEntry("A", "k");
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k", "A.m"}));
    EXPECT_FALSE(list.Contains("a", "k"));
    list.InsertIntoSection({"A", "n", "1"});
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k", "A.m", "A.n"}));

    std::vector<std::string> removed;
    list.RemoveSection("a", [&](const IniEntry& e) { removed.push_back(e.Key); });
    EXPECT_EQ(removed, (std::vector<std::string>{"m", "n"}));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k"}));
    list.InsertIntoSection({"A", "z", "1"}); // the section is gone: appended
    list.InsertIntoSection({"B", "j", "1"});
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k", "B.j", "A.z"}));
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_FALSE(list.Contains("B", "k"));
}

} // namespace
