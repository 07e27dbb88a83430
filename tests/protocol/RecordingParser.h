/*
 * Turns a byte stream into a list of text lines that a test can compare with what it expects. Feed
 * hands the bytes one at a time to the inherited ParseByte, whose virtual handler calls land in
 * the overrides here; each one formats its name and arguments into calls and then passes the same
 * arguments on to the base class. The list keeps growing over several Feed calls until its owner
 * clears it. The escape-pending marks are shared by all parsers in the process, so a test that
 * depends on them should run ClearEscapeMarks before feeding its own bytes.
 */
#pragma once
// A parser that writes down every handler call, in order, and then lets the base
// version run (so the bit-field and position-pair decoding show up as further calls).

#include <cstdio>
#include <string>
#include <vector>

#include "C_SornProtInputParser.h"

class RecordingParser : public C_SornProtInputParser {
public:
    // One line per handler call, oldest first. It is public so that tests can compare it or clear
    // it between feeds.
    std::vector<std::string> calls;

    // Frames may be split over several calls, since the parser sees nothing but single bytes.
    void Feed(const std::vector<unsigned char>& bytes)
    {
        for (unsigned char b : bytes) ParseByte(b);
    }

    // In this and the following overrides the line is added before the base version runs. If the
    // base version calls a further handler, that line then comes after the one that caused it;
    // swapping the two statements would reverse the order tests see.
    void OnMessage8C(const unsigned char* b, int n) override { Buffer("OnMessage8C", b, n); C_SornProtInputParser::OnMessage8C(b, n); }
    void OnMessage8A(const unsigned char* b, int n) override { Buffer("OnMessage8A", b, n); C_SornProtInputParser::OnMessage8A(b, n); }
    void OnMessage17(unsigned char v) override { Byte("OnMessage17", v); C_SornProtInputParser::OnMessage17(v); }
    void OnMessage16(unsigned char v) override { Byte("OnMessage16", v); C_SornProtInputParser::OnMessage16(v); }
    void OnMessage42(const unsigned char* b, int n) override { Buffer("OnMessage42", b, n); C_SornProtInputParser::OnMessage42(b, n); }
    void OnMessage84(const unsigned char* b, int n) override { Buffer("OnMessage84", b, n); C_SornProtInputParser::OnMessage84(b, n); }
    void OnMessage01(unsigned char v) override { Byte("OnMessage01", v); C_SornProtInputParser::OnMessage01(v); }
    void OnMessage05(unsigned char v) override { Byte("OnMessage05", v); C_SornProtInputParser::OnMessage05(v); }
    void OnMessage06(unsigned char v, uint16_t w) override
    {
        // The one handler with a byte and a word, so it calls Add directly: v = 0x1B and w = 0x12
        // give "OnMessage06 1b 0012".
        Add("OnMessage06 %02x %04x", v, w);
        C_SornProtInputParser::OnMessage06(v, w);
    }
    void OnMessage09(unsigned char v) override { Byte("OnMessage09", v); C_SornProtInputParser::OnMessage09(v); }
    void OnMessage0A(unsigned char v) override { Byte("OnMessage0A", v); C_SornProtInputParser::OnMessage0A(v); }
    void OnMessage0B(const unsigned char* b, int n) override { Buffer("OnMessage0B", b, n); C_SornProtInputParser::OnMessage0B(b, n); }
    void OnMessage14(unsigned char v) override { Byte("OnMessage14", v); C_SornProtInputParser::OnMessage14(v); }
    // The key handlers differ in the type of their second argument, unsigned char here and
    // uint16_t in OnKey34; Key widens both to unsigned, so their lines look alike.
    void OnKey22(int16_t i, unsigned char p) override { Key("OnKey22", i, p); C_SornProtInputParser::OnKey22(i, p); }
    void OnKey20(int16_t i, unsigned char p) override { Key("OnKey20", i, p); C_SornProtInputParser::OnKey20(i, p); }
    void OnMessage21(const unsigned char* b, int n) override { Buffer("OnMessage21", b, n); C_SornProtInputParser::OnMessage21(b, n); }
    void OnMessage34(unsigned char v) override { Byte("OnMessage34", v); C_SornProtInputParser::OnMessage34(v); }
    void OnKey34(int16_t i, uint16_t f) override { Key("OnKey34", i, f); C_SornProtInputParser::OnKey34(i, f); }
    void OnMessage23(unsigned char v) override { Byte("OnMessage23", v); C_SornProtInputParser::OnMessage23(v); }
    void OnKey23(int16_t i, uint16_t f) override { Key("OnKey23", i, f); C_SornProtInputParser::OnKey23(i, f); }
    void OnMessage24(unsigned char v) override { Byte("OnMessage24", v); C_SornProtInputParser::OnMessage24(v); }
    void OnKey24(int16_t i, uint16_t f) override { Key("OnKey24", i, f); C_SornProtInputParser::OnKey24(i, f); }
    void OnMessage28(unsigned char v) override { Byte("OnMessage28", v); C_SornProtInputParser::OnMessage28(v); }
    void OnKey28(int16_t i, uint16_t f) override { Key("OnKey28", i, f); C_SornProtInputParser::OnKey28(i, f); }
    void OnMessage29(unsigned char v) override { Byte("OnMessage29", v); C_SornProtInputParser::OnMessage29(v); }
    void OnKey29(int16_t i, uint16_t f) override { Key("OnKey29", i, f); C_SornProtInputParser::OnKey29(i, f); }
    void OnMessage2B(unsigned char v) override { Byte("OnMessage2B", v); C_SornProtInputParser::OnMessage2B(v); }
    void OnKey2B(int16_t i, uint16_t f) override { Key("OnKey2B", i, f); C_SornProtInputParser::OnKey2B(i, f); }
    // Words are padded to four hex digits, so 0x1F is written as "001f" and cannot be mistaken for
    // a byte.
    void OnMessage2C(uint16_t w) override { Word("OnMessage2C", w); C_SornProtInputParser::OnMessage2C(w); }
    void OnMessage2D(uint16_t w) override { Word("OnMessage2D", w); C_SornProtInputParser::OnMessage2D(w); }
    void OnMessage33(uint16_t w) override { Word("OnMessage33", w); C_SornProtInputParser::OnMessage33(w); }
    void OnMessage25(unsigned char v) override { Byte("OnMessage25", v); C_SornProtInputParser::OnMessage25(v); }
    void OnPositionPair(uint16_t w) override { Word("OnPositionPair", w); C_SornProtInputParser::OnPositionPair(w); }
    void OnMessage27(unsigned char v) override { Byte("OnMessage27", v); C_SornProtInputParser::OnMessage27(v); }
    void OnMessage40(unsigned char v) override { Byte("OnMessage40", v); C_SornProtInputParser::OnMessage40(v); }

private:
    // The format must match the argument types, as for any printf-style call. Lines are cut at 63
    // characters, which is ample for the fixed-size arguments used here: the longest key line,
    // "OnKey22 -32768 65535", has 20.
    template <typename... A>
    void Add(const char* format, A... args)
    {
        char line[64];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
    void Byte(const char* name, unsigned char v) { Add("%s %02x", name, v); }
    void Word(const char* name, uint16_t w) { Add("%s %04x", name, w); }
    // Index and flag are decimal, unlike the hex of the other helpers: index 10 with flag 1 gives
    // "OnKey22 10 1". A negative index keeps its sign.
    void Key(const char* name, int index, unsigned flag) { Add("%s %d %u", name, index, flag); }
    // Buffers are written as their length and bytes: "OnMessage0B 3: 68 69 0d".
    void Buffer(const char* name, const unsigned char* b, int n)
    {
        // Built as a growing string instead of through Add, because three characters per byte
        // would overrun the 64-byte line from about 20 bytes on. An empty buffer gives
        // "OnMessage0B 0:". The bytes are turned into text at once, so b need only be valid during
        // the call.
        std::string line = std::string(name) + " " + std::to_string(n) + ":";
        // Room for a space, two hex digits and the terminator.
        char hex[4];
        for (int i = 0; i < n; ++i) {
            std::snprintf(hex, sizeof hex, " %02x", b[i]);
            line += hex;
        }
        calls.push_back(line);
    }
};

// Brings the two process-wide escape-pending marks to "clear" through the wire rules
// themselves, so that a test does not depend on what ran before it.
inline void ClearEscapeMarks()
{
    // A throwaway parser is enough because the marks belong to the process and not to one object;
    // its recorded calls vanish with it, leaving the tested parser's list untouched.
    RecordingParser scratch;
    // 1B 7F x: x meets the payload mark, which is clear afterwards whatever it was.
    // 1B 20 00: 00 meets the bitmap mark likewise (and changes no remembered bit).
    scratch.Feed({0x1B, 0x7F, 0x00, 0x1B, 0x20, 0x00});
}
