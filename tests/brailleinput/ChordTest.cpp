// Chords of braille keys and the keystrokes they type.
#include <gtest/gtest.h>

#include "BrailleInputFakes.h"
#include "LogDefinitionReport.h"

namespace {

// Device keys 1..10 are B1..B9, B0; keys 11 and 12 are both B1; key 13 is not a braille key.
const char kDefinitions[] = "[VkeyMapping]\n1=B1\n2=B2\n3=B3\n4=B4\n5=B5\n6=B6\n7=B7\n8=B8\n9=B9\n10=B0\n"
                            "11=B1\n12=B1\n"
                            "[KeyDefine.global]\n"
                            "B1=UC_0x61\n"                                // a
                            "B2=UC_0x41\n"                                // A: Shift
                            "B1&B2=VK_B\n"
                            "B1&B2&B3=VK_C\n"
                            "B3=VK_SHIFT.P,VK_A,VK_SHIFT.R\n"
                            "B4=VK_CONTROL.P\n"
                            "B5=VK_CONTROL.R\n"
                            "B6=UC_0x40\n"                                // @: Control+Alt+Q in German
                            "B7=UC_0x4E2D\n"                              // no key on either layout
                            "B8=UC_0x4E2D,VK_RETURN\n"
                            "B1&B2&B3&B4&B5&B6&B7&B8&B9&B0=VK_Z\n"
                            "B9=UC_0xE4\n";                               // a umlaut

struct Event {
    int key;
    bool release;
};
Event P(int key) { return {key, false}; }
Event R(int key) { return {key, true}; }

class Chords : public ::testing::Test {
protected:
    void Load(uintptr_t layout = kUsLayout, const std::string& extra = "")
    {
        file = MemoryDefinitionFile(kDefinitions + extra);
        CBralInputKeys::LoadContext context;
        context.keyboardLayout = layout;
        ASSERT_TRUE(keys.LoadKeyDefinitions(file, keyboard, report, context));
    }
    // Whether each event was taken.
    std::vector<bool> Feed(const std::vector<Event>& events)
    {
        std::vector<bool> taken;
        for (const Event& e : events)
            taken.push_back(keys.OnBrailleKey(static_cast<unsigned char>(e.key), e.release ? 1 : 0));
        return taken;
    }

    MemoryDefinitionFile file;
    FakeKeyboard keyboard;
    LogDefinitionReport report;
    CBralInputKeys keys;
};

}

TEST_F(Chords, EventsToInjections)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::vector<KeyRecord>> calls;
    } cases[] = {
        {"one key", {P(1), R(1)}, {{Down(0x41), Up(0x41)}}},
        {"shifted character: modifier let go before the key", {P(2), R(2)}, {{Down(0x10), Down(0x41), Up(0x10), Up(0x41)}}},
        {"two keys, released in press order", {P(1), P(2), R(1), R(2)}, {{Down(0x42), Up(0x42)}}},
        {"a key added while another is held", {P(1), P(2), R(2), P(3), R(1), R(3)}, {{Down(0x43), Up(0x43)}}},
        {"two chords", {P(1), R(1), P(2), R(2)}, {{Down(0x41), Up(0x41)}, {Down(0x10), Down(0x41), Up(0x10), Up(0x41)}}},
        {"two device keys of B1", {P(11), P(12), R(11), R(12)}, {{Down(0x41), Up(0x41)}}},
        {"held, nothing typed before the release", {P(1), P(2)}, {}},
        {"press and release records in order", {P(3), R(3)}, {{Down(0x10), Down(0x41), Up(0x41), Up(0x10)}}},
        {"no key for the character: no call", {P(7), R(7)}, {}},
        {"no key for the character: the others still go", {P(8), R(8)}, {{Down(0x0D), Up(0x0D)}}},
        {"chord without a definition", {P(4), P(6), R(4), R(6)}, {}},
        {"release without a press", {R(1)}, {}},
        {"all ten keys", {P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), P(10), R(1), R(2), R(3), R(4),
                          R(5), R(6), R(7), R(8), R(9), R(10)}, {{Down(0x5A), Up(0x5A)}}},
    };
    for (const Case& c : cases) {
        Load();
        Feed(c.events);
        EXPECT_EQ(keyboard.calls, c.calls) << c.name;
        keyboard.calls.clear();
        keys.ResetChord();
    }
}

TEST_F(Chords, KeysNotTaken)
{
    Load();
    EXPECT_EQ(Feed({P(13), R(13), P(0), R(0), P(255), R(255)}), std::vector<bool>(6, false));
    EXPECT_EQ(Feed({P(1), R(1)}), std::vector<bool>(2, true));
}

TEST_F(Chords, NothingTakenWithoutDefinitions)
{
    EXPECT_EQ(Feed({P(1), R(1)}), std::vector<bool>(2, false));
    file = MemoryDefinitionFile(kDefinitions, false);
    EXPECT_FALSE(keys.LoadKeyDefinitions(file, keyboard, report, {}));
    EXPECT_EQ(Feed({P(1), R(1)}), std::vector<bool>(2, false));
    EXPECT_TRUE(keyboard.calls.empty());
}

