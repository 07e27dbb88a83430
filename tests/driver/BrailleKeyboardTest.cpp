// Chords typed on the simulated display's braille keyboard arrive in Windows as the keys the
// key-definition file beside the driver defines, seen by a low-level keyboard hook of the
// host stand-in. Each test has its own copy of the driver and its files.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "WineDriverFixture.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using displaysim::KeyMessage;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Example(const std::string& name) { return ReadFile(std::string(std::getenv("REPO_ROOT")) + "/examples/brailleinput/" + name); }

// The keys of the examples: message 0x33 bit k - 1 is braille key k (B9 and B0 on 9 and 10).
uint16_t Bits(std::initializer_list<int> keys)
{
    uint16_t bits = 0;
    for (int k : keys) bits |= static_cast<uint16_t>(1u << (k - 1));
    return bits;
}

class BrailleKeyboardTest : public WineDriverTest {
protected:
    // The model's driver copied into the test's folder with `kmp` beside it; the stand-in
    // loads that copy and watches the keyboard.
    void StartWithDefinitions(const std::string& kmp, const std::string& model = "ska24drv")
    {
        dll = folder + "/" + model + ".kvd";
        fs::copy_file(HostStubProcess::DriverPath(model), dll);
        std::ofstream(folder + "/" + model + ".kmp", std::ios::binary) << kmp;
        ASSERT_TRUE(host.Start({HostStubProcess::WinePath(dll)}, folder + "/wine-stderr.log", hostExe)) << host.Error();
        ASSERT_EQ(host.Expect("load"), "load ok");
        ASSERT_EQ(Command("keyhook 1", "keyhook"), "keyhook 1");
    }

    // Presses the chords one after another: each key added in turn, then all let go.
    void Type(displaysim::DisplaySimulator& display, const std::vector<std::vector<int>>& chords)
    {
        for (const auto& chord : chords) {
            uint16_t held = 0;
            for (int k : chord) {
                held |= Bits({k});
                display.SendKeyField(KeyMessage::Msg33, held);
                std::this_thread::sleep_for(15ms);
            }
            display.SendKeyField(KeyMessage::Msg33, 0);
            std::this_thread::sleep_for(15ms);
        }
    }

    // The next `count` key events the hook saw, then any that follow within a moment.
    std::vector<std::string> KeyEvents(std::size_t count)
    {
        std::vector<std::string> events;
        auto take = [&] {
            for (std::string& line : host.TakeCollected()) {
                if (line.rfind("KEY ", 0) == 0)
                    events.push_back(line);
                else if (line.rfind("JFWKEYFUNC", 0) == 0)
                    pendingKeys.push_back(line);
                else
                    others.push_back(line);
            }
        };
        take();
        while (events.size() < count) {
            std::string line = host.WaitForLine([](const std::string& l) { return l.rfind("KEY ", 0) == 0; }, 5000ms);
            take();
            if (line.rfind("KEY ", 0) != 0) break;
            events.push_back(line);
        }
        std::this_thread::sleep_for(150ms);
        host.Sync();
        take();
        return events;
    }

    std::string dll;
    std::vector<std::string> others;  // lines KeyEvents passed over that are neither keys nor callbacks
};

std::vector<std::string> Pressed(std::initializer_list<const char*> vks, bool andReleased = true)
{
    std::vector<std::string> events;
    for (const char* vk : vks) events.push_back(std::string("KEY down ") + vk + " injected");
    if (andReleased)
        for (const char* vk : vks) events.push_back(std::string("KEY up ") + vk + " injected");
    return events;
}

}

TEST_F(BrailleKeyboardTest, ChordsTypeTheirKeysInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::vector<int>> chords;
        std::vector<std::string> events;
    } cases[] = {
        {"a letter", {{1}}, Pressed({"0x41"})},
        {"h: three keys", {{1, 2, 5}}, Pressed({"0x48"})},
        {"capital A: Shift let go before the key", {{1, 7}},
         {"KEY down 0x10 injected", "KEY down 0x41 injected", "KEY up 0x10 injected", "KEY up 0x41 injected"}},
        {"space on a thumb key", {{10}}, Pressed({"0x20"})},
        {"Control+C", {{9, 1, 4}},
         {"KEY down 0x11 injected", "KEY down 0x43 injected", "KEY up 0x43 injected", "KEY up 0x11 injected"}},
        {"a word", {{1, 2, 5}, {1}}, {"KEY down 0x48 injected", "KEY up 0x48 injected", "KEY down 0x41 injected", "KEY up 0x41 injected"}},
    };
    auto& display = AttachDisplay();
    StartWithDefinitions(Example("ska24drv-us.kmp"));
    Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(display, c.chords);
        EXPECT_EQ(KeyEvents(c.events.size()), c.events);
    }
    EXPECT_EQ(RemainingKeys(), std::vector<std::string>{}) << "braille keys taken by the keyboard reach the host";
}

// The host's keyboard hook runs on the thread that calls the driver and waits for another of
// its threads calling the driver: keys are injected only once the driver lock is free.
TEST_F(BrailleKeyboardTest, AHookThatCallsTheDriverDoesNotHang)
{
    auto& display = AttachDisplay();
    StartWithDefinitions(Example("ska24drv-us.kmp"));
    ASSERT_EQ(Command("keyhook 2", "keyhook"), "keyhook 2");
    Init();
    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(2), Pressed({"0x41"}));
    EXPECT_EQ(std::count(others.begin(), others.end(), "hook display hangs"), 0);
    EXPECT_EQ(std::count(others.begin(), others.end(), "callback display 1"), 2);
}

