// The key-definition file: names and numbers, the grammar of a definition entry, and the
// loader's sections, languages and messages.
#include <gtest/gtest.h>

#include <cstdio>

#include "BrailleInputFakes.h"
#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "KeyNames.h"
#include "LogDefinitionReport.h"
#include "ProfileSection.h"

namespace {

// "chord=actions" per chord, chords in rising order: V<vk> (.P press only, .R release only)
// and U<character>.
std::string Dump(const CBralInputKeys& keys)
{
    std::string out;
    // Chords print as three hex digits, with a space before each one but the first. B1 alone shows
    // as 001 and B1&B2 as 003, since a chord is the OR of its key bits.
    for (const auto& [chord, list] : keys.ChordTable()) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%03x=", out.empty() ? "" : " ", chord);
        out += text;
        for (uint32_t i = 0; i < list.count; ++i) {
            const auto& a = list.actions[i];
            // A request other than kMake or kBreak gets no suffix and stands for a press followed
            // by a release, which the listing writes as MAKE BREAK.
            const char* suffix = a.request == KeyNames::kMake ? ".P" : a.request == KeyNames::kBreak ? ".R" : "";
            // The value is hex without padding, so VK_F10 appears as V79 and an action of value 0
            // as V0. A character leaves its request out of the text.
            std::snprintf(text, sizeof text, "%s%c%x%s", i ? "," : "", a.character ? 'U' : 'V', a.value,
                          a.character ? "" : suffix);
            out += text;
        }
    }
    return out;
}

// All loads of one test go into the same keys object. The tests that loop over cases therefore
// depend on each load starting from empty tables, which ReloadStartsFromEmptyTables checks.
class Loaded : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logging has to be on before the load, because with LogMode at 0 the load leaves no
        // messages to compare. The captured list is shared by all tests, so what an earlier test
        // left is dropped here.
        LogMode = 1;
        DriverLogCapture::Messages().clear();
    }
    // LogMode is a global, so it is put back for tests that do not use this fixture.
    void TearDown() override { LogMode = 0; }

    // Replaces the file with the given text and returns the loader's own result. The message list
    // is not cleared here, so a test that loads several times and compares messages clears it
    // before each load.
    bool Load(const std::string& text, uintptr_t layout = kUsLayout, bool listing = false)
    {
        file = MemoryDefinitionFile(text);
        CBralInputKeys::LoadContext context;
        context.keyboardLayout = layout;
        context.readsPrintKeyTable = listing;
        return keys.LoadKeyDefinitions(file, keyboard, report, context);
    }
    // The messages after the loader's own five lines.
    std::vector<std::string> ParseMessages() const
    {
        std::vector<std::string> out;
        // rfind with position 0 gives 0 only when the message starts with that prefix, and npos
        // otherwise. A message is kept when all three results are non-zero, that is, when none of
        // the prefixes fits.
        for (const std::string& m : DriverLogCapture::Messages())
            if (m.rfind("Start to", 0) && m.rfind("Using language", 0) && m.rfind("Loading ", 0)) out.push_back(m);
        return out;
    }

    MemoryDefinitionFile file;
    FakeKeyboard keyboard;
    LogDefinitionReport report;
    CBralInputKeys keys;
};

}

TEST(KeyNames, BrailleKeyNamesAndNumbers)
{
    // Key n from 1 to 10 has bit n-1, so 3 gives 0x004, and 0 is a second way to write key 10. A
    // number beyond 10 gives no bits. 4294967296 saturates on reading and so is out of range as
    // well.
    struct Case {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"B1", 0x001}, {"b8", 0x080}, {"B9", 0x100}, {"B0", 0x200}, {"0", 0x200},    {"10", 0x200},
        {"1", 0x001},  {"9", 0x100},  {"0x3", 0x004}, {"010", 0x080} /* octal 8 */, {"11", 0},
        {"B11", 0x200} /* no name: the number 0 */, {"", 0x200},    {"-1", 0},       {"4294967296", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNames::KeyNameToBits(c.text), c.bits) << c.text;
}

