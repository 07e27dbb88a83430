/*
 * Opens a serial port for plain blocking calls, with time-outs that make reads return at once and
 * keep writes bounded. Init parses the line settings, opens the port and sets it up; a failed step
 * leaves the port closed. A null portHandle means closed, and the reads, writes and Close all go
 * by it.
 */
#include "CSyncSerialPort.h"

#include "DriverLog.h"
#include "PortDescription.h"
#include "SystemMessage.h"

namespace {
// The write limit is 5 ms per byte plus 200 ms, so a block of 100 bytes may take 700 ms.
const COMMTIMEOUTS kTimeouts = {
    MAXDWORD,  // ReadIntervalTimeout with both totals 0: a read returns at once with what has arrived
    0,         // ReadTotalTimeoutMultiplier
    0,         // ReadTotalTimeoutConstant
    5,         // WriteTotalTimeoutMultiplier
    200,       // WriteTotalTimeoutConstant
};
}

CSyncSerialPort::~CSyncSerialPort() { Close(); }

int CSyncSerialPort::Init(const char* portText)
{
    if (!portText) portText = "";
    if (LogMode) LogMessage("CBrailleSerialDevice::Init PortInfo: %s", portText);
    // The port is opened without sharing, so an old handle to the same port would make the new
    // open fail.
    Close();
    PortDescription port = PortDescription::Split(portText);

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    // Parsed before the port is opened, so bad settings fail without touching the device.
    if (!BuildCommDCBA(port.lineSettings.c_str(), &dcb)) {
        if (LogMode) LogMessage("!!!! BuildCommDCB Error %x", static_cast<unsigned>(GetLastError()));
        return 0;
    }

    DWORD started = LogMode ? GetTickCount() : 0;
    portHandle = CreateFileA(port.DevicePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (portHandle == INVALID_HANDLE_VALUE) {
        // CreateFile reports failure with INVALID_HANDLE_VALUE, not null, while IsOpen and Close
        // test for null.
        portHandle = nullptr;
        if (LogMode) {
            // Fetched before the other calls, which could replace the thread's last error.
            DWORD error = GetLastError();
            DWORD now = GetTickCount();
            // The literal is split after \xD6 because the two letters f that follow are hex digits
            // and would be read as part of the escape.
            LogMessage("T:%u \xD6" "ffnen der Schnittstelle fehlgeschlagen nach %u Sekunden Grund: %s\n",
                       static_cast<unsigned>(now), static_cast<unsigned>((now - started) / 1000),
                       SystemMessage(error).c_str());
        }
        return 0;
    }

    SetCommState(portHandle, &dcb);
    COMMTIMEOUTS timeouts = kTimeouts;
    if (!SetCommTimeouts(portHandle, &timeouts)) {
        if (LogMode) LogMessage("!!!! SetCommTimeouts Error %x", static_cast<unsigned>(GetLastError()));
        Close();  // a port that cannot be set up counts as closed
        return 0;
    }
    return 1;
}

int CSyncSerialPort::WriteBytes(const unsigned char* buffer, int32_t length, bool logErrors)
{
    // With the port closed the bytes are dropped and count as written.
    if (!portHandle) return 1;
    if (!buffer || length < 0) return 0;
    DWORD written = 0;
    // A write that times out can still succeed with fewer bytes, so the count is compared too.
    if (WriteFile(portHandle, buffer, static_cast<DWORD>(length), &written, nullptr) &&
        written == static_cast<DWORD>(length))
        return 1;
    if (logErrors && LogMode) LogMessage("WriteFile Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    DWORD errors = 0;
    // Clears the port's error state, which could otherwise hold up further reads and writes.
    if (!ClearCommError(portHandle, &errors, nullptr) && logErrors && LogMode)
        LogMessage("ClearCommError Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    return 0;
}

int CSyncSerialPort::Write(const unsigned char* buffer, int32_t length) { return WriteBytes(buffer, length, true); }

int CSyncSerialPort::WriteByte(unsigned char byte) { return WriteBytes(&byte, 1, false); }

int CSyncSerialPort::Read(unsigned char* buffer, int maxLength, unsigned timeoutMs)
{
    if (!portHandle || !buffer || maxLength <= 0) return 0;
    // The unsigned difference stays right when the tick count wraps: from FFFFFFF0 to 00000010
    // gives 32 ms.
    const DWORD started = GetTickCount();
    int total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(portHandle, buffer + total, static_cast<DWORD>(maxLength - total), &got, nullptr)) {
            DWORD errors = 0;
            ClearCommError(portHandle, &errors, nullptr);
            return total;  // what was read before the failure is the display's all the same
        }
        // With a time-out, reading goes on until the buffer is full or the time is over, even if
        // some bytes have already come.
        total += static_cast<int>(got);
        // Time-out 0: one read. Looping until the tick count moves would spin for up to 16 ms.
        if (total >= maxLength || timeoutMs == 0 || GetTickCount() - started > timeoutMs) return total;
    }
}

void CSyncSerialPort::Close()
{
    if (portHandle) {
        CloseHandle(portHandle);
        // Set to null so that a second Close, such as the destructor's, does not close the handle
        // again.
        portHandle = nullptr;
    }
}
