#pragma once
// Stand-ins for the native tests, fuzzers and benchmarks of the driver logic.

#include "CBrailleDevice.h"
#include "CBrailleDriver.h"

// A device that accepts everything and does nothing.
class NullDevice : public CBrailleDevice {
public:
    int Read(unsigned char*, int) override { return 0; }
    void ProcessByte(unsigned char) override {}
    uint64_t PortId() const override { return 0; }
    int SendBuffer(const unsigned char*, unsigned, unsigned) override { return 1; }
};

// A driver with no display: for code that needs only its key table.
class KeyOnlyDriver : public CBrailleDriver {
public:
    explicit KeyOnlyDriver(JFWKEYFUNC keyFunc) { KeyFunc = keyFunc; }
    int InitDevice(const char*) override { return 0; }
    int SetupDevice(int) override { return 1; }
    int Refresh() override { return 1; }
    void ProcessByte(unsigned char) override {}
};
