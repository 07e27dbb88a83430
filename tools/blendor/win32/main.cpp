// Blendor.exe: merges INI files as its control file says. Usage: Blendor <control file> [/D<name>=<value>...]

#include <windows.h>

#include <string>
#include <vector>

#include "Blendor.h"
#include "Win32FileSystem.h"
#include "Win32Output.h"
#include "Win32ProfileStore.h"

namespace {
// The program's path as it was invoked, made absolute against the current folder. Started
// through the search path by its bare name, the program directory is thus the current
// folder, where such callers keep their control file.
std::string ProgramPath(const char* invokedAs)
{
    char path[MAX_PATH];
    DWORD length = GetFullPathNameA(invokedAs, MAX_PATH, path, nullptr);
    return (length > 0 && length < MAX_PATH) ? std::string(path, length) : std::string(invokedAs);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    Win32FileSystem files;
    Win32ProfileStore profile;
    Win32Output output;
    Blendor blendor(files, profile, output);
    return blendor.Run(ProgramPath(argc > 0 ? argv[0] : ""), arguments);
}