TEST(KeyNames, NumbersReadAsTheWindowsRuntimeReadsThem)
{
    // The end position counts everything consumed, leading blanks and sign included: "  42.P" ends
    // at 4, on the dot. For "0x" without a hex digit only the 0 counts, so the end is 1. Minus
    // wraps a value that fits, making -1 into 0xFFFFFFFF, but a value that has already saturated
    // is not negated.
    struct Case {
        const char* text;
        uint32_t value;
        int digitsEnd;  // characters read
    } cases[] = {
        {"1031", 1031, 4},       {"0x0407", 0x407, 6},       {"017", 15, 3},      {"  42.P", 42, 4},
        {"0x", 0, 1},            {"0xg", 0, 1},              {"abc", 0, 0},       {"-1", 0xFFFFFFFF, 2},
        {"4294967295", 0xFFFFFFFF, 10},
        // 64-bit unsigned long would keep these; the 32-bit runtime saturates.
        {"4294967296", 0xFFFFFFFF, 10}, {"0x100000041", 0xFFFFFFFF, 11}, {"-4294967296", 0xFFFFFFFF, 11},
        {"09", 0, 1} /* octal stops at 9 */,
    };
    for (const Case& c : cases) {
        // Starts as null, so a ReadNumber that did not set it could not pass the check of the
        // length by accident.
        const char* end = nullptr;
        EXPECT_EQ(KeyNames::ReadNumber(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.digitsEnd) << c.text;
    }
}

TEST(KeyNames, VirtualKeyTable)
{
    // The exact row count catches a name added to or dropped from the table that the picked rows
    // below would not notice.
    ASSERT_EQ(KeyNames::VirtualKeyRowCount(), 151);
    struct Row {
        const char* name;
        uint16_t value;
    } telling[] = {{"VK_SLEEP", 0x5F},  {"VK_NUMLOCK", 0x90}, {"VK_OEM_1", 0xBA},   {"VK_OEM_3", 0xC0},
                   {"VK_OEM_4", 0xDB},  {"VK_OEM_8", 0xDF},   {"VK_OEM_AX", 0xE1},  {"VK_OEM_102", 0xE2},
                   {"VK_ICO_HELP", 0xE3}, {"VK_ICO_00", 0xE4}, {"VK_PROCESSKEY", 0xE5}, {"VK_ICO_CLEAR", 0xE6},
                   {"VK_9", 0x39},      {"VK_GR_ACUTE", 0xDD}, {"VK_GR_CIRCUMFLEX", 0xDC}, {"VK_F24", 0x87},
                   {"VK_LAUNCH_APP2", 0xB7}, {"VK_BACK", 0x08}};
    for (const Row& row : telling) {
        uint32_t request;
        const KeyNames::VirtualKeyRow* found = KeyNames::FindVirtualKeyName(row.name, request);
        // An assertion rather than an expectation, because the next line reads through the
        // pointer.
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->value, row.value) << row.name;
    }
    uint32_t request;
    // The table has no row for the digit 8, neither by name here nor by value 0x38 below. A
    // definition reaches that key by number, as 0x38 does in the grammar cases, and the listing
    // prints it as a number too.
    EXPECT_EQ(KeyNames::FindVirtualKeyName("VK_8", request), nullptr);
    // Search by value finds the Windows name first.
    EXPECT_STREQ(KeyNames::FindVirtualKeyValue(0xDC)->name, "VK_OEM_5");
    // VK_GR_ACUTE has the value 0xDD as well, so the order of the rows decides which name a search
    // by value returns.
    EXPECT_STREQ(KeyNames::FindVirtualKeyValue(0xDD)->name, "VK_OEM_6");
    EXPECT_EQ(KeyNames::FindVirtualKeyValue(0x38), nullptr);
}

TEST(ProfileSectionSplit, CommentsEqualsAndBlanks)
{
    // The length is given because the entries are separated by zero characters, and a string built
    // from the literal alone would end at the first. The 52 characters include the zero after the
    // last entry.
    std::string text("a = b \0k=v;comment\0 x = y=z\0no equals \0;all comment\0", 52);
    std::vector<ProfileEntry> entries = ProfileSection::Split(text);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : entries) got.emplace_back(e.key, e.value);
    // The first equals sign splits, so " x = y=z" gives x and y=z. Blanks around both halves go,
    // but an entry without an equals sign keeps its trailing blank. An entry that is all comment
    // is not skipped and gives an empty pair.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"a", "b"}, {"k", "v"}, {"x", "y=z"}, {"no equals ", ""}, {"", ""}};
    EXPECT_EQ(got, expected);
}

