/*
 * Checks an ordered list of entries whose sections and keys are compared without regard to letter
 * case. The first tests set out by hand where an entry lands, which of several equal keys is found
 * and what removal leaves. The last one runs the same operations on the list and on a simple
 * vector, and compares lookups, order and size.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "IniList.h"

namespace {

// Gives the order and the stored spelling as "Section.Key". Values are left out, so a test that
// must tell equal keys apart reads Value itself.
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
    // The last entry of the section is FONTS.b, so c goes between it and Other.y and keeps its own
    // spelling "fonts". The next insert must then land behind c, which shows that an inserted
    // entry becomes the new last one of its section.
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
    // Puts an entry ahead of those already indexed; the lookups below must still reach the right
    // ones.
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
    // Takes out both A.k and a.K, since they are equal apart from case. The entry B.k stays
    // because its section differs.
    list.RemoveEntry("A", "k");
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k", "A.m"}));
    EXPECT_FALSE(list.Contains("a", "k"));
    // The last entry of A is now A.m, so the insert must go by what is left and not by the removed
    // a.K.
    list.InsertIntoSection({"A", "n", "1"});
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"B.k", "A.m", "A.n"}));

    std::vector<std::string> removed;
    // The callback is given each removed entry in list order.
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

// Random operations on the list and on a plain vector, which must agree after each: the
// index (grown, emptied by removals and filled again) never loses or misplaces an entry.
TEST(IniList, AgreesWithAPlainListUnderRandomOperations)
{
    // Folds ASCII letters only, which covers every name generated below, and does so without the
    // list's own comparison, so that the model stays an independent check.
    auto fold = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return text;
    };
    // "A" and "a" are one section in two spellings, and the empty name stands for entries without
    // a section.
    const char* const sections[] = {"", "A", "a", "Long Section Name", "B"};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 random(seed);
        // Yields 0 to n - 1. It needs n of at least 1, because n - 1 would wrap around for 0.
        auto below = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); };
        IniList list;
        std::vector<IniEntry> model;
        auto same = [&](const IniEntry& e, const std::string& section, const std::string& key) {
            return fold(e.Section) == fold(section) && fold(e.Key) == fold(key);
        };
        for (int step = 0; step < 600; ++step) {
            const std::string section = sections[below(5)];
            // 40 numbers with or without the "X" make 80 keys, few enough that 600 steps often
            // meet a key already present.
            const std::string key = "k" + std::to_string(below(40)) + (below(2) ? "" : "X");
            const unsigned action = below(10);
            // Guards the two inserting operations below, so duplicates come only from Append.
            bool present = false;
            for (const IniEntry& e : model) present = present || same(e, section, key);
            // From step 300 on, actions 0 to 3 fall through to the next branches: an absent key is
            // inserted into its section, a present one is looked up.
            if (action < 4 && step < 300) { // a file being read: entries at the end, in any order
                list.Append({section, key, std::to_string(step)});
                model.push_back({section, key, std::to_string(step)});
            } else if (action < 6 && !present) {
                list.InsertIntoSection({section, key, std::to_string(step)});
                // Starts at the end, which is right for a section with no entries yet; otherwise
                // the loop leaves it one past the last match. With sections A, B, a, B an entry
                // for A goes to position 3.
                size_t at = model.size();
                for (size_t i = 0; i < model.size(); ++i)
                    if (fold(model[i].Section) == fold(section)) at = i + 1;
                model.insert(model.begin() + static_cast<long>(at), {section, key, std::to_string(step)});
            } else if (action == 6 && !present && section.empty()) {
                list.PushFront({section, key, std::to_string(step)});
                model.insert(model.begin(), {section, key, std::to_string(step)});
            } else if (action == 7) {
                list.RemoveEntry(section, key);
                std::vector<IniEntry> kept;
                for (const IniEntry& e : model)
                    if (!same(e, section, key)) kept.push_back(e);
                model = kept;
            } else if (action == 8 && below(8) == 0) {
                // Runs in about one step of 80 (1/10 times 1/8), so sections have time to fill
                // between removals.
                list.RemoveSection(section, [](const IniEntry&) {});
                std::vector<IniEntry> kept;
                for (const IniEntry& e : model)
                    if (fold(e.Section) != fold(section)) kept.push_back(e);
                model = kept;
            } else {
                // Also reached when an earlier branch refused its action, for instance an insert
                // of a key that is present.
                const IniEntry* first = list.FindFirst(section, key);
                const IniEntry* expected = nullptr;
                for (const IniEntry& e : model)
                    if (!expected && same(e, section, key)) expected = &e;
                // Must come before the values are compared: once both are known to be null or
                // non-null together, a non-null first means that expected can be read too.
                ASSERT_EQ(first != nullptr, expected != nullptr) << "seed " << seed << " step " << step;
                if (first) ASSERT_EQ(first->Value, expected->Value) << "seed " << seed << " step " << step;
            }
            // The full comparison runs at steps 24, 49 and so on up to 599, which is 24 times for
            // each seed.
            if (step % 25 != 24) continue;
            std::vector<std::string> want;
            for (const IniEntry& e : model) want.push_back(e.Section + "." + e.Key + "=" + e.Value);
            std::vector<std::string> got;
            list.ForEach([&](const IniEntry& e) { got.push_back(e.Section + "." + e.Key + "=" + e.Value); });
            ASSERT_EQ(got, want) << "seed " << seed << " step " << step;
            ASSERT_EQ(list.Size(), model.size());
        }
    }
}

} // namespace
