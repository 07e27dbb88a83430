/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 little endian, with UTF-8 as the form in
 * the middle. Detect picks the kind from the raw bytes, ToUtf8 decodes by that kind, and Save
 * encodes again. NextUtf8 and AppendUtf8 do the reading and writing of single characters for the
 * rest. A second single-byte form, "names", writes characters outside Windows-1252 as "<U+hhhh>",
 * so that they survive the way back. No state is kept between calls; results go to a return value
 * or an output string.
 */
#include "TextEncoding.h"

#include <cstdio>

namespace {

// 0x80 to 0x9F of Windows-1252 as Unicode; 0 where the code page has no character.
const unsigned short kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Plain char may be signed: without the cast a byte such as 0xE2 could turn negative and fail the
// range tests and shifts below.
unsigned char Byte(const std::string& text, size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// One UTF-8 sequence at text[i], strictly (no overlong forms, no surrogates); false when
// there is none. Advances i past it.
bool NextUtf8(const std::string& text, size_t& i, unsigned& cp)
{
    // On false, i stays where it was, and callers then step over one byte themselves; cp may hold
    // a partial value. Requires i < text.size().
    const unsigned char lead = Byte(text, i);
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    }
    int extra = 0;
    unsigned least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        least = 0x80;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        least = 0x800;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        least = 0x10000;
        cp = lead & 0x07;
    } else {
        return false;
    }
    // The last continuation byte is at i + extra, so a sequence cut off by the end of the text is
    // refused before it is read.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char next = Byte(text, i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, below 0x800; ED A0 80 gives
    // the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// Does not check cp: a surrogate or a number above 0x10FFFF would give bytes that NextUtf8
// refuses. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool StartsWith(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

// The character a Windows-1252 byte stands for, as the system converts it.
unsigned AnsiCharacter(unsigned char b)
{
    return (b < 0x80 || b >= 0xA0 || kAnsiHigh[b - 0x80] == 0) ? b : kAnsiHigh[b - 0x80];
}

// The byte of a character in Windows-1252, or -1 when the code page has no place for it. The
// places it leaves empty (0x81, 0x8D ...) come back as they went, as the system keeps them.
int AnsiByte(unsigned cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // 0x20AC is found at k = 0 and gives 0x80; 0x81 matches the empty place at k = 1 and stays
    // 0x81. 0x80 itself gives -1, since its place belongs to 0x20AC.
    for (unsigned k = 0; k < 32; ++k)
        if (kAnsiHigh[k] == cp || (kAnsiHigh[k] == 0 && cp == 0x80 + k)) return static_cast<int>(0x80 + k);
    return -1;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A "<U+hhhh>" notation at names[i] (four to six hex digits, a character that may stand in
// UTF-8); its length, or 0 when there is none.
size_t Notation(const std::string& names, size_t i, unsigned& cp)
{
    if (names.compare(i, 3, "<U+") != 0) return 0;
    cp = 0;
    size_t k = i + 3;
    while (k < names.size() && k < i + 9 && HexDigit(names[k]) >= 0) cp = cp * 16 + HexDigit(names[k++]);
    // The loop stops after six digits, so a seventh stands where '>' must be and the notation is
    // refused.
    const size_t digits = k - i - 3;
    if (digits < 4 || k >= names.size() || names[k] != '>') return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0) return 0;
    return k + 1 - i;
}

} // namespace

bool TextEncoding::ValidUtf8(const std::string& text, bool& multiByte)
{
    multiByte = false;
    for (size_t i = 0; i < text.size();) {
        // ASCII is passed over here, so multiByte is set by longer sequences alone.
        if (Byte(text, i) < 0x80) {
            ++i;
            continue;
        }
        unsigned cp = 0;
        if (!NextUtf8(text, i, cp)) return false;
        multiByte = true;
    }
    return true;
}

TextEncoding::Kind TextEncoding::Detect(const std::string& bytes)
{
    // The marks come first: EF BB BF is itself valid UTF-8, and the last test would report plain
    // Utf8 with the mark left in the text.
    if (StartsWith(bytes, "\xFF\xFE", 2)) return Utf16Le;
    if (StartsWith(bytes, kUtf8Mark, 3)) return Utf8Mark;
    bool multiByte = false;
    // Pure ASCII and empty input count as Ansi, as both encodings read them alike. C3 A9 is Utf8,
    // a lone E9 is Ansi.
    return ValidUtf8(bytes, multiByte) && multiByte ? Utf8 : Ansi;
}

// Only UTF-16 can fail: an odd byte count or an unpaired surrogate. The output may then hold the
// part before the fault. It is cleared first, so it must not be the same string as the input.
bool TextEncoding::ToUtf8(const std::string& bytes, Kind kind, std::string& utf8)
{
    utf8.clear();
    switch (kind) {
    case Ansi:
        utf8 = AnsiToUtf8(bytes);
        return true;
    case Utf8:
        utf8 = bytes;
        return true;
    case Utf8Mark:
        utf8 = bytes.substr(StartsWith(bytes, kUtf8Mark, 3) ? 3 : 0);
        return true;
    case Utf16Le:
        break;
    }
    const size_t start = StartsWith(bytes, "\xFF\xFE", 2) ? 2 : 0;
    if ((bytes.size() - start) % 2 != 0) return false;
    utf8.reserve(bytes.size());
    for (size_t i = start; i < bytes.size(); i += 2) {
        unsigned unit = Byte(bytes, i) | (Byte(bytes, i + 1) << 8);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return false;
            const unsigned low = Byte(bytes, i + 2) | (Byte(bytes, i + 3) << 8);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        AppendUtf8(utf8, unit);
    }
    return true;
}

// Does not stop at a character without a place: kNoFit stands in for it and the rest is still
// converted, so the output is complete even on false.
bool TextEncoding::Utf8ToAnsi(const std::string& utf8, std::string& ansi)
{
    ansi.clear();
    ansi.reserve(utf8.size());
    bool fits = true;
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = 0;
        const size_t at = i;
        if (!NextUtf8(utf8, i, cp)) {
            // A byte that is no UTF-8 is copied as it stands and does not make the result false.
            ansi += utf8[at];
            i = at + 1;
            continue;
        }
        char mapped = kNoFit;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            mapped = static_cast<char>(cp);
        } else {
            for (unsigned k = 0; k < 32; ++k)
                if (kAnsiHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
        }
        if (mapped == kNoFit) fits = false;
        ansi += mapped;
    }
    return fits;
}

