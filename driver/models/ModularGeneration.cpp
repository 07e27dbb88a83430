/*
 * The same port options serve twice: Port() gives them to the caller, and the device receives them
 * with the opener for reopening its port itself.
 */
#include "ModularGeneration.h"

#include "CPeltoModularDevice.h"

PortOptions ModularGeneration::Port() const
{
    PortOptions options;
    options.mode = PortMode::Polling;
    options.logsSetupErrors = true;
    return options;
}

std::unique_ptr<CBrailleDevice> ModularGeneration::CreateDevice(std::unique_ptr<SerialPort> port,
                                                                CBrailleDriver& driver, PortOpener& opener) const
{
    return std::make_unique<CPeltoModularDevice>(driver, std::move(port), opener, Port());
}
