// The key-map listing, byte for byte.
#include <gtest/gtest.h>

#include "BrailleInputFakes.h"
#include "KeyMapListing.h"
#include "LogDefinitionReport.h"

namespace {

// Runs a whole load and takes the listing from the in-memory file, so the tests cover the settings
// that switch the listing on as well as its text.
class Listing : public ::testing::Test {
protected:
    // The one listing the load writes, as UTF-16 text without its byte-order mark.
    std::u16string Load(const std::string& text, uintptr_t layout = kGermanLayout, bool listing = true)
    {
        file = MemoryDefinitionFile(text);
        CBralInputKeys::LoadContext context;
        context.keyboardLayout = layout;
        context.readsPrintKeyTable = listing;
        EXPECT_TRUE(keys.LoadKeyDefinitions(file, keyboard, report, context));
        // A marker text is returned instead of reading an element that may not exist, so a
        // comparison with the expected listing fails readably.
        if (file.listings.size() != 1) return u"<no listing>";
        const std::string& bytes = file.listings[0];
        // FF FE is the byte-order mark of little-endian UTF-16, so the low byte of each pair comes
        // first below.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::u16string out;
        // Starts behind the mark and joins two bytes at a time: E4 00 becomes 0x00E4. The casts to
        // unsigned char matter where char is signed, as E4 would otherwise turn negative and fill
        // the high byte with ones.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        return out;
    }

    MemoryDefinitionFile file;
    FakeKeyboard keyboard;
    LogDefinitionReport report;
    CBralInputKeys keys;
};

// Frames the header, once above and once below it.
const std::u16string kSeparator = std::u16string(80, u'=') + u"\r\n";

}

TEST_F(Listing, HeaderOnlyWithoutDefinitions)
{
    std::u16string text = Load("[Main]\nPrintKeyTable=1\nAutoDetectLanguage=3\n[Languages]\n0x407=deutsch");
    // Day, month and time have no leading zeros. Without definitions the text ends at the second
    // separator.
    EXPECT_EQ(text, kSeparator +
                        u"BrailleKeyMapping created on 3.3.2007 at 7:5:9\r\n"
                        u"Local table Language : deutsch\r\n"
                        u"Active Keyboard-Layout : LangId = 0x0407 PhysDevHandle = 0x0407\r\n"
                        u"AutoDetectLanguage : 3\r\n" +
                        kSeparator);
}

