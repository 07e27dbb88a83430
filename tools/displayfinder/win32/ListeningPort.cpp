/*
 * Opens a serial port for exclusive use and passes the bytes that have arrived to its
 * LineObserver. Open has to succeed before Poll or Write, and the handle it gets is closed by the
 * destructor at the latest. No read waits, so a caller may poll several ports in turn.
 */
#include "ListeningPort.h"

#include "FinderCommandLine.h"
#include "SerialPortList.h"

ListeningPort::ListeningPort(const std::string& text) : portText(text), name(FinderCommandLine::PortName(text))
{
    // What follows the first colon, as in COM3:9600,n,8,1, is kept for BuildCommDCBA.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) settings = text.substr(colon + 1);
    this->portText = settings.empty() ? name : name + ":" + settings;
}

ListeningPort::~ListeningPort()
{
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

bool ListeningPort::Open()
{
    const std::string path = "\\\\.\\" + name;
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (handle == INVALID_HANDLE_VALUE || !GetCommState(handle, &dcb)) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        // Probe opens the port itself, so an exclusive handle still held here would make it look
        // in use.
        error = FinderReport::PortLine(SerialPortList::Probe(name));
        return false;
    }
    // The line settings the user gave; otherwise the port keeps those it has.
    if (!settings.empty()) {
        if (!BuildCommDCBA(settings.c_str(), &dcb) || !SetCommState(handle, &dcb)) {
            error = name + ": Windows does not take the line settings " + settings + ".";
            return false;
        }
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD; // a read returns at once with what has arrived
    timeouts.WriteTotalTimeoutConstant = 500;
    SetCommTimeouts(handle, &timeouts);
    return true;
}

void ListeningPort::Poll()
{
    unsigned char bytes[256];
    DWORD got = 0;
    while (ReadFile(handle, bytes, sizeof bytes, &got, nullptr) && got > 0) {
        observer.Feed(bytes, static_cast<int>(got));
        // A part-filled buffer means the input was drained; a full one may have left more.
        if (got < sizeof bytes) break;
    }
}

bool ListeningPort::Write(const unsigned char* bytes, int count)
{
    DWORD written = 0;
    return WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) &&
           written == static_cast<DWORD>(count);
}
