// Times one merge of a source into a destination INI file of N entries each under the
// rule "[] = replace" (adds and replaces, as crudini --merge does), for N = 5,000, 50,000
// and 200,000: the engine natively (processor time, the best of seven runs taken in turn with the other sizes, with its trace formatted), Blendor.exe
// end to end under Wine, crudini --merge; then how the engine's cost grows from 50,000 to
// 200,000 entries and how far crudini is behind at 50,000.
// Prints its figures; asserts nothing about time.
//
// Usage: blendor_bench --exe <Blendor.exe> --work <scratch folder> [--sizes 5000,50000]
//        [--no-wine] [--no-crudini]
// Wine needs WINEPREFIX (and a running wineserver for start-up to be cheap).

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "IniFormat.h"
#include "IniList.h"
#include "RuleEngine.h"
#include "RuleLine.h"
#include "SystemOutput.h"
#include "TextFile.h"

namespace {

// Sections of 100 keys. The destination holds sections 0 .. n/100 - 1; the source starts
// halfway, so half its entries replace values and half arrive in new sections.
std::string MakeIni(size_t entries, size_t firstSection, const char* valuePrefix)
{
    std::string text;
    const size_t sections = entries / 100;
    for (size_t s = firstSection; s < firstSection + sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (size_t k = 0; k < 100; ++k)
            text += "Key" + std::to_string(k) + "=" + valuePrefix + std::to_string(s * 100 + k) + "\r\n";
    }
    return text;
}

class NullOutput : public SystemOutput {
public:
    void ToConsole(const std::string&) override {}
    void ToDebugger(const std::string&) override {}
};

// Engine alone: read both files from memory, apply the rule, render. Returns the bytes.
// Timed in processor time, which other work on a shared machine disturbs less.
std::string MergeNatively(const std::string& source, const std::string& dest, double& seconds)
{
    const std::clock_t start = std::clock();
    IniList src, dst;
    TextFile file;
    file.Assign(source);
    IniFormat::Load(file, src);
    file.Assign(dest);
    IniFormat::Load(file, dst);
    NullOutput output;
    Reporter report(output);
    RuleEngine engine(report, 1, nullptr, "dest.ini");
    engine.Apply(RuleLine::Parse("[] = replace"), 1, src, dst);
    std::string written = IniFormat::Render(dst);
    seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    std::string exe, work;
    std::vector<size_t> sizes = {5000, 50000, 200000};
    bool wine = true, crudini = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--exe" && i + 1 < argc)
            exe = argv[++i];
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else if (arg == "--no-wine")
            wine = false;
        else if (arg == "--no-crudini")
            crudini = false;
        else if (arg == "--sizes" && i + 1 < argc) {
            sizes.clear();
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ',')) sizes.push_back(std::stoul(item));
        } else {
            std::cerr << "usage: blendor_bench --exe <Blendor.exe> --work <folder> [--sizes a,b] [--no-wine] "
                         "[--no-crudini]\n";
            return 2;
        }
    }
    if (work.empty() || (wine && exe.empty())) {
        std::cerr << "blendor_bench: --work and (unless --no-wine) --exe are needed\n";
        return 2;
    }
    std::system(("mkdir -p '" + work + "'").c_str());
    if (wine) {
        std::system(("cp '" + exe + "' '" + work + "/Blendor.exe'").c_str());
        WriteFile(work + "/replace.rul", "[] = replace\r\n");
        WriteFile(work + "/ctl.txt", "[MERGE]\r\nSrc:src.ini;Dest:dest.ini;Rule:replace.rul\r\n");
        double start = RunTimed("cd '" + work + "' && wine Blendor.exe >/dev/null 2>&1 || true");
        std::printf("wine start of Blendor.exe without arguments: %.3f s\n", start);
    }

#if defined(__GLIBC__)
    // Freed memory is kept for the next run instead of going back to the system: the
    // later runs of every size then find it there, and the best run is
    // the engine's own cost, not that of the system handing out fresh pages, which the
    // largest size would otherwise pay on every run and the smaller ones not.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
    // One untimed merge first, so that the first size does not pay for a cold heap and cache.
    {
        double ignored = 0;
        MergeNatively(MakeIni(5000, 25, "new"), MakeIni(5000, 0, "old"), ignored);
    }
    std::printf("%10s %14s %10s %16s %16s\n", "entries", "engine CPU [s]", "[us/entry]", "Blendor.exe [s]",
                "crudini [s]");
    // The engine's runs go round the sizes, seven times, and each size's best counts: the
    // machine is shared and its speed drifts, and every size then meets the same moments.
    struct Size {
        size_t Entries;
        std::string Source;
        std::string Dest;
        std::string Merged;
        double Best = 1e9;
    };
    std::vector<Size> runs;
    for (size_t n : sizes) runs.push_back({n, MakeIni(n, n / 200, "new"), MakeIni(n, 0, "old"), std::string()});
    for (int round = 0; round < 7; ++round) {
        for (Size& size : runs) {
            double seconds = 0;
            size.Merged = MergeNatively(size.Source, size.Dest, seconds);
            if (seconds < size.Best) size.Best = seconds;
        }
    }

    std::map<size_t, double> engineBySize;
    std::map<size_t, double> peerBySize;
    for (const Size& size : runs) {
        const size_t n = size.Entries;
        const std::string& source = size.Source;
        const std::string& dest = size.Dest;
        const std::string& merged = size.Merged;
        const double native = size.Best;

        double blendor = -1;
        if (wine) {
            WriteFile(work + "/src.ini", source);
            WriteFile(work + "/dest.ini", dest);
            blendor = RunTimed("cd '" + work + "' && wine Blendor.exe ctl.txt >/dev/null 2>&1");
            if (ReadFile(work + "/dest.ini") != merged)
                std::cerr << "  Blendor.exe wrote other bytes than the engine\n";
        }
        double peer = -1;
        if (crudini) {
            WriteFile(work + "/peer-src.ini", source);
            WriteFile(work + "/peer-dest.ini", dest);
            peer = RunTimed("crudini --merge '" + work + "/peer-dest.ini' < '" + work + "/peer-src.ini'");
        }
        std::printf("%10zu %14.3f %10.2f", n, native, native * 1e6 / static_cast<double>(n));
        if (blendor >= 0)
            std::printf(" %16.3f", blendor);
        else
            std::printf(" %16s", "-");
        if (peer >= 0)
            std::printf(" %16.3f", peer);
        else
            std::printf(" %16s", "-");
        std::printf("\n");
        std::fflush(stdout);
        engineBySize[n] = native;
        if (peer >= 0) peerBySize[n] = peer;
    }
    // The figures the merge is held to: the cost growing no faster than the file, and the
    // distance to crudini.
    if (engineBySize.count(50000) && engineBySize.count(200000) && engineBySize[50000] > 0)
        std::printf("engine 200,000 / 50,000 entries: %.2f times\n", engineBySize[200000] / engineBySize[50000]);
    if (engineBySize.count(50000) && peerBySize.count(50000) && engineBySize[50000] > 0)
        std::printf("crudini / engine at 50,000 entries: %.0f times\n", peerBySize[50000] / engineBySize[50000]);
    return 0;
}
