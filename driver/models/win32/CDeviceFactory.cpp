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
        // The modular device, with its module protocol, is created here.
        break;
    }
    return nullptr;
}
