// Whole runs on files as Windows' editors save them: control and rule files in UTF-16,
// UTF-8 with or without a mark and Windows-1252 with any line ends, names spelt as the
// profile functions read them, and sources and destinations of different encodings.

#include <gtest/gtest.h>

#include <map>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"
#include "TextEncoding.h"

namespace {

// Runs the tool on files in the encodings and line ends that editors produce and checks that the
// same names and texts come out of each. RunTool builds fresh fakes for every run, starts the tool
// and hands back exit code, log, console and remaining files, so the runs share nothing. Control
// and rule files are converted on reading, merged text takes the destination's encoding on
// writing. What has no place there is reported and the destination kept.
const std::string kProgram = "Z:\\prog\\Blendor.exe";
const std::string kDir = "Z:\\prog\\";
const std::string kMark = "\xEF\xBB\xBF";

// UTF-16 LE with its mark, of ASCII and Latin-1 text given in Windows-1252.
std::string Utf16(const std::string& ansi)
{
    // The two bytes are the little-endian byte order mark.
    std::string out("\xFF\xFE", 2);
    // The added zero byte gives the right UTF-16 unit where a Windows-1252 byte equals its code
    // point, that is for ASCII and 0xA0 to 0xFF. Bytes 0x80 to 0x9F, such as the euro sign, would
    // come out as control characters, so test texts given here must avoid them.
    for (char c : ansi) {
        out += c;
        out += '\0';
    }
    return out;
}

// Files is keyed by the path below kDir and holds the given files too, ctl.txt among them, but not
// the log, which has a field of its own.
struct Outcome {
    int Exit = 0;
    std::map<std::string, std::string> Files;
    std::string Console;
    std::string Log;
};

// The default arguments contain /E, with which an error shows in the exit code; without it the
// code stays 0. The variables are the raw [VARIABLES] section, entries each ended by a NUL. They
// are handed over separately because the profile store does not take them from the control file's
// text, so a test has to give both.
Outcome RunTool(std::map<std::string, std::string> given, std::vector<std::string> arguments = {"ctl.txt", "/E"},
                std::string variables = std::string())
{
    MemoryFileSystem files;
    MemoryProfileStore profile;
    CapturingOutput output;
    for (const auto& file : given) files.Files[kDir + file.first] = file.second;
    if (!variables.empty()) profile.Sections["VARIABLES"] = variables;
    Blendor blendor(files, profile, output);
    Outcome outcome;
    outcome.Exit = blendor.Run(kProgram, arguments);
    outcome.Log = files.Files[kDir + "ctl.log"];
    // Log and Blendor.rul are taken out so that a test can count the files and notice one made
    // under a wrong name.
    files.Files.erase(kDir + "ctl.log");
    files.Files.erase(kDir + "Blendor.rul");
    // Cutting off the directory relies on every path lying below kDir.
    for (const auto& file : files.Files) outcome.Files[file.first.substr(kDir.size())] = file.second;
    outcome.Console = output.Console;
    return outcome;
}

// Four encodings times three line ends make twelve runs with one result. The destination exists
// beforehand under its Windows-1252 name: if the control file were decoded wrongly, a second file
// with a garbled name would appear and [B] would stay without [A].
TEST(EditorFiles, ControlFilesInEveryEncodingAndLineEndNameTheSameFile)
{
    // "Übersicht.ini" as the administrator typed it; the tool's own code page is Windows-1252.
    const std::string typed = "# Aktualisierung\n[MERGE]\nSrc:s.ini;Dest:\xDC"
                              "bersicht.ini\n";
    const std::string utf8 = "# Aktualisierung\n[MERGE]\nSrc:s.ini;Dest:\xC3\x9C"
                             "bersicht.ini\n";
    // The UTF-16 text is left empty and made in the loop from the Windows-1252 one.
    struct Encoding {
        const char* name;
        std::string text;
    } encodings[] = {{"Windows-1252", typed}, {"UTF-8", utf8}, {"UTF-8 with mark", kMark + utf8}, {"UTF-16", ""}};
    const char* const ends[] = {"\r\n", "\n", "\r"};
    for (const Encoding& encoding : encodings) {
        for (const char* end : ends) {
            // Line ends are exchanged before the conversion to UTF-16, so that CR and LF get their
            // zero bytes like the other characters.
            std::string text;
            for (char c : encoding.name == std::string("UTF-16") ? typed : encoding.text)
                text += c == '\n' ? std::string(end) : std::string(1, c);
            if (encoding.name == std::string("UTF-16")) text = Utf16(text);
            // end[1] is the terminating NUL for a lone CR and '\n' for CR LF, which tells the two
            // apart.
            SCOPED_TRACE(std::string(encoding.name) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
            Outcome outcome = RunTool({{"ctl.txt", text},
                                       {"s.ini", "[A]\r\nk=1\r\n"},
                                       {"\xDC"
                                        "bersicht.ini",
                                        "[B]\r\nm=1\r\n"}});
            EXPECT_EQ(outcome.Exit, 0) << outcome.Log;
            EXPECT_EQ(outcome.Files["\xDC"
                                    "bersicht.ini"],
                      "\r\n[B]\r\nm=1\r\n\r\n[A]\r\nk=1\r\n");
            // The three are control file, source and destination.
            EXPECT_EQ(outcome.Files.size(), 3u) << "no other file is created";
            EXPECT_NE(outcome.Log.find("Zieldatei \xDC"
                                       "bersicht.ini, Defaultregel\r\nSD 3 RD 32 :"),
                      std::string::npos)
                << outcome.Log;
        }
    }
}

// The destination names its section in Windows-1252. Only a rule name brought to the same bytes
// matches it, and a rule that missed would leave the section in place. [A] arrives through the
// rule with the empty name. The UTF-16 text has lone CRs, so that line end is covered as well.
TEST(EditorFiles, RuleFilesInEveryEncodingAndLineEnd)
{
    const std::string rules = "[Gr\xFC\xDF"
                              "e]=delete\n[]=add\n";
    const std::string utf8 = "[Gr\xC3\xBC\xC3\x9F"
                             "e]=delete\n[]=add\n";
    for (const std::string& text : {rules, utf8, kMark + utf8,
                                    Utf16("[Gr\xFC\xDF"
                                          "e]=delete\r[]=add\r")}) {
        SCOPED_TRACE(text);
        Outcome outcome = RunTool({{"ctl.txt", "[MERGE]\r\nSrc:s.ini;Dest:d.ini;Rule:r.rul\r\n"},
                                   {"r.rul", text},
                                   {"s.ini", "[A]\r\nk=1\r\n"},
                                   {"d.ini", "[Gr\xFC\xDF"
                                             "e]\r\nx=1\r\n[B]\r\nm=1\r\n"}});
        EXPECT_EQ(outcome.Files["d.ini"], "\r\n[B]\r\nm=1\r\n\r\n[A]\r\nk=1\r\n") << outcome.Log;
        EXPECT_EQ(outcome.Exit, 0) << outcome.Log;
    }
}

// A control file without a single merge line counts as an error, whether it is blank, holds
// comments or has only other sections. Otherwise a misspelt section name would look like a
// successful run.
TEST(EditorFiles, AControlFileThatDoesNothingSaysSo)
{
    const char* const controls[] = {"\xEF\xBB\xBF", "\xFF\xFE", "[MERGE]\r\n# nichts\r\n", "[OPTIONS]\r\nx=1\r\n",
                                    "\xFF\xFE[\0"};
    for (const char* control : controls) {
        SCOPED_TRACE(control);
        // Passed as a C string, each text ends at its first NUL. The last one is thus three bytes
        // long, the UTF-16 mark and half a character, and must be handled like an empty file.
        Outcome outcome = RunTool({{"ctl.txt", control}});
        EXPECT_EQ(outcome.Exit, Blendor::kExitOnError);
        EXPECT_NE(outcome.Console.find("! Keine Zeile zum Zusammenf\x81hren in Steuerdatei Z:\\prog\\ctl.txt!\r\n"),
                  std::string::npos)
            << outcome.Console;
        EXPECT_NE(outcome.Log.find("! Keine Zeile zum Zusammenfuehren in Steuerdatei Z:\\prog\\ctl.txt!\r\n"),
                  std::string::npos)
            << outcome.Log;
        EXPECT_EQ(RunTool({{"ctl.txt", control}}, {"ctl.txt"}).Exit, 0) << "without /E the exit code stays 0";
    }
}

// The three lines cover the three cases: %ZIEL% has no value and its line is dropped, %DA% is set
// by /DDA=da, where the name DA follows the /D, and 100% has no closing sign and stays as typed.
// Creating a file literally called %ZIEL%\d.ini would hide the mistake from the user.
TEST(EditorFiles, AnUndefinedVariableIsReportedAndNoFileCreated)
{
    Outcome outcome = RunTool({{"ctl.txt", "[MERGE]\r\nSrc:s.ini;Dest:%ZIEL%\\d.ini\r\n"
                                           "Src:s.ini;Dest:%DA%.ini\r\n"
                                           "Src:s.ini;Dest:100%.ini\r\n"},
                               {"s.ini", "[A]\r\nk=1\r\n"}},
                              {"ctl.txt", "/E", "/DDA=da"});
    EXPECT_EQ(outcome.Exit, Blendor::kExitOnError);
    EXPECT_NE(outcome.Log.find("! Undefinierte Variable %ZIEL% in Steuerdatei Zeile 2: Src:s.ini;Dest:%ZIEL%\\d.ini!"),
              std::string::npos)
        << outcome.Log;
    EXPECT_NE(outcome.Console.find("! Undefinierte Variable %ZIEL% in Steuerdatei Zeile 2"), std::string::npos);
    // Asked with count, since operator[] would add the very name looked for.
    EXPECT_EQ(outcome.Files.count("%ZIEL%\\d.ini"), 0u);
    EXPECT_EQ(outcome.Files.count("da.ini"), 1u) << "a defined one is replaced";
    EXPECT_EQ(outcome.Files.count("100%.ini"), 1u) << "a lone percent sign is no reference";
    // The dropped line is one error in the closing total, the other two lines add none.
    EXPECT_NE(outcome.Log.find("1 Fehler"), std::string::npos) << outcome.Log;
}

TEST(EditorFiles, NamesBeyondTheCodePageMeanWhatWasTyped)
{
    // "Ωmega.ini" into "Настройки.ini" and into every "😀*.ini" of w, as the administrator typed
    // them; the tool holds such a character by its "<U+hhhh>" notation, which an ANSI control
    // file may give directly (as copied from a log).
    const std::string typed = "[MERGE]\r\nSrc:\xCE\xA9mega.ini;Dest:\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE"
                              "\xD0\xB9\xD0\xBA\xD0\xB8.ini\r\nSrc:\xCE\xA9mega.ini;Dest:w\\\xF0\x9F\x98\x80*.ini\r\n";
    // The in-memory files carry the names as the tool holds them, with one notation per character.
    const std::string omega = "<U+03A9>mega.ini";
    const std::string settings = "<U+041D><U+0430><U+0441><U+0442><U+0440><U+043E><U+0439><U+043A><U+0438>.ini";
    // The same control text four times: UTF-8 without and with mark, UTF-16, and plain ASCII using
    // the notation. TextEncoding::Save is needed for the third because the local Utf16 helper
    // covers Latin-1 only. U+1F600 takes two units in UTF-16 but has to become one notation.
    const std::string controls[] = {
        typed,
        kMark + typed,
        TextEncoding::Save(typed, TextEncoding::Utf16Le),
        "[MERGE]\r\nSrc:" + omega + ";Dest:" + settings + "\r\nSrc:" + omega + ";Dest:w\\<U+1F600>*.ini\r\n",
    };
    for (const std::string& control : controls) {
        SCOPED_TRACE(control);
        // The two files in w differ in one character, U+1F600 and U+1F601. A pattern that compared
        // less than the whole notation would reach both.
        Outcome outcome = RunTool({{"ctl.txt", control},
                                   {omega, "[A]\r\nk=1\r\n"},
                                   {"w\\<U+1F600>eins.ini", "[B]\r\nm=1\r\n"},
                                   {"w\\<U+1F601>zwei.ini", "[B]\r\nm=2\r\n"}});
        EXPECT_EQ(outcome.Exit, 0) << outcome.Log;
        EXPECT_EQ(outcome.Files[settings], "\r\n[A]\r\nk=1\r\n") << outcome.Log;
        EXPECT_EQ(outcome.Files["w\\<U+1F600>eins.ini"], "\r\n[B]\r\nm=1\r\n\r\n[A]\r\nk=1\r\n");
        EXPECT_EQ(outcome.Files["w\\<U+1F601>zwei.ini"], "[B]\r\nm=2\r\n") << "another character";
        // The four files given and the new destination.
        EXPECT_EQ(outcome.Files.size(), 5u) << "no other name made";
        EXPECT_NE(outcome.Log.find("Standardmerge Quelldatei: " + omega + ", Zieldatei " + settings + ", Defaultregel"),
                  std::string::npos)
            << outcome.Log;
    }
}

// 0x81 is unassigned in Windows-1252 and, standing alone, is no UTF-8 either. The message shows it
// as "?", the line is passed by, and no file is created under a guessed name.
TEST(EditorFiles, ALineWithAByteOutsideTheCodePageIsPassedBy)
{
    // A file saved as ANSI in another code page: what its byte stands for is unknown.
    Outcome outcome = RunTool(
        {{"ctl.txt", "[MERGE]\r\nSrc:s.ini;Dest:\x81.ini\r\nSrc:s.ini;Dest:d.ini\r\n"}, {"s.ini", "[A]\r\nk=1\r\n"}});
    EXPECT_EQ(outcome.Exit, Blendor::kExitOnError);
    EXPECT_NE(outcome.Log.find("! Zeichen ohne Platz in Windows-1252 in Steuerdatei Zeile 2, Zeile uebergangen: "
                               "Src:s.ini;Dest:?.ini!"),
              std::string::npos)
        << outcome.Log;
    EXPECT_EQ(outcome.Files.count("\x81.ini"), 0u);
    EXPECT_EQ(outcome.Files.count("d.ini"), 1u) << "the next line is done";
}

// Values reach the tool in two ways, from the control file as UTF-8 bytes and from the command
// line in the notation, and both must end as the same kind of name. The raw section is 12 bytes
// long: 5 for "ZIEL=", 2 for the omega, 4 for "mega" and the NUL that ends the entry.
TEST(EditorFiles, VariablesBeyondTheCodePageNameTheirFiles)
{
    // The profile functions hand a UTF-8 file's bytes over as they stand.
    const std::string variables("ZIEL=\xCE\xA9mega\0", 12);
    Outcome outcome =
        RunTool({{"ctl.txt", "[VARIABLES]\r\nZIEL=\xCE\xA9mega\r\n[MERGE]\r\nSrc:s.ini;Dest:%ZIEL%.ini\r\n"
                             "Src:s.ini;Dest:%ARG%.ini\r\n"},
                 {"s.ini", "[A]\r\nk=1\r\n"}},
                {"ctl.txt", "/DARG=<U+0416>"}, variables);
    EXPECT_EQ(outcome.Files.count("<U+03A9>mega.ini"), 1u) << outcome.Log;
    EXPECT_EQ(outcome.Files.count("<U+0416>.ini"), 1u) << outcome.Log;
    // The outer angle brackets belong to the log line, the inner ones to the character's notation.
    EXPECT_NE(outcome.Log.find("Variable <ZIEL> aus Steuerdatei gelesen Wert <<U+03A9>mega>"), std::string::npos)
        << outcome.Log;
}

// Each value is looked at by itself. ZIEL is valid UTF-8 and becomes Windows-1252, so the file
// name begins with \xDC. The bytes \xF6\xDF in ALT are no UTF-8 and are kept, although both values
// come from the same section.
TEST(EditorFiles, VariablesOfAUtf8ControlFileAreTakenAsTyped)
{
    // The profile functions hand a UTF-8 file's bytes over as they stand.
    const std::string variables("ZIEL=\xC3\x9C"
                                "bersicht\0ALT=Gr\xF6\xDF"
                                "e\0",
                                27);
    // The raw section's 27 bytes are 16 for ZIEL with its NUL, 10 for ALT with its own, and the
    // literal's final NUL, which closes the list.
    Outcome outcome = RunTool({{"ctl.txt", "[VARIABLES]\r\nZIEL=\xC3\x9C"
                                           "bersicht\r\n[MERGE]\r\nSrc:s.ini;Dest:%ZIEL%.ini\r\n"},
                               {"s.ini", "[A]\r\nk=1\r\n"}},
                              {"ctl.txt"}, variables);
    EXPECT_EQ(outcome.Files.count("\xDC"
                                  "bersicht.ini"),
              1u)
        << outcome.Log;
    EXPECT_NE(outcome.Log.find("Variable <ALT> aus Steuerdatei gelesen Wert <Gr\xF6\xDF"
                               "e>"),
              std::string::npos)
        << "not UTF-8: as it stands";
}

// The destination's encoding decides what is written, whatever the source uses, and a mark stays
// where there was one. Where both files have the key with umlauts, it must be recognised across
// encodings: the destination's value 1 stays and no second line with 2 appears. A destination of
// plain ASCII is treated as Windows-1252.
TEST(EditorFiles, EncodingsMeetInTheDestinations)
{
    const std::string utf8Text = "[A]\r\nFarbe=gr\xC3\xBCn\r\nGr\xC3\xB6\xC3\x9F"
                                 "e=2\r\n";
    // The same text as above, with ü, ö and ß as one byte each instead of two.
    const std::string ansiText = "[A]\r\nFarbe=gr\xFCn\r\nGr\xF6\xDF"
                                 "e=2\r\n";
    struct Case {
        const char* name;
        std::string source;
        const char* destination; // null: none
        std::string written;     // empty: kept as it was
    } cases[] = {
        {"UTF-8 with mark into Windows-1252", kMark + utf8Text,
         "[A]\r\nGr\xF6\xDF"
         "e=1\r\n",
         "\r\n[A]\r\nGr\xF6\xDF"
         "e=1\r\nFarbe=gr\xFCn\r\n"},
        {"UTF-8 without mark into Windows-1252", utf8Text, "[A]\r\nx=1\r\n",
         "\r\n[A]\r\nx=1\r\nFarbe=gr\xFCn\r\nGr\xF6\xDF"
         "e=2\r\n"},
        {"Windows-1252 into UTF-8 with mark", ansiText, "\xEF\xBB\xBF[A]\r\nx=1\r\n",
         kMark + "\r\n[A]\r\nx=1\r\nFarbe=gr\xC3\xBCn\r\nGr\xC3\xB6\xC3\x9F"
                 "e=2\r\n"},
        {"Windows-1252 into UTF-8 without mark", ansiText,
         "[A]\r\nGr\xC3\xB6\xC3\x9F"
         "e=1\r\n",
         "\r\n[A]\r\nGr\xC3\xB6\xC3\x9F"
         "e=1\r\nFarbe=gr\xC3\xBCn\r\n"},
        {"Windows-1252 into UTF-16", ansiText, nullptr, ""},
        {"UTF-16 into Windows-1252", Utf16(ansiText), "[A]\r\nx=1\r\n",
         "\r\n[A]\r\nx=1\r\nFarbe=gr\xFCn\r\nGr\xF6\xDF"
         "e=2\r\n"},
        {"a character Windows-1252 lacks: the destination is kept", "[A]\r\nZeichen=\xCE\xA9\r\n", "[A]\r\nx=1\r\n",
         ""},
        {"a mark before text that is no UTF-8 stays, the text as it stands", kMark + "[A]\r\nFarbe=gr\xFCn\r\n",
         "\xEF\xBB\xBF[A]\r\nx=gr\xFCn\r\n", kMark + "\r\n[A]\r\nx=gr\xFCn\r\nFarbe=gr\xFCn\r\n"},
        {"a new destination: Windows-1252 where every character fits", kMark + utf8Text, nullptr,
         "\r\n[A]\r\nFarbe=gr\xFCn\r\nGr\xF6\xDF"
         "e=2\r\n"},
        {"a new destination: UTF-8 with mark where one does not", "[A]\r\nZeichen=\xCE\xA9\r\n", nullptr,
         kMark + "\r\n[A]\r\nZeichen=\xCE\xA9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> given = {{"ctl.txt", "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n"},
                                                    {"s.ini", c.source}};
        std::string destination = c.destination ? c.destination : "";
        // Made here and not in the table, because a const char* would end at the first zero byte
        // of the UTF-16 text.
        if (std::string(c.name) == "Windows-1252 into UTF-16") destination = Utf16("[A]\r\nx=1\r\n");
        // A case without a destination gets no entry at all; an empty file would be something else
        // than a missing one.
        if (!destination.empty()) given["d.ini"] = destination;
        std::string written = c.written;
        // The source lines without their "[A]" header, which substr(5) cuts off, follow the
        // destination's. substr(2) removes the second mark, as one belongs at the start of the
        // file alone.
        if (std::string(c.name) == "Windows-1252 into UTF-16")
            written = Utf16("\r\n[A]\r\nx=1\r\n") + Utf16(ansiText.substr(5)).substr(2);
        Outcome outcome = RunTool(given);
        // One character without a place is enough to refuse the whole merge. The destination is
        // compared with its old bytes, so not even the other lines may have been added.
        if (written.empty()) {
            EXPECT_EQ(outcome.Files["d.ini"], destination);
            EXPECT_EQ(outcome.Exit, Blendor::kExitOnError);
            EXPECT_NE(outcome.Log.find("! Quelldatei Z:\\prog\\s.ini enthaelt Zeichen ohne Platz in der Kodierung der "
                                       "Zieldatei Z:\\prog\\d.ini, sie bleibt unveraendert!"),
                      std::string::npos)
                << outcome.Log;
            continue;
        }
        EXPECT_EQ(outcome.Files["d.ini"], written);
        EXPECT_EQ(outcome.Exit, 0) << outcome.Log;
    }
}

// The ü arrives as the single byte \xFC although both files are UTF-8. The section is addressed by
// the destination's spelling, [ANZEIGE], and the key by the source's. Fakes are made here because
// RunTool does not hand back the profile calls.
TEST(EditorFiles, TheProfileFunctionsGetWindows1252)
{
    // Their ANSI form takes the tool's code page, whatever the files are saved in.
    MemoryFileSystem files;
    MemoryProfileStore profile;
    CapturingOutput output;
    files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n";
    files.Files[kDir + "s.ini"] = kMark + "[Anzeige]\r\nFarbe=gr\xC3\xBCn\r\n";
    files.Files[kDir + "d.ini"] = kMark + "[ANZEIGE]\r\nGr\xC3\xB6\xC3\x9F"
                                          "e=1\r\n";
    Blendor blendor(files, profile, output);
    blendor.Run(kProgram, {"ctl.txt"});
    // Stops the test when there is no call, since the next line reads the first one. The count
    // also shows that the key already in the destination is not written again.
    ASSERT_EQ(profile.Calls.size(), 1u);
    EXPECT_EQ(profile.Calls[0], "write [ANZEIGE] Farbe=gr\xFCn in Z:\\prog\\d.ini");
}

} // namespace