// One definition section; the chords it gives and the parse messages it writes.
TEST_F(Loaded, DefinitionGrammar)
{
    struct Case {
        // Key order does not matter: B1&B2 and B2&B1 are both chord 003, and the first definition
        // of a chord stays. An empty name before & counts as B0, so &B1 gives 0x200 | 0x001 = 201,
        // while a trailing & adds nothing.
        const char* entries;  // lines of [KeyDefine.global]
        // An unknown name such as VK_ENTER still makes an action, with value 0, and so does an
        // empty element between two commas. Numbers follow C notation: 65 and octal 0101 are both
        // 0x41.
        const char* chords;
        // Each problem writes two messages, the text and the entry in upper case. A character the
        // layout cannot print is only a warning and its action stays. An invalid element is
        // dropped, and if that leaves no action, a second pair reports that the line is cancelled.
        std::vector<std::string> messages;
    } cases[] = {
        {"B1&B2=VK_A\nB2&B1=VK_B", "003=V41", {}},
        {"b1&b4=uc_0x00e4", "009=Ue4",
         {"BRL_INPKEY Parse Warning System can not print unicode e4 in this keyboard layout",
          "KeyList: B1&B4 ActionTable: UC_0X00E4 "}},
        {"B1&B4=UC_228", "009=Ue4",
         {"BRL_INPKEY Parse Warning System can not print unicode e4 in this keyboard layout",
          "KeyList: B1&B4 ActionTable: UC_228 "}},
        {"B1=xUC_0x41", "001=U41", {}},
        {"B1&B4=UC_0xFFFF",
         "",
         {"!!!! BRL_INPKEY Parse Error Invalid key action list element [UC_0XFFFF]",
          "KeyList: B1&B4 ActionTable: UC_0XFFFF ", "BRL_INPKEY Parse Warning Canceling line because no key actions are defined",
          "KeyList: B1&B4 ActionTable: UC_0XFFFF "}},
        {"B1=VK_SHIFT.P,VK_A,VK_SHIFT.R", "001=V10.P,V41,V10.R", {}},
        {"B1=vk_shift.p&vk_a.x", "001=V10.P,V41", {}},
        {"B1=VK_F10", "001=V79", {}},
        {"B1=VK_F1.R", "001=V70.R", {}},
        {"B1=VK_F1X", "001=V0", {}},
        {"B1=VK_ENTER", "001=V0", {}},
        {"B1=0x38,65.P,0101.R", "001=V38,V41.P,V41.R", {}},
        {"B1=0xFFFF",
         "",
         {"!!!! BRL_INPKEY Parse Error Invalid constant or Vkey in key action list [0XFFFF]",
          "KeyList: B1 ActionTable: 0XFFFF ", "BRL_INPKEY Parse Warning Canceling line because no key actions are defined",
          "KeyList: B1 ActionTable: 0XFFFF "}},
        {"11=VK_A", "", {"!!!! BRL_INPKEY Parse Error Key bitmap is empty", "KeyList: 11 ActionTable: VK_A "}},
        {"B11=VK_A", "200=V41", {}},
        {"0=VK_A\n10=VK_B", "200=V41", {}},
        {"\t B1=VK_A", "200=V41", {}},  // the space inside the tab stays: no name, B0
        {"B1 \t=VK_A", "200=V41", {}},  // the tab goes, the space before it stays
        {"B1=", "", {"!!! invalid key or targetlist. 1 keys, 0 targetactions", "KeyList[B1],ActionTable[]"}},
        {"=VK_A", "", {"!!! invalid key or targetlist. 0 keys, 1 targetactions", "KeyList[],ActionTable[VK_A]"}},
        {"B1&=VK_A", "001=V41", {}},
        {"&B1=VK_A", "201=V41", {}},
        {"B1=VK_A,,VK_B,", "001=V41,V0,V42", {}},
        {"B1=VK_A;comment", "001=V41", {}},
        {"B1=UC_0x4E2D", "001=U4e2d",
         {"BRL_INPKEY Parse Warning System can not print unicode 4e2d in this keyboard layout",
          "KeyList: B1 ActionTable: UC_0X4E2D "}},
    };
    for (const Case& c : cases) {
        DriverLogCapture::Messages().clear();
        // A rejected line does not make the load fail, so the result is true for every case and
        // only the chords and messages tell them apart.
        ASSERT_TRUE(Load(std::string("[KeyDefine.global]\n") + c.entries));
        EXPECT_EQ(Dump(keys), c.chords) << c.entries;
        EXPECT_EQ(ParseMessages(), c.messages) << c.entries;
    }
}

