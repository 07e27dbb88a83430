// Which classes correspond, and how the data of a source class joins a destination class.

#include <gtest/gtest.h>

#include "ClassRecord.h"
#include "ClassTable.h"

namespace {

// Builds class records by hand and checks when two of them correspond, which one a table lookup
// picks, what a merge keeps and how many colour pairs fit. Texts sets only the ID and the three
// texts, so a test adds just the fields it needs. Pairs and Listed convert literal lists to
// ColourPairs and back, so that a comparison covers order as well as content.
ClassRecord Texts(uint32_t id, const char* name, const char* second, const char* third)
{
    ClassRecord record;
    record.Id = id;
    record.Name = name;
    record.Second = second;
    record.Third = third;
    return record;
}

TEST(ClassRecord, Correspondence)
{
    // The two IDs differ in every row, so a true result shows that the ID plays no part. An empty
    // text matches only another empty one: "Edit,Prog,Titel" and "Edit,Prog" do not correspond,
    // from either side.
    struct Case {
        ClassRecord a;
        ClassRecord b;
        bool corresponds;
    } cases[] = {
        {Texts(51, "Notepad", "", ""), Texts(60, "NOTEPAD", "", ""), true},
        {Texts(51, "Notepad", "", ""), Texts(60, "Notepad", "Prog", ""), false}, // the name alone is less specific
        {Texts(51, "Edit", "Prog", ""), Texts(60, "edit", "prog", ""), true},
        {Texts(51, "Edit", "Prog", ""), Texts(60, "Edit", "Andere", ""), false},
        {Texts(51, "Edit", "Prog", "Titel"), Texts(60, "Edit", "Prog", "titel"), true},
        {Texts(51, "Edit", "Prog", "Titel"), Texts(60, "Edit", "Prog", "Titel 2"), false},
        {Texts(51, "Edit", "Prog", "Titel"), Texts(60, "Edit", "Prog", ""), false},
        {Texts(51, "\xc4nderung", "", ""), Texts(60, "\xe4nderung", "", ""), false}, // ASCII letters only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.Name + "," + c.a.Second + "," + c.a.Third + " / " + c.b.Name + "," + c.b.Second + "," +
                     c.b.Third);
        EXPECT_EQ(c.a.CorrespondsTo(c.b), c.corresponds);
        EXPECT_EQ(c.b.CorrespondsTo(c.a), c.corresponds);
        // The table's lookup finds the same.
        ClassTable table;
        table.Insert(c.b);
        ClassRecord* found = table.FindCorresponding(c.a);
        EXPECT_EQ(found != nullptr, c.corresponds);
    }
}

TEST(ClassRecord, TheLowestCorrespondingIdIsFound)
{
    ClassTable table;
    // With 70, 60, 80 as the order of insertion, the expected record is neither first nor last, so
    // only a choice by ID finds 60.
    table.Insert(Texts(70, "Edit", "", ""));
    table.Insert(Texts(60, "EDIT", "", ""));
    table.Insert(Texts(80, "edit", "", ""));
    ClassRecord* found = table.FindCorresponding(Texts(51, "edit", "", ""));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Id, 60u);
}

ColourPairs Pairs(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs)
{
    ColourPairs result;
    for (const auto& pair : pairs) result.Add(pair.first, pair.second);
    return result;
}

std::vector<std::pair<uint32_t, uint32_t>> Listed(const ColourPairs& pairs)
{
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    for (unsigned i = 0; i < pairs.Count(); ++i) listed.emplace_back(pairs.Foreground(i), pairs.Background(i));
    return listed;
}

TEST(ClassRecord, MergeData)
{
    ClassRecord destination = Texts(60, "Edit", "", "");
    destination.Flags = 0x201;
    destination.Colours = Pairs({{1, 2}, {3, 4}});
    destination.Marks = Pairs({{5, 6}});
    destination.CursorX = 2;
    destination.CursorY = 1;
    ClassRecord source = Texts(51, "Edit", "", "");
    source.Flags = 0x800;
    // {3, 4} and {1, 2} are already there and must not be doubled. {4, 3} is a different pair,
    // since foreground and background are not interchangeable, and goes behind the destination's
    // own.
    source.Colours = Pairs({{3, 4}, {4, 3}, {1, 2}});
    source.Marks = Pairs({{7, 8}});
    source.CursorX = 0; // never clears
    source.CursorY = -5;

    destination.MergeDataFrom(source);
    // The flags are united: 0x201 | 0x800 = 0xa01.
    EXPECT_EQ(destination.Flags, 0xa01u);
    EXPECT_EQ(Listed(destination.Colours), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {3, 4}, {4, 3}}));
    EXPECT_EQ(Listed(destination.Marks), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 6}, {7, 8}}));
    EXPECT_EQ(destination.CursorX, 2);
    EXPECT_EQ(destination.CursorY, -5);
    EXPECT_EQ(destination.Id, 60u);
    EXPECT_EQ(destination.Name, "Edit");
}

TEST(ClassRecord, AnEleventhPairIsDropped)
{
    ColourPairs pairs;
    // All eleven pairs differ, so a count of 10 cannot come from dropping duplicates. Pair (10,
    // 10) is refused, and index 9 keeps its 9 instead of being overwritten.
    for (uint32_t i = 0; i < 11; ++i) pairs.Add(i, i);
    EXPECT_EQ(pairs.Count(), 10u);
    EXPECT_EQ(pairs.Foreground(9), 9u);
}

} // namespace
