/*
 * Joins the port, the protocol parser and the braille keyboard of one display. Received bytes go
 * through the parser, whose key events arrive in the overrides below and pass on to the key
 * translator; images go out as one cell frame.
 */
#include "CPeltoSerialDevice.h"

#include "CellFrame.h"

// The translator gets this object as its keyboard only if the model has one, otherwise null. The
// base classes are already constructed here, so the pointer may be handed out.
CPeltoSerialDevice::CPeltoSerialDevice(CBrailleDriver& driver, const ModelInfo& model, std::unique_ptr<SerialPort> port)
    : keys(driver, model.brailleKeyboard ? static_cast<CBralInputKeys*>(this) : nullptr, model.inputKeys),
      model(model),
      port(std::move(port))
{
    ResetKeyMemory();
    ResetChord();
}

CPeltoSerialDevice::~CPeltoSerialDevice()
{
    // Keys a chord left down are let go while the keyboard they went to is still there.
    ResetChord();
    ReleaseDefinitions();
}

void CPeltoSerialDevice::SendStartupCommands()
{
    port->Write(StartupCommands::kFirst, sizeof StartupCommands::kFirst);
    port->Write(StartupCommands::kSecond, sizeof StartupCommands::kSecond);
}

int CPeltoSerialDevice::SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount)
{
    unsigned char frame[CellFrame::kBufferSize];
    std::size_t length = CellFrame::Build(image, textCount, statusCount, frame);
    return port->Write(frame, static_cast<int>(length)) ? 1 : 0;
}

CBralInputKeys* CPeltoSerialDevice::BrailleKeyboard() { return model.brailleKeyboard ? this : nullptr; }

// Key events 20, 23 and 29 are not overridden here and end in the parser's empty handlers.
void CPeltoSerialDevice::OnKey22(int16_t index, unsigned char pressed) { keys.OnKey22(index, pressed); }
void CPeltoSerialDevice::OnKey34(int16_t index, uint16_t flag) { keys.OnKey34(index, flag); }
void CPeltoSerialDevice::OnKey24(int16_t index, uint16_t flag) { keys.OnKey24(index, flag); }
void CPeltoSerialDevice::OnKey28(int16_t index, uint16_t flag) { keys.OnKey28(index, flag); }
void CPeltoSerialDevice::OnKey2B(int16_t index, uint16_t flag) { keys.OnKey2B(index, flag); }
void CPeltoSerialDevice::OnMessage27(unsigned char value) { keys.OnMessage27(value); }