TEST_F(BrailleKeyboardTest, KeysNotTakenReachTheHost)
{
    auto& display = AttachDisplay();
    StartWithDefinitions(Example("ska24drv-us.kmp"));
    Init();
    display.SendKeyField(KeyMessage::Msg33, Bits({13}));  // no braille key: key-table index 41
    std::this_thread::sleep_for(15ms);
    display.SendKeyField(KeyMessage::Msg33, 0);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000029 0");
    display.PressKey(KeyMessage::Msg24, 1);
    std::this_thread::sleep_for(15ms);
    display.ReleaseKey(KeyMessage::Msg24, 1);
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x80000001 0");
    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(2), Pressed({"0x41"}));
}

TEST_F(BrailleKeyboardTest, WithoutDefinitionsEveryKeyReachesTheHost)
{
    auto& display = AttachDisplay();
    StartHost();
    ASSERT_EQ(Command("keyhook 1", "keyhook"), "keyhook 1");
    Init();
    Type(display, {{1}});
    EXPECT_EQ(NextKey(), "JFWKEYFUNC 0x8000001F 0");
    EXPECT_EQ(KeyEvents(0), std::vector<std::string>{});
}

// A key pressed with ".P" is let go when the driver sleeps, ends or loses its port.
TEST_F(BrailleKeyboardTest, KeysLeftDownAreReleased)
{
    auto& display = AttachDisplay();
    StartWithDefinitions("[VkeyMapping]\r\n1=B1\r\n2=B2\r\n[KeyDefine.global]\r\nB1=VK_CONTROL.P\r\nB2=VK_CONTROL.R\r\n");
    Init();
    Type(display, {{1}, {2}});
    EXPECT_EQ(KeyEvents(2), (std::vector<std::string>{"KEY down 0x11 injected", "KEY up 0x11 injected"}));

    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY down 0x11 injected"}));
    BrlSleep(1);
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY up 0x11 injected"})) << "sleep";
    BrlSleep(0);

    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY down 0x11 injected"}));
    BrlTerminate();
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY up 0x11 injected"})) << "terminate";
    Init();

    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY down 0x11 injected"}));
    LosePort(display, 1);
    EXPECT_EQ(KeyEvents(1), (std::vector<std::string>{"KEY up 0x11 injected"})) << "port lost";
}

// A definition section far longer than a fixed buffer of 20000 characters is read whole.
TEST_F(BrailleKeyboardTest, LongSectionsAreReadWhole)
{
    std::string kmp = "[VkeyMapping]\r\n1=B1\r\n2=B2\r\n[KeyDefine.global]\r\n";
    for (int i = 0; i < 400; ++i) kmp += "B2=VK_F1,VK_F1,VK_F1,VK_F1,VK_F1,VK_F1,VK_F1,VK_F1,VK_F1,VK_F1\r\n";
    kmp += "B1=UC_0x62\r\n";
    ASSERT_GT(kmp.size(), 25000u);
    auto& display = AttachDisplay();
    StartWithDefinitions(kmp);
    Init();
    Type(display, {{1}});
    EXPECT_EQ(KeyEvents(2), Pressed({"0x42"}));
}

TEST_F(BrailleKeyboardTest, ListingBesideTheDriver)
{
    const std::string kmp = "[Main]\r\nPrintKeyTable=1\r\nDefaultLanguage=us\r\n"
                            "[KeyDefine.global]\r\nB1&B4&B5=UC_0x41,VK_RETURN\r\nB2=VK_SHIFT.P\r\n";
    AttachDisplay();
    StartWithDefinitions(kmp);
    // An older listing is replaced.
    std::ofstream(folder + "/ska24drv.BralKeyMap", std::ios::binary) << std::string(5000, 'x');
    Init();
    std::string bytes = ReadFile(folder + "/ska24drv.BralKeyMap");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string text;  // every character of the listing is ASCII here
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0');
        text += bytes[i];
    }
    const std::string separator = std::string(80, '=') + "\r\n";
    std::regex expected(separator + "BrailleKeyMapping created on [1-9][0-9]?\\.[1-9][0-9]?\\.20[0-9][0-9] at "
                                    "[0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}\r\n"
                                    "Local table Language : us\r\n"
                                    "Active Keyboard-Layout : LangId = 0x0409 PhysDevHandle = 0x0409\r\n"
                                    "AutoDetectLanguage : 1\r\n" +
                        separator +
                        "\\[ B1&B4&B5\\]\r\n"
                        "Unicode UC_0x041 \\(A\\) maps to SHIFT VK_A\r\n"
                        "VirtualKey MAKE BREAK VK_RETURN\r\n"
                        "<------------------------------>\r\n\r\n"
                        "\\[ B2\\]\r\n"
                        "VirtualKey MAKE VK_SHIFT\r\n"
                        "<------------------------------>\r\n\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(BrailleKeyboardTest, BuildsWithoutTheListingWriteNone)
{
    AttachDisplay(1, "ste12drv");
    StartWithDefinitions("[Main]\r\nPrintKeyTable=1\r\n[KeyDefine.global]\r\nB1=VK_A\r\n", "ste12drv");
    EXPECT_EQ(Init(), 12u);
    EXPECT_FALSE(fs::exists(folder + "/ste12drv.BralKeyMap"));
}
