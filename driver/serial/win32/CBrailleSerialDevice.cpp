#include "CBrailleSerialDevice.h"

#include "ByteLog.h"
#include "CDriverWindow.h"
#include "DriverLog.h"
#include "PortDescription.h"
#include "SystemMessage.h"

namespace {
constexpr DWORD kInputQueue = 1024;
constexpr DWORD kOutputQueue = 512;
const COMMTIMEOUTS kReaderTimeouts = {
    7,    // ReadIntervalTimeout: a read returns 7 ms after the last byte of a burst
    0,    // ReadTotalTimeoutMultiplier
    0,    // ReadTotalTimeoutConstant: the first byte is awaited without limit
    5,    // WriteTotalTimeoutMultiplier
    200,  // WriteTotalTimeoutConstant
};
const COMMTIMEOUTS kPolledTimeouts = {
    MAXDWORD,  // with both totals 0: a read returns at once with what has arrived
    0,
    0,
    5,
    200,
};
}

CBrailleSerialDevice::CBrailleSerialDevice(SerialPortMode mode) : mode(mode)
{
    if (!Polled()) writeOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CBrailleSerialDevice::~CBrailleSerialDevice()
{
    Close();
    if (writeOverlapped.hEvent) CloseHandle(writeOverlapped.hEvent);
}

int CBrailleSerialDevice::Init(const char* portText)
{
    if (!portText) portText = "";
    if (LogMode) LogMessage("CBrailleSerialDevice::Init PortInfo: %s", portText);
    PortDescription port = PortDescription::Split(portText);

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    if (!BuildCommDCBA(port.lineSettings.c_str(), &dcb)) {
        ReportSetupError("BuildCommDCB");
        return 0;
    }

    DWORD started = LogMode ? GetTickCount() : 0;
    portHandle = CreateFileA(port.DevicePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, Polled() ? 0 : FILE_FLAG_OVERLAPPED, nullptr);
    if (portHandle == INVALID_HANDLE_VALUE) {
        portHandle = nullptr;
        if (LogMode) {
            DWORD error = GetLastError();
            DWORD now = GetTickCount();
            LogMessage("T:%u \xD6" "ffnen der Schnittstelle fehlgeschlagen nach %u Sekunden Grund: %s\n",
                       static_cast<unsigned>(now), static_cast<unsigned>((now - started) / 1000),
                       SystemMessage(error).c_str());
        }
        return 0;
    }

    SetCommState(portHandle, &dcb);
    if (!Polled()) SetupComm(portHandle, kInputQueue, kOutputQueue);
    COMMTIMEOUTS timeouts = Polled() ? kPolledTimeouts : kReaderTimeouts;
    if (!SetCommTimeouts(portHandle, &timeouts)) {
        ReportSetupError("SetCommTimeouts");
        Close();  // a port that cannot be set up counts as closed
        return 0;
    }
    if (Polled()) return 1;

    Start(CDriverWindow::Handle(), portHandle, WM_PORTDATA);
    return 1;
}

int CBrailleSerialDevice::WriteOverlapped(const unsigned char* buffer, DWORD length, DWORD* written)
{
    *written = 0;
    // A plain port's write is bounded by the write time-outs.
    if (Polled()) return WriteFile(portHandle, buffer, length, written, nullptr) ? 1 : 0;
    if (WriteFile(portHandle, buffer, length, written, &writeOverlapped)) return 1;
    if (GetLastError() != ERROR_IO_PENDING) return 0;
    return GetOverlappedResult(portHandle, &writeOverlapped, written, TRUE) ? 1 : 0;
}

int CBrailleSerialDevice::WriteBytes(const unsigned char* buffer, int32_t length, bool logErrors)
{
    if (!portHandle) return 1;
    if (!buffer || length < 0) return 0;
    DWORD written = 0;
    if (WriteOverlapped(buffer, static_cast<DWORD>(length), &written) &&
        written == static_cast<DWORD>(length)) {
        ByteLog::Record(ByteLog::Direction::Sent, buffer, written);
        return 1;
    }
    if (logErrors && LogMode) LogMessage("WriteFile Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    DWORD errors = 0;
    if (!ClearCommError(portHandle, &errors, nullptr) && logErrors && LogMode)
        LogMessage("ClearCommError Fehler Grund: %s\n", SystemMessage(GetLastError()).c_str());
    return 0;
}

int CBrailleSerialDevice::Write(const unsigned char* buffer, int32_t length)
{
    return WriteBytes(buffer, length, true);
}

int CBrailleSerialDevice::WriteByte(unsigned char byte) { return WriteBytes(&byte, 1, false); }

int CBrailleSerialDevice::Read(unsigned char* buffer, int maxLength, unsigned timeoutMs)
{
    // With a reader thread all input goes through it.
    if (!Polled() || !portHandle || !buffer || maxLength <= 0) return 0;
    DWORD started = GetTickCount();
    int total = 0;
    do {
        DWORD got = 0;
        if (!ReadFile(portHandle, buffer + total, static_cast<DWORD>(maxLength - total), &got, nullptr)) {
            DWORD errors = 0;
            ClearCommError(portHandle, &errors, nullptr);
            break;  // the bytes already read are keys the user pressed: they are kept
        }
        total += static_cast<int>(got);
        // Each read returns at once, so without a time-out one read is all there is to get;
        // waiting for the tick count to move on would only burn the host's time.
    } while (timeoutMs > 0 && total < maxLength && GetTickCount() - started <= timeoutMs);
    if (total > 0) ByteLog::Record(ByteLog::Direction::Read, buffer, static_cast<size_t>(total));
    return total;
}

void CBrailleSerialDevice::ProcessByte(unsigned char) {}

void CBrailleSerialDevice::Close()
{
    Stop();  // the reader's pending read is finished before the handle goes
    if (portHandle) {
        CloseHandle(portHandle);
        portHandle = nullptr;
    }
}