TEST_F(Loaded, TwentyActionsAtMost)
{
    std::string actions;
    // 22 elements, two more than a chord holds, with a comma before each but the first.
    for (int i = 0; i < 22; ++i) actions += (i ? "," : "") + std::string("VK_A");
    ASSERT_TRUE(Load("[KeyDefine.global]\nB1=" + actions));
    // The surplus is dropped and the first twenty actions stay; the line is not rejected as a
    // whole.
    EXPECT_EQ(keys.ChordTable().at(1).count, 20u);
    std::vector<std::string> messages = ParseMessages();
    ASSERT_EQ(messages.size(), 4u);  // the 21st and the 22nd token, two lines each
    // Messages 0 and 2 are the error texts; 1 and 3 are the lines that quote the entry.
    EXPECT_EQ(messages[0], "!!!! BRL_INPKEY Parse Error To many items in keyaction list");
    EXPECT_EQ(messages[2], messages[0]);
}

TEST_F(Loaded, NoFileLeavesTheKeyboardOff)
{
    // The false makes the file count as not found although it has text, so a valid definition is
    // at hand and must not be loaded.
    file = MemoryDefinitionFile("[KeyDefine.global]\nB1=VK_A", false);
    EXPECT_FALSE(keys.LoadKeyDefinitions(file, keyboard, report, {}));
    EXPECT_FALSE(keys.Enabled());
    EXPECT_EQ(DriverLogCapture::Messages(),
              (std::vector<std::string>{"Start to read Braille input keys",
                                        "No IniFile found(C:\\drivers\\ska24drv.kmp). Error or not using braille input?"}));
}

TEST_F(Loaded, NothingIsLoggedWhenLoggingIsOff)
{
    LogMode = 0;
    // With logging on, each of these three lines writes parse messages, as the grammar cases show.
    ASSERT_TRUE(Load("[KeyDefine.global]\nB1=0xFFFF\n11=VK_A\nB1="));
    EXPECT_TRUE(DriverLogCapture::Messages().empty());
}

// The language table chosen from the layout, and the sections read for it.
TEST_F(Loaded, LanguageTables)
{
    // B2 has a different action in each language section, so the dump shows which one was read:
    // V43 for deutsch, V44 for schweiz, V45 for europa, V46 for the plain section. B1 stays V41
    // throughout, because the global definition is there first.
    const std::string sections = "[KeyDefine.global]\nB1=VK_A\n"
                                 "[KeyDefine.deutsch]\nB1=VK_B\nB2=VK_C\n"
                                 "[KeyDefine.schweiz]\nB2=VK_D\n"
                                 "[KeyDefine.europa]\nB2=VK_E\n"
                                 "[KeyDefine]\nB2=VK_F\n";
    // An entry 0x07 fits the Swiss layout because 0x0807 & 0x3FF is 0x007. When no entry fits, or
    // detection is off, the default table is used, which is europa unless DefaultLanguage names
    // another. Only the low byte of AutoDetectLanguage counts: 256 is 0x100 and means off, 257 is
    // 0x101 and means on.
    struct Case {
        std::string main, languages;
        uintptr_t layout;
        const char* table;
        const char* chords;
    } cases[] = {
        {"", "0x0407=deutsch", kGermanLayout, "deutsch", "001=V41 002=V43"},
        {"", "1031 = \tdeutsch\t ", kGermanLayout, "deutsch", "001=V41 002=V43"},
        {"", "0x07=deutsch", kSwissGermanLayout, "deutsch", "001=V41 002=V43"},      // primary language
        {"", "0x0407=deutsch", kSwissGermanLayout, "europa", "001=V41 002=V45"},     // 0x0807 is not 0x0407
        {"", "0x0807=schweiz\n0x07=deutsch", kSwissGermanLayout, "schweiz", "001=V41 002=V44"},
        {"", "0x0407=deutsch\n0x0407=schweiz", kGermanLayout, "deutsch", "001=V41 002=V43"},  // first wins
        {"AutoDetectLanguage=0", "0x0407=deutsch", kGermanLayout, "europa", "001=V41 002=V45"},
        {"AutoDetectLanguage=256", "0x0407=deutsch", kGermanLayout, "europa", "001=V41 002=V45"},
        {"AutoDetectLanguage=257", "0x0407=deutsch", kGermanLayout, "deutsch", "001=V41 002=V43"},
        {"DefaultLanguage=schweiz", "", kGermanLayout, "schweiz", "001=V41 002=V44"},
        {"DefaultLanguage=", "", kGermanLayout, "", "001=V41 002=V46"},
        {"", "02007=deutsch", kGermanLayout, "deutsch", "001=V41 002=V43"},  // octal 02007 is 0x407
    };
    for (const Case& c : cases) {
        DriverLogCapture::Messages().clear();
        ASSERT_TRUE(Load("[Main]\n" + c.main + "\n[Languages]\n" + c.languages + "\n" + sections, c.layout));
        EXPECT_EQ(keys.TableName(), c.table) << c.main << " / " << c.languages;
        EXPECT_EQ(Dump(keys), c.chords) << c.main << " / " << c.languages;
    }
}

