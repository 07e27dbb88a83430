/*
 * Holds the properties in which the three transports differ: name, buffer size, behaviour when
 * unplugged and delivery time.
 */
#include "Transport.h"

namespace displaysim {

const char* TransportName(Transport transport)
{
    switch (transport) {
    case Transport::Uart: return "uart";
    case Transport::UsbBridge: return "usb";
    case Transport::Bluetooth: return "bluetooth";
    }
    return "";
}

bool ParseTransport(const std::string& name, Transport& transport)
{
    // The comparison is exact and case-sensitive; an unknown name leaves transport unchanged.
    for (Transport t : kTransports) {
        if (name == TransportName(t)) {
            transport = t;
            return true;
        }
    }
    return false;
}

std::size_t BufferedBytes(Transport transport)
{
    switch (transport) {
    case Transport::Uart: return 0;
    case Transport::UsbBridge: return 256;
    case Transport::Bluetooth: return 4096;
    }
    return 0;
}

bool UnplugKeepsPort(Transport transport) { return transport == Transport::Uart; }

int64_t DeliveredNs(Transport transport, int64_t arrivedNs)
{
    // Rounds up to a multiple of 20 ms: 20000001 ns becomes 40000000, while 40000000 stays. Zero
    // and negative times pass through unchanged.
    if (transport != Transport::Bluetooth || arrivedNs <= 0) return arrivedNs;
    // The next burst at or after the arrival; bursts lie on one grid of the monotonic clock.
    return (arrivedNs + kBluetoothBurstNs - 1) / kBluetoothBurstNs * kBluetoothBurstNs;
}

} // namespace displaysim
