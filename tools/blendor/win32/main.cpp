// Blendor.exe: merges INI files as its control file says. Usage: Blendor <control file> [/D<name>=<value>...]

#include <windows.h>

#include <string>
#include <vector>

#include "Blendor.h"
#include "Win32FileSystem.h"
#include "Win32Output.h"
#include "Win32ProfileStore.h"

namespace {
// The running program's own path, also when it was started through the search path
// (then the first argument holds its bare name only).
std::string ProgramPath(const char* invokedAs)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::string(path, length);
    length = GetFullPathNameA(invokedAs, MAX_PATH, path, nullptr);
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
