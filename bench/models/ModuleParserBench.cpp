// Throughput of the module protocol's input, in MB/s of wire bytes:
//  - random bytes (mostly dropped: the cost of finding blocks in noise);
//  - data blocks of the modules of a display (keys, step counters, routing keys), through
//    the protocol alone and through protocol, key handlers and the driver's key table.
// Usage: module_protocol_bench [megabytes per run, default 64]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CPeltoProKeyDevice.h"
#include "DriverStandIns.h"
#include "Throughput.h"

namespace {

uint64_t events = 0;  // kept so that no handler's work can be dropped

class CountingDevice : public CPeltoProDevice {
public:
    void OnSteps(uint16_t, uint16_t, int c, int n) override { events += c + n; }
    void OnKeysA(uint16_t, uint16_t, int i, int r) override { events += i + r; }
    void OnKeysB(uint16_t, uint16_t, int i, int r) override { events += i + r; }
    void OnRoutingKey(uint16_t, uint16_t, int i, int p) override { events += i + p; }
    void OnStatusModuleKey(uint16_t, uint16_t, int i, int r) override { events += i + r; }
    void OnKeys4191Low(uint16_t, uint16_t, int i, int r) override { events += i + r; }
    void OnKey4191High(uint16_t, uint16_t, int i, int v) override { events += i + v; }
    void OnKeys4191Word(uint16_t, uint16_t, int i, int r) override { events += i + r; }
};

int JFW_STDCALL CountHostCall(uint32_t code, uint32_t routing)
{
    events += code + routing;
    return 0;
}

class BenchDriver : public KeyOnlyDriver {
public:
    BenchDriver() : KeyOnlyDriver(CountHostCall) {}
};

void Block(std::vector<unsigned char>& out, unsigned char id, const std::vector<unsigned char>& payload)
{
    out.insert(out.end(), {0x1B, id});
    auto put = [&out](unsigned char b) {
        out.push_back(b);
        if (b == 0x1B) out.push_back(b);
    };
    put(static_cast<unsigned char>(payload.size()));
    for (unsigned char b : payload) put(b);
}

const unsigned char kModules[][2] = {{0x80, 0x41}, {0x90, 0x41}, {0x91, 0x41}};

void Arrivals(std::vector<unsigned char>& out)
{
    for (const auto& type : kModules) Block(out, 0x50, {type[0], type[1], 0x01, 0x00, 0, 0, 0, 0, 1});
}

std::vector<unsigned char> Data(const unsigned char* type, std::vector<unsigned char> block)
{
    std::vector<unsigned char> payload = {type[0], type[1], 0x01, 0x00};
    payload.insert(payload.end(), block.begin(), block.end());
    return payload;
}

// What an 80-cell modular display sends while someone works: its modules once, then keys
// pressed and let go, steps and routing keys.
std::vector<unsigned char> KeyTraffic(size_t size)
{
    BenchRandom r;
    std::vector<unsigned char> out;
    out.reserve(size + 64);
    Arrivals(out);
    while (out.size() < size) {
        const uint32_t pick = r.Next();
        const unsigned char bit = static_cast<unsigned char>(1u << (pick >> 8 & 7));
        std::vector<unsigned char> braille(18, 0);
        switch (pick % 4) {
        case 0:  // key byte B down and up
            braille[0] = 0x04;
            braille[7] = bit;
            Block(out, 0x51, Data(kModules[0], braille));
            braille[7] = 0;
            Block(out, 0x51, Data(kModules[0], braille));
            break;
        case 1: {  // a routing key down and up
            const int key = static_cast<int>(pick >> 12) % 80;
            braille[0] = 0x08;
            braille[static_cast<size_t>(8 + key / 8)] = static_cast<unsigned char>(1u << (key % 8));
            Block(out, 0x51, Data(kModules[0], braille));
            braille[static_cast<size_t>(8 + key / 8)] = 0;
            Block(out, 0x51, Data(kModules[0], braille));
            break;
        }
        case 2:  // one step of a counter
            braille[0] = 0x01;
            braille[static_cast<size_t>(2 + (pick >> 12) % 4)] = (pick & 0x100) ? 0x01 : 0xFF;
            Block(out, 0x51, Data(kModules[0], braille));
            break;
        default:  // a key of the status module down and up
            Block(out, 0x51, Data(kModules[1], {0x02, 0x00, bit}));
            Block(out, 0x51, Data(kModules[1], {0x02, 0x00, 0x00}));
            break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const long megabytes = MegabytesArgument(argc, argv);
    const std::vector<unsigned char> traffic = KeyTraffic(static_cast<size_t>(megabytes) << 20);

    CountingDevice counting;
    BenchDriver driver;
    CPeltoProKeyDevice keyPath(driver);

    PrintInputThroughput(
        "Module protocol input", "protocol", megabytes, traffic, [&](unsigned char b) { counting.ParseBlockByte(b); },
        [&](unsigned char b) { keyPath.ParseBlockByte(b); });
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(events));
    return 0;
}
