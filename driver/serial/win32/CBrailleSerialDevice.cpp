#include "CBrailleSerialDevice.h"

#include "ByteLog.h"
#include "DriverLog.h"
#include "PortDescription.h"
#include "SystemMessage.h"

namespace {
// One character on the wire: a start bit, the data bits, a parity bit if any, the stop bits.
uint32_t CharacterMicrosOf(const DCB& dcb)
{
    if (dcb.BaudRate == 0) return 0;
    const uint32_t data = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
    const uint32_t parity = dcb.Parity == NOPARITY ? 0 : 1;
    const uint32_t stopTenths = dcb.StopBits == ONESTOPBIT ? 10 : dcb.StopBits == ONE5STOPBITS ? 15 : 20;
    const uint64_t bitTenths = 10 * (1 + data + parity) + stopTenths;
    return static_cast<uint32_t>((bitTenths * 100000 + dcb.BaudRate - 1) / dcb.BaudRate);
}

constexpr DWORD kInputQueue = 1024;
constexpr DWORD kOutputQueue = 512;
const COMMTIMEOUTS kReaderTimeouts = {
    7,    // ReadIntervalTimeout: a read returns 7 ms after the last byte of a burst
    0,    // ReadTotalTimeoutMultiplier
    0,    // ReadTotalTimeoutConstant: the first byte is awaited without limit
    5,    // WriteTotalTimeoutMultiplier
    200,  // WriteTotalTimeoutConstant
};
// A silent polled line's handle is asked this often whether the port is still there.
constexpr DWORD kProbeMs = 500;
const COMMTIMEOUTS kPolledTimeouts = {
    MAXDWORD,  // with both totals 0: a read returns at once with what has arrived
    0,
    0,
    5,
    200,
};
}

CBrailleSerialDevice::CBrailleSerialDevice(const PortOptions& options) : options(options)
{
    if (!Polled()) writeOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CBrailleSerialDevice::~CBrailleSerialDevice()
{
    Close();
    if (writeOverlapped.hEvent) CloseHandle(writeOverlapped.hEvent);
}

bool CBrailleSerialDevice::Init(const char* portText, HWND window)
{
    if (!portText) portText = "";
    const bool logs = LogMode && options.logsAttempt;
    if (logs) LogMessage("CBrailleSerialDevice::Init PortInfo: %s", portText);
    PortDescription port = PortDescription::Split(portText);

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!BuildCommDCBA(port.lineSettings.c_str(), &dcb)) {
        ReportSetupError("BuildCommDCB");
        return false;
    }

    DWORD started = logs ? GetTickCount() : 0;
    portHandle = CreateFileA(port.DevicePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, Polled() ? 0 : FILE_FLAG_OVERLAPPED, nullptr);
    if (portHandle == INVALID_HANDLE_VALUE) {
        portHandle = nullptr;
        if (logs) {
            DWORD error = GetLastError();
            DWORD now = GetTickCount();
            LogMessage("T:%u \xD6" "ffnen der Schnittstelle fehlgeschlagen nach %u Sekunden Grund: %s\n",
                       static_cast<unsigned>(now), static_cast<unsigned>((now - started) / 1000),
                       SystemMessage(error).c_str());
        }
        return false;
    }

    probedAt = GetTickCount();
    SetCommState(portHandle, &dcb);
    characterUs = CharacterMicrosOf(dcb);
    if (!Polled()) SetupComm(portHandle, kInputQueue, kOutputQueue);
    COMMTIMEOUTS timeouts = Polled() ? kPolledTimeouts : kReaderTimeouts;
    if (!SetCommTimeouts(portHandle, &timeouts)) {
        ReportSetupError("SetCommTimeouts");
        Close();  // a port that cannot be set up counts as closed
        return false;
    }
    // What the line received while no port was open on it (a pseudo-terminal or a USB bridge
    // keeps it) is no answer to anything this opening asks.
    PurgeComm(portHandle, PURGE_RXCLEAR);
    if (Polled()) return true;

    Start(window, portHandle, WM_PORTDATA, Id());
    return true;
}

void CBrailleSerialDevice::ReportSetupError(const char* call)
{
    if (options.logsSetupErrors && options.logsAttempt && LogMode)
        LogMessage("!!!! %s Error %x", call, static_cast<unsigned>(GetLastError()));
}

bool CBrailleSerialDevice::WriteOverlapped(const unsigned char* buffer, DWORD length, DWORD* written)
{
    *written = 0;
    // A plain port's write is bounded by the write time-outs.
    if (Polled()) return WriteFile(portHandle, buffer, length, written, nullptr) != 0;
    if (WriteFile(portHandle, buffer, length, written, &writeOverlapped)) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    return GetOverlappedResult(portHandle, &writeOverlapped, written, TRUE) != 0;
}

bool CBrailleSerialDevice::Write(const unsigned char* buffer, int length)
{
    if (!portHandle) return true;
    if (!buffer || length < 0) return false;
    DWORD written = 0;
    if (WriteOverlapped(buffer, static_cast<DWORD>(length), &written) && written == static_cast<DWORD>(length)) {
        ByteLog::Record(ByteLog::Direction::Sent, buffer, written);
        return true;
    }
    if (LogMode) LogMessage("WriteFile Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    DWORD errors = 0;
    if (!ClearCommError(portHandle, &errors, nullptr) && LogMode)
        LogMessage("ClearCommError Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    return false;
}

int CBrailleSerialDevice::Read(unsigned char* buffer, int max)
{
    // With a reader thread all input goes through it.
    if (!Polled() || !portHandle || !buffer || max <= 0) return 0;
    DWORD got = 0;
    // Each read returns at once with what has arrived: one read is all there is to get.
    if (!ReadFile(portHandle, buffer, static_cast<DWORD>(max), &got, nullptr)) {
        DWORD errors = 0;
        ClearCommError(portHandle, &errors, nullptr);
        return -1;
    }
    if (got > 0) {
        ByteLog::Record(ByteLog::Direction::Read, buffer, got);
        probeFailed = false;
        return static_cast<int>(got);
    }
    // The reads of a port that is gone may only ever find nothing: while the line is silent
    // its handle is asked now and then, and once it failed at every read.
    if (probeFailed || GetTickCount() - probedAt >= kProbeMs) {
        DWORD errors = 0;
        COMSTAT status;
        probeFailed = !ClearCommError(portHandle, &errors, &status);
        probedAt = GetTickCount();
        if (probeFailed) return -1;
    }
    return 0;
}

void CBrailleSerialDevice::Close()
{
    Stop();  // the reader's pending read is finished before the handle goes
    if (portHandle) {
        CloseHandle(portHandle);
        portHandle = nullptr;
    }
}
