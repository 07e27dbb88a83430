#pragma once
// The concrete display device: serial port, protocol parser and braille keyboard in one
// object. Key events of the parser become key-table entries of the driver.

#include <windows.h>

#include "CBralInputKeys.h"
#include "CBrailleSerialDevice.h"
#include "C_SornProtInputParser.h"
#include "ModelTable.h"
#include "SornKeyTranslator.h"
#include "Win32KeyboardSystem.h"

#include <memory>

class CBrailleDriver;

class CPeltoSerialDevice : public CBrailleSerialDevice, public C_SornProtInputParser, public CBralInputKeys {
public:
    // Without a braille keyboard in the model, every key goes to the driver's key table.
    CPeltoSerialDevice(CBrailleDriver& driver, const ModelInfo& model,
                       SerialPortMode mode = SerialPortMode::ReaderThread);
    ~CPeltoSerialDevice() override;

    void ProcessByte(unsigned char byte) override;

    void SendStartupCommands() override;
    // Writes the cell frame of the image: 1 written, 0 failed.
    int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) override;
    void ResetInput() override { ResetKeyMemory(); }
    // Loads the braille keyboard's key definitions from beside the driver DLL, for the
    // keyboard layout of the user's thread (the one that called BrlInit).
    void LoadDefinitions(HMODULE dllModule, DWORD userThreadId);

    void OnKey22(int16_t index, unsigned char pressed) override;
    void OnKey34(int16_t index, uint16_t flag) override;
    void OnKey24(int16_t index, uint16_t flag) override;
    void OnKey28(int16_t index, uint16_t flag) override;
    void OnKey2B(int16_t index, uint16_t flag) override;
    void OnMessage27(unsigned char value) override;

private:
    SornKeyTranslator keys;
    const ModelInfo& model;
    std::unique_ptr<Win32KeyboardSystem> keyboardSystem;  // lives as long as the definitions
};
