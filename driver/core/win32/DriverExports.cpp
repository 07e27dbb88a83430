// The eight functions the host calls. Each reaches the one driver object's session, which
// serialises them against the watchdog.
#include <windows.h>

#include "CPeltoBrailleDriver.h"
#include "DriverLog.h"
#include "JfwTypes.h"

namespace {
// Each Brl function below fetches the session through this call, while DllMain leaves it alone and
// so does no port work during loading.
DriverSession& Session() { return CPeltoBrailleDriver::TheDriver().Session(); }
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    // Only the process attach matters: the handle is stored once, and thread notifications, which
    // this function ignores anyway, are switched off.
    if (reason == DLL_PROCESS_ATTACH) {
        CPeltoBrailleDriver::SetModuleHandle(module);
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

uint32_t JFW_CDECL BrlInit(const char* portText, JFWKEYFUNC keyFunc)
{
    // Read before the session starts, so that lines logged while it initialises already follow
    // jfw.ini; each BrlInit reads the setting again.
    ReadLogSetting();
    return Session().BrlInit(portText, keyFunc);
}

int JFW_CDECL BrlTerminate(void) { return Session().BrlTerminate(); }

int JFW_CDECL BrlDisplay(const unsigned char* cells, int32_t count) { return Session().BrlDisplay(cells, count); }

int JFW_CDECL BrlDisplayStatus(const unsigned char* cells, int32_t count)
{
    return Session().BrlDisplayStatus(cells, count);
}

int JFW_CDECL BrlClear(void) { return Session().BrlClear(); }

int JFW_CDECL BrlRefresh(void) { return Session().BrlRefresh(); }

int JFW_CDECL BrlSleep(int32_t goToSleep) { return Session().BrlSleep(goToSleep); }

void JFW_CDECL BrlTimer(void) { Session().BrlTimer(); }

}
