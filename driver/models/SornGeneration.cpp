/*
 * Both Sorn generations create the same device from the model row and the open port; the mode
 * given at construction tells them apart.
 */
#include "SornGeneration.h"

#include "CPeltoSerialDevice.h"

PortOptions SornGeneration::Port() const
{
    PortOptions options;
    options.mode = mode;
    return options;
}

std::unique_ptr<CBrailleDevice> SornGeneration::CreateDevice(std::unique_ptr<SerialPort> port, CBrailleDriver& driver,
                                                             PortOpener&) const
{
    return std::make_unique<CPeltoSerialDevice>(driver, Model(), std::move(port));
}
