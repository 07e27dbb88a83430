// A driver-shaped DLL for testing hoststub.exe itself: each answer tells what the host
// handed over, so a test can see exactly what reached the exports.
//   BrlInit          0x80000000 + length of the port text; 0 for a null pointer
//   BrlDisplay(+Status)  sum of the `count` cells; the count itself when negative;
//                    kNullCells for a null pointer; count kCrashCount writes through null
//   BrlClear 11, BrlRefresh 12 (and 200 ms later, from another thread, a posted message
//   whose handling calls the key callback 0x800000AA 7), BrlSleep flag + 1000,
//   BrlTerminate 13, BrlTimer calls the key callback 0x800000BB <timer calls so far>
//   WM_POWERBROADCAST to its window: init generation * 1000 + event

#include <windows.h>

#include <cstring>

#include "JfwTypes.h"

namespace {

const char kWindowClass[] = "PeltoJfwDrvWindow";
const UINT kLaterMessage = WM_APP + 10;
const int kNullCells = -1000000;
const int32_t kCrashCount = -12345;
const int kMaxWindows = 16;

HINSTANCE g_module;
JFWKEYFUNC g_keyFunc;
HWND g_windows[kMaxWindows];
int g_windowCount;
LONG_PTR g_generation;
uint32_t g_timerCalls;
HANDLE g_laterThread;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_POWERBROADCAST:
        return GetWindowLongPtrA(window, GWLP_USERDATA) * 1000 + static_cast<LRESULT>(wParam);
    case kLaterMessage:
        if (g_keyFunc != nullptr) g_keyFunc(0x800000AAu, static_cast<uint32_t>(wParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

DWORD WINAPI PostLater(void* window)
{
    Sleep(200);
    PostMessageA(static_cast<HWND>(window), kLaterMessage, 7, 0);
    return 0;
}

int SumCells(const unsigned char* cells, int32_t count)
{
    if (cells == nullptr) return kNullCells;
    if (count == kCrashCount) *static_cast<volatile int*>(nullptr) = 1;
    if (count < 0) return count;
    int sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += cells[i];
    return sum;
}

void WaitForLater()
{
    if (g_laterThread == nullptr) return;
    WaitForSingleObject(g_laterThread, 2000);
    CloseHandle(g_laterThread);
    g_laterThread = nullptr;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = module;
    return TRUE;
}

uint32_t JFW_CDECL BrlInit(const char* portText, JFWKEYFUNC keyFunc)
{
    g_keyFunc = keyFunc;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &ProbeWindowProc;
    windowClass.hInstance = g_module;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  g_module, nullptr);
    if (window != nullptr && g_windowCount < kMaxWindows) {
        SetWindowLongPtrA(window, GWLP_USERDATA, ++g_generation);
        g_windows[g_windowCount++] = window;
    }
    return portText != nullptr ? 0x80000000u + static_cast<uint32_t>(std::strlen(portText)) : 0;
}

int JFW_CDECL BrlTerminate(void)
{
    WaitForLater();
    for (int i = 0; i < g_windowCount; ++i) DestroyWindow(g_windows[i]);
    g_windowCount = 0;
    UnregisterClassA(kWindowClass, g_module);
    g_keyFunc = nullptr;
    return 13;
}

int JFW_CDECL BrlDisplay(const unsigned char* cells, int32_t count)
{
    return SumCells(cells, count);
}

int JFW_CDECL BrlDisplayStatus(const unsigned char* cells, int32_t count)
{
    return SumCells(cells, count);
}

int JFW_CDECL BrlClear(void)
{
    return 11;
}

int JFW_CDECL BrlRefresh(void)
{
    WaitForLater();
    if (g_windowCount > 0)
        g_laterThread = CreateThread(nullptr, 0, &PostLater, g_windows[g_windowCount - 1], 0, nullptr);
    return 12;
}

int JFW_CDECL BrlSleep(int32_t goToSleep)
{
    return static_cast<int>(static_cast<uint32_t>(goToSleep) + 1000u);
}

void JFW_CDECL BrlTimer(void)
{
    ++g_timerCalls;
    if (g_keyFunc != nullptr) g_keyFunc(0x800000BBu, g_timerCalls);
}

} // extern "C"
