// Loading a key-definition file of 1,000 chords (the parse and the tables, natively, from a
// file already in memory), and the key-map listing of the result.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BrailleInputFakes.h"
#include "KeyMapListing.h"
#include "KeyNames.h"
#include "LogDefinitionReport.h"

namespace {
// Each number from 1 to chords is read as a bit mask over ten keys, so every chord is non-empty
// and distinct as long as chords stays at or below 1023.
std::string DefinitionText(int chords)
{
    std::string text = "[VkeyMapping]\n";
    for (int k = 1; k <= 10; ++k) text += std::to_string(k) + "=" + (k == 10 ? "B0" : "B" + std::to_string(k)) + "\n";
    text += "[KeyDefine.global]\n";
    for (int chord = 1; chord <= chords; ++chord) {
        std::string keys;
        // Bit i of the number puts key i into the chord: 5 has bits 0 and 2 set and gives two
        // names joined by "&".
        for (int i = 0; i < 10; ++i)
            if (chord & (1 << i)) keys += (keys.empty() ? "" : "&") + std::string(KeyNames::BrailleKeyName(i));
        // Every third chord gets a three-step key sequence, the others one character from 97 to
        // 122; chord 5 gets UC_102.
        text += keys + (chord % 3 ? "=UC_" + std::to_string(97 + chord % 26) : "=VK_SHIFT.P,VK_A,VK_SHIFT.R") + "\n";
    }
    return text;
}

// Takes a copy to sort. With an even count it returns the upper middle value, for 200 rounds
// us[100]; an empty vector would be read out of bounds.
double MedianUs(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}
}

int main()
{
    const int kChords = 1000, kRounds = 200;
    MemoryDefinitionFile file(DefinitionText(kChords));
    FakeKeyboard keyboard;
    LogDefinitionReport report;
    std::vector<double> load, listing;
    for (int round = 0; round < kRounds; ++round) {
        CBralInputKeys keys;
        CBralInputKeys::LoadContext context;
        context.keyboardLayout = kUsLayout;
        auto start = std::chrono::steady_clock::now();
        keys.LoadKeyDefinitions(file, keyboard, report, context);
        auto loaded = std::chrono::steady_clock::now();
        std::string bytes = KeyMapListing::Build(keys, file.LocalTime());
        auto listed = std::chrono::steady_clock::now();
        // The chords are distinct, so a smaller table means definitions were dropped and the times
        // would not be for the full load.
        if (keys.ChordTable().size() != kChords || bytes.empty()) return 1;
        load.push_back(std::chrono::duration<double, std::micro>(loaded - start).count());
        listing.push_back(std::chrono::duration<double, std::micro>(listed - loaded).count());
    }
    std::printf("load of %d chords          median %8.1f us over %d loads\n", kChords, MedianUs(load), kRounds);
    std::printf("listing of %d chords       median %8.1f us\n", kChords, MedianUs(listing));
    return 0;
}
