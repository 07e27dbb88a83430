#pragma once
// One module of a modular display: its type and serial number, its instance number among
// the modules of its type, the last data block it sent and, for modules with cells, the
// cells it shows with the block header that goes before them.

#include <cstdint>

#include "ModuleEventSink.h"
#include "ModuleTypes.h"

class CPeltoProModule {
public:
    static constexpr int kRecordSize = 14;
    static constexpr int kHeaderSize = 10;
    static constexpr int kMaxCells = 80;
    static constexpr int kMaxDataLength = 18;

    // record: the module-information payload it arrived with (at most 14 bytes are kept).
    CPeltoProModule(ModuleEventSink& device, const ModuleType& type, const unsigned char* record, int length);
    virtual ~CPeltoProModule() = default;
    CPeltoProModule(const CPeltoProModule&) = delete;
    CPeltoProModule& operator=(const CPeltoProModule&) = delete;

    // A data block of the module (after type and serial number): key events to the device.
    virtual void HandleData(const unsigned char* data, int length);
    // The first min(length, cells) cells replace the module's own; then all are sent.
    virtual void SetCells(const unsigned char* cells, int length);
    // Lets go every key the module's last data block held, as a block with all keys up would.
    void ReleaseKeys();

    uint16_t Type() const { return type.type; }
    uint16_t Serial() const { return serial; }
    int CellCount() const { return type.cells; }
    unsigned char Instance() const { return instance; }
    void SetInstance(unsigned char number) { instance = number; }

private:
    void HandleKeyByte(const ModuleGroup& group, unsigned newValue, unsigned oldValue, int bits);

    ModuleEventSink& device;
    const ModuleType& type;
    uint16_t serial;
    unsigned char record[kRecordSize] = {};
    unsigned char instance = 0;
    unsigned char lastData[kMaxDataLength] = {};  // every key up before the first block
    unsigned char header[kHeaderSize] = {};
    unsigned char cells[kMaxCells] = {};
};