TEST_F(Chords, LayoutOfTheLoad)
{
    Load(kGermanLayout);
    Feed({P(6), R(6), P(9), R(9)});
    std::vector<std::vector<KeyRecord>> expected = {
        {Down(0x11), Down(0x12), Down(0x51), Up(0x11), Up(0x12), Up(0x51)},
        {Down(0xDE), Up(0xDE)}};
    EXPECT_EQ(keyboard.calls, expected);
}

TEST_F(Chords, ResetActsOnNothing)
{
    Load();
    Feed({P(1), P(2)});
    keys.ResetChord();
    Feed({R(1), R(2), P(2), R(2)});
    ASSERT_EQ(keyboard.calls.size(), 1u);
    EXPECT_EQ(keyboard.calls[0], (std::vector<KeyRecord>{Down(0x10), Down(0x41), Up(0x10), Up(0x41)}));
}

// A key pressed with ".P" stays down until a later chord lets it go, or until the chord state
// is reset or the definitions go (port lost, sleep, terminate): then it is let go, once.
TEST_F(Chords, KeysLeftDownAreReleased)
{
    Load();
    Feed({P(4), R(4)});
    EXPECT_EQ(keys.HeldKeys(), std::set<uint16_t>{0x11});
    Feed({P(5), R(5)});
    EXPECT_TRUE(keys.HeldKeys().empty());
    keyboard.calls.clear();
    keys.ResetChord();
    EXPECT_TRUE(keyboard.calls.empty());

    Feed({P(4), R(4)});
    keyboard.calls.clear();
    keys.ResetChord();
    EXPECT_EQ(keyboard.calls, (std::vector<std::vector<KeyRecord>>{{Up(0x11)}}));
    keys.ResetChord();
    EXPECT_EQ(keyboard.calls.size(), 1u);

    Feed({P(4), R(4)});
    keyboard.calls.clear();
    keys.ReleaseDefinitions();
    EXPECT_EQ(keyboard.calls, (std::vector<std::vector<KeyRecord>>{{Up(0x11)}}));
}

// Definitions loaded again on the same keys: a key the old ones left down is let go through the
// keyboard that pressed it, before the new keyboard takes over.
TEST_F(Chords, LoadingAgainLetsGoThroughTheKeyboardThatPressed)
{
    Load();
    Feed({P(4), R(4)});  // VK_CONTROL.P: down until let go
    FakeKeyboard second;
    MemoryDefinitionFile again(kDefinitions);
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = kUsLayout;
    ASSERT_TRUE(keys.LoadKeyDefinitions(again, second, report, context));
    EXPECT_EQ(keyboard.calls.back(), std::vector<KeyRecord>{Up(0x11)});
    EXPECT_TRUE(second.calls.empty());
    Feed({P(1), R(1)});
    EXPECT_EQ(second.calls, (std::vector<std::vector<KeyRecord>>{{Down(0x41), Up(0x41)}}));
}

// The key map has entries for device keys 0 to 254: an entry for 255 maps no key, and must not
// land past the map, in the chord being typed.
TEST_F(Chords, AMappingPastTheLastKeyChangesNoChord)
{
    file = MemoryDefinitionFile("[VkeyMapping]\n1=B2\n255=B1\n[KeyDefine.global]\nB2=VK_A\nB1&B2=VK_B\n");
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = kUsLayout;
    ASSERT_TRUE(keys.LoadKeyDefinitions(file, keyboard, report, context));
    EXPECT_EQ(Feed({P(1), R(1)}), (std::vector<bool>{true, true}));
    EXPECT_EQ(keyboard.calls, (std::vector<std::vector<KeyRecord>>{{Down(0x41), Up(0x41)}}));
    EXPECT_EQ(Feed({P(255), R(255)}), (std::vector<bool>{false, false}));
}

TEST_F(Chords, UnicodeFallbackIsOptIn)
{
    Load(kUsLayout, "[Main]\nUnicodeFallback=1\n");
    Feed({P(8), R(8)});
    KeyRecord down{0, false, true, 0x4E2D}, up{0, true, true, 0x4E2D};
    EXPECT_EQ(keyboard.calls, (std::vector<std::vector<KeyRecord>>{{down, up, Down(0x0D), Up(0x0D)}}));
}

TEST_F(Chords, RecordsOfAFullList)
{
    // Twenty characters with all three modifiers: the most one chord sends.
    std::string actions;
    for (int i = 0; i < 20; ++i) actions += (i ? "," : "") + std::string("UC_0x2260");
    Load(kGermanLayout, "[KeyDefine.europa]\nB0=" + actions + "\n"); // the default table
    Feed({P(10), R(10)});
    ASSERT_EQ(keyboard.calls.size(), 1u);
    EXPECT_EQ(keyboard.calls[0].size(), 160u);
}
