#include "CDriverWindow.h"

#include "CJfwDrvReaderThread.h"
#include "WindowEvents.h"

HWND CDriverWindow::window = nullptr;
WindowEvents* CDriverWindow::events = nullptr;

namespace {
// A wake-up asked for from a thread that does not own the window: the window sets its timer.
constexpr UINT WM_WAKEAFTER = WM_APP + 11;
constexpr UINT_PTR kWakeTimer = 1;

// Input buffers still queued for a window that goes away belong to nobody else.
void DestroyWithQueuedInput(HWND hwnd)
{
    MSG message;
    while (PeekMessageA(&message, hwnd, WM_PORTDATA, WM_PORTDATA, PM_REMOVE)) {
        ReadBuffer* buffer = reinterpret_cast<ReadBuffer*>(message.lParam);
        if (CJfwDrvReaderThread::Claim(buffer)) delete buffer;
    }
    // Only the window's own thread can destroy it; from another thread the window stays,
    // and must not call into this DLL once it is unloaded.
    if (!DestroyWindow(hwnd)) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
}
}

HWND CDriverWindow::Create(WindowEvents& sink)
{
    // A second BrlInit without BrlTerminate: the older window would only linger.
    if (window) {
        DestroyWithQueuedInput(window);
        window = nullptr;
    }
    events = &sink;
    HINSTANCE host = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DriverWindowProc;
    windowClass.hInstance = host;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    // A class left behind by an earlier load of a driver would point at code that is gone;
    // while windows of it exist this fails quietly, and so does the registration then.
    UnregisterClassA(kClassName, host);
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, kClassName, kClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, host, nullptr);
    // The class belongs to the host program and may have been registered by another
    // driver DLL, or by an earlier load of this one that is gone now: make sure the
    // window's messages come here.
    if (window) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DriverWindowProc));
    return window;
}

void CDriverWindow::Destroy()
{
    if (window) DestroyWithQueuedInput(window);
    window = nullptr;
    // Left registered, the class would point at this DLL's code after it is unloaded.
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

void CDriverWindow::WakeAfter(unsigned ms)
{
    if (!window) return;
    // A timer belongs to the thread of its window.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        SetTimer(window, kWakeTimer, ms, nullptr);
    else
        PostMessageA(window, WM_WAKEAFTER, ms, 0);
}

LRESULT CALLBACK CDriverWindow::DriverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_POWERBROADCAST:
        if (events) return events->OnPowerBroadcast(static_cast<unsigned>(wParam));
        break;
    case WM_WAKEAFTER:
        SetTimer(hwnd, kWakeTimer, static_cast<UINT>(wParam), nullptr);
        return 0;
    case WM_TIMER:
        if (wParam != kWakeTimer) break;
        KillTimer(hwnd, kWakeTimer);
        if (events) events->OnWake();
        return 0;
    case WM_PORTDATA: {
        // Only a buffer a reader thread posted and nobody took yet: any process can post this
        // message, with a pointer of its own.
        ReadBuffer* buffer = reinterpret_cast<ReadBuffer*>(lParam);
        if (!buffer || !CJfwDrvReaderThread::Claim(buffer)) return 0;
        uint32_t count = buffer->count <= sizeof buffer->data ? buffer->count : sizeof buffer->data;
        if (events && buffer->failed)
            events->OnPortFailed(buffer->portId);
        else if (events)
            events->OnPortData(buffer->portId, buffer->data, count);
        delete buffer;
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
