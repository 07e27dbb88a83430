/*
 * Builds random file texts by drawing its decisions from the Chooser it is given. A name is picked
 * from a pool, respelled and perhaps padded; lines made of such names and values are gathered in a
 * vector, and Join puts line ends between them and settles the encoding. Control files skip Join
 * and encode themselves. Nothing is kept between calls but the Chooser's own state, so an added,
 * dropped or moved draw changes what a given seed or input produces from there on.
 */
#include "FileShapes.h"

#include "IniModel.h"

namespace shapes {

namespace {

const char* const kSections[] = {"Allgemein", "Braille", "Sprache", "386enh", "A", "Fonts"};
const char* const kKeys[] = {"Proxy",
                             "Port",
                             "Tabelle",
                             "doc_root",
                             "user_dir",
                             "k",
                             "Zeile",
                             "Name",
                             "Gr\xF6\xDF\x65"}; // the e as \x65: after \xDF a plain e would lengthen the escape
// Several values look like structure: "[Entwurf]" has a header's brackets, "a=b=c" has '=' signs
// that belong to the value because the first '=' of the line ends the key, and ";kein Kommentar"
// starts like a comment.
const char* const kValues[] = {"1",
                               "0",
                               "wert mit Leerzeichen",
                               "C:\\Pfad\\x.ini",
                               "[Entwurf]",
                               "a=b=c",
                               "Gr\xF6\xDF\x65 \xE4\xFC",
                               "0x00ff00",
                               ";kein Kommentar",
                               "%VAR%"};

// Draws 2 and 3 leave the name alone, so half the names keep the pool's spelling. Only ASCII
// letters change, so every spelling stays equal under model::Fold.
std::string Spelling(Chooser& c, const std::string& name)
{
    std::string spelled = name;
    switch (c.Below(4)) {
    case 0:
        for (char& ch : spelled)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        break;
    case 1:
        for (char& ch : spelled)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        break;
    default:
        break;
    }
    return spelled;
}

// Blanks around a name are no part of it for the profile functions.
std::string Blanks(Chooser& c, const std::string& name)
{
    if (!c.Chance(10)) return name;
    return c.Chance(50) ? " " + name + " " : "\t" + name;
}

// Line ends of one file: one kind throughout, or a mix of every kind.
class LineEnds {
public:
    explicit LineEnds(Chooser& c) : Choices(c), Kind(c.Below(5)) {}
    std::string Next()
    {
        static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\r\n"};
        // Kinds 0 to 2 use one end for the whole file; kinds 3 and 4 draw a new one for each line,
        // among them doubled ends that leave empty lines.
        return Kind < 3 ? kEnds[Kind] : kEnds[Choices.Below(6)];
    }

private:
    Chooser& Choices;
    unsigned Kind;
};

std::string Value(Chooser& c)
{
    // One value in twenty is a single letter repeated 200 to 1699 times.
    if (c.Chance(5)) return std::string(200 + c.Below(1500), static_cast<char>('a' + c.Below(26)));
    return c.Pick(kValues);
}

// The key is drawn even for the shapes that leave it out. Twelve odd shapes have one chance in
// fourteen each; the plain "key=value" line has the remaining two.
std::string EntryLine(Chooser& c)
{
    const std::string key = KeyName(c);
    switch (c.Below(14)) {
    case 0:
        return key + " = " + Value(c);
    case 1:
        return key + "\t=" + Value(c); // the tab stays in the key
    case 2:
        return key + "=";
    case 3:
        return key + " =  ";
    case 4:
        return key; // no '=': no value at all
    case 5:
        return "; " + key + " [0..2]";
    case 6:
        return ";" + key + "=";
    case 7:
        return "# " + Value(c);
    case 8:
        return "  " + key + "=" + Value(c);
    case 9:
        return "[offen " + key; // a '[' without its ']' is a line of its section
    case 10:
        return "=" + Value(c);
    case 11:
        // model::ReadIni takes this as an entry whose key is the three blanks, not as an empty
        // line.
        return "   ";
    default:
        return key + "=" + Value(c);
    }
}

std::string HeaderLine(Chooser& c)
{
    const std::string name = SectionName(c);
    switch (c.Below(6)) {
    case 0:
        return " \t[" + name + "]";
    case 1:
        // The first ']' closes the header, so brackets in the value behind it do not change the
        // name.
        return "[" + name + "] ; " + Value(c);
    case 2:
        return c.Chance(30) ? "[]" : "[" + name + "]";
    default:
        return "[" + name + "]";
    }
}

// Lines joined by the file's line ends, with or without a last line end: as they stand
// (Windows-1252, with or without a mark, which then lies about the text), or converted to
// UTF-8 with or without a mark or UTF-16, as the editors save them, sometimes with a
// character beyond Windows-1252.
std::string Join(Chooser& c, std::vector<std::string> lines, bool asEditorsSave = true)
{
    // 0 to 5 keep the bytes as built; 6 to 9 select the encoding at index saved - 6 below.
    const unsigned saved = asEditorsSave ? c.Below(10) : 0;
    // The lines are still Windows-1252 here and cannot hold the extra character, so \x01 keeps its
    // place until the text is UTF-8. Draw 9 is left out because saving as Windows-1252 would turn
    // the character into '?'.
    if (saved >= 6 && saved <= 8 && c.Chance(15))
        lines.insert(lines.begin() + c.Below(static_cast<unsigned>(lines.size()) + 1), "Zeichen=\x01");
    std::string text;
    LineEnds ends(c);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || c.Chance(80)) text += ends.Next();
    }
    if (saved < 6) return std::string(c.Chance(25) ? "\xEF\xBB\xBF" : "") + text;
    std::string utf8;
    model::Decode(text, model::Encoding::Ansi, utf8);
    for (size_t at = utf8.find('\x01'); at != std::string::npos; at = utf8.find('\x01'))
        utf8.replace(at, 1, "\xCE\xA9");
    const model::Encoding encodings[] = {model::Encoding::Utf8, model::Encoding::Utf8Mark, model::Encoding::Utf16,
                                         model::Encoding::Ansi};
    return model::Encode(utf8, encodings[saved - 6]);
}

} // namespace

