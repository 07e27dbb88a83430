// Every model as its owner meets it: the cell counts the host is told, the start-up commands,
// and the frames that carry its text cells and status cells.
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "ModelTable.h"
#include "WineDriverFixture.h"

using displaysim::FrameKind;
using displaysim::HexBytes;
using namespace std::chrono_literals;

namespace {

// The frames of the kinds in their order of arrival, as hex wire bytes.
std::vector<std::string> WireOf(const displaysim::DisplaySimulator& display, std::initializer_list<FrameKind> kinds)
{
    std::vector<std::string> wires;
    for (const auto& frame : display.Frames())
        if (std::find(kinds.begin(), kinds.end(), frame.kind) != kinds.end()) wires.push_back(HexBytes(frame.wire));
    return wires;
}

// The cells sent to one module of a modular display, frame by frame.
std::vector<std::string> ModuleCellsOf(const displaysim::DisplaySimulator& display, uint16_t module)
{
    std::vector<std::string> cells;
    for (const auto& frame : display.Frames())
        if (frame.kind == FrameKind::ModuleCells && frame.moduleType == module)
            cells.push_back(HexBytes(frame.payload));
    return cells;
}

std::string HexCommand(const std::string& command, const std::vector<uint8_t>& cells)
{
    std::string line = command;
    if (!cells.empty()) line += " " + HexBytes(cells);
    return line;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 8000ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

class ModelRowsTest : public WineDriverTest {};

TEST_F(ModelRowsTest, EachModelAnswersItsCellCountsAndShowsTextThenStatusCells)
{
    const std::vector<std::string> sornStartup = {"1B 05", "1B 12 01 01"};
    const std::vector<std::string> moduleQuery = {"1B 50 05 00 00 00 00 04"};
    constexpr uint16_t kStatusModule = 0x4190;
    struct Expected {
        const char* model;
        uint32_t answer;
        const std::vector<std::string>& startup;
        uint16_t brailleModule;  // modular displays: the module that shows the text cells
    } rows[] = {
        {"ska24drv", 24, sornStartup, 0},
        {"ska32drv", 32, sornStartup, 0},
        {"smo18drv", 18, sornStartup, 0},
        {"ste12drv", 12, sornStartup, 0},
        {"ska40drv", 40, sornStartup, 0},
        {"sru40drv", 40, sornStartup, 0},
        {"sdi24drv", 24, sornStartup, 0},
        {"sru80drv", 80 + 4 * 256, sornStartup, 0},
        {"sru64drv", 64, sornStartup, 0},
        {"sru32drv", 32, sornStartup, 0},
        {"slo64drv", 64 + 4 * 256, moduleQuery, 0x4181},
        {"slo80drv", 80 + 4 * 256, moduleQuery, 0x4180},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kModelCount));
    StartHost();
    Command("unload", "unload");
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.model);
        const ModelInfo* model = FindModel(row.model);
        ASSERT_NE(model, nullptr);
        const bool modular = row.brailleModule != 0;
        auto& display = AttachDisplay(1, row.model);
        ASSERT_EQ(Command("load " + HostStubProcess::WinePath(HostStubProcess::DriverPath(row.model)), "load"),
                  "load ok");
        // A modular display is read only in BrlTimer: its modules become known through the timer.
        Command(modular ? "timer-every 20" : "timer-every 0", "timer-every");
        EXPECT_EQ(Init(), row.answer);
        if (modular) {
            ASSERT_TRUE(display.WaitForFrames(FrameKind::ModuleQuery, 1));
            ASSERT_TRUE(Eventually([&] {
                for (const displaysim::DisplayModule& m : display.Modules())
                    if (m.present && !m.acknowledged) return false;
                return true;
            }));
        } else {
            ASSERT_TRUE(display.WaitForStartupCommands());
        }
        EXPECT_EQ(WireOf(display, {FrameKind::Startup05, FrameKind::Startup12, FrameKind::ModuleQuery}), row.startup);

        // Text cells that fill the display, each different from its neighbours.
        std::vector<uint8_t> text(model->textCells), status(model->statusCells);
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(0x40 + i % 32);
        for (std::size_t i = 0; i < status.size(); ++i) status[i] = static_cast<uint8_t>(0xC1 + i);
        std::string textWire = "1B 01 " + HexBytes(text);

        EXPECT_EQ(Command(HexCommand("display", text), "BrlDisplay"), "BrlDisplay 1");
        if (modular) {
            // Each module gets its own cells: the text on the braille module, blank status cells
            // on the status module.
            ASSERT_TRUE(Eventually([&] {
                auto shown = ModuleCellsOf(display, row.brailleModule);
                return !shown.empty() && shown.back() == HexBytes(text) &&
                       !ModuleCellsOf(display, kStatusModule).empty();
            }));
            // A refresh is one frame per module, one after the other: let it end.
            ASSERT_TRUE(Eventually([&] {
                const std::size_t frames = display.FrameCount(FrameKind::ModuleCells);
                std::this_thread::sleep_for(300ms);
                return display.FrameCount(FrameKind::ModuleCells) == frames;
            }));
            EXPECT_EQ(ModuleCellsOf(display, kStatusModule).back(), "00 00 00 00");
            const std::size_t statusFrames = ModuleCellsOf(display, kStatusModule).size();
            EXPECT_EQ(Command(HexCommand("status", status), "BrlDisplayStatus"), "BrlDisplayStatus 1");
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(ModuleCellsOf(display, kStatusModule).size(), statusFrames);
            EXPECT_EQ(ModuleCellsOf(display, kStatusModule).back(), "00 00 00 00");
            EXPECT_EQ(Command("refresh", "BrlRefresh"), "BrlRefresh 1");
            EXPECT_TRUE(Eventually([&] { return ModuleCellsOf(display, kStatusModule).back() == HexBytes(status); }));
            EXPECT_EQ(ModuleCellsOf(display, row.brailleModule).back(), HexBytes(text));
            EXPECT_EQ(display.FrameCount(FrameKind::Cells), 0u);
        } else {
            ASSERT_TRUE(display.WaitForCellFrames(1));
            EXPECT_EQ(WireOf(display, {FrameKind::Cells}).back(), textWire + (status.empty() ? "" : " 00 00 00 00"));
            if (!status.empty()) {
                // Status cells alone are not sent: they go with the next refresh, after the text.
                EXPECT_EQ(Command(HexCommand("status", status), "BrlDisplayStatus"), "BrlDisplayStatus 1");
                std::this_thread::sleep_for(300ms);
                EXPECT_EQ(display.FrameCount(FrameKind::Cells), 1u);
                EXPECT_EQ(Command("refresh", "BrlRefresh"), "BrlRefresh 1");
                ASSERT_TRUE(display.WaitForCellFrames(2));
                EXPECT_EQ(WireOf(display, {FrameKind::Cells}).back(), textWire + " " + HexBytes(status));
            }
        }
        EXPECT_EQ(BrlTerminate(), "BrlTerminate 0");
        EXPECT_EQ(Command("unload", "unload"), "unload ok");
    }
}

}
