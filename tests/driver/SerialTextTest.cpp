// Port descriptions, cell frames and log lines: the bytes and texts the driver produces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CellFrame.h"
#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "PortDescription.h"

namespace {

TEST(PortDescription, SplitsAtTheFirstColonAndCutsTheName)
{
    // A text without a colon serves as both name and settings, and an empty name leaves the bare
    // device prefix. The last row has 44 characters before the colon: the first 39 are kept as the
    // name, while the settings behind it survive whole.
    struct Case {
        const char* text;
        const char* name;
        const char* settings;
        const char* path;
    } cases[] = {
        {"COM1:9600,n,8,1", "COM1", "9600,n,8,1", "\\\\.\\COM1"},
        {"COM2", "COM2", "COM2", "\\\\.\\COM2"},
        {"COM3:baud=9600:x", "COM3", "baud=9600:x", "\\\\.\\COM3"},
        {":9600,n,8,1", "", "9600,n,8,1", "\\\\.\\"},
        {"", "", "", "\\\\.\\"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefgh:9600", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc", "9600",
         "\\\\.\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortDescription port = PortDescription::Split(c.text);
        EXPECT_EQ(port.portName, c.name);
        EXPECT_EQ(port.lineSettings, c.settings);
        EXPECT_EQ(port.DevicePath(), c.path);
    }
    // A null text must be accepted too and gives an empty name, as the empty text does.
    EXPECT_EQ(PortDescription::Split(nullptr).portName, "");
}

// Fills the image up with zeros to 128 cells, so that a case need list only the cells it is about,
// and returns just the bytes Build reports as written.
std::vector<unsigned char> Frame(const std::vector<unsigned char>& image, unsigned text, unsigned status)
{
    std::vector<unsigned char> padded(image);
    padded.resize(128, 0);
    unsigned char buffer[CellFrame::kBufferSize];
    size_t n = CellFrame::Build(padded.data(), text, status, buffer);
    return std::vector<unsigned char>(buffer, buffer + n);
}

TEST(CellFrame, CarriesTextThenStatusWithEscapesDoubled)
{
    // A cell of 0x1B is sent twice, because a single one opens the frame: three cells become four
    // bytes behind the two of the header.
    EXPECT_EQ(Frame({0x01, 0x1B, 0x00}, 3, 0), (std::vector<unsigned char>{0x1B, 0x01, 0x01, 0x1B, 0x1B, 0x00}));
    // In the image the two status cells come first, yet they go out behind the three text cells.
    EXPECT_EQ(Frame({0xA1, 0xA2, 0x10, 0x20, 0x30}, 3, 2),
              (std::vector<unsigned char>{0x1B, 0x01, 0x10, 0x20, 0x30, 0xA1, 0xA2}));
    std::vector<unsigned char> escapes(84, 0x1B);
    std::vector<unsigned char> frame = Frame(escapes, 80, 4);
    // 84 escapes double to 168 bytes behind the header of two; the count of 0x1B below has one
    // more for the header's own.
    EXPECT_EQ(frame.size(), 2u + 2 * 84);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x1B), 1 + 2 * 84);
}

TEST(CellFrame, NeverOverrunsItsBuffer)
{
    std::vector<unsigned char> escapes(128, 0x1B);
    std::vector<unsigned char> frame = Frame(escapes, 128, 128);
    EXPECT_LE(frame.size(), CellFrame::kBufferSize);
}

TEST(DriverLog, LinePrefixHasNoLeadingZerosInTheMilliseconds)
{
    EXPECT_EQ(DriverLog::LinePrefix(9, 5, 3, 7), "09:05:03:7 ");
    EXPECT_EQ(DriverLog::LinePrefix(23, 59, 59, 999), "23:59:59:999 ");
}

TEST(DriverLog, MessagesAreFormattedOnceAndCut)
{
    // The captured messages and LogMode outlive a test, so this one starts by emptying the first
    // and ends with the second at 0.
    DriverLogCapture::Messages().clear();
    LogMode = 1;
    LogMessage("BrlInit: PortInfo: %s", "COM1:%s%n%d");  // a percent sign in an argument stays as it is
    // A null format adds no message: the two counted below come from the calls before and after
    // this one.
    LogMessage(nullptr);
    std::string longArgument(3000, 'a');
    LogMessage("%s", longArgument.c_str());
    LogMode = 0;
    LogMessage("not written while logging is off");
    LogMode = 5;
    LogMessage("counted as on, but written nowhere");
    LogMode = 0;
    auto& m = DriverLogCapture::Messages();
    // An ASSERT, because m[0] and m[1] may be read only if both exist.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "BrlInit: PortInfo: COM1:%s%n%d");
    EXPECT_EQ(m[1].size(), 1499u);
}

}
