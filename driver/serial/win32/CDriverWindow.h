#pragma once
// The driver's hidden window on the host's thread: it receives the reader thread's input
// buffers, the system's power notifications and the driver's wake-ups (a window timer), and hands them to the events it was made for.

#include <windows.h>

class WindowEvents;

class CDriverWindow {
public:
    static constexpr const char* kClassName = "PeltoJfwDrvWindow";

    // Registers the class and creates the window; the newest handle is kept.
    static HWND Create(WindowEvents& events);
    // Destroys the window; input buffers still queued for it are released.
    static void Destroy();
    static HWND Handle() { return window; }
    // WindowEvents::OnWake on the window's thread after about ms; from any thread.
    static void WakeAfter(unsigned ms);

    static LRESULT CALLBACK DriverWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static HWND window;
    static WindowEvents* events;
};
