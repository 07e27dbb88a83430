#pragma once
// What the simulated display is: its cell counts, its protocol and where the driver finds it.

#include "ModelTable.h"
#include "Transport.h"

#include <cstddef>
#include <string>

namespace displaysim {

struct DisplayConfig {
    // Path of the symbolic link that points at the display's end of the line (Wine's COMn).
    std::string linkPath;
    int textCells = 40;
    int statusCells = 0;
    DeviceProtocol protocol = DeviceProtocol::Sorn;
    // The logs keep this many entries; older ones are dropped (the counters keep counting).
    std::size_t maxLoggedBytes = std::size_t{1} << 20;
    std::size_t maxLoggedFrames = std::size_t{1} << 16;
    // How fast the display takes the driver's bytes: 0 as fast as they are written (a
    // pseudo-terminal has no line speed), kLineSpeedOfPort at the speed and framing the driver
    // set on its port, any other value at that many bits per second with the port's framing
    // (its stop bits: a pseudo-terminal keeps no parity and always has 8 data bits).
    // A byte is recorded when its last bit would have arrived; the driver's writes wait in the
    // line meanwhile, as they wait in a real port's queue. The display's own bytes reach the
    // driver at the same speed (each write once its last byte would have arrived).
    static constexpr int kLineSpeedOfPort = -1;
    int lineSpeed = 0;
    // What is behind the port (Transport.h): how the bytes are handed on at line speed (on an
    // instant line they are not held at all) and what unplugging does to the driver's port.
    Transport transport = Transport::UsbBridge;

    // The row of the model table with that name; throws std::invalid_argument for an unknown name.
    static DisplayConfig ForModel(const std::string& model, const std::string& linkPath);

    int TotalCells() const { return textCells + statusCells; }
    // Bytes of the routing bitmap 0x22 that cover the text cells (1 to 11).
    int RoutingBitmapBytes() const;
    // Throws std::invalid_argument when the counts cannot describe a display.
    void Validate() const;
};

} // namespace displaysim
