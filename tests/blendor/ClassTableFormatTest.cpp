// Class table files read and written again: the class lines, comments, flag lists,
// colours and cursor offsets, and what the reader must not lose or invent.

#include <gtest/gtest.h>

#include <map>

#include "ClassFlags.h"
#include "ClassTable.h"
#include "ClassTableFormat.h"
#include "ExpectedText.h"
#include "TextFile.h"

namespace {

// Feeds text through the reader into a ClassTable and compares what the writer makes of it, while
// single lines, colours and the settings list are also checked directly. RoundTrip is the path
// most of the whole-file checks take: bytes into a TextFile, Load into a table, Render back to
// text. Line ending at LF is switched on before the bytes are assigned. The maximum class ID
// written is the argument, not the one read, so a file with MAXCLASSID=9 comes back with 500.
std::string RoundTrip(const std::string& bytes, unsigned maxClassId = 500)
{
    TextFile file;
    file.EndLinesAtLf(true);
    file.Assign(bytes);
    ClassTable table;
    ClassTableFormat::Load(file, table);
    return ClassTableFormat::Render(table, maxClassId);
}

TEST(ClassTableFormat, ClassLine)
{
    // Whatever stands between the digits and '=' is skipped, as in "52 x =". Blanks right after
    // '=' are dropped, but those around a later comma belong to the texts, giving "Edit " and "
    // Prog". Runs of commas count as one separator until the third text begins, which then takes
    // the rest unchanged: "a,b,,c," ends in "c,". An ID one above 4294967295 is rejected and does
    // not wrap to 0. The values in rows marked false are fillers and are not compared.
    struct Case {
        const char* line;
        bool isClass;
        uint32_t id;
        const char* name;
        const char* second;
        const char* third;
    } cases[] = {
        {"51=Notepad", true, 51, "Notepad", "", ""},
        {"  52 x =Edit,Prog", true, 52, "Edit", "Prog", ""},
        {"53=  Edit , Prog", true, 53, "Edit ", " Prog", ""},
        {"54=a,,c", true, 54, "a", "c", ""},
        {"55=,a,b,c", true, 55, "a", "b", "c"},
        {"56=a,b,c, d,e", true, 56, "a", "b", "c, d,e"}, // the rest of a window title stays whole
        {"57=a,b,,c,", true, 57, "a", "b", "c,"},
        {"58=Titel; kein Kommentar", true, 58, "Titel; kein Kommentar", "", ""},
        {"4294967295=Max", true, 4294967295u, "Max", "", ""},
        {"59=", false, 0, "", "", ""},
        {"59=   ", false, 0, "", "", ""},
        {"59=,,,", false, 0, "", "", ""},
        {"x59=a", false, 0, "", "", ""},
        {"MAXCLASSID=500", false, 0, "", "", ""},
        {"4294967296=Zu gross", false, 0, "", "", ""},
        {"59 Notepad", false, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ClassRecord record;
        ASSERT_EQ(ClassTableFormat::ParseClassLine(c.line, record), c.isClass);
        if (!c.isClass) continue;
        EXPECT_EQ(record.Id, c.id);
        EXPECT_EQ(record.Name, c.name);
        EXPECT_EQ(record.Second, c.second);
        EXPECT_EQ(record.Third, c.third);
    }
}

TEST(ClassTableFormat, Colour)
{
    // The same shape as printf's "%#08x": the width of 8 includes the prefix, zero gets no prefix,
    // and larger values simply grow longer, as 0x1000000 does with nine characters.
    struct Case {
        uint32_t colour;
        const char* text;
    } cases[] = {{0, "00000000"},        {0xff, "0x0000ff"},       {0x00ff00, "0x00ff00"},
                 {0x123456, "0x123456"}, {0x1000000, "0x1000000"}, {0xffffffff, "0xffffffff"}};
    for (const Case& c : cases) EXPECT_EQ(ClassTableFormat::Colour(c.colour), c.text);
}

// Several inputs put [CLASSINFO] or the numbered sections before [CLASSID], so loading must not
// depend on the order of sections. Reserved IDs have no class line in the output but keep their
// flags and colours: 10 stays in the NoText list and [0] is written, while the undefined 99 is
// dropped from both.
TEST(ClassTableFormat, RoundTrip)
{
    // In the flags row 53 is listed only under ToolBar and RemoveSpace, yet comes back under
    // NoSpace and NoSpaceLine too, because the ToolBar value contains their bits; 51 has only
    // NoSpace and so is not listed under ToolBar. In the colours row pairs 0 and 1 are complete
    // and index 2 is absent, so pair 3 is not read. Mark pair 1 lacks its background and is
    // dropped. MoveCursorY=0x5 read as decimal gives 0, and a zero offset is not written.
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"empty file", "", "[CLASSID]\n\nMAXCLASSID=500\n\n" + Info({}) + "\n"},
        {"classes in ID order, the first of an ID counts, reserved IDs not written",
         "[CLASSID]\nMAXCLASSID=9\n52=Zwei,Prog\n51=Eins,Prog,Titel\n51=Nochmal\n10=Reserviert\n53=a,,c\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n51=Eins,Prog,Titel\n52=Zwei,Prog\n53=a,c\n" + Info({}) + "\n"},
        {"comments go before the next class line, those after the last are lost",
         "[CLASSID]\n; vor MAXCLASSID\nMAXCLASSID=500\n52=Zwei\n; eins\n  \t;  eingerueckt\n51=Eins\n; doppelt\n"
         "51=Nochmal\n; reserviert\n7=R\n; am Ende\n[CLASSINFO]\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n\n; eins\n\n;  eingerueckt\n\n; doppelt\n51=Eins\n\n; vor MAXCLASSID\n"
         "52=Zwei\n" +
             Info({}) + "\n"},
        {"flags: lists cut at ';', unknown names and IDs ignored, a class listed only under flags it has whole",
         "[CLASSINFO]\nNoSpace=51\nnotext = 52, 10 ,x, 99 ; 53\nUnbekannt=51\nToolBar=53\nRemoveSpace=52,53\n"
         "[CLASSID]\n51=A\n52=B\n53=C\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n52=B\n53=C\n" +
             Info({{"NoSpace", "51,53"},
                   {"NoSpaceLine", "53"},
                   {"ToolBar", "53"},
                   {"NoText", "10,52"},
                   {"RemoveSpace", "52,53"}}) +
             "\n"},
        {"colours: leading complete pairs, hexadecimal or decimal, cursor offsets in decimal",
         "[51]\nForegroundcolor0=0x00ff00\nBACKGROUNDCOLOR0 = 255 ; Kommentar\nForegroundColor1=0\n"
         "BackgroundColor1=0x0\nForegroundColor3=1\nBackgroundColor3=2\nForegroundColor12=5\nBackgroundColor12=5\n"
         "MarkForegroundColor0=0XFFFFFF\nMarkBackgroundColor0=16\nMarkForegroundColor1=1\nMoveCursorX=-3\n"
         "MoveCursorY=0x5\nohne Gleichheitszeichen\n[52]\nMoveCursorY= 4\n[99]\nMoveCursorX=1\n[]\n"
         "ForegroundColor0=1\nBackgroundColor0=2\n[CLASSID]\n51=A\n52=B\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n52=B\n" + Info({}) +
             "[0]\nForegroundcolor0=0x000001\nBackgroundcolor0=0x000002\n\n"
             "[51]\nForegroundcolor0=0x00ff00\nBackgroundcolor0=0x0000ff\nForegroundcolor1=00000000\n"
             "Backgroundcolor1=00000000\nMarkForegroundcolor0=0xffffff\nMarkBackgroundcolor0=0x000010\n"
             "MoveCursorX=-3\n\n"
             "[52]\nMoveCursorY=4\n\n\n"},
        {"a header only where a line begins with '['",
         "[CLASSID]\n; Modus [0..2]\n52=Editor,[Unbenannt] - Editor\n  [CLASSINFO]\nNoText=52\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n\n; Modus [0..2]\n52=Editor,[Unbenannt] - Editor\n" +
             Info({{"NoText", "52"}}) + "\n"},
        {"lines before the first header belong to no section",
         "51=Vorher\nForegroundColor0=1\nBackgroundColor0=2\n[CLASSID]\n51=A\n[51]\nMoveCursorX=1\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n" + Info({}) + "[51]\nMoveCursorX=1\n\n\n"},
        {"other sections are ignored", "[Sonst]\n51=X\n[5a]\nMoveCursorX=1\n[CLASSID]\n51=A\n",
         "[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n" + Info({}) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundTrip(Crlf(c.input)), Crlf(c.expected));
        // LF alone ends a line as well.
        EXPECT_EQ(RoundTrip(c.input), Crlf(c.expected));
        // Written once, the file comes back the same.
        EXPECT_EQ(RoundTrip(Crlf(c.expected)), Crlf(c.expected));
    }
}

