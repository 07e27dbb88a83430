// Every model of the Sorn protocol as its owner meets it: the cell counts the host is told,
// the start-up commands, and the frame that carries its text cells and status cells.
#include <chrono>
#include <sstream>
#include <thread>

#include "ModelTable.h"
#include "WineDriverFixture.h"

using displaysim::FrameKind;
using displaysim::HexBytes;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> WireOf(const displaysim::DisplaySimulator& display, FrameKind kind)
{
    std::vector<std::string> wires;
    for (const auto& frame : display.Frames())
        if (frame.kind == kind) wires.push_back(HexBytes(frame.wire));
    return wires;
}

std::string HexCommand(const std::string& command, const std::vector<uint8_t>& cells)
{
    std::string line = command;
    if (!cells.empty()) line += " " + HexBytes(cells);
    return line;
}

class ModelRowsTest : public WineDriverTest {};

TEST_F(ModelRowsTest, EachModelAnswersItsCellCountsAndShowsTextThenStatusCells)
{
    struct Expected {
        const char* model;
        uint32_t answer;
    } rows[] = {
        {"ska24drv", 24},  {"ska32drv", 32}, {"smo18drv", 18}, {"ste12drv", 12},
        {"ska40drv", 40},  {"sru40drv", 40}, {"sdi24drv", 24}, {"sru80drv", 80 + 4 * 256},
        {"sru64drv", 64},  {"sru32drv", 32},
    };
    StartHost();
    Command("unload", "unload");
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.model);
        const ModelInfo* model = FindModel(row.model);
        ASSERT_NE(model, nullptr);
        auto& display = AttachDisplay(1, row.model);
        ASSERT_EQ(Command("load " + HostStubProcess::WinePath(HostStubProcess::DriverPath(row.model)), "load"),
                  "load ok");
        EXPECT_EQ(Init(), row.answer);
        ASSERT_TRUE(display.WaitForStartupCommands());
        EXPECT_EQ(WireOf(display, FrameKind::Startup05), std::vector<std::string>{"1B 05"});
        EXPECT_EQ(WireOf(display, FrameKind::Startup12), std::vector<std::string>{"1B 12 01 01"});

        // Text cells that fill the display, each different from its neighbours.
        std::vector<uint8_t> text(model->textCells), status(model->statusCells);
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(0x40 + i % 32);
        for (std::size_t i = 0; i < status.size(); ++i) status[i] = static_cast<uint8_t>(0xC1 + i);
        std::string textWire = "1B 01 " + HexBytes(text);

        EXPECT_EQ(Command(HexCommand("display", text), "BrlDisplay"), "BrlDisplay 1");
        ASSERT_TRUE(display.WaitForCellFrames(1));
        EXPECT_EQ(WireOf(display, FrameKind::Cells).back(), textWire + (status.empty() ? "" : " 00 00 00 00"));
        if (!status.empty()) {
            // Status cells alone are not sent: they go with the next refresh, after the text.
            EXPECT_EQ(Command(HexCommand("status", status), "BrlDisplayStatus"), "BrlDisplayStatus 1");
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(display.FrameCount(FrameKind::Cells), 1u);
            EXPECT_EQ(Command("refresh", "BrlRefresh"), "BrlRefresh 1");
            ASSERT_TRUE(display.WaitForCellFrames(2));
            EXPECT_EQ(WireOf(display, FrameKind::Cells).back(), textWire + " " + HexBytes(status));
        }
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        EXPECT_EQ(Command("unload", "unload"), "unload ok");
    }
}

}
