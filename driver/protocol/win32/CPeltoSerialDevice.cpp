/*
 * Joins the serial port, protocol parser and braille keyboard of one display. Received bytes go
 * through ProcessByte into the parser, whose key handlers run inside that call and pass each event
 * to the translator, which offers braille input to this object's keyboard side before marking
 * driver keys. In the other direction, cell images are framed and written to the port.
 */
#include "CPeltoSerialDevice.h"

#include "CPeltoBrailleDriver.h"
#include "CellFrame.h"
#include "LogDefinitionReport.h"
#include "ProfileDefinitionFile.h"

// Bases are built before members, so keys can already be handed this object as its keyboard.
CPeltoSerialDevice::CPeltoSerialDevice(CBrailleDriver& driver, const ModelInfo& model, SerialPortMode mode)
    : CBrailleSerialDevice(mode),
      keys(driver, model.brailleKeyboard ? static_cast<CBralInputKeys*>(this) : nullptr, model.inputKeys),
      model(model)
{
    ResetKeyMemory();
    ResetChord();
}

CPeltoSerialDevice::~CPeltoSerialDevice()
{
    ResetChord();
    // Runs in the body because keyboardSystem, a member, is destroyed right after it and must
    // outlive the definitions.
    ReleaseDefinitions();
}

void CPeltoSerialDevice::ProcessByte(unsigned char byte) { ParseByte(byte); }

void CPeltoSerialDevice::SendStartupCommands()
{
    // Neither result is checked: the second command is sent even if the first failed.
    Write(StartupCommands::kFirst, sizeof StartupCommands::kFirst);
    Write(StartupCommands::kSecond, sizeof StartupCommands::kSecond);
}

int CPeltoSerialDevice::SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount)
{
    unsigned char frame[CellFrame::kBufferSize];
    std::size_t length = CellFrame::Build(image, textCount, statusCount, frame);
    return Write(frame, static_cast<int32_t>(length));
}

void CPeltoSerialDevice::LoadDefinitions(HMODULE dllModule, DWORD userThreadId)
{
    if (!model.brailleKeyboard) return;
    // Typed keys wait for the end of the host call, when the driver lock is given up.
    keyboardSystem = std::make_unique<Win32KeyboardSystem>(
        [](std::vector<INPUT>&& input) { CPeltoBrailleDriver::TheDriver().QueueInput(std::move(input)); });
    // Static, so one report serves every load in the process.
    static LogDefinitionReport report;
    ProfileDefinitionFile file(dllModule);
    LoadContext context;
    context.keyboardLayout = reinterpret_cast<uintptr_t>(GetKeyboardLayout(userThreadId));
    context.isNtPlatform = Win32KeyboardSystem::IsNtPlatform();
    context.readsPrintKeyTable = model.writesKeyMapListing;
    LoadKeyDefinitions(file, *keyboardSystem, report, context);
}

void CPeltoSerialDevice::OnKey22(int16_t index, unsigned char pressed) { keys.OnKey22(index, pressed); }
void CPeltoSerialDevice::OnKey34(int16_t index, uint16_t flag) { keys.OnKey34(index, flag); }
void CPeltoSerialDevice::OnKey24(int16_t index, uint16_t flag) { keys.OnKey24(index, flag); }
void CPeltoSerialDevice::OnKey28(int16_t index, uint16_t flag) { keys.OnKey28(index, flag); }
void CPeltoSerialDevice::OnKey2B(int16_t index, uint16_t flag) { keys.OnKey2B(index, flag); }
void CPeltoSerialDevice::OnMessage27(unsigned char value) { keys.OnMessage27(value); }
