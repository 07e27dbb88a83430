#pragma once
// A driver object whose device is a recorder: what would have gone to the display.

#include <string>
#include <vector>

#include "CBrailleDevice.h"
#include "CBrailleDriver.h"
#include "DriverStandIns.h"

struct Callback {
    uint32_t code;
    uint32_t routing;
    bool operator==(const Callback& o) const { return code == o.code && routing == o.routing; }
};

class TestDriver : public CBrailleDriver {
public:
    explicit TestDriver(int text = 24, int status = 0) : text(text), status(status) {}
    ~TestDriver() override { DestroyDevice(); }

    // What a session's start does to the image and key table: the callback and port text
    // kept, the device opened and set up.
    int Open(const char* portText, JFWKEYFUNC keyFunc)
    {
        KeyFunc = keyFunc;
        StorePortText(portText);
        return (InitDevice(PortText) != 0 && SetupDevice(2000) != 0) ? 1 : 0;
    }

    int InitDevice(const char* portText) override
    {
        if (device) return 0;
        openedWith.push_back(portText);
        if (failOpen) return 0;
        device = new NullDevice();
        return 1;
    }
    int SetupDevice(int) override
    {
        TextCellCount = text;
        StatusCellCount = status;
        return 1;
    }
    int Refresh() override
    {
        if (!device) return 1;
        sent.emplace_back(cellImage, cellImage + kImageSize);
        return sendResult;
    }
    void ProcessByte(unsigned char) override {}

    using CBrailleDriver::CloseDeviceSteps;

    int text, status;
    bool failOpen = false;
    int sendResult = 1;
    std::vector<std::string> openedWith;
    std::vector<std::vector<unsigned char>> sent;  // every image handed to the device
};

// The host's key callback for tests; collects into Calls().
std::vector<Callback>& Calls();
int JFW_STDCALL RecordKey(uint32_t code, uint32_t routing);
