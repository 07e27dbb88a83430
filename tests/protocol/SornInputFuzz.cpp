// Arbitrary bytes from the line through parser, key translation and the driver's key
// table. The first byte chooses the model's key range and the braille keyboard; the rest
// is the wire. Besides the sanitizers, checks what must hold for any input:
//  - every host callback carries bit 31 and a routing number the host can use;
//  - after any garbage, a fixed resynchronising sequence brings the parser back, and a
//    following frame is recognised.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "KeyPath.h"

namespace {

class FuzzDevice : public KeyDevice {
public:
    using KeyDevice::KeyDevice;
    void OnMessage40(unsigned char b) override { last40 = b; }
    int last40 = -1;
};

// Idle with both escape marks clear, from any state, through the wire alone: 257 zero
// bytes finish or drop any frame (a 0x0B text takes the most), 1B 7F 00 meets the payload
// mark, 1B 20 00 the bitmap mark, and eleven more zeros close that bitmap if it stayed open.
void Resynchronise(FuzzDevice& device)
{
    for (int i = 0; i < 257; ++i) device.ParseByte(0x00);
    const unsigned char clearMarks[] = {0x1B, 0x7F, 0x00, 0x1B, 0x20, 0x00};
    for (unsigned char b : clearMarks) device.ParseByte(b);
    for (int i = 0; i < 11; ++i) device.ParseByte(0x00);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t config = data[0];
    static const InputKeyRange kRanges[] = {InputKeyRange::Keys1To16, InputKeyRange::Keys1To10, InputKeyRange::None};
    const InputKeyRange range = kRanges[(config & 3) % 3];
    LogMode = (config & 4) ? 1 : 0;

    HostCalls().clear();
    DriverLogCapture::Messages().clear();
    KeyDriver driver;
    StandInKeyboard keyboard({1, 4, 9, 13});
    FuzzDevice device(driver, (config & 8) ? &keyboard : nullptr, range);
    for (size_t i = 1; i < size; ++i) device.ParseByte(data[i]);
    driver.ReleaseAllKeys();

    for (const HostCall& c : HostCalls()) {
        if ((c.code & 0x80000000u) == 0) std::abort();
        const bool routingOk = c.routing == 0 || (c.routing >= 1 && c.routing <= 100) ||
                               (c.routing >= 201 && c.routing <= 227);
        if (!routingOk) std::abort();
    }

    Resynchronise(device);
    const unsigned char probe[] = {0x1B, 0x40, 0x5A};
    for (unsigned char b : probe) device.ParseByte(b);
    if (device.last40 != 0x5A || !device.IsIdle()) std::abort();
    LogMode = 0;
    return 0;
}
