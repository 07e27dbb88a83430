// Arbitrary bytes from a modular display through the module protocol, its key handlers and
// the driver's key table. Besides the sanitizers, checks what must hold for any input:
//  - every block written is a whole acknowledgement or cell block, escapes doubled;
//  - modules of one type are numbered 1, 2, ... in table order;
//  - every host callback carries bit 31 and a routing number the host can use;
//  - after any garbage, 257 zero bytes bring the parser back and a following block is seen.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DriverLog.h"
#include "ModuleTestDevice.h"

namespace {

class FuzzDevice : public CPeltoProKeyDevice {
public:
    using CPeltoProKeyDevice::CPeltoProKeyDevice;
    int WriteBlock(const unsigned char* bytes, int length) override
    {
        CheckWrite(bytes, length);
        return 1;
    }
    void OnDeviceError(unsigned char code) override { lastError = code; }
    int lastError = -1;

private:
    // An acknowledgement and a cell header arrive whole, in one write; cells come on their own.
    static void CheckWrite(const unsigned char* b, int n)
    {
        if (n <= 0 || n > 2 * kMaxBlock) std::abort();
        int escapes = 0;
        for (int i = 0; i < n; ++i) {
            if (b[i] == 0x1B) {
                ++escapes;
            } else {
                // A lone escape may only lead a block.
                if (escapes % 2 == 1 && !(escapes == 1 && i == 1)) std::abort();
                escapes = 0;
            }
        }
        if (escapes % 2 == 1 && !(escapes == 1 && n == 1)) std::abort();
    }
};

void CheckInstances(const FuzzDevice& device)
{
    for (int i = 0; i < CPeltoProDevice::kSlotCount; ++i) {
        const CPeltoProModule* module = device.Slot(i);
        if (!module) continue;
        int expected = 1;
        for (int j = 0; j < i; ++j)
            if (device.Slot(j) && device.Slot(j)->Type() == module->Type()) ++expected;
        if (module->Instance() != expected) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LogMode = (size > 0 && (data[0] & 1)) ? 1 : 0;
    HostKeys().clear();
    DriverLogCapture::Messages().clear();
    ModuleKeyDriver driver;
    FuzzDevice device(driver);
    for (size_t i = 0; i < size; ++i) device.ParseBlockByte(data[i]);
    CheckInstances(device);
    std::vector<unsigned char> line(124, 0x1B);
    device.DistributeCells(line.data(), static_cast<int>(line.size()), 0, 0, 0);
    driver.ReleaseAllKeys();

    for (const HostKey& k : HostKeys()) {
        if ((k.code & 0x80000000u) == 0) std::abort();
        if (k.routing > 100) std::abort();
    }

    for (int i = 0; i < 257; ++i) device.ParseBlockByte(0x00);
    const unsigned char probe[] = {0x1B, 0x40, 0x5A};
    for (unsigned char b : probe) device.ParseBlockByte(b);
    if (device.lastError != 0x5A) std::abort();
    LogMode = 0;
    return 0;
}
