#pragma once
// What a driver session needs of the system it runs on: the driver lock, a clock, the one
// worker thread (the watchdog) with its interruptible wait, the hidden window, serial ports,
// the braille keyboard's definition file and keyboard, and the injection of keystrokes. The
// log is the other platform part (DriverLog).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DefinitionFile.h"
#include "KeyboardSystem.h"
#include "SerialPort.h"
#include "ThreadSafety.h"

class WindowEvents;

struct CalendarDate {
    int year, month, day;
};

class CAPABILITY("driver lock") DriverPlatform : public PortOpener {
public:
    // The driver lock, taken around every host call and the watchdog's work on the session.
    // Recursive: a thread that holds it may take it again.
    virtual void Lock() ACQUIRE() = 0;
    virtual void Unlock() RELEASE() = 0;

    // Milliseconds of a clock that runs on (wraps at 2^32).
    virtual uint32_t Ticks() = 0;
    // The calling thread waits; the lock stays as it is.
    virtual void Pause(uint32_t ms) = 0;
    virtual CalendarDate Today() = 0;

    // The one worker: starts the routine on a new thread (true when it runs or was running);
    // an earlier thread that is done is joined first. Safe against StopWorker on another thread.
    virtual bool StartWorker(std::function<void()> routine) = 0;
    // Asks the worker to stop and waits until its thread has ended, at most about a second;
    // nothing without one. A worker still busy then (an open that hangs) is left to end by
    // itself: it stays asked to stop, is no longer the worker, and the driver's code stays
    // loaded until it has left it.
    virtual void StopWorker() = 0;
    // Started and not yet done.
    virtual bool WorkerActive() = 0;
    // The worker's handle as the log shows it; 0 while none is active.
    virtual unsigned long WorkerHandle() = 0;
    // For the worker (also one left to end by itself): pauses up to ms; true when it was asked
    // to stop.
    virtual bool WorkerWait(uint32_t ms) = 0;
    // For the worker: takes the driver lock, or gives up (false) once it is asked to stop,
    // since whoever stops it may hold the lock, or may have left it to end by itself.
    virtual bool WorkerLock() TRY_ACQUIRE(true) = 0;
    // For the worker: it touches nothing shared any more (nothing for one left to itself).
    virtual void WorkerDone() = 0;

    // The hidden window on the calling thread (the host's thread that called BrlInit), which
    // hands its messages to events; a window made before is replaced. The calling thread's
    // keyboard layout is the user's.
    virtual void OpenWindow(WindowEvents& events) = 0;
    virtual void CloseWindow() = 0;
    // The window's OnWake, on the window's thread, once about ms have passed; from any thread.
    // An earlier request not yet due is replaced.
    virtual void WakeAfter(uint32_t ms) = 0;

    // The braille keyboard: the key-definition file beside the driver, the system's keyboard
    // (the layout of the user's thread), and the injection of keystrokes.
    virtual std::unique_ptr<DefinitionFile> OpenDefinitionFile() = 0;
    virtual KeyboardSystem& Keyboard() = 0;
    virtual uintptr_t UserKeyboardLayout() = 0;
    virtual bool IsNtPlatform() = 0;
    // One uninterrupted sequence of keystrokes into the system's input.
    virtual void InjectKeys(const std::vector<KeyRecord>& records) = 0;
};
