#pragma once
// Serialises the host's threads and the watchdog around the driver's session, so that no
// thread uses a device that another destroys. Recursive, so that a thread holding it may
// reach the driver again.

#include <windows.h>

class CDriverLock {
public:
    CDriverLock() { InitializeCriticalSection(&section); }
    ~CDriverLock() { DeleteCriticalSection(&section); }
    CDriverLock(const CDriverLock&) = delete;
    CDriverLock& operator=(const CDriverLock&) = delete;

    void Enter() { EnterCriticalSection(&section); }
    bool TryEnter() { return TryEnterCriticalSection(&section) != 0; }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};
