#include "WineDriverFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable becomes an empty string, because a std::string must not be built from
    // null.
    return value ? value : "";
}
}

std::vector<uint8_t> Cells(std::initializer_list<uint8_t> head, std::size_t count)
{
    std::vector<uint8_t> cells(count, 0);
    // The copy does not grow the vector, so count must be at least the length of head: {1, 2} with
    // 24 gives two values and 22 zeros.
    std::copy(head.begin(), head.end(), cells.begin());
    return cells;
}

void WineDriverTest::SetUp()
{
    // Without its own prefix a test could reach the machine's serial ports.
    ASSERT_FALSE(Env("WINEPREFIX").empty()) << "run through ctest: WINEPREFIX is not set";
    ASSERT_FALSE(Env("WINE_PORTS").empty()) << "run through ctest: WINE_PORTS is not set";
    std::string pattern = fs::temp_directory_path().string() + "/driver-test-XXXXXX";
    // mkdtemp writes the final name over the X's in pattern, so folder can be taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    hostExe = folder + "/hoststub.exe";
    fs::copy_file(HostStubProcess::HostStubPath(), hostExe);
}

void WineDriverTest::TearDown()
{
    if (host.Running()) {
        host.Close();
        // The transcript and the log are added only to a test that has failed, and must be read
        // before the folder is removed below.
        if (HasFailure()) {
            std::ostringstream transcript;
            for (const std::string& line : host.Transcript()) transcript << "  " << line << "\n";
            std::string log = ReadLog();
            ADD_FAILURE() << "host transcript:\n" << transcript.str() << (log.empty() ? "" : "brldrv.log:\n" + log);
        }
    }
    displays.clear();
    // With an error code remove_all reports a failure here instead of throwing, so a leftover
    // folder does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::string WineDriverTest::PortLink(int com) const { return Env("WINE_PORTS") + "/com" + std::to_string(com); }

displaysim::DisplaySimulator& WineDriverTest::AttachDisplay(int com, const std::string& model, Line line,
                                                           displaysim::Transport transport)
{
    // The old display of this port goes before the new one is built; assigning over it in the map
    // would leave two on the same link for a moment.
    displays.erase(com);
    displaysim::DisplayConfig config = displaysim::DisplayConfig::ForModel(model, PortLink(com));
    config.lineSpeed = line == Line::PortSpeed ? displaysim::DisplayConfig::kLineSpeedOfPort : 0;
    config.transport = transport;
    auto display = std::make_unique<displaysim::DisplaySimulator>(config);
    // The map owns the display. The reference stays good until DetachDisplay, another
    // AttachDisplay for the same port or TearDown.
    auto& ref = *display;
    displays[com] = std::move(display);
    return ref;
}

void WineDriverTest::DetachDisplay(int com) { displays.erase(com); }

void WineDriverTest::SetLogMode(int mode, int byteLog)
{
    // Opening the file empties it, so each call replaces the settings of the one before: a call
    // without byteLog also drops an earlier BrlDrvByteLog.
    std::ofstream ini(folder + "/jfw.ini", std::ios::binary);
    ini << "[BrailleDisplays]\r\nBrlDrvLogging=" << mode << "\r\n";
    if (byteLog) ini << "BrlDrvByteLog=" << byteLog << "\r\n";
}

bool WineDriverTest::LogExists() const { return fs::exists(folder + "/brldrv.log"); }

std::string WineDriverTest::ReadLog() const
{
    std::ifstream in(folder + "/brldrv.log", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WineDriverTest::StartHost(const std::string& model, std::vector<std::string> args)
{
    args.push_back(HostStubProcess::WinePath(HostStubProcess::DriverPath(model)));
    ASSERT_TRUE(host.Start(args, folder + "/wine-stderr.log", hostExe)) << host.Error();
    ASSERT_EQ(host.Expect("load"), "load ok");
}

std::string WineDriverTest::Command(const std::string& line, const std::string& expect)
{
    host.Send(line);
    return host.Expect(expect);
}

std::string WineDriverTest::ShowCell(int value)
{
    char command[32];
    // Two hex digits with no prefix: 10 is sent as "display 0A".
    std::snprintf(command, sizeof command, "display %02X", value);
    return Command(command, "BrlDisplay");
}

void WineDriverTest::WaitForFreeLine()
{
    // The longest frame, 170 bytes, takes 177 ms at 9600 baud.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void WineDriverTest::LosePort(displaysim::DisplaySimulator& display, int first)
{
    WaitForFreeLine();
    display.Unplug();
    for (int i = first; i < first + 6; ++i) ShowCell(i);
}

uint32_t WineDriverTest::Init(const std::string& portText)
{
    std::string answer = Command("init " + portText, "BrlInit ");
    // The number follows the eight characters of "BrlInit ", so "BrlInit 1" gives 1. An answer
    // without that start is recorded as a failure and returns 0 before stoul, which throws when it
    // finds no number.
    if (answer.rfind("BrlInit ", 0) != 0) {
        ADD_FAILURE() << "BrlInit answered: " << answer;
        return 0;
    }
    return static_cast<uint32_t>(std::stoul(answer.substr(8)));
}

std::string WineDriverTest::NextKey(std::chrono::milliseconds timeout)
{
    // Lines that already came are queued behind older ones and served first; the timeout counts
    // only when the queue is empty.
    for (std::string& line : host.TakeKeyLines()) pendingKeys.push_back(std::move(line));
    if (pendingKeys.empty())
        return host.WaitForLine([](const std::string& l) { return l.rfind("JFWKEYFUNC", 0) == 0; }, timeout);
    std::string line = pendingKeys.front();
    pendingKeys.pop_front();
    return line;
}

std::vector<std::string> WineDriverTest::RemainingKeys()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    host.Sync();
    for (std::string& line : host.TakeKeyLines()) pendingKeys.push_back(std::move(line));
    std::vector<std::string> keys(pendingKeys.begin(), pendingKeys.end());
    // Emptied so that a later NextKey does not return the same callbacks again.
    pendingKeys.clear();
    return keys;
}
