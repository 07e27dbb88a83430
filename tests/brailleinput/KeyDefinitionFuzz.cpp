// Key-definition sections from arbitrary bytes: loading, chords typed on the result and the
// listing must never fail, and the tables must keep their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BrailleInputFakes.h"
#include "DriverLog.h"
#include "DriverLogCapture.h"
#include "KeyMapListing.h"
#include "LogDefinitionReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LogMode = 1;  // build every message too
    DriverLogCapture::Messages().clear();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The input is the definition section; a first byte below 0x20 picks a few mapping and
    // language entries as well, with the rest split at the first 0x01.
    MemoryDefinitionFile file;
    file.sections["vkeymapping"] = std::string("1=B1\0" "2=B2\0" "3=B3\0" "4=B0\0", 20);
    std::size_t split = bytes.find('\x01');
    if (split != std::string::npos) {
        file.sections["languages"] = bytes.substr(0, split);
        bytes.erase(0, split + 1);
    }
    file.sections["keydefine.global"] = bytes;
    file.sections["main"] = std::string("PrintKeyTable=1\0", 16);
    FakeKeyboard keyboard;
    LogDefinitionReport report;
    CBralInputKeys keys;
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = size % 2 ? kUsLayout : kGermanLayout;
    context.readsPrintKeyTable = true;
    context.isNtPlatform = size % 3 != 0;
    if (!keys.LoadKeyDefinitions(file, keyboard, report, context)) std::abort();
    for (const auto& [chord, list] : keys.ChordTable())
        if (chord == 0 || chord > 0x3FF || list.count == 0 || list.count > 20) std::abort();
    const int combos[][2] = {{1, 2}, {1, 3}, {2, 4}, {4, 4}, {3, 1}};
    for (const auto& c : combos) {
        keys.OnBrailleKey(c[0], 0);
        keys.OnBrailleKey(c[1], 0);
        keys.OnBrailleKey(c[0], 1);
        keys.OnBrailleKey(c[1], 1);
    }
    for (const auto& call : keyboard.calls)
        if (call.empty() || call.size() > 160) std::abort();
    if (file.listings.size() != 1 || file.listings[0].size() % 2 != 0) std::abort();
    keys.ReleaseDefinitions();
    if (!keys.HeldKeys().empty()) std::abort();
    LogMode = 0;
    return 0;
}
