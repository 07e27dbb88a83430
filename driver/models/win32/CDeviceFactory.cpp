#include "CDeviceFactory.h"

#include "CPeltoSerialDevice.h"

CBrailleDevice* CDeviceFactory::Create(CBrailleDriver& driver, const ModelInfo& model)
{
    switch (model.generation) {
    case Generation::ReaderThread:
        return new CPeltoSerialDevice(driver, model, SerialPortMode::ReaderThread);
    case Generation::Polling:
        return new CPeltoSerialDevice(driver, model, SerialPortMode::Polling);
    case Generation::Modular:
        // The modular driver opens its own device: the device tells it when modules change.
        break;
    }
    return nullptr;
}
