// displayfinder.exe under Wine against simulated displays behind COM1 to COM9: each model
// identified as its one driver, or the short list the line cannot settle, in two runs of
// the program that listen on several displays at once; and no byte written to a port that
// neither was asked to be queried nor answered as a modular display.

#include "HostStubProcess.h"
#include "DisplaySimulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using displaysim::DisplaySimulator;
using displaysim::KeyMessage;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string FinderPath()
{
    const std::string dist = Env("DIST_DIR").empty() ? Env("DIST_ROOT") + "/win64" : Env("DIST_DIR");
    return dist + "/displayfinder.exe";
}

struct Display {
    const char* model;
    bool key11;           // the user presses key 11 as well, as the finder asks for the pairs
    const char* expected; // the finder's line about the port's driver(s)
};

class FinderWineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Env("WINEPREFIX").empty()) << "run through ctest: WINEPREFIX is not set";
        ASSERT_FALSE(Env("WINE_PORTS").empty()) << "run through ctest: WINE_PORTS is not set";
    }

    DisplaySimulator& Attach(int com, const std::string& model)
    {
        const std::string link = Env("WINE_PORTS") + "/com" + std::to_string(com);
        displays[com] = std::make_unique<DisplaySimulator>(displaysim::DisplayConfig::ForModel(model, link));
        return *displays[com];
    }

    // The user's part: the rightmost routing key, then dot 1 (and key 11).
    static void Press(DisplaySimulator& display, const ModelInfo& model, bool key11)
    {
        if (model.protocol == DeviceProtocol::Module) {
            display.ModuleRoute(model.textCells);
            return;
        }
        display.Route(model.textCells);
        display.PressKey(KeyMessage::Msg33, 1);
        display.ReleaseKey(KeyMessage::Msg33, 1);
        if (key11) {
            display.PressKey(KeyMessage::Msg33, 11);
            display.ReleaseKey(KeyMessage::Msg33, 11);
        }
    }

    // Starts the finder, presses the keys of every display once it listens, and returns
    // its whole output and exit code.
    std::string Run(const std::vector<std::string>& args, const std::map<int, Display>& setup, int& exitCode)
    {
        HostStubProcess finder;
        EXPECT_TRUE(finder.Start(args, "/dev/null", FinderPath())) << finder.Error();
        const std::string said = finder.Expect("Switch the display on.", std::chrono::seconds(60));
        EXPECT_EQ(said.rfind("Switch the display on.", 0), 0u) << Transcript(finder);
        for (const auto& [com, display] : setup)
            if (display.expected != nullptr) Press(*displays.at(com), *FindModel(display.model), display.key11);
        while (finder.ReadLine(std::chrono::seconds(60))) {
        }
        exitCode = finder.Close();
        return Transcript(finder);
    }

    static std::string Transcript(const HostStubProcess& process)
    {
        std::string text;
        for (const std::string& line : process.Transcript()) text += line + "\n";
        return text;
    }

    std::map<int, std::unique_ptr<DisplaySimulator>> displays;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Nine single-unit displays at once: the unique cell counts settle, the pairs of one cell
