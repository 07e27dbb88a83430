#pragma once
// The PC's serial ports: the registry's device map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which
// also holds the ports Wine maps), with the friendly names Device Manager shows (SetupAPI).

#include "FinderReport.h"

#include <vector>

class SerialPortList {
public:
    // Sorted by number; each port tried once for whether it can be opened now.
    static std::vector<PortEntry> Ports();
    // What opening a port says now (a port not in the list is tried all the same).
    static PortEntry Probe(const std::string& name, const std::string& friendlyName = "");
};
