#pragma once
// The key path from wire bytes to the host's callback, as the display device wires it:
// parser -> key translator -> driver key table -> JFWKEYFUNC. Shared by the translator
// tests and the fuzzer.

#include <set>
#include <utility>
#include <vector>

#include "CBralInputKeys.h"
#include "CBrailleDriver.h"
#include "C_SornProtInputParser.h"
#include "SornKeyTranslator.h"
#include "DriverStandIns.h"

struct HostCall {
    uint32_t code;
    uint32_t routing;
    bool operator==(const HostCall& o) const { return code == o.code && routing == o.routing; }
};

inline std::vector<HostCall>& HostCalls()
{
    static std::vector<HostCall> calls;
    return calls;
}

inline int JFW_STDCALL RecordHostCall(uint32_t code, uint32_t routing)
{
    HostCalls().push_back({code, routing});
    return 0;
}

// A driver with nothing to display: only its key table matters here.
class KeyDriver : public KeyOnlyDriver {
public:
    KeyDriver() : KeyOnlyDriver(RecordHostCall) {}
};

// Takes the braille input keys whose message key index is in `taken`; notes every offer.
class StandInKeyboard : public CBralInputKeys {
public:
    explicit StandInKeyboard(std::set<int> taken = {}) : taken(std::move(taken)) {}
    bool OnBrailleKey(unsigned char keyIndex, unsigned char released) override
    {
        offers.emplace_back(keyIndex, released);
        return taken.count(keyIndex) != 0;
    }
    std::set<int> taken;
    std::vector<std::pair<int, int>> offers;  // (key index, released)
};

// Overrides what the display device overrides, forwarding one to one.
class KeyDevice : public C_SornProtInputParser {
public:
    KeyDevice(CBrailleDriver& driver, CBralInputKeys* keyboard, InputKeyRange range)
        : keys(driver, keyboard, range)
    {
        ResetKeyMemory();
    }
    void Feed(const std::vector<unsigned char>& bytes)
    {
        for (unsigned char b : bytes) ParseByte(b);
    }
    void OnKey22(int16_t i, unsigned char p) override { keys.OnKey22(i, p); }
    void OnKey34(int16_t i, uint16_t f) override { keys.OnKey34(i, f); }
    void OnKey24(int16_t i, uint16_t f) override { keys.OnKey24(i, f); }
    void OnKey28(int16_t i, uint16_t f) override { keys.OnKey28(i, f); }
    void OnKey2B(int16_t i, uint16_t f) override { keys.OnKey2B(i, f); }
    void OnMessage27(unsigned char b) override { keys.OnMessage27(b); }

    SornKeyTranslator keys;
};