// count settle with key 11, and stay an honest short list without it.
TEST_F(FinderWineTest, SingleUnitDisplaysOnNinePorts)
{
    const std::map<int, Display> setup = {
        {1, {"ste12drv", false, "COM1: the driver is ste12drv.kvd, for 12 cells."}},
        {2, {"smo18drv", false, "COM2: the driver is smo18drv.kvd, for 18 cells."}},
        {3, {"ska24drv", true, "COM3: the driver is ska24drv.kvd, for 24 cells."}},
        {4, {"sdi24drv", false, "COM4: the drivers that fit are ska24drv.kvd and sdi24drv.kvd."}},
        {5, {"ska32drv", false, "COM5: the drivers that fit are ska32drv.kvd and sru32drv.kvd."}},
        {6, {"sru32drv", false, "COM6: the drivers that fit are ska32drv.kvd and sru32drv.kvd."}},
        {7, {"ska40drv", true, "COM7: the driver is ska40drv.kvd, for 40 cells."}},
        {8, {"sru40drv", false, "COM8: the drivers that fit are ska40drv.kvd and sru40drv.kvd."}},
        {9, {"sru64drv", false, "COM9: the driver is sru64drv.kvd, for 64 cells."}},
    };
    std::vector<std::string> args;
    for (const auto& [com, display] : setup) {
        Attach(com, display.model);
        args.push_back("COM" + std::to_string(com));
    }
    args.insert(args.end(), {"--seconds", "6"});
    int exitCode = -2;
    const std::string text = Run(args, setup, exitCode);
    for (const auto& [com, display] : setup)
        EXPECT_TRUE(Has(text, display.expected)) << display.expected << "\n" << text;
    EXPECT_TRUE(Has(text, "In the screen reader's braille settings, choose ska24drv.kvd and the port COM3.")) << text;
    EXPECT_TRUE(Has(text, "The question that settles it: does the display have keys 11 to 16")) << text;
    EXPECT_TRUE(Has(text, "COM4: 24 cells. If the display has keys 11 to 16 after its ten braille keys, press one of "
                          "them now."))
        << text;
    EXPECT_EQ(exitCode, 0) << text;
    // Listening only: not a byte went to a single-unit display.
    for (const auto& [com, display] : displays) EXPECT_TRUE(display->ReceivedBytes().empty()) << "COM" << com;
}

// The 80-cell single unit and both modular displays beside a silent display and a port
// without a display. A modular display is asked for its modules once it has sent a block; the others
// get nothing.
TEST_F(FinderWineTest, ModularDisplaysAreAskedOnlyOnceTheyAnswered)
{
    const std::map<int, Display> setup = {
        {1, {"sru80drv", false, "COM1: the driver is sru80drv.kvd, for 80 cells and 4 status cells."}},
        {2, {"slo64drv", false, "COM2: the driver is slo64drv.kvd, for 64 cells and 4 status cells."}},
        {3, {"slo80drv", false, "COM3: the driver is slo80drv.kvd, for 80 cells and 4 status cells."}},
        {4, {"sru40drv", false, nullptr}}, // switched on, but nobody presses a key
    };
    for (const auto& [com, display] : setup) Attach(com, display.model);
    int exitCode = -2;
    const std::string text = Run({"COM1", "COM2", "COM3", "COM4", "COM5", "--seconds", "20"}, setup, exitCode);
    for (const auto& [com, display] : setup)
        if (display.expected != nullptr) EXPECT_TRUE(Has(text, display.expected)) << display.expected << "\n" << text;
    EXPECT_TRUE(Has(text, "Serial ports on this PC:")) << text;
    EXPECT_TRUE(Has(text, "COM4, free.")) << text;
    EXPECT_EQ(Count(text, "COM5, not there now."), 2) << text; // listed, then not opened
    EXPECT_TRUE(Has(text, "Listening on COM1, COM2, COM3, and COM4 for 20 seconds.")) << text;
    EXPECT_TRUE(Has(text, "COM2: asking the display for its modules.")) << text;
    EXPECT_TRUE(Has(text, "COM4: no display answered.")) << text;
    EXPECT_EQ(exitCode, 0) << text;
    EXPECT_TRUE(displays.at(1)->ReceivedBytes().empty());
    EXPECT_TRUE(displays.at(4)->ReceivedBytes().empty());
    EXPECT_FALSE(displays.at(2)->ReceivedBytes().empty());
}

// Reads a file the finder wrote: name, then contents, of every entry of a zip, as Python's
// zipfile reads them (which checks their CRCs).
std::string ZipContents(const std::string& path)
{
    const std::string command =
        "python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist(): print('==', i.filename); print(z.read(i).decode('latin-1'))\" '" +
        path + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        if (pclose(pipe) != 0) out += "<reader failed>";
    }
    return out;
}

