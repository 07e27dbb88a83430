// Throughput of the Sorn input parser, in MB/s of wire bytes:
//  - random bytes (mostly dropped: the cost of finding frames in noise);
//  - valid key traffic (key press/release frames, routing bitmaps, single routing keys),
//    through the parser alone and through parser, key translation and the driver's key table.
// Usage: protocol_bench [megabytes per run, default 64]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "CBrailleDriver.h"
#include "C_SornProtInputParser.h"
#include "ModelTable.h"
#include "SornKeyTranslator.h"
#include "DriverStandIns.h"
#include "Throughput.h"

namespace {

uint64_t events = 0;  // kept so that no handler's work can be dropped

class CountingParser : public C_SornProtInputParser {
public:
    void OnKey22(int16_t i, unsigned char p) override { events += i + p; }
    void OnKey24(int16_t i, uint16_t f) override { events += i + f; }
    void OnKey28(int16_t i, uint16_t f) override { events += i + f; }
    void OnKey2B(int16_t i, uint16_t f) override { events += i + f; }
    void OnKey34(int16_t i, uint16_t f) override { events += i + f; }
    void OnMessage27(unsigned char b) override { events += b; }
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

class KeyParser : public C_SornProtInputParser {
public:
    explicit KeyParser(CBrailleDriver& driver) : keys(driver, nullptr, InputKeyRange::Keys1To16) { ResetKeyMemory(); }
    void OnKey22(int16_t i, unsigned char p) override { keys.OnKey22(i, p); }
    void OnKey34(int16_t i, uint16_t f) override { keys.OnKey34(i, f); }
    void OnKey24(int16_t i, uint16_t f) override { keys.OnKey24(i, f); }
    void OnKey28(int16_t i, uint16_t f) override { keys.OnKey28(i, f); }
    void OnKey2B(int16_t i, uint16_t f) override { keys.OnKey2B(i, f); }
    void OnMessage27(unsigned char b) override { keys.OnMessage27(b); }
    SornKeyTranslator keys;
};

void PutEscaped(std::vector<unsigned char>& out, unsigned char b)
{
    out.push_back(b);
    if (b == 0x1B) out.push_back(b);
}

// What a display sends while someone works: keys pressed and let go, routing keys.
std::vector<unsigned char> KeyTraffic(size_t size)
{
    BenchRandom r;
    std::vector<unsigned char> out;
    out.reserve(size + 32);
    while (out.size() < size) {
        const uint32_t pick = r.Next();
        const unsigned char bit = static_cast<unsigned char>(1u << (pick >> 8 & 7));
        switch (pick % 7) {
        case 0:  // a key of 0x24 down and up
            out.insert(out.end(), {0x1B, 0x24});
            PutEscaped(out, bit);
            out.insert(out.end(), {0x1B, 0x24, 0x00});
            break;
        case 1:  // 0x28 is active-low
            out.insert(out.end(), {0x1B, 0x28});
            PutEscaped(out, static_cast<unsigned char>(~bit));
            out.insert(out.end(), {0x1B, 0x28, 0xFF});
            break;
        case 2:
            out.insert(out.end(), {0x1B, 0x2B});
            PutEscaped(out, bit);
            out.insert(out.end(), {0x1B, 0x2B, 0x00});
            break;
        case 3:
            out.insert(out.end(), {0x1B, 0x33, 0x00});
            PutEscaped(out, bit);
            out.insert(out.end(), {0x1B, 0x33, 0x00, 0x00});
            break;
        case 4:
            out.insert(out.end(), {0x1B, 0x34});
            PutEscaped(out, bit);
            out.insert(out.end(), {0x1B, 0x34, 0x00});
            break;
        case 5: {  // a full routing bitmap with one key, then all keys up
            const int key = static_cast<int>(pick >> 12) % 88;
            out.insert(out.end(), {0x1B, 0x22});
            for (int i = 0; i < C_SornProtInputParser::kRoutingBytes; ++i)
                PutEscaped(out, i == key / 8 ? static_cast<unsigned char>(1u << (key % 8)) : 0);
            out.insert(out.end(), {0x1B, 0x22});
            out.insert(out.end(), C_SornProtInputParser::kRoutingBytes, 0);
            break;
        }
        default:  // a single routing key
            out.insert(out.end(), {0x1B, 0x27});
            PutEscaped(out, static_cast<unsigned char>(1 + (pick >> 12) % 80));
            out.insert(out.end(), {0x1B, 0x27, 0x00});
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

    CountingParser counting;
    BenchDriver driver;
    KeyParser keyPath(driver);

    PrintInputThroughput(
        "Sorn input parser", "parser", megabytes, traffic, [&](unsigned char b) { counting.ParseByte(b); },
        [&](unsigned char b) { keyPath.ParseByte(b); });
    std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(events));
    return 0;
}
