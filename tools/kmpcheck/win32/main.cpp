// kmpcheck: loads a key-definition file exactly as the drivers do and reports every problem
// with its line, and, if asked, writes the key-map listing. See CheckCommandLine::Usage.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CBralInputKeys.h"
#include "CheckCommandLine.h"
#include "CheckReport.h"
#include "KeyFileCheck.h"
#include "KeyFileName.h"
#include "KeyFileText.h"
#include "KeyMapListing.h"
#include "ModelTable.h"
#include "ProfileDefinitionFile.h"
#include "Win32KeyboardSystem.h"

namespace {

std::string Count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int UsageError(const std::string& message)
{
    std::cerr << "kmpcheck: " << message << "\n" << CheckCommandLine::Usage();
    return CheckCommandLine::kUsage;
}

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(full);
}

// True when both names reach one file (also through another spelling or a link).
bool SameFile(const std::string& a, const std::string& b)
{
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL) return true;
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* names[] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        HANDLE file = CreateFileA(names[i]->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        BOOL ok = GetFileInformationByHandle(file, &info[i]);
        CloseHandle(file);
        if (!ok) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

// The layout to check with: the one of this thread, or the one asked for, loaded for the
// check and let go again if nobody had it loaded.
class CheckLayout {
public:
    explicit CheckLayout(const CheckCommandLine& line)
    {
        if (!line.layoutGiven) {
            layout = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0));
            return;
        }
        HKL before[64];
        int count = GetKeyboardLayoutList(64, before);
        HKL loaded = LoadKeyboardLayoutA(line.layoutId.c_str(), KLF_NOTELLSHELL);
        if (!loaded) return;
        bool known = false;
        for (int i = 0; i < count; ++i) known |= before[i] == loaded;
        if (!known) unload = loaded;
        // A system without that layout gives another one (Wine has only the US layout): the
        // language asked for still picks the table.
        const uintptr_t handle = reinterpret_cast<uintptr_t>(loaded);
        layout =
            (handle & 0xFFFF) == line.language ? handle : (static_cast<uintptr_t>(line.language) << 16 | line.language);
    }
    ~CheckLayout()
    {
        if (unload) UnloadKeyboardLayout(unload);
    }
    CheckLayout(const CheckLayout&) = delete;
    CheckLayout& operator=(const CheckLayout&) = delete;

    uintptr_t layout = 0; // 0 when the layout could not be loaded

private:
    HKL unload = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    const CheckCommandLine line = CheckCommandLine::Parse(argc, argv);
    if (line.help) {
        std::cout << CheckCommandLine::Usage();
        return CheckCommandLine::kClean;
    }
    if (!line.error.empty()) return UsageError(line.error);
    // The profile functions look for a bare name in the Windows folder.
    const std::string full = FullPath(line.file);
    if (full.empty()) return UsageError(line.file + ": path too long");
    if (line.listing && !line.listingFile.empty() && SameFile(FullPath(line.listingFile), full))
        return UsageError("the listing would overwrite the key-definition file " + line.file);
    const CheckLayout layout(line);
    if (!layout.layout) return UsageError("keyboard layout " + line.layoutId + " cannot be loaded");
    // With the listing alone on standard output, everything else goes to standard error.
    std::ostream& out = line.listing && line.listingFile.empty() ? std::cerr : std::cout;

    std::ifstream in(full, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const KeyFileText text(bytes.str());
    ProfileDefinitionFile file{full};
    CheckReport report(line.file, text, [&](const std::string& section) { return file.ReadSection(section.c_str()); });
    report.SetUnicodeFallback(file.ReadInt("Main", "UnicodeFallback", 0) != 0);
    Win32KeyboardSystem keyboard;
    CBralInputKeys keys;
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = layout.layout;
    context.isNtPlatform = Win32KeyboardSystem::IsNtPlatform();
    if (!keys.LoadKeyDefinitions(file, keyboard, report, context)) {
        report.Error(0, "", "file not found");
        report.Print(out);
        return report.ExitCode();
    }
    // The driver it is for: named, or the one the file's name begins with.
    const KeyFileName name(line.file, line.model);
    const ModelInfo* row = name.Model();
    report.Remark(0, "", name.Assumed());
    if (!name.Problem().empty()) report.Warning(0, "", name.Problem());
    KeyFileCheck(text, file, keys, report, row).Run();

    report.Print(out);
    char layoutText[8];
    std::snprintf(layoutText, sizeof layoutText, "%04X", static_cast<unsigned>(layout.layout & 0xFFFF));
    out << line.file << ": layout " << layoutText << ", language table \"" << keys.TableName() << "\", "
        << Count(keys.ChordTable().size(), "chord", "chords") << ", " << Count(report.Errors(), "error", "errors")
        << ", " << Count(report.Warnings(), "warning", "warnings") << "\n";
    out.flush();
    if (line.listing) {
        std::string listing = KeyMapListing::Build(keys, file.LocalTime());
        if (line.listingFile.empty()) {
            _setmode(_fileno(stdout), _O_BINARY);
            std::fwrite(listing.data(), 1, listing.size(), stdout);
            std::fflush(stdout);
        } else {
            std::ofstream listingOut(line.listingFile, std::ios::binary);
            listingOut.write(listing.data(), static_cast<std::streamsize>(listing.size()));
            if (!listingOut) {
                std::cerr << "kmpcheck: cannot write " << line.listingFile << "\n";
                return CheckCommandLine::kErrors;
            }
        }
    }
    return report.ExitCode();
}
