#pragma once
// Turns the stand-in's text commands into HostCommand values. No Windows here, so the
// parsing is unit-tested and fuzzed natively.

#include <cstdint>
#include <string>
#include <vector>

#include "HostCommand.h"

class HostCommandParser {
public:
    static HostCommand Parse(const std::string& line);

    // Whitespace-separated hex tokens; a token of 2n digits gives n bytes, an optional
    // "0x" prefix is allowed. On failure `bad` is the offending token.
    static bool ParseHexBytes(const std::string& text, std::vector<unsigned char>& out,
                              std::string& bad);

    // UTF-8 Unicode braille (U+2800..U+28FF) to cell bytes; an ASCII space is a blank cell.
    // On failure `bad` describes the first character that is not braille.
    static bool ParseBrailleText(const std::string& text, std::vector<unsigned char>& out,
                                 std::string& bad);

    // Cells as hex bytes ("13 11 07") or as Unicode braille ("⠓⠑⠇"), whichever the text is;
    // on failure `bad` is the error.
    static bool ParseCells(const std::string& text, std::vector<unsigned char>& out, std::string& bad);

    // The lines the help command prints: every command with its arguments.
    static std::vector<std::string> Help();

    // Decimal with optional sign, or 0x hex; false on junk or overflow.
    static bool ParseInt32(const std::string& token, int32_t& out);
    static bool ParseUInt32(const std::string& token, uint32_t& out);
};
