/*
 * Looks up Wine's path conversion in kernel32 at run time and falls back to the given path when a
 * step fails.
 */
#include "HostPaths.h"

#include <windows.h>

namespace {

typedef WCHAR*(CDECL* WineGetDosFileNameFn)(const char* unixName);

} // namespace

std::string HostPaths::ToWindows(const std::string& path)
{
    if (path.empty() || path[0] != '/') return path;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return path;
    auto convert = reinterpret_cast<WineGetDosFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
    if (convert == nullptr) return path;
    WCHAR* wide = convert(path.c_str());
    if (wide == nullptr) return path;
    std::string result = path;
    // The length -1 makes the size include the closing null, which is cut off below; a size of 1
    // is an empty name and keeps the original path.
    int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
        std::string converted(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide, -1, &converted[0], size, nullptr, nullptr);
        converted.resize(static_cast<size_t>(size - 1));
        result = converted;
    }
    HeapFree(GetProcessHeap(), 0, wide);
    return result;
}