std::string TextEncoding::AnsiToUtf8(const std::string& ansi)
{
    std::string utf8;
    utf8.reserve(ansi.size() + ansi.size() / 8);
    for (char c : ansi) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
            continue;
        }
        // A place the code page leaves empty keeps its number, as the system converts it.
        const unsigned cp = (b >= 0xA0 || kAnsiHigh[b - 0x80] == 0) ? b : kAnsiHigh[b - 0x80];
        AppendUtf8(utf8, cp);
    }
    return utf8;
}

// For Ansi the result of the conversion is dropped, so characters may be replaced without notice;
// a caller that must know calls Utf8ToAnsi itself.
std::string TextEncoding::Save(const std::string& utf8, Kind kind)
{
    switch (kind) {
    case Ansi: {
        std::string ansi;
        Utf8ToAnsi(utf8, ansi);
        return ansi;
    }
    case Utf8:
        return utf8;
    case Utf8Mark:
        return kUtf8Mark + utf8;
    case Utf16Le:
        break;
    }
    std::string out("\xFF\xFE", 2);
    // Enough for any input: no UTF-8 sequence takes more than two UTF-16 bytes per byte of its
    // own.
    out.reserve(2 + utf8.size() * 2);
    auto unit = [&out](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = 0;
        const size_t at = i;
        if (!NextUtf8(utf8, i, cp)) {
            // A stray byte is written as the character of the same number, E9 as U+00E9.
            cp = Byte(utf8, at);
            i = at + 1;
        }
        if (cp >= 0x10000) {
            // The reverse of the pairing in ToUtf8: 0x1F600 leaves 0xF600, split into 0x3D and
            // 0x200, giving D83D DE00.
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// False only for broken UTF-16, and ansi is then left untouched. Characters without a place become
// kNoFit and still count as success.
bool TextEncoding::ToAnsiText(const std::string& bytes, std::string& ansi)
{
    const Kind kind = Detect(bytes);
    if (kind == Ansi) {
        ansi = bytes;
        return true;
    }
    std::string utf8;
    if (!ToUtf8(bytes, kind, utf8)) return false;
    Utf8ToAnsi(utf8, ansi);
    return true;
}

std::string TextEncoding::Utf8ToNames(const std::string& utf8)
{
    std::string names;
    names.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned cp = 0;
        const size_t at = i;
        if (!NextUtf8(utf8, i, cp)) {
            names += utf8[at];
            i = at + 1;
            continue;
        }
        const int b = AnsiByte(cp);
        if (b >= 0) {
            names += static_cast<char>(b);
            continue;
        }
        // The longest notation, "<U+10FFFF>", takes ten characters and the closing zero.
        char notation[16];
        snprintf(notation, sizeof notation, "<U+%04X>", cp);
        names += notation;
    }
    return names;
}

std::string TextEncoding::NamesToUtf8(const std::string& names)
{
    std::string utf8;
    utf8.reserve(names.size() + names.size() / 8);
    for (size_t i = 0; i < names.size();) {
        unsigned cp = 0;
        const size_t length = Notation(names, i, cp);
        if (length > 0) {
            i += length;
        } else {
            // A '<' that starts no valid notation is an ordinary character; this also overwrites
            // what Notation may have left in cp.
            cp = AnsiCharacter(static_cast<unsigned char>(names[i]));
            ++i;
        }
        AppendUtf8(utf8, cp);
    }
    return utf8;
}

// Counts UTF-16 units, not bytes: "a<U+1F600>" is 3, one for the letter and two for the pair.
size_t TextEncoding::SystemLength(const std::string& names)
{
    size_t count = 0;
    for (size_t i = 0; i < names.size();) {
        unsigned cp = 0;
        const size_t length = Notation(names, i, cp);
        i += length > 0 ? length : 1;
        // The length is tested too, because a refused notation such as "<U+1F600" without its '>'
        // leaves a large cp behind.
        count += cp >= 0x10000 && length > 0 ? 2 : 1;
    }
    return count;
}

// Like ToAnsiText, but characters outside Windows-1252 are kept as notations instead of being
// replaced.
bool TextEncoding::ToNamesText(const std::string& bytes, std::string& names)
{
    const Kind kind = Detect(bytes);
    if (kind == Ansi) {
        names = bytes;
        return true;
    }
    std::string utf8;
    if (!ToUtf8(bytes, kind, utf8)) return false;
    names = Utf8ToNames(utf8);
    return true;
}