TEST(ClassTableFormat, NothingIsCut)
{
    // The class line exceeds 400 characters and the list below reaches 499, 100 IDs of four digits
    // and 99 commas, so a fixed buffer of a few hundred characters would show up as a shortened
    // line.
    std::string name(400, 'n');
    std::string input = "[CLASSID]\r\n51=" + name + ",zwei,drei\r\n";
    std::string list;
    for (unsigned id = 1000; id < 1100; ++id) {
        input += std::to_string(id) + "=K" + std::to_string(id) + "\r\n";
        list += (list.empty() ? "" : ",") + std::to_string(id);
    }
    input += "[CLASSINFO]\r\nNoText=" + list + "\r\n";
    const std::string written = RoundTrip(input);
    // The line breaks on both sides make the search match the whole line, so neither a cut end nor
    // a split passes.
    EXPECT_NE(written.find("\r\n51=" + name + ",zwei,drei\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\nNoText=" + list + "\r\n"), std::string::npos);
}

TEST(ClassTableFormat, SettingsForTheProfileFunctions)
{
    TextFile file;
    // ID 3 has no class line but still appears under its flag and with its cursor offset.
    file.Assign("[CLASSID]\r\n51=A,B\r\n52=C\r\n[CLASSINFO]\r\nNoText=3,52\r\n[3]\r\nMoveCursorX=2\r\n"
                "[52]\r\nForegroundColor0=1\r\nBackgroundColor0=0\r\n");
    ClassTable table;
    ClassTableFormat::Load(file, table);
    std::vector<std::string> got;
    for (const auto& s : ClassTableFormat::Settings(table, 600)) got.push_back(s.Section + "/" + s.Key + "=" + s.Value);
    std::vector<std::string> expected = {"CLASSID/MAXCLASSID=600", "CLASSID/51=A,B", "CLASSID/52=C"};
    // Every flag gets an entry in the order of kTable, with an empty value if no class has it.
    // Only the flag 0x200 has members here, 3 and 52.
    for (const ClassFlag& flag : ClassFlags::kTable)
        expected.push_back(std::string("CLASSINFO/") + flag.Name + "=" + (flag.Value == 0x200 ? "3,52" : ""));
    // The sections per class come last, in ascending ID order. A background of 0 is still written
    // because it completes a pair, whereas the unset MoveCursorY of 3 yields no entry.
    expected.insert(expected.end(),
                    {"3/MoveCursorX=2", "52/Foregroundcolor0=0x000001", "52/Backgroundcolor0=00000000"});
    EXPECT_EQ(got, expected);
}

} // namespace
