#pragma once
// Serialises the host's threads and the watchdog around the driver's device, so that no
// thread uses a device that another destroys. Recursive: the key callback may call back
// into the driver on the same thread.

#include <windows.h>

class CDriverLock {
public:
    static CDriverLock& Instance();

    void Enter() { EnterCriticalSection(&section); }
    bool TryEnter() { return TryEnterCriticalSection(&section) != 0; }
    void Leave() { LeaveCriticalSection(&section); }

    class Guard {
    public:
        Guard() { Instance().Enter(); }
        ~Guard() { Instance().Leave(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

private:
    CDriverLock() { InitializeCriticalSection(&section); }
    ~CDriverLock() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};
