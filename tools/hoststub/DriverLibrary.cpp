/*
 * Loads a driver DLL and resolves its exports through a table that pairs each name with the offset
 * of its pointer in DriverExports. Load fills a local copy first and stores the module and the
 * pointers together only after the last name was found, so a failed load leaves the object as it
 * was.
 */
#include "DriverLibrary.h"

#include <cstddef>

namespace {

struct ExportSlot {
    const char* name;
    size_t offset; // of the function pointer in DriverExports
};

const ExportSlot kExportSlots[] = {
    {"BrlInit", offsetof(DriverExports, BrlInit)},
    {"BrlTerminate", offsetof(DriverExports, BrlTerminate)},
    {"BrlDisplay", offsetof(DriverExports, BrlDisplay)},
    {"BrlDisplayStatus", offsetof(DriverExports, BrlDisplayStatus)},
    {"BrlClear", offsetof(DriverExports, BrlClear)},
    {"BrlRefresh", offsetof(DriverExports, BrlRefresh)},
    {"BrlSleep", offsetof(DriverExports, BrlSleep)},
    {"BrlTimer", offsetof(DriverExports, BrlTimer)},
};

} // namespace

DWORD DriverLibrary::Load(const std::string& path, std::string& missingExport)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        // Read before another API call can overwrite it; a zero code becomes ERROR_MOD_NOT_FOUND,
        // since 0 means success to the caller.
        DWORD error = GetLastError();
        return error != 0 ? error : ERROR_MOD_NOT_FOUND;
    }
    DriverExports exports;
    for (const ExportSlot& slot : kExportSlots) {
        FARPROC proc = GetProcAddress(module, slot.name);
        if (proc == nullptr) {
            missingExport = slot.name;
            FreeLibrary(module);
            return ERROR_PROC_NOT_FOUND;
        }
        *reinterpret_cast<FARPROC*>(reinterpret_cast<char*>(&exports) + slot.offset) = proc;
    }
    module_ = module;
    exports_ = exports;
    return 0;
}

void DriverLibrary::Unload()
{
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    exports_ = DriverExports();
}
