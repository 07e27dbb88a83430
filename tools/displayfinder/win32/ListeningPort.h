#pragma once
// One serial port the finder listens on: opened without waiting reads, so that one thread
// can look at every port in turn.

#include "LineObserver.h"

#include <windows.h>

#include <string>

class ListeningPort {
public:
    explicit ListeningPort(const std::string& portText);
    ~ListeningPort();
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;

    // Opens the port; false with Error() (PortEntry wording) when it cannot.
    bool Open();
    // Takes what has arrived and hands it to the observer.
    void Poll();
    bool Write(const unsigned char* bytes, int count);

    const std::string& Name() const { return name; }
    const std::string& PortText() const { return portText; }
    const LineObserver& Observer() const { return observer; }
    const std::string& Error() const { return error; }
    bool queried = false;
    DWORD queriedAt = 0;

private:
    std::string portText;
    std::string name;
    std::string settings;
    HANDLE handle = INVALID_HANDLE_VALUE;
    LineObserver observer;
    std::string error;
};
