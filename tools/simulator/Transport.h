#pragma once
// What is behind the driver's COM port on the way to the display. All three carry the bytes
// at the line's speed and framing, both ways; they differ in what they hold and in what a
// pulled cable or a dropped link does to the driver's handle:
//   Uart       bytes leave the port as they are written and nothing is held; a pulled cable
//              fails nothing: the line goes quiet and the port stays open.
//   UsbBridge  a bridge holding a few hundred bytes; unplugging removes the port, so the
//              driver's handle fails.
//   Bluetooth  kilobytes held, handed on in bursts, one every kBluetoothBurstNs; a dropped
//              link removes the port, so the driver's handle fails.
// A pseudo-terminal takes about 18 KB before a write blocks, whatever the transport: the
// simulator cannot hold the driver's writes back as a real port does, it reports how many of
// the driver's bytes waited on the way instead (DisplayState::mostQueuedBytes).

#include <cstddef>
#include <cstdint>
#include <string>

namespace displaysim {

enum class Transport { Uart, UsbBridge, Bluetooth };

constexpr Transport kTransports[] = {Transport::Uart, Transport::UsbBridge, Transport::Bluetooth};
constexpr int64_t kBluetoothBurstNs = 20 * 1000 * 1000;

// "uart", "usb", "bluetooth": the names of the command line.
const char* TransportName(Transport transport);
// False for a name that is none of them.
bool ParseTransport(const std::string& name, Transport& transport);
// Bytes a writer may hand over beyond what is on the wire before a write waits.
std::size_t BufferedBytes(Transport transport);
// Whether a pulled cable leaves the port working (the line only goes quiet).
bool UnplugKeepsPort(Transport transport);
// When bytes whose last bit crossed the line at `arrivedNs` (monotonic) reach the other end.
int64_t DeliveredNs(Transport transport, int64_t arrivedNs);

} // namespace displaysim
