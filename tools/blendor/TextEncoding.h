#pragma once
// The encodings that Windows' editors save text in, and the conversions between them. The
// tool's own text is Windows-1252 (the code page of its log and of the files it writes);
// a text that is valid UTF-8 and holds a multi-byte sequence is taken for UTF-8, any other
// text without a byte-order mark for Windows-1252.

#include <string>

class TextEncoding {
public:
    enum Kind {
        Ansi,     // Windows-1252, no mark
        Utf8,     // UTF-8 without a mark
        Utf8Mark, // UTF-8 with its mark
        Utf16Le,  // UTF-16 little-endian with its mark
    };

    // Stands for a character that Windows-1252 cannot hold: a place that code page leaves
    // empty, so that no converted text has it otherwise.
    static constexpr char kNoFit = '\x81';

    // The encoding of the bytes as saved. Without a mark, text that is valid UTF-8 and holds a
    // multi-byte sequence is UTF-8; UTF-16 is recognised by its mark alone.
    static Kind Detect(const std::string& bytes);
    static bool IsUtf8(Kind kind) { return kind == Utf8 || kind == Utf8Mark; }

    // The text after the mark, as UTF-8 (Windows-1252 and UTF-16 converted). False when the
    // bytes are not what the kind says (an odd length or a lone surrogate in UTF-16).
    static bool ToUtf8(const std::string& bytes, Kind kind, std::string& utf8);

    // UTF-8 to Windows-1252; a character it cannot hold becomes kNoFit and makes the result
    // false. Bytes that are not UTF-8 are taken as they stand.
    static bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);
    static std::string AnsiToUtf8(const std::string& ansi);

    // The text (in UTF-8) saved in the kind: its mark first, UTF-16 converted.
    static std::string Save(const std::string& utf8, Kind kind);

    // The text of a rule file in the tool's own Windows-1252, line ends as they stand; a
    // character Windows-1252 cannot hold becomes kNoFit. False when the bytes are not what
    // their mark says.
    static bool ToAnsiText(const std::string& bytes, std::string& ansi);

    // Names (paths) in the tool's text: Windows-1252 where the code page holds the character,
    // otherwise its number written "<U+03A9>" (four to six hex digits). Windows allows
    // neither < nor > in a file or folder name, so the notation never stands for itself: it
    // stays unambiguous in the log and on the console, which keep their code pages, and an
    // administrator can copy a name from there into a control file of any encoding. The
    // Win32 layer turns it back into the character for the wide file functions.
    static std::string Utf8ToNames(const std::string& utf8);
    // The reverse: every valid notation becomes its character, the rest is Windows-1252.
    static std::string NamesToUtf8(const std::string& names);
    // The characters a name in the tool's text has for the system (UTF-16 units).
    static size_t SystemLength(const std::string& names);
    // The text of a control file as Utf8ToNames gives it; ANSI bytes stand as they are.
    // False when the bytes are not what their mark says.
    static bool ToNamesText(const std::string& bytes, std::string& names);

    static bool ValidUtf8(const std::string& text, bool& multiByte);
};