// --collect on a screen reader's folder whose log went to the VirtualStore as well.
TEST(FinderCollectWineTest, PutsLogsKeyFilesAndVersionsIntoOneZip)
{
    namespace fs = std::filesystem;
    ASSERT_FALSE(Env("WINEPREFIX").empty()) << "run through ctest: WINEPREFIX is not set";
    std::string pattern = fs::temp_directory_path().string() + "/finder-collect-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string dist = fs::path(FinderPath()).parent_path().string();
    fs::copy_file(dist + "/ska24drv.kvd", folder / "ska24drv.kvd");
    fs::copy_file(dist + "/sru40drv.kvd", folder / "sru40drv.kvd");
    std::ofstream(folder / "ska24drv.kmp") << "[VkeyMapping]\r\n1=B1\r\n";
    std::ofstream(folder / "jfw.ini") << "[BrailleDisplays]\r\nBrlDrvLogging=1\r\nBrlDrvByteLog=1\r\n";
    std::ofstream(folder / "brldrv.log") << "the folder's log\r\n";
    // Windows keeps a protected folder's writes under the user's local application data.
    const char* user = std::getenv("USER");
    const fs::path store = fs::path(Env("WINEPREFIX")) / "drive_c/users" / (user ? user : "root") /
                           "AppData/Local/VirtualStore" / folder.relative_path();
    fs::create_directories(store);
    std::ofstream(store / "brldrv.log") << "the VirtualStore's log\r\n";
    const fs::path out = folder / "out";
    fs::create_directories(out);

    HostStubProcess finder;
    ASSERT_TRUE(finder.Start(
        {"--collect", HostStubProcess::WinePath(folder.string()), "--to", HostStubProcess::WinePath(out.string())},
        "/dev/null", FinderPath()))
        << finder.Error();
    while (finder.ReadLine(std::chrono::seconds(60))) {
    }
    EXPECT_EQ(finder.Close(), 0);
    std::string said;
    for (const std::string& line : finder.Transcript()) said += line + "\n";

    std::vector<fs::path> zips;
    for (const auto& entry : fs::directory_iterator(out)) zips.push_back(entry.path());
    ASSERT_EQ(zips.size(), 1u) << said;
    const std::string zipName = zips.front().filename().string();
    EXPECT_EQ(zipName.rfind("braille-support-", 0), 0u) << zipName;
    EXPECT_TRUE(Has(said, "The zip file is " + HostStubProcess::WinePath(out.string()) + "\\" + zipName + ".")) << said;
    EXPECT_TRUE(Has(said, "It holds 2 driver versions, 2 logs, and the finder's answer.")) << said;

    const std::string contents = ZipContents(zips.front().string());
    const std::string bits = Env("WINDOWS_BUILD") == "win32" ? "32-bit" : "64-bit";
    for (const std::string& part : {
             std::string("== ska24drv.kmp\n[VkeyMapping]"),
             std::string("== brldrv.log\nthe folder's log"),
             std::string("== VirtualStore-brldrv.log\nthe VirtualStore's log"),
             "Driver ska24drv.kvd: version " + std::string(""),
             ", " + bits + ", with its key-definition file.",
             ", " + bits + ", no key-definition file.",
             std::string("jfw.ini: BrlDrvByteLog=1, byte lines without what the user read or typed."),
             std::string("The display finder said:"),
         })
        EXPECT_TRUE(Has(contents, part)) << part << "\n" << contents;
    EXPECT_TRUE(Has(contents, "(commit ")) << "the product version names the commit\n" << contents;

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(fs::path(Env("WINEPREFIX")) / "drive_c/users" / (user ? user : "root") /
                       "AppData/Local/VirtualStore" / *folder.relative_path().begin(),
                   ignored);
}

} // namespace
