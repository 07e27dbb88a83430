// The eight functions the host calls. Each reaches the one driver object; calls that touch
// the device are serialised against the watchdog.
#include <windows.h>

#include "CPeltoBrailleDriver.h"
#include "DriverLog.h"
#include "JfwTypes.h"

namespace {
CPeltoBrailleDriver& Driver() { return CPeltoBrailleDriver::TheDriver(); }
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        CPeltoBrailleDriver::SetModuleHandle(module);
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

uint32_t JFW_CDECL BrlInit(const char* portText, JFWKEYFUNC keyFunc)
{
    ReadLogSetting();
    if (LogMode) LogMessage("BrlInit: PortInfo: %s", portText ? portText : "");
    CPeltoBrailleDriver::HostCall call;
    if (!Driver().Init(portText, keyFunc)) {
        if (LogMode) LogMessage("BrlInit: returns 0");
        return 0;
    }
    uint32_t result = static_cast<uint32_t>(Driver().GetTextCellCount()) +
                      256u * static_cast<uint32_t>(Driver().GetStatusCellCount());
    if (LogMode) LogMessage("BrlInit: returns %u", result);
    return result;
}

int JFW_CDECL BrlTerminate(void)
{
    Driver().Terminate();
    if (LogMode) LogMessage("BrlTerminate: returns 0");
    return 0;
}

int JFW_CDECL BrlDisplay(const unsigned char* cells, int32_t count)
{
    CPeltoBrailleDriver::HostCall call;
    return Driver().Display(cells, count);
}

int JFW_CDECL BrlDisplayStatus(const unsigned char* cells, int32_t count)
{
    CPeltoBrailleDriver::HostCall call;
    return Driver().DisplayStatus(cells, count);
}

int JFW_CDECL BrlClear(void)
{
    CPeltoBrailleDriver::HostCall call;
    return Driver().Clear();
}

int JFW_CDECL BrlRefresh(void)
{
    CPeltoBrailleDriver::HostCall call;
    return Driver().Refresh();
}

int JFW_CDECL BrlSleep(int32_t goToSleep)
{
    if (LogMode) LogMessage("BrlSleep: entry fGotoSleep: %u", static_cast<unsigned>(goToSleep));
    int result;
    {
        CPeltoBrailleDriver::HostCall call;
        result = Driver().Sleep(goToSleep);
    }
    if (LogMode) LogMessage("BrlSleep: returns %u", static_cast<unsigned>(result));
    return result;
}

void JFW_CDECL BrlTimer(void)
{
    CPeltoBrailleDriver::HostCall call;
    Driver().Timer();
}

}
