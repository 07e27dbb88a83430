#include <gtest/gtest.h>

#include "TextEncoding.h"

namespace {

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
    for (int b = 1; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) ansi += static_cast<char>(b);
    std::string back;
    EXPECT_TRUE(TextEncoding::Utf8ToAnsi(TextEncoding::AnsiToUtf8(ansi), back));
    EXPECT_EQ(back, ansi);
    EXPECT_EQ(TextEncoding::AnsiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");

    std::string utf8;
    const std::string saved = TextEncoding::Save("a\xCE\xA9\xF0\x9F\x98\x80", TextEncoding::Utf16Le);
    EXPECT_EQ(saved, std::string("\xFF\xFE"
                                 "a\0\xA9\x03\x3D\xD8\x00\xDE",
                                 10));
    EXPECT_TRUE(TextEncoding::ToUtf8(saved, TextEncoding::Utf16Le, utf8));
    EXPECT_EQ(utf8, "a\xCE\xA9\xF0\x9F\x98\x80");

    EXPECT_FALSE(TextEncoding::Utf8ToAnsi("x\xCE\xA9y", back)) << "omega has no place";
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

} // namespace
