#pragma once
// One window class of a class table: its ID, its up to three texts (class name, second
// and third text), its flags, colour pairs, mark colour pairs and cursor offsets.

#include <array>
#include <cstdint>
#include <string>

// Up to ten pairs of foreground and background colours. While a file is read, each colour
// is given by its number; the pairs that count are the leading numbers with both colours.
class ColourPairs {
public:
    static constexpr unsigned kMax = 10;

    void GiveForeground(unsigned number, uint32_t colour);
    void GiveBackground(unsigned number, uint32_t colour);
    // Fixes the count after reading: the first number that lacks a colour ends it.
    void CountGiven();
    // Adds a pair unless an equal one is there or all ten are taken.
    void Add(uint32_t foreground, uint32_t background);

    unsigned Count() const { return Valid; }
    uint32_t Foreground(unsigned i) const { return Fore[i]; }
    uint32_t Background(unsigned i) const { return Back[i]; }

private:
    unsigned Valid = 0;
    std::array<uint32_t, kMax> Fore{};
    std::array<uint32_t, kMax> Back{};
    std::array<bool, kMax> ForeGiven{};
    std::array<bool, kMax> BackGiven{};
};

struct ClassRecord {
    uint32_t Id = 0;
    uint32_t Flags = 0;
    ColourPairs Colours;
    ColourPairs Marks;
    int32_t CursorX = 0; // 0: none
    int32_t CursorY = 0;
    std::string Name;
    std::string Second;
    std::string Third;

    // 3 with all three texts, 2 without the third, 1 with the class name alone, 0 without it.
    int Specificity() const;
    // Equal specificity, and each text empty in one of the two or equal in both (ASCII
    // letter case ignored).
    bool CorrespondsTo(const ClassRecord& other) const;
    // Flags are joined, new colour and mark pairs added, a cursor offset other than 0 taken.
    void MergeDataFrom(const ClassRecord& source);
};
