// Times the merge of a window-class table of N classes into one of N classes (10,000 by
// default): half of the source classes correspond to destination classes (texts in
// another letter case), half are new; every class has flags, and every tenth a section
// with colours and a cursor offset. The engine natively (read, merge, write in memory)
// and Blendor.exe end to end under Wine. Prints its figures; asserts nothing about time.
//
// Usage: blendor_class_bench --exe <Blendor.exe> --work <scratch folder> [--classes N] [--no-wine]
// Wine needs WINEPREFIX (and a running wineserver for start-up to be cheap).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "BenchFiles.h"
#include "ClassTable.h"
#include "ClassTableFormat.h"
#include "ClassTableMerge.h"
#include "FileSystem.h"
#include "MergeContext.h"
#include "ProfileStore.h"
#include "Reporter.h"
#include "SystemOutput.h"
#include "TextFile.h"

namespace {

// Room for every class of the merged table: a new ID above it would be reported.
constexpr unsigned kMaxClassId = 100000;

// Classes first, then their flags and sections, as a user's table might be laid out.
std::string MakeTable(size_t classes, size_t firstId, size_t firstName, bool upper)
{
    const char* flags[] = {"NoText", "EditWindow", "ToolBar", "NoCaret"};
    std::string lists[4];
    std::string text = "[CLASSID]\r\nMAXCLASSID=" + std::to_string(kMaxClassId) + "\r\n";
    std::string sections;
    for (size_t i = 0; i < classes; ++i) {
        const size_t id = firstId + i;
        const size_t name = firstName + i;
        if (i % 7 == 0) text += "; Klasse " + std::to_string(name) + "\r\n";
        text += std::to_string(id) + "=" + (upper ? "WINDOWCLASS" : "WindowClass") + std::to_string(name) + ",Program" +
                std::to_string(name % 100) + "\r\n";
        std::string& list = lists[name % 4];
        list += (list.empty() ? "" : ",") + std::to_string(id);
        if (i % 10 == 0)
            sections += "[" + std::to_string(id) +
                        "]\r\nForegroundColor0=0x00ff00\r\nBackgroundColor0=" + std::to_string(name) +
                        "\r\nMoveCursorX=1\r\n";
    }
    text += "[CLASSINFO]\r\n";
    for (int f = 0; f < 4; ++f) text += std::string(flags[f]) + "=" + lists[f] + "\r\n";
    return text + sections;
}

class NullOutput : public SystemOutput {
public:
    void ToConsole(const std::string&) override {}
    void ToDebugger(const std::string&) override {}
};

// The engine's merge never reaches these: it gets its tables from memory.
class NoFiles : public FileSystem {
public:
    bool LoadFile(const std::string&, std::string&, uint32_t&) override { return false; }
    std::unique_ptr<OutputFile> CreateOutputFile(const std::string&) override { return nullptr; }
    bool FileExists(const std::string&) override { return false; }
    FileProperties Inspect(const std::string&) override { return FileProperties(); }
    bool MakeDirectory(const std::string&) override { return false; }
    bool ListFolder(const std::string&, std::vector<FolderItem>&) override { return false; }
    std::string FinalPath(const std::string&, FileProperties&) override { return std::string(); }
    bool WriteNew(const std::string&, const std::string&, uint32_t&) override { return false; }
    bool Overwrite(const std::string&, const std::string&, uint32_t&) override { return false; }
    bool Replace(const std::string&, const std::string&, const std::string&, uint32_t&) override { return false; }
    bool Move(const std::string&, const std::string&, bool, uint32_t&) override { return false; }
    bool Remove(const std::string&) override { return false; }
};

class NoProfile : public ProfileStore {
public:
    unsigned ReadInt(const std::string&, const std::string&, unsigned fallback, const std::string&) override
    {
        return fallback;
    }
    std::string ReadSection(const std::string&, const std::string&) override { return std::string(); }
    uint32_t WriteKey(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return 0;
    }
    uint32_t DeleteKey(const std::string&, const std::string&, const std::string&) override { return 0; }
    uint32_t DeleteSection(const std::string&, const std::string&) override { return 0; }
};

std::string MergeNatively(const std::string& source, const std::string& dest, double& seconds)
{
    NoFiles files;
    NoProfile profile;
    NullOutput output;
    Reporter report(output);
    MergeContext context{files, profile, report, std::string(), 1, {}, {}};
    const auto start = std::chrono::steady_clock::now();
    ClassTable src, dst;
    TextFile file;
    file.EndLinesAtLf(true);
    file.Assign(dest);
    ClassTableFormat::Load(file, dst);
    file.Assign(source);
    ClassTableFormat::Load(file, src);
    ClassTableMerge(context).MergeTables(src, dst, "dest.ini", kMaxClassId);
    std::string written = ClassTableFormat::Render(dst, kMaxClassId);
    seconds = SecondsSince(start);
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    std::string exe, work;
    size_t classes = 10000;
    bool wine = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--exe" && i + 1 < argc)
            exe = argv[++i];
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "--classes" && i + 1 < argc)
            classes = std::stoul(argv[++i]);
        else if (arg == "--no-wine")
            wine = false;
        else {
            std::cerr << "usage: blendor_class_bench --exe <Blendor.exe> --work <folder> [--classes N] [--no-wine]\n";
            return 2;
        }
    }
    if (work.empty() || (wine && exe.empty())) {
        std::cerr << "blendor_class_bench: --work and (unless --no-wine) --exe are needed\n";
        return 2;
    }
    // The source's IDs and names start halfway through the destination's.
    const std::string dest = MakeTable(classes, 51, 0, false);
    const std::string source = MakeTable(classes, 51 + classes / 3, classes / 2, true);

    double native = 0;
    const std::string merged = MergeNatively(source, dest, native);
    std::printf("class table merge, %zu classes into %zu\n", classes, classes);
    std::printf("  engine, natively (read both, merge, write in memory): %.3f s\n", native);
    if (!wine) return 0;

    std::system(("mkdir -p '" + work + "'").c_str());
    std::system(("cp '" + exe + "' '" + work + "/Blendor.exe'").c_str());
    WriteFile(work + "/class-ctl.txt", "[CLASS_INI]\r\nSrc:class-src.ini;Dest:class-dest.ini\r\n");
    WriteFile(work + "/class-src.ini", source);
    WriteFile(work + "/class-dest.ini", dest);
    const double blendor = RunTimed("cd '" + work + "' && wine Blendor.exe class-ctl.txt >/dev/null 2>&1");
    if (ReadFile(work + "/class-dest.ini") != merged) std::cerr << "  Blendor.exe wrote other bytes than the engine\n";
    std::printf("  Blendor.exe under Wine, end to end: %.3f s\n", blendor);
    return 0;
}