std::string SectionName(Chooser& c)
{
    return Blanks(c, Spelling(c, c.Pick(kSections)));
}

std::string KeyName(Chooser& c)
{
    return Blanks(c, Spelling(c, c.Pick(kKeys)));
}

std::string Ini(Chooser& c)
{
    std::vector<std::string> lines;
    const unsigned count = c.Below(40);
    if (c.Chance(10)) lines.push_back("");
    // The first line is a header in 83 of 100 cases (80, plus 15 percent of the other 20);
    // otherwise entries come before any section.
    for (unsigned i = 0; i < count; ++i)
        lines.push_back((i == 0 && c.Chance(80)) || c.Chance(15) ? HeaderLine(c) : EntryLine(c));
    return Join(c, lines);
}

std::string RuleFile(Chooser& c, const std::string& rule)
{
    return Join(c, {"# Regeln", rule});
}

// model::Encode reads its input as UTF-8, which is why section and line must be ASCII: a lone
// Windows-1252 byte would end the text there in two of the three encodings.
std::string ControlFile(Chooser& c, const std::string& section, const std::string& line)
{
    const char* const ends[] = {"\r\n", "\n", "\r"};
    const std::string end = c.Pick(ends);
    const std::string text = "[" + section + "]" + end + line + end;
    const model::Encoding encodings[] = {model::Encoding::Ansi, model::Encoding::Utf8Mark, model::Encoding::Utf16};
    return model::Encode(text, encodings[c.Below(3)]);
}