TEST_F(Loaded, LoaderLogLines)
{
    ASSERT_TRUE(Load("[Main]\nAutoDetectLanguage=257\n[Languages]\n0x0407=deutsch\n", kGermanLayout));
    // The setting 257 is logged as 1, its low byte. Both section lines are written although the
    // file has neither section.
    EXPECT_EQ(DriverLogCapture::Messages(),
              (std::vector<std::string>{"Start to read Braille input keys",
                                        "Using language table deutsch, autodetect 1, KeyLayout 407",
                                        "Loading global keydefine section KeyDefine.global",
                                        "Loading localized keydefine section KeyDefine.deutsch"}));
}

TEST_F(Loaded, KeyMapping)
{
    // The number on the left is the key and the name on the right its braille key, so several keys
    // may share one, as 1 and 5 do. A repeated key takes its last entry, unlike a repeated chord,
    // which keeps its first. Key 255 is outside the mapping and stays without bits.
    ASSERT_TRUE(Load("[VkeyMapping]\n1=B1\n2=b2\n3=10\n4=B4\n4=B5\n5=B1\n0x10=B7\n255=B1\n300=B1\n6=\tB3\n7=B11\n8=x"));
    struct Case {
        int key;
        uint32_t bits;
    } cases[] = {{1, 0x001}, {2, 0x002}, {3, 0x200}, {4, 0x010} /* the last entry wins */, {5, 0x001},
                 {16, 0x040}, {6, 0x200} /* no tab trimming here */, {7, 0x200}, {8, 0x200},  {9, 0},
                 {254, 0},    {255, 0}};
    for (const Case& c : cases) EXPECT_EQ(keys.KeyBits(c.key), c.bits) << c.key;
}

TEST_F(Loaded, GlobalDefinitionsComeFirst)
{
    // The europa section stands first in the file, yet B1 becomes VK_A: the loader reads the
    // global section first, and a later definition of the same chord does not replace it.
    ASSERT_TRUE(Load("[KeyDefine.europa]\nB1=VK_B\nB2=VK_C\n[KeyDefine.global]\nB1=VK_A\n"));
    EXPECT_EQ(Dump(keys), "001=V41 002=V43");
}

TEST_F(Loaded, ReloadStartsFromEmptyTables)
{
    ASSERT_TRUE(Load("[VkeyMapping]\n1=B1\n[KeyDefine.global]\nB1=VK_A"));
    ASSERT_TRUE(Load("[KeyDefine.global]\nB2=VK_B"));
    EXPECT_EQ(Dump(keys), "002=V42");
    // The key mapping is emptied too, even though the second file has no mapping section.
    EXPECT_EQ(keys.KeyBits(1), 0u);
}
