#pragma once
// The module protocol of a modular display: parses its blocks, keeps the table of the
// modules present (acknowledging each arrival and removal), routes cells to the modules
// that show them, and hands their key data on as events. What the events do and how
// blocks reach the line is left to the concrete device.

#include <cstdint>

#include "CPeltoProModule.h"
#include "ModuleBlockParser.h"
#include "ModuleEventSink.h"
#include "ModuleTypes.h"
#include "UnannouncedModuleData.h"

class CPeltoProDevice : private ModuleBlockSink, private ModuleEventSink {
public:
    static constexpr int kSlotCount = 16;
    static constexpr int kMaxBlock = 128;  // blocks this long or longer are not sent

    CPeltoProDevice();
    ~CPeltoProDevice() override;
    CPeltoProDevice(const CPeltoProDevice&) = delete;
    CPeltoProDevice& operator=(const CPeltoProDevice&) = delete;

    void ParseBlockByte(unsigned char byte);
    // Forgets the modules (the table is expected to be empty), resets the parser and asks
    // the display which modules it has.
    void InitProtocol();
    // Asks the display which modules it has; each answers with its module information.
    void QueryStatus();
    int RemoveAllModules();
    void DistributeCells(const unsigned char* cells, int length, uint16_t type, uint16_t serial,
                         unsigned char instance);
    CPeltoProModule* FindModule(uint16_t type, uint16_t serial, unsigned char instance) const;
    CPeltoProModule* Slot(int index) const { return slots[index]; }
    bool HasModuleWithCells() const;

    // Slot order of the protocol's operations. Module events take the module's type and
    // serial number, an index (bit number + 1; 0 for bit 7 alone; 8k + j for routing key j of
    // bitmap byte k; the counter or value number) and a value (released flag; pressed flag
    // for routing keys; the new bit 7; the signed step count; the new value byte).
    void SendBlock(const unsigned char* bytes, int length, int keepLeadingEscape) override;
    void OnSteps(uint16_t, uint16_t, int, int) override {}
    virtual void OnKeysA(uint16_t, uint16_t, int, int) {}
    virtual void OnKeysB(uint16_t, uint16_t, int, int) {}
    void OnRoutingKey(uint16_t, uint16_t, int, int) override {}
    virtual void OnStatusModuleKey(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4191Low(uint16_t, uint16_t, int, int) {}
    virtual void OnKey4191High(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4191Word(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4192Low(uint16_t, uint16_t, int, int) {}
    virtual void OnKey4192High(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4193A(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4193B(uint16_t, uint16_t, int, int) {}
    virtual void OnKeys4193C(uint16_t, uint16_t, int, int) {}
    virtual void OnValues4192(uint16_t, uint16_t, int, int) {}
    virtual void OnValues4193(uint16_t, uint16_t, int, int) {}
    virtual int WriteBlock(const unsigned char*, int) { return 1; }
    virtual void OnModulesChanged() {}
    virtual void OnDataBlock(const unsigned char*, int) {}
    // Data came from a module of a known type that is not in the table; it is kept until the
    // module arrives.
    virtual void OnUnannouncedModuleData() {}
    virtual void OnProtocolByte(unsigned char) override {}
    virtual void OnDeviceError(unsigned char) {}

    // From a module's HandleData: the event of a group.
    void OnKeyEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int released) override;
    void OnKeyHighEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int bit7) override;
    void OnValueEvent(ModuleEvent event, uint16_t type, uint16_t serial, int index, int value) override;

    static constexpr unsigned char kQueryStatus[] = {0x1B, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x04};

private:
    void OnBlock(unsigned char identifier, const unsigned char* payload, int length) override;
    void OnUnknownBlock(unsigned char identifier) override;
    void OnModuleInfo(const unsigned char* payload, int length);
    void OnModuleData(const unsigned char* payload, int length);
    void Acknowledge(const CPeltoProModule& module);
    void Renumber();

    CPeltoProModule* slots[kSlotCount] = {};
    UnannouncedModuleData unannounced;
    ModuleBlockParser parser;
};
