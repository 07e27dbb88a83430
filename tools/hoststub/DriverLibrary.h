#pragma once
// A driver DLL loaded by path, with its eight exports resolved by name.

#include <windows.h>

#include <string>

#include "JfwTypes.h"

struct DriverExports {
    BrlInitFn BrlInit = nullptr;
    BrlTerminateFn BrlTerminate = nullptr;
    BrlDisplayFn BrlDisplay = nullptr;
    BrlDisplayStatusFn BrlDisplayStatus = nullptr;
    BrlClearFn BrlClear = nullptr;
    BrlRefreshFn BrlRefresh = nullptr;
    BrlSleepFn BrlSleep = nullptr;
    BrlTimerFn BrlTimer = nullptr;
};

class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary() = default; // a driver stays loaded until `unload` or the process ends
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // 0 on success, else the system error code; a DLL without all eight exports is not
    // kept (ERROR_PROC_NOT_FOUND, the first missing name in `missingExport`).
    DWORD Load(const std::string& path, std::string& missingExport);
    void Unload();

    bool Loaded() const { return module_ != nullptr; }
    const DriverExports& Exports() const { return exports_; }

private:
    HMODULE module_ = nullptr;
    DriverExports exports_;
};
