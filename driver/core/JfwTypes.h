#pragma once
// Types at the boundary between the screen reader (host) and a driver DLL.

#include <cstdint>

#if defined(_WIN32)
#define JFW_STDCALL __stdcall
#define JFW_CDECL __cdecl
#else
#define JFW_STDCALL
#define JFW_CDECL
#endif

// Only a test build sets this: a driver with a wrong callback convention, which the 32-bit
// tests must catch.
#ifndef JFW_KEYFUNC_CALL
#define JFW_KEYFUNC_CALL JFW_STDCALL
#endif

// The host's key callback: key code word (bit 31 set) and routing number; result ignored.
typedef int(JFW_KEYFUNC_CALL* JFWKEYFUNC)(uint32_t keyCode, uint32_t routing);

// Signatures of the eight exports (C calling convention, undecorated names).
typedef uint32_t(JFW_CDECL* BrlInitFn)(const char* portText, JFWKEYFUNC keyFunc);
typedef int(JFW_CDECL* BrlTerminateFn)(void);
typedef int(JFW_CDECL* BrlDisplayFn)(const unsigned char* cells, int32_t count);
typedef int(JFW_CDECL* BrlDisplayStatusFn)(const unsigned char* cells, int32_t count);
typedef int(JFW_CDECL* BrlClearFn)(void);
typedef int(JFW_CDECL* BrlRefreshFn)(void);
typedef int(JFW_CDECL* BrlSleepFn)(int32_t goToSleep);
typedef void(JFW_CDECL* BrlTimerFn)(void);
