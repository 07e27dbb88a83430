#pragma once
// The display device of the Sorn protocol: its serial port, the protocol parser and the braille
// keyboard in one object. Key events of the parser become key-table entries of the driver;
// braille input keys go to the braille keyboard first, once its definitions are loaded.

#include <memory>

#include "CBralInputKeys.h"
#include "CBrailleDevice.h"
#include "C_SornProtInputParser.h"
#include "ModelTable.h"
#include "SerialPort.h"
#include "SornKeyTranslator.h"

class CBrailleDriver;

class CPeltoSerialDevice : public CBrailleDevice, public C_SornProtInputParser, public CBralInputKeys {
public:
    // Without a braille keyboard in the model, every key goes to the driver's key table.
    CPeltoSerialDevice(CBrailleDriver& driver, const ModelInfo& model, std::unique_ptr<SerialPort> port);
    ~CPeltoSerialDevice() override;

    int Read(unsigned char* buffer, int max) override { return port->Read(buffer, max); }
    void ProcessByte(unsigned char byte) override { ParseByte(byte); }
    uint64_t PortId() const override { return port->Id(); }

    void SendStartupCommands() override;
    // Writes the cell frame of the image: 1 written, 0 failed.
    int SendBuffer(const unsigned char* image, unsigned textCount, unsigned statusCount) override;
    void ResetInput() override { ResetKeyMemory(); }
    CBralInputKeys* BrailleKeyboard() override;

    void OnKey22(int16_t index, unsigned char pressed) override;
    void OnKey34(int16_t index, uint16_t flag) override;
    void OnKey24(int16_t index, uint16_t flag) override;
    void OnKey28(int16_t index, uint16_t flag) override;
    void OnKey2B(int16_t index, uint16_t flag) override;
    void OnMessage27(unsigned char value) override;

private:
    SornKeyTranslator keys;
    const ModelInfo& model;
    std::unique_ptr<SerialPort> port;
};