TEST_F(Listing, BlocksInDepthFirstOrder)
{
    // The ids are in the order B1 to B9, then B0, and a chord comes before those that extend it by
    // later keys. B1&B2 and B1&B4&B5 therefore precede B2, whatever the order in the file. The
    // chord of all ten keys has no block in the expected text, while the one of nine keys has.
    std::u16string text = Load("[Main]\nPrintKeyTable=1\n"
                               "[KeyDefine.global]\n"
                               "B0=VK_F10\n"
                               "B1&B4&B5=UC_0x41,VK_RETURN\n"
                               "B2=VK_SHIFT.P,VK_SHIFT.R,0x38,0x39,0xFF,VK_GR_ACUTE\n"
                               "B1=UC_0x40,UC_0xE4,UC_0x4E2D\n"
                               "B1&B2=UC_0x20AC\n"
                               "B1&B2&B3&B4&B5&B6&B7&B8&B9&B0=VK_A\n"
                               "B2&B3&B4&B5&B6&B7&B8&B9&B0=VK_B\n",
                               0x04070407);
    const std::u16string end = u"<------------------------------>\r\n\r\n";
    // Hex numbers are a fixed 0x0 followed by the bare digits, so 0x40 reads 0x040 and 0x4E2D
    // reads 0x04e2d. Names come from a search by value: VK_GR_ACUTE is listed as VK_OEM_6, and
    // 0x38 and 0xFF, which have no name, as numbers.
    std::u16string blocks = u"[ B1]\r\n"
                            u"Unicode UC_0x040 (@) maps to CONTROL ALT VK_Q\r\n"
                            u"Unicode UC_0x0e4 (\u00e4) maps to VK_OEM_7\r\n"
                            u"!!!!! Unicode UC_0x04e2d (\u4e2d) not printable in this keyboard layout !!!!!\r\n" +
                            end +
                            u"[ B1&B2]\r\n"
                            u"Unicode UC_0x020ac (\u20ac) maps to CONTROL ALT VK_E\r\n" +
                            end +
                            u"[ B1&B4&B5]\r\n"
                            u"Unicode UC_0x041 (A) maps to SHIFT VK_A\r\n"
                            u"VirtualKey MAKE BREAK VK_RETURN\r\n" +
                            end +
                            u"[ B2]\r\n"
                            u"VirtualKey MAKE VK_SHIFT\r\n"
                            u"VirtualKey BREAK VK_SHIFT\r\n"
                            u"VirtualKey MAKE BREAK VirtualKey 0x038\r\n"
                            u"VirtualKey MAKE BREAK VK_9\r\n"
                            u"VirtualKey MAKE BREAK VirtualKey 0x0ff\r\n"
                            u"VirtualKey MAKE BREAK VK_OEM_6\r\n" +
                            end +
                            u"[ B2&B3&B4&B5&B6&B7&B8&B9&B0]\r\n"
                            u"VirtualKey MAKE BREAK VK_B\r\n" +
                            end +
                            u"[ B0]\r\n"
                            u"VirtualKey MAKE BREAK VK_F10\r\n" +
                            end;
    ASSERT_GT(text.size(), kSeparator.size());
    // The search begins after the first separator, so it finds the one that closes the header, and
    // only the blocks are compared.
    std::size_t start = text.find(kSeparator, kSeparator.size()) + kSeparator.size();
    EXPECT_EQ(text.substr(start), blocks);
}

// With UnicodeFallback the driver types such a character, and the listing says so.
TEST_F(Listing, CharactersTypedAsUnicodeInputAreNotCalledNotPrintable)
{
    for (int fallback : {0, 1}) {
        std::u16string text = Load("[Main]\nPrintKeyTable=1\nUnicodeFallback=" + std::to_string(fallback) +
                                   "\n[KeyDefine.global]\nB1=UC_0x4E2D,UC_0x41\n");
        // Only the line of the character that the layout lacks changes. The A has a key and is
        // listed as SHIFT VK_A with either setting.
        std::u16string expected =
            fallback ? u"Unicode UC_0x04e2d (\u4e2d) typed as Unicode input\r\n"
                     : u"!!!!! Unicode UC_0x04e2d (\u4e2d) not printable in this keyboard layout !!!!!\r\n";
        EXPECT_NE(text.find(u"[ B1]\r\n" + expected + u"Unicode UC_0x041 (A) maps to SHIFT VK_A\r\n"),
                  std::u16string::npos)
            << fallback;
    }
}

TEST_F(Listing, LanguageIdWrittenAfterAZero)
{
    // The low word of the layout, 1009, is the language id, and the high word, F020, is the device
    // handle.
    std::u16string text = Load("[Main]\nPrintKeyTable=1\n", 0xF0201009);
    EXPECT_NE(text.find(u"LangId = 0x01009 PhysDevHandle = 0x0f020\r\n"), std::u16string::npos);
}

TEST_F(Listing, OnlyWhenAskedAndOnlyInBuildsThatList)
{
    // The setting in the file and the flag in the load context must both be on. Load's marker text
    // is ignored here, since having no listing is the expected result.
    Load("[Main]\nPrintKeyTable=0\n");
    EXPECT_TRUE(file.listings.empty());
    Load("[Main]\nPrintKeyTable=1\n", kUsLayout, false);
    EXPECT_TRUE(file.listings.empty());
}

TEST(ListChord, UndefinedChordIsEmpty)
{
    // Nothing is loaded, so chord 1 has no actions and does not even get its heading or end line.
    CBralInputKeys keys;
    EXPECT_EQ(KeyMapListing::ListChord(keys, 1), u"");
}
