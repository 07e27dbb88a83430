// Blendor.exe: merges INI files as its control file says. Usage: Blendor <control file> [/D<name>=<value>...]

#include <windows.h>

#include <string>
#include <vector>

#include "Blendor.h"
#include "Win32FileSystem.h"
#include "Win32Names.h"
#include "Win32Output.h"
#include "Win32ProfileStore.h"

namespace {
// The program's path as it was invoked, made absolute against the current folder. Started
// through the search path by its bare name, the program directory is thus the current
// folder, where such callers keep their control file.
std::string ProgramPath(const wchar_t* invokedAs)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetFullPathNameW(invokedAs, MAX_PATH, path, nullptr);
    return Win32Names::Names((length > 0 && length < MAX_PATH) ? std::wstring(path, length) : std::wstring(invokedAs));
}
} // namespace

// The wide arguments, so that a control file, a folder or a variable value is meant by every
// name, not only by those the ANSI code page holds.
extern "C" int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Win32Names::Names(argv[i]));
    Win32FileSystem files;
    Win32ProfileStore profile;
    Win32Output output;
    Blendor blendor(files, profile, output);
    return blendor.Run(ProgramPath(argc > 0 ? argv[0] : L""), arguments);
}
