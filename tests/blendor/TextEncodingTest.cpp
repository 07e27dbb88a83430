/*
 * Checks the guess at a text's encoding and the conversions between Windows-1252, UTF-8, UTF-16
 * and the names form, where a character outside Windows-1252 is written like <U+03A9>. Tables pin
 * down single byte sequences. A random test builds each text twice, as UTF-8 and as names, with a
 * small model of its own, and the tool has to turn one into the other. As the model shares no
 * table with the tool, an error in the tool's table cannot confirm itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "TextEncoding.h"

namespace {

// UTF-8 without a mark is recognised only if there is at least one longer sequence and all of them
// are valid. Plain ASCII therefore counts as Ansi, and one stray byte such as \xFC makes the whole
// text Ansi.
TEST(TextEncoding, WhatTheBytesAreTakenFor)
{
    const struct {
        const char* name;
        std::string bytes;
        TextEncoding::Kind kind;
    } cases[] = {
        {"ASCII only", "[A]\r\nk=1\r\n", TextEncoding::Ansi},
        {"Windows-1252 umlauts",
         "Gr\xF6\xDF"
         "e=1",
         TextEncoding::Ansi},
        {"UTF-8 umlauts",
         "Gr\xC3\xB6\xC3\x9F"
         "e=1",
         TextEncoding::Utf8},
        {"UTF-8 with Windows-1252 after it", "\xC3\xBC and \xFC", TextEncoding::Ansi},
        {"an overlong form is no UTF-8", "\xC0\x80", TextEncoding::Ansi},
        {"a surrogate is no UTF-8", "\xED\xA0\x80", TextEncoding::Ansi},
        {"a sequence cut at the end", "gr\xC3", TextEncoding::Ansi},
        {"four bytes", "\xF0\x9F\x98\x80", TextEncoding::Utf8},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::Ansi},
        {"UTF-8 mark", "\xEF\xBB\xBF[A]", TextEncoding::Utf8Mark},
        {"UTF-16 mark", std::string("\xFF\xFE[\0", 4), TextEncoding::Utf16Le},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEncoding::Detect(c.bytes), c.kind) << c.name;
}

TEST(TextEncoding, ConversionsKeepEveryCharacterThatFits)
{
    // Every Windows-1252 character there is, there and back.
    std::string ansi;
    // The five bytes left out have no character in Windows-1252, so 250 of the 255 remain.
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) ansi += static_cast<char>(b);
    std::string back;
    EXPECT_TRUE(TextEncoding::Utf8ToAnsi(TextEncoding::AnsiToUtf8(ansi), back));
    EXPECT_EQ(back, ansi);
    // The two ends of the range that differs from Latin-1: 0x80 is U+20AC, three bytes in UTF-8,
    // and 0x9F is U+0178, two bytes.
    EXPECT_EQ(TextEncoding::AnsiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");

    std::string utf8;
    // Two bytes each for the mark, "a" and U+03A9, and four for U+1F600 as the pair D83D DE00, low
    // byte first: 10 bytes. The length is given because of the zero bytes.
    const std::string saved = TextEncoding::Save("a\xCE\xA9\xF0\x9F\x98\x80", TextEncoding::Utf16Le);
    EXPECT_EQ(saved, std::string("\xFF\xFE"
                                 "a\0\xA9\x03\x3D\xD8\x00\xDE",
                                 10));
    EXPECT_TRUE(TextEncoding::ToUtf8(saved, TextEncoding::Utf16Le, utf8));
    EXPECT_EQ(utf8, "a\xCE\xA9\xF0\x9F\x98\x80");

    EXPECT_FALSE(TextEncoding::Utf8ToAnsi("x\xCE\xA9y", back)) << "omega has no place";
    // The conversion does not stop at the character without a place. The output is complete, with
    // one kNoFit for both bytes of the omega, although the result is false.
    EXPECT_EQ(back, std::string("x") + TextEncoding::kNoFit + "y");
    EXPECT_FALSE(TextEncoding::ToUtf8(std::string("\xFF\xFE"
                                                  "a",
                                                  3),
                                      TextEncoding::Utf16Le, utf8))
        << "odd length";
    EXPECT_FALSE(TextEncoding::ToUtf8(std::string("\xFF\xFE\x00\xDC", 4), TextEncoding::Utf16Le, utf8))
        << "lone low surrogate";
    EXPECT_FALSE(TextEncoding::ToUtf8(std::string("\xFF\xFE\x00\xD8", 4), TextEncoding::Utf16Le, utf8))
        << "high surrogate at the end";
}

// The model: Windows-1252's characters above 0x7F as Unicode, listed apart from the tool's
// table; the places it leaves empty stand for the C1 characters of their number.
const unsigned kModelHigh[] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
                               0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                               0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

// Encodes one code point; the last six bits are added at the end for all longer forms. U+03A9
// gives 0xC0 | 0x0E = CE and 0x80 | 0x29 = A9. Surrogates are not refused, so a caller must not
// pass them.
std::string ModelUtf8(unsigned cp)
{
    std::string out;
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    return out + static_cast<char>(0x80 | (cp & 0x3F));
}

// Bytes equal to their code point come first, then the 32 special places, and what is left gets
// the notation with at least four capital hex digits.
std::string ModelName(unsigned cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return std::string(1, static_cast<char>(cp));
    // The position in the table is the byte's distance from 0x80: U+20AC at 0 gives 0x80, U+0178
    // at 31 gives 0x9F.
    for (unsigned k = 0; k < 32; ++k)
        if (kModelHigh[k] == cp) return std::string(1, static_cast<char>(0x80 + k));
    // The longest result, <U+10FFFF>, takes ten characters and the closing zero.
    char text[16];
    snprintf(text, sizeof text, "<U+%04X>", cp);
    return text;
}

TEST(TextEncoding, NamesHoldEveryCharacterAndGiveItBack)
{
    // Path characters, the code page's own high places, and Greek, Cyrillic, CJK and emoji
    // beyond it, with the notation's own characters among them.
    const std::vector<std::pair<unsigned, unsigned>> pools = {
        {0x20, 0x7E},     {0xA0, 0xFF},     {0x80, 0x9F},     {0x100, 0x17F},      {0x370, 0x3FF},    {0x400, 0x4FF},
        {0x2000, 0x20CF}, {0x4E00, 0x9FFF}, {0xE000, 0xFFFD}, {0x10000, 0x10FFFF}, {0x1F600, 0x1F64F}};
    const unsigned pathCharacters[] = {'<', '>', 'U', '+', '\\', '.', ':', '0', 'A', 'f'};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // The C++ standard fixes the numbers of mt19937 for a seed, so the seed in a failure
        // message is enough to rebuild the text.
        std::mt19937 random(seed);
        std::string utf8;
        std::string names;
        size_t units = 0;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            unsigned cp;
            // About a quarter of the characters come from the notation itself, so that pieces of
            // it turn up among ordinary text.
            if (random() % 4 == 0) {
                cp = pathCharacters[random() % (sizeof pathCharacters / sizeof pathCharacters[0])];
            } else {
                const auto& pool = pools[random() % pools.size()];
                cp = pool.first + random() % (pool.second - pool.first + 1);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            utf8 += ModelUtf8(cp);
            names += ModelName(cp);
            // Characters from U+10000 on take a surrogate pair in UTF-16, so they count twice.
            units += cp >= 0x10000 ? 2 : 1;
        }
        EXPECT_EQ(TextEncoding::Utf8ToNames(utf8), names) << "seed " << seed;
        EXPECT_EQ(TextEncoding::SystemLength(names), units) << "seed " << seed << ": " << names;
        // A name with "<U+" in it is no Windows name: it stands for the character.
        if (utf8.find("<U+") == std::string::npos) EXPECT_EQ(TextEncoding::NamesToUtf8(names), utf8) << "seed " << seed;
    }
}

// Four to six hex digits are taken here, in either letter case; three or ten are left as text. So
// are zero, surrogates and values beyond U+10FFFF. In "<U+<U+03A9>>" only the inner part is whole,
// which leaves five units: "<", "U", "+", omega and ">".
TEST(TextEncoding, OnlyAWholeNotationStandsForACharacter)
{
    const struct {
        const char* names;
        const char* utf8;
        size_t units;
    } cases[] = {
        {"<U+03A9>", "\xCE\xA9", 1},
        {"<U+03a9>", "\xCE\xA9", 1},
        {"<U+0003A9>", "\xCE\xA9", 1},
        {"<U+1F600>", "\xF0\x9F\x98\x80", 2},
        {"<U+00E4>", "\xC3\xA4", 1},
        {"<U+3A9>", "<U+3A9>", 7},
        {"<U+03A9", "<U+03A9", 7},
        {"<U+0000003A9>", "<U+0000003A9>", 13},
        {"<U+D800>", "<U+D800>", 8},
        {"<U+110000>", "<U+110000>", 10},
        {"<U+0000>", "<U+0000>", 8},
        {"<U+<U+03A9>>", "<U+\xCE\xA9>", 5},
        {"\xE4\x80", "\xC3\xA4\xE2\x82\xAC", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextEncoding::NamesToUtf8(c.names), c.utf8) << c.names;
        EXPECT_EQ(TextEncoding::SystemLength(c.names), c.units) << c.names;
    }
    std::string names;
    // From UTF-16, the omega needs the notation, while U+00E4 fits into the single byte 0xE4.
    EXPECT_TRUE(TextEncoding::ToNamesText(TextEncoding::Save("\xCE\xA9=\xC3\xA4\r\n", TextEncoding::Utf16Le), names));
    EXPECT_EQ(names, "<U+03A9>=\xE4\r\n");
    EXPECT_TRUE(TextEncoding::ToNamesText("<U+03A9>=\xE4\r\n", names));
    EXPECT_EQ(names, "<U+03A9>=\xE4\r\n") << "ANSI as it stands";
}

} // namespace
