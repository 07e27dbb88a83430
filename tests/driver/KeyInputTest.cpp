// Keys pressed on the simulated display reach the host as code words and routing numbers.
#include <chrono>
#include <sstream>
#include <thread>

#include "WineDriverFixture.h"

using namespace std::chrono_literals;

namespace {

// Splits on blanks, so the space left after a comma in a frame list does no harm: "1B 24" gives
// 0x1B and 0x24. A token without hex digits makes std::stoul throw, and a value above FF loses its
// high bits in the cast.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

class KeyInputTest : public WineDriverTest {
protected:
    // Sends frames (hex, frames separated by commas) and returns the key callbacks that follow.
    std::vector<std::string> Press(displaysim::DisplaySimulator& display, const std::string& frames,
                                   std::size_t expected)
    {
        std::istringstream in(frames);
        std::string frame;
        while (std::getline(in, frame, ',')) {
            display.SendRaw(Bytes(frame));
            std::this_thread::sleep_for(15ms);  // each frame its own read, as keys come from a hand
        }
        // Takes the expected number of callbacks first and then whatever else has arrived, so one
        // callback too many makes the list longer and fails the comparison. With expected 0 the
        // result is just the leftovers.
        std::vector<std::string> calls;
        for (std::size_t i = 0; i < expected; ++i) calls.push_back(NextKey());
        for (const std::string& line : RemainingKeys()) calls.push_back(line);
        return calls;
    }
};

TEST_F(KeyInputTest, DisplayKeysBecomeHostKeyCodes)
{
    // In "two keys, one chord" the fields 01, 03, 02, 00 press key 1, add key 2 and let go of key
    // 1; that first release reports 0x80000102, and the last frame reports nothing more. A routing
    // bitmap of 04 has bit 2 set, which is cell 3, while 00 01 is bit 0 of the second byte, which
    // is cell 9. A doubled 1B is one data byte: 0x1B has bits 0, 1, 3 and 4 set, so keys 1, 2, 4
    // and 5 give 0x81020405.
    struct Case {
        const char* what;
        const char* frames;
        std::vector<std::string> calls;
    } cases[] = {
        {"front key 1", "1B 24 01, 1B 24 00", {"JFWKEYFUNC 0x80000001 0"}},
        {"two keys, one chord", "1B 24 01, 1B 24 03, 1B 24 02, 1B 24 00", {"JFWKEYFUNC 0x80000102 0"}},
        {"active-low keys: the first frame changes nothing", "1B 28 FF, 1B 28 FE, 1B 28 FF", {"JFWKEYFUNC 0x80000029 0"}},
        {"16-bit field", "1B 2C 00 01, 1B 2C 00 00", {"JFWKEYFUNC 0x80000029 0"}},
        {"16-bit field, keys 11 to 16 ignored", "1B 2C FC 00, 1B 2C 00 00", {}},
        {"crossed keys 2 and 3", "1B 34 00, 1B 34 02, 1B 34 00", {"JFWKEYFUNC 0x8000003F 0"}},
        {"held key with a second key", "1B 24 02, 1B 34 01, 1B 34 00, 1B 24 00", {"JFWKEYFUNC 0x8000023D 0"}},
        {"braille key without key definitions", "1B 2B 01, 1B 2B 00", {"JFWKEYFUNC 0x8000001F 0"}},
        {"braille key index 11 has no code", "1B 33 04 00, 1B 33 00 00", {}},
        {"braille field key 13", "1B 33 10 00, 1B 33 00 00", {"JFWKEYFUNC 0x80000029 0"}},
        {"routing bitmap cell 3", "1B 22 04, 1B 22 00", {"JFWKEYFUNC 0x80000081 3"}},
        {"routing bitmap cell 9", "1B 22 00 01, 1B 22 00 00", {"JFWKEYFUNC 0x80000081 9"}},
        {"routing byte", "1B 27 05, 1B 27 00", {"JFWKEYFUNC 0x80000081 5"}},
        {"key with routing", "1B 24 10, 1B 27 02, 1B 27 00, 1B 24 00", {"JFWKEYFUNC 0x80000581 2"}},
        {"escape byte in a key field", "1B 24 1B 1B, 1B 24 00", {"JFWKEYFUNC 0x81020405 0"}},
        {"noise between frames", "00 FF 1B 00 13, 1B 24 01, 42 1B 99, 1B 24 00", {"JFWKEYFUNC 0x80000001 0"}},
    };
    auto& display = AttachDisplay();
    StartHost();
    Init();
    // The cases share one session, so each must end with its keys let go; a key still held would
    // join the chord of the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Press(display, c.frames, c.calls.size()), c.calls);
    }
}

TEST_F(KeyInputTest, AFrameTrickledByteByByteIsOneKey)
{
    auto& display = AttachDisplay();
    StartHost();
    Init();
    // The pause after each byte lets a read end in the middle of a frame, so the parser has to
    // keep the part it has until the rest comes. Field 04 is bit 2, hence key 3.
    for (uint8_t byte : Bytes("1B 24 04 1B 24 00")) {
        display.SendRaw({byte});
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(NextKey(),
              "JFWKEYFUNC 0x80000003 0");
}

TEST_F(KeyInputTest, KeysAreLoggedWhenLoggingIsOn)
{
    SetLogMode(1);
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(Press(display, "1B 24 01, 1B 24 00", 1), std::vector<std::string>{"JFWKEYFUNC 0x80000001 0"});
    host.Close();
    std::string log = ReadLog();
    // The doubled carriage return and the blank line are part of the expected text. The log gives
    // the code word without its top bit: 0x80000001 appears as Result 1.
    EXPECT_NE(log.find("JFW Key 1 pressed\r\r\n\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("JFW Key 1 released\r\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find("JFWKEYFUNC Result: 1 Routing: 0\r\r\n\r\n"), std::string::npos);
}

TEST_F(KeyInputTest, KeysAndOutputShareThePort)
{
    // Input and output share the port: typing while the text changes loses nothing.
    auto& display = AttachDisplay();
    StartHost();
    Init();
    for (int i = 0; i < 20; ++i) {
        char command[32];
        std::snprintf(command, sizeof command, "display %02X", i + 1);
        // Sent without waiting for the answer, so that output is under way while the two key
        // frames come in.
        host.Send(command);
        display.SendRaw(Bytes("1B 24 01"));
        display.SendRaw(Bytes("1B 24 00"));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(NextKey(),
                  "JFWKEYFUNC 0x80000001 0");
    // The last command was "display 14" in hex, which is 20 here; the images before it are not
    // checked.
    EXPECT_TRUE(display.WaitForCells(Cells({20})));
}

}

namespace {

TEST_F(KeyInputTest, ACallbackWaitingForAnotherThreadThatCallsTheDriverDoesNotHang)
{
    // Some hosts hand a key event to another of their threads and wait for it; that thread
    // may well update the display.
    auto& display = AttachDisplay();
    StartHost();
    Init();
    EXPECT_EQ(Command("callback-display 1", "callback-display"), "callback-display 1");
    display.SendRaw({0x1B, 0x24, 0x01, 0x1B, 0x24, 0x00});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
    // A driver that kept other threads out during the callback would block the display call made
    // there, and this line would not come.
    EXPECT_EQ(host.Expect("callback display"), "callback display 1");
    EXPECT_TRUE(display.WaitForCells(Cells({0x01})));
}

}