std::string ClassTable(Chooser& c, bool oddities)
{
    static const char* const kNames[] = {"Edit", "Button", "#32770", "Notepad", "RichEdit20W"};
    static const char* const kSecond[] = {"", "Editor", "[Unbenannt] - Editor", "Prog.exe"};
    static const char* const kThird[] = {"", "Titel", "Titel, mit Komma"};
    std::vector<std::string> lines;
    if (!oddities || c.Chance(90)) lines.push_back("[CLASSID]");
    if (c.Chance(50)) lines.push_back("MAXCLASSID=" + std::to_string(60 + c.Below(200)));
    const unsigned classes = c.Below(12);
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < classes; ++i) {
        if (c.Chance(20)) lines.push_back("; Kommentar " + std::to_string(c.Below(5)) + " [x]");
        // IDs run from 0 to 50 in a tenth of the lines and from 51 to 90 in the rest, and may
        // repeat.
        const unsigned id = c.Chance(10) ? c.Below(51) : 51 + c.Below(40);
        ids.push_back(id);
        std::string value = Spelling(c, c.Pick(kNames));
        const std::string second = c.Pick(kSecond);
        if (!second.empty()) {
            value += (c.Chance(10) ? ",," : ",") + Spelling(c, second);
            const std::string third = c.Pick(kThird);
            if (!third.empty()) value += "," + third;
        }
        lines.push_back(std::to_string(id) + (c.Chance(20) ? " = " : "=") + value);
    }
    // Too large for 32 bits, though model::ReadClassTable still holds it exactly.
    if (oddities && c.Chance(10)) lines.push_back("99999999999=Zu,Gross");
    if (c.Chance(70)) {
        lines.push_back(c.Chance(50) ? "[CLASSINFO]" : "[ClassInfo]");
        const unsigned flagLines = c.Below(5);
        static const char* const kFlagNames[] = {"NoText", "EditWindow", "ToolBar", "NoSpace", "nocaret", "Unbekannt"};
        for (unsigned i = 0; i < flagLines; ++i) {
            std::string list;
            // The list takes up to three IDs from the class lines above, possibly the same one
            // twice; without class lines it stays empty.
            for (unsigned n = c.Below(4); n > 0 && !ids.empty(); --n)
                list += (list.empty() ? "" : ",") + std::to_string(ids[c.Below(static_cast<unsigned>(ids.size()))]);
            lines.push_back(std::string(c.Pick(kFlagNames)) + "=" + list);
        }
    }
    if (!ids.empty() && c.Chance(50)) {
        const unsigned id = ids[c.Below(static_cast<unsigned>(ids.size()))];
        lines.push_back("[" + std::to_string(id) + "]");
        lines.push_back("ForegroundColor0=0x00ff00");
        lines.push_back("BackgroundColor0=" + std::to_string(c.Below(99)));
        if (c.Chance(50)) lines.push_back("MoveCursorX=" + std::to_string(c.Below(5)));
    }
    // No conversion here or in Index: model::ReadClassTable and model::ReadIndex split the bytes
    // without decoding them, so UTF-16 would be lost on them.
    return Join(c, lines, false);
}

std::string Index(Chooser& c, std::vector<uint32_t>& ids)
{
    static const char* const kPrograms[] = {"Word,Main",   "word,Main", "Excel,Tabelle", "Edit,Dlg",
                                            "Neu,X ; neu", "Solo",      "a,,b",          " Leer , Zeichen "};
    std::vector<std::string> lines;
    if (c.Chance(80)) lines.push_back(c.Chance(50) ? "[CLASSID]" : "[ClassId]");
    const unsigned count = c.Below(8);
    for (unsigned i = 0; i < count; ++i) {
        if (c.Chance(10)) lines.push_back("; Programm " + std::to_string(i));
        const uint32_t id = c.Below(12);
        const std::string program = c.Pick(kPrograms);
        // "Solo" is the one program without a comma and so without a second text. IDs are
        // appended, a repeated one again, and the caller's earlier contents stay.
        if (program != "Solo") ids.push_back(id);
        lines.push_back(std::to_string(id) + "=" + program);
    }
    // One element holds two lines, so its inner CR LF stays whatever line ends the file has. ID 3
    // is not reported, as it lies outside the class section.
    if (c.Chance(20)) lines.push_back("[Andere]\r\n3=x,y");
    return Join(c, lines, false);
}

} // namespace shapes
