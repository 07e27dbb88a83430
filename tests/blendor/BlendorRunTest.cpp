// Whole runs of the tool on in-memory files: the paths that need a failure the real
// system will not produce on demand (a destination that cannot be written, a log that
// cannot be created) and the bounds of what the tool accepts.

#include <gtest/gtest.h>

#include <functional>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"

namespace {

// The fake files are keyed by full path. kDir ends in a backslash so that a name can simply be
// appended, and its 8 characters count in the path lengths expected below.
const std::string kProgram = "Z:\\prog\\Blendor.exe";
const std::string kDir = "Z:\\prog\\";

// The framework builds a new fixture for each test, so files, profile and output start empty.
// Tests that loop over several cases make their own set per case for the same reason.
class BlendorRun : public ::testing::Test {
protected:
    // The tool object lives for one call, while the files and the captured output stay behind in
    // the fixture for the checks.
    int Run(std::vector<std::string> arguments)
    {
        Blendor blendor(Files, Profile, Output);
        return blendor.Run(kProgram, arguments);
    }
    // Looking up a missing log with [] creates an empty entry in the map. Tests that ask whether a
    // file exists use count instead.
    std::string Log() { return Files.Files[kDir + "ctl.log"]; }

    MemoryFileSystem Files;
    MemoryProfileStore Profile;
    CapturingOutput Output;
};

TEST_F(BlendorRun, WithoutArgumentsPrintsUsageInCodePage850)
{
    // Without arguments the result is -1, unlike the 0 of a run that merely met errors.
    EXPECT_EQ(Run({}), -1);
    // The console text is in code page 850: \x81 is a small u umlaut, \xe1 a sharp s and \x9a a
    // capital U umlaut.
    EXPECT_NE(Output.Console.find("Zusammenf\x81hrung einzelner"), std::string::npos);
    EXPECT_NE(Output.Console.find("so mu\xe1 sie\r\n"), std::string::npos);
    // The literal is split after \x9a because the b and e that follow are hex digits and would be
    // read as part of the escape.
    EXPECT_NE(Output.Console.find("Angabe \x9a"
                                  "ber die"),
              std::string::npos);
    EXPECT_TRUE(Files.Files.empty()); // no log, no rule file
}

TEST_F(BlendorRun, ControlFileAndLogLieUnderTheProgramDirectory)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    // One argument defines the variable X, the other has no meaning to the tool; both are listed
    // in the log and neither stops the run.
    EXPECT_EQ(Run({"ctl.txt", "/DX=1", "other"}), 0);
    EXPECT_NE(Output.Console.find("Steuer-Datei: Z:\\prog\\ctl.txt \r\n\r\n"), std::string::npos);
    // The rendered file starts with an empty line, as each section header is preceded by one. The
    // other expected contents in these tests begin the same way.
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "\r\n[A]\r\nk=1\r\n");
    // The log uses the Windows code page, not the console's: here \xe4 is a small a umlaut, \xdc a
    // capital U umlaut and \xfc a small one. The missing destination is logged with error 0x2, yet
    // the run returns 0 and creates the file.
    EXPECT_EQ(Log(), "Zus\xe4tzliche \xdc"
                     "bergabeparameter:\r\n/DX=1\r\nother\r\n"
                     "Variable <X> aus Parameterliste gelesen Wert <1>\r\n\r\n"
                     "1 Variablen eingelesen\r\n\r\n"
                     "\r\nStandardmerge Quelldatei: s.ini, Zieldatei d.ini, Defaultregel\r\n"
                     "! Fehler 0x2 beim Oeffnen der Inidatei Z:\\prog\\d.ini!\r\n"
                     "SD 2 RD 32 : Eintrag eingef\xfcgt Section: A Key: k\r\n");
    // The debugger output receives the same text as the log, byte for byte.
    EXPECT_EQ(Output.Debugger, Log());
    // The program directory had no rule file, so the run has put one there.
    EXPECT_EQ(Files.Files.count(kDir + "Blendor.rul"), 1u);
}

TEST_F(BlendorRun, AnExistingRuleFileIsKept)
{
    // The control line names no rule, so the value changing from old to new shows that this file
    // was read as the default, not just left in place.
    Files.Files[kDir + "Blendor.rul"] = "[]=replace\r\n";
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=new\r\n";
    Files.Files[kDir + "d.ini"] = "[A]\r\nk=old\r\n";
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "Blendor.rul"], "[]=replace\r\n");
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "\r\n[A]\r\nk=new\r\n");
}

TEST_F(BlendorRun, ADestinationThatCannotBeWrittenIsReportedAndKept)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
    // The file can be read but not written, so the merge itself succeeds and the failure comes at
    // the write: 0x5 is access denied. The old contents must survive it.
    Files.Unwritable.insert(kDir + "d.ini");
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "[B]\r\nm=1\r\n");
    EXPECT_NE(Output.Console.find("! Fehler 0x5 beim Schreiben der Inidatei Z:\\prog\\d.ini!\r\n"), std::string::npos);
    EXPECT_NE(Log().find("! Fehler 0x5 beim Schreiben der Inidatei Z:\\prog\\d.ini!\r\n"), std::string::npos);
}

TEST_F(BlendorRun, ALockedDestinationIsNeitherReadNorWritten)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
    // A lock already stops the opening, with the sharing violation 0x20. Taken for an empty file,
    // the destination would have lost [B].
    Files.Locked.insert(kDir + "d.ini");
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "[B]\r\nm=1\r\n");
    EXPECT_NE(Log().find("! Fehler 0x20 beim Oeffnen der Inidatei Z:\\prog\\d.ini!"), std::string::npos);
}

TEST_F(BlendorRun, ADestinationThatIsNotTextIsKeptAsItIs)
{
    // UTF-16 without its mark (or any file with zero bytes) would be cut at the first zero
    // byte and the rewrite would drop everything behind it; a locked file would be
    // replaced by the added entries alone.
    const std::string utf16("[\0B\0]\0\r\0\n\0m\0=\0\x31\0", 16);
    // Both cases must end with the same message, although one file can be opened and the other
    // cannot.
    struct Case {
        const char* name;
        std::string content;
        bool locked;
    } cases[] = {{"utf-16", utf16, false}, {"locked", "[B]\r\nm=1\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        // The same pair is merged twice, once by rewriting the whole file and once through the
        // profile functions. Both ways have to refuse: the contents stay, and no profile call is
        // made.
        files.Files[kDir + "ctl.txt"] =
            "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\nSrc:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n";
        files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n[B]\r\nm=2\r\n";
        files.Files[kDir + "d.ini"] = c.content;
        if (c.locked) files.Locked.insert(kDir + "d.ini");
        Blendor blendor(files, profile, output);
        blendor.Run(kProgram, {"ctl.txt"});
        EXPECT_EQ(files.Files[kDir + "d.ini"], c.content);
        EXPECT_TRUE(profile.Calls.empty()) << "nor changed entry by entry";
        // Console and log spell the message differently: the console has the umlaut of code page
        // 850 (\x84), the log writes it out as "ae".
        EXPECT_NE(
            output.Console.find("! Zieldatei Z:\\prog\\d.ini nicht als Text gelesen, sie bleibt unver\x84ndert!\r\n"),
            std::string::npos)
            << output.Console;
        EXPECT_NE(files.Files[kDir + "ctl.log"].find("! Zieldatei Z:\\prog\\d.ini nicht als Text gelesen, sie bleibt "
                                                     "unveraendert!\r\n"),
                  std::string::npos);
    }
}

TEST_F(BlendorRun, AnEmptyOrMissingDestinationIsStillWritten)
{
    // The counterpart to the test above: a file of zero bytes and a missing one both count as an
    // empty destination, not as one that could not be read.
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:empty.ini\r\nSrc:s.ini;Dest:new.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Files[kDir + "empty.ini"] = "";
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "empty.ini"], "\r\n[A]\r\nk=1\r\n");
    EXPECT_EQ(Files.Files[kDir + "new.ini"], "\r\n[A]\r\nk=1\r\n");
}

TEST_F(BlendorRun, VariablesThatKeepDoublingEndTheLineNotTheRun)
{
    std::string variables = "[VARIABLES]\r\n";
    // Each variable names the next one twice, so the text doubles at every level: V24 is one x,
    // V23 two, and V1 would be 2 to the power of 23, over 8 million characters. The limit has to
    // act during the expansion, not after it.
    for (int i = 1; i < 24; ++i)
        variables += "V" + std::to_string(i) + "=%V" + std::to_string(i + 1) + "%%V" + std::to_string(i + 1) + "%\r\n";
    variables += "V24=x\r\n";
    Files.Files[kDir + "ctl.txt"] = variables + "[MERGE]\r\nSrc:%V1%;Dest:d.ini\r\nSrc:s.ini;Dest:ok.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    // The fake profile store does not read the control file, so the same definitions are put in
    // here, each ended by a zero byte as the profile functions return them.
    for (int i = 1; i <= 24; ++i) {
        std::string next = "%V" + std::to_string(i + 1) + "%";
        Profile.Sections["VARIABLES"] += "V" + std::to_string(i) + "=" + (i < 24 ? next + next : "x") + '\0';
    }
    EXPECT_EQ(Run({"ctl.txt"}), 0);
    EXPECT_NE(Log().find("! Zeile nach Variablenersetzung zu lang (mehr als 32768 Zeichen) in Steuerdatei Zeile 27!"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Files.Files.count(kDir + "d.ini"), 0u);
    EXPECT_EQ(Files.Files[kDir + "ok.ini"], "\r\n[A]\r\nk=1\r\n");
}

TEST_F(BlendorRun, AControlFileNamedLikeItsLogIsReadNotOverwritten)
{
    const std::string control = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    // A log takes the control file's name with the extension .log, and Windows file names ignore
    // letter case, so this log would land on the control file itself. The run has to go on without
    // overwriting it.
    Files.Files[kDir + "steuer.LOG"] = control;
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Run({"steuer.LOG"});
    EXPECT_EQ(Files.Files[kDir + "steuer.LOG"], control);
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "\r\n[A]\r\nk=1\r\n");
}

TEST_F(BlendorRun, AProfileChangeTheSystemRefusesIsReported)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
    // The store refuses with error 5. The one entry to add makes one call, and its failure is
    // reported in the same words as a failed write of the whole file.
    Profile.Failure = 5;
    Run({"ctl.txt"});
    EXPECT_EQ(Profile.Calls.size(), 1u);
    EXPECT_NE(Output.Console.find("! Fehler 0x5 beim Schreiben der Inidatei Z:\\prog\\d.ini!\r\n"), std::string::npos);
    EXPECT_NE(Log().find("! Fehler 0x5 beim Schreiben der Inidatei Z:\\prog\\d.ini!\r\n"), std::string::npos);
}

TEST_F(BlendorRun, WithoutALogTheRunGoesOn)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Unwritable.insert(kDir + "ctl.log");
    EXPECT_EQ(Run({"ctl.txt"}), 0);
    // Asked with count, because [] would create the very entry that must not exist.
    EXPECT_EQ(Files.Files.count(kDir + "ctl.log"), 0u);
    EXPECT_EQ(Files.Files[kDir + "d.ini"], "\r\n[A]\r\nk=1\r\n");
    // With no log file, the debugger output shows that the messages were still produced. The
    // search text stops before the umlaut, so it does not depend on the code page.
    EXPECT_NE(Output.Debugger.find("Eintrag eingef"), std::string::npos);
}

TEST_F(BlendorRun, APathBeyondTheLimitIsReportedNotCut)
{
    // 300 characters after the 8 of the directory give the 308 of the message. The path is quoted
    // in full, not shortened to the limit.
    const std::string longDest(300, 'd');
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:" + longDest + "\r\nSrc:s.ini;Dest:ok.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Run({"ctl.txt"});
    const std::string resolved = kDir + longDest;
    // In code page 850 \x94 is a small o umlaut; the literal is split because the c after it is a
    // hex digit. The log writes "oe" instead.
    EXPECT_NE(Output.Console.find("! Pfad zu lang (308 Zeichen, h\x94"
                                  "chstens 259) in Steuerdatei Zeile 2: " +
                                  resolved + "!\r\n"),
              std::string::npos);
    EXPECT_NE(Log().find("! Pfad zu lang (308 Zeichen, hoechstens 259) in Steuerdatei Zeile 2: " + resolved + "!\r\n"),
              std::string::npos);
    for (const auto& file : Files.Files) EXPECT_LT(file.first.size(), 260u) << file.first;
    EXPECT_EQ(Files.Files[kDir + "ok.ini"], "\r\n[A]\r\nk=1\r\n"); // the next line is merged
}

TEST_F(BlendorRun, AWildcardExpansionBeyondTheLimitSkipsOnlyThatFolder)
{
    // The expanded path has 8 characters for the directory, 2 for t and its backslash, 250 for the
    // folder and 6 for \d.ini, 266 in all. The pattern itself is short, so the length has to be
    // checked for each folder found.
    const std::string longFolder(250, 'f');
    Files.Folders.insert(kDir + "t\\");
    Files.Folders.insert(kDir + "t\\a\\");
    Files.Folders.insert(kDir + "t\\" + longFolder + "\\");
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:t\\*\\d.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "t\\a\\d.ini"], "\r\n[A]\r\nk=1\r\n");
    EXPECT_NE(Log().find("! Pfad zu lang (266 Zeichen, hoechstens 259) in Steuerdatei Zeile 2: " + kDir + "t\\" +
                         longFolder + "\\d.ini!"),
              std::string::npos);
}

TEST_F(BlendorRun, LongControlLinesAndVariablesAreTakenWhole)
{
    // A path of 250 bytes built from a variable in a line of over 259 bytes still fits.
    const std::string folder(200, 'v');
    Files.Folders.insert(kDir + folder);
    // The 300 blanks push the flag far beyond the length of a path. A reader with a path-sized
    // line buffer would lose it and create the destination.
    Files.Files[kDir + "ctl.txt"] = "[VARIABLES]\r\nF=" + folder + "\r\n[MERGE]\r\nSrc:s.ini;Dest:%F%\\d.ini;" +
                                    std::string(300, ' ') + ";Flags:OnlyIfExist\r\n";
    // The zero byte is added as a string of its own, since one inside a plain literal would end
    // the conversion to a string.
    Profile.Sections["VARIABLES"] = "F=" + folder + std::string(1, '\0');
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Run({"ctl.txt"});
    // The flag at the end of the line counts: the missing destination is not created.
    EXPECT_EQ(Files.Files.count(kDir + folder + "\\d.ini"), 0u);
    EXPECT_NE(Log().find("Sourcedatei Z:\\prog\\s.ini uegergangen wegen Flag OnlyIfExist\r\n"), std::string::npos);
}

TEST_F(BlendorRun, AVariableHoldingItsOwnNameEnds)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:%X%;Dest:d.ini\r\n";
    // The value is put in once and the name inside it is left as text. Expanding it again would
    // give aa%X%, aaa%X% and so on without end.
    Run({"ctl.txt", "/DX=a%X%"});
    EXPECT_NE(Log().find("Standardmerge Quelldatei: a%X%, Zieldatei d.ini, Defaultregel"), std::string::npos);
}

TEST_F(BlendorRun, AMissingControlFileIsReportedAndTheRunEndsNormally)
{
    // A run that finds no control file still returns 0, and its log takes the name from the
    // argument: missing.log.
    EXPECT_EQ(Run({"missing.txt"}), 0);
    // In code page 850 \x99 is a capital O umlaut; the literal is split because the f that follows
    // is a hex digit.
    EXPECT_NE(Output.Console.find("! Fehler 0x2 beim \x99"
                                  "ffnen der Steuerdatei Z:\\prog\\missing.txt!\r\n"),
              std::string::npos);
    EXPECT_NE(
        Files.Files[kDir + "missing.log"].find("! Fehler 0x2 beim Oeffnen der Steuerdatei Z:\\prog\\missing.txt!\r\n"),
        std::string::npos);
}

} // namespace

namespace {

// The lengths are given because the strings hold zero bytes: 8 characters of two bytes, and two
// more for the mark. The digit 1 is written \x31 since \0 followed by 1 would be read as one octal
// escape.
const std::string kUtf16("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x31\0", 18);
const std::string kUtf16NoMark("[\0A\0]\0\r\0\n\0k\0=\0\x31\0", 16);

TEST_F(BlendorRun, TheKeepGuardsLookThroughALink)
{
    // Asked by path, Windows gives a link's own size (0): the guard must ask the target.
    const std::string target = "Z:\\echt\\d.ini";
    // Each kind of merge has to make the check for itself. The class and settings cases use UTF-16
    // with its mark, and this is refused as well.
    struct Case {
        const char* name;
        const char* control;
        std::string content;
        bool locked;
    } cases[] = {
        {"standard merge, UTF-16 target without its mark", "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n", kUtf16NoMark, false},
        {"standard merge, locked target", "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n", "[A]\r\nk=1\r\n", true},
        {"class table", "[CLASS_INI]\r\nSrc:s.ini;Dest:d.ini\r\n", kUtf16, false},
        {"settings index", "[SETTINGS_INI]\r\nSrc:s.ini;Dest:d.ini\r\n", kUtf16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        files.Files[kDir + "ctl.txt"] = c.control;
        files.Files[kDir + "s.ini"] = "[CLASSID]\r\n1=n,n\r\n51=B\r\n";
        files.Files[kDir + "ProgramSetting\\SETTING_0000000001.INI"] = "[S]\r\nk=1\r\n";
        // The contents and the lock belong to the target; under the link's own name there is no
        // file. Replacing the file by that name would turn the link into an ordinary file and
        // leave the target behind.
        files.Links[kDir + "d.ini"] = target;
        files.Files[target] = c.content;
        if (c.locked) files.Locked.insert(target);
        Blendor blendor(files, profile, output);
        blendor.Run(kProgram, {"ctl.txt"});
        EXPECT_EQ(files.Files[target], c.content);
        EXPECT_EQ(files.Files.count(kDir + "d.ini"), 0u) << "the link stays a link";
        EXPECT_TRUE(profile.Calls.empty());
        EXPECT_NE(output.Console.find("! Zieldatei Z:\\prog\\d.ini nicht als Text gelesen"), std::string::npos)
            << output.Console;
    }
}

TEST_F(BlendorRun, AFailedWriteSaysWhereTheContentsAre)
{
    Files.Files[kDir + "ctl.txt"] = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\nSrc:s.ini;Dest:e.ini\r\n";
    Files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
    Files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
    Files.Files[kDir + "e.ini"] = "[B]\r\nm=1\r\n";
    // The two destinations fail differently. e.ini already has a backup, so it is not written at
    // all: a new backup would overwrite what may be the last good copy.
    Files.Files[kDir + "e.ini.~blendor.bak"] = "left by a run cut short";
    // The replacement fails after d.ini has been moved to its backup name, and the move back is
    // made to fail too. Its old contents then exist only in the backup, so the message has to name
    // that file.
    Files.ReplaceFailure = MemoryFileSystem::kUnableToMoveReplacement2;
    Files.FailMoves.insert(kDir + "d.ini");
    Run({"ctl.txt"});
    EXPECT_EQ(Files.Files[kDir + "d.ini.~blendor.bak"], "[B]\r\nm=1\r\n");
    EXPECT_EQ(Files.Files[kDir + "e.ini"], "[B]\r\nm=1\r\n");
    EXPECT_NE(Output.Console.find("! Fehler 0x499 beim Schreiben der Inidatei Z:\\prog\\d.ini, ihr Inhalt liegt jetzt "
                                  "in Z:\\prog\\d.ini.~blendor.bak!\r\n"),
              std::string::npos)
        << Output.Console;
    EXPECT_NE(Log().find("! Sicherung Z:\\prog\\e.ini.~blendor.bak einer frueheren Ausfuehrung gefunden, "
                         "Z:\\prog\\e.ini bleibt unveraendert!\r\n"),
              std::string::npos)
        << Log();
}

// Whole runs whose outcome only a full set of files shows: what must stay untouched, and
// which files a wildcard reaches.
TEST_F(BlendorRun, WholeRuns)
{
    using FileMap = std::map<std::string, std::string>;
    // What a destination without entries of its own looks like after the default s.ini has been
    // merged in.
    const std::string merged = "\r\n[A]\r\nk=1\r\n";
    struct Case {
        const char* name;
        FileMap given; // beside the program; s.ini is "[A] k=1" unless given
        std::set<std::string> folders;
        std::set<std::string> readOnly;
        std::string lines; // of the [MERGE] section
        // Rewriting alone changes bytes: "a = 1" comes out as "a=1" with an empty line before the
        // header, as the missing-source case shows. An empty map therefore means that the file was
        // not rewritten, not just that its entries are the same.
        FileMap changed;   // files whose bytes differ afterwards (the log and Blendor.rul aside)
        // An empty text is found in any log, so such a case checks nothing here.
        const char* logged;
    } cases[] = {
        {"[] = delete leaves the destination as it was",
         {{"d.ini", "[A] \r\na = 1\r\n"}, {"del.rul", "[]=delete\r\n"}},
         {},
         {},
         "Src:s.ini;Dest:d.ini;Rule:del.rul",
         {},
         ""},
        {"a missing source: the destination is still written",
         {{"d.ini", "[A]\r\na = 1\r\n"}},
         {},
         {},
         "Src:fehlt.ini;Dest:d.ini",
         {{"d.ini", "\r\n[A]\r\na=1\r\n"}},
         "! Fehler 0x2 beim Oeffnen der Inidatei Z:\\prog\\fehlt.ini!"},
        {"a source that is not text: the destination is kept",
         {{"d.ini", "[A]\r\na = 1\r\n"}, {"s.ini", std::string("[A]\r\nk=1\0", 9)}},
         {},
         {},
         "Src:s.ini;Dest:d.ini",
         {},
         "! Quelldatei Z:\\prog\\s.ini nicht als Text gelesen, Zieldatei Z:\\prog\\d.ini bleibt unveraendert!"},
        {"a file wildcard passes read-only files by",
         {{"w\\a.ini", "[B]\r\n"}, {"w\\b.ini", "[B]\r\n"}},
         {},
         {"w\\b.ini"},
         "Src:s.ini;Dest:w\\*.ini",
         {{"w\\a.ini", "\r\n[A]\r\nk=1\r\n"}},
         ""},
        {"a file wildcard passes the tool's own backup by, and a file with one is not written",
         {{"w\\a.ini", "[B]\r\n"}, {"w\\a.ini.~blendor.bak", "[B]\r\nalt=1\r\n"}, {"w\\b.ini~", "[B]\r\n"}},
         {},
         {},
         "Src:s.ini;Dest:w\\*",
         {{"w\\b.ini~", "\r\n[A]\r\nk=1\r\n"}},
         "! Sicherung Z:\\prog\\w\\a.ini.~blendor.bak einer frueheren Ausfuehrung gefunden"},
        {"an asterisk in the base name only, or in the extension only",
         {{"w\\d1.ini", "[B]\r\n"}, {"w\\d2.ini", "[B]\r\n"}, {"w\\x.txt", "[B]\r\n"}, {"v\\e.a", "[B]\r\n"}},
         {},
         {},
         "Src:s.ini;Dest:w\\d*.ini\r\nSrc:s.ini;Dest:v\\e.*",
         {{"w\\d1.ini", merged}, {"w\\d2.ini", merged}, {"v\\e.a", merged}},
         ""},
        {"a folder wildcard visits the sub-folders, not . and ..",
         {},
         {"t\\", "t\\a\\", "t\\b\\"},
         {},
         "Src:s.ini;Dest:t\\*\\d.ini",
         {{"t\\a\\d.ini", merged}, {"t\\b\\d.ini", merged}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        FileMap expected;
        // Set before the given files, so that a case can put its own s.ini in its place.
        files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
        for (const auto& file : c.given) files.Files[kDir + file.first] = file.second;
        files.Files[kDir + "ctl.txt"] = "[MERGE]\r\n" + c.lines + "\r\n";
        for (const std::string& folder : c.folders) files.Folders.insert(kDir + folder);
        for (const std::string& name : c.readOnly) files.ReadOnly.insert(kDir + name);
        // Taken before the run and then overlaid with the expected changes. Comparing the whole
        // map also catches files that should not be there, such as a leftover backup or a
        // destination in the wrong folder.
        expected = files.Files;
        for (const auto& file : c.changed) expected[kDir + file.first] = file.second;
        Blendor blendor(files, profile, output);
        blendor.Run(kProgram, {"ctl.txt"});
        // Copied first, because the log and the rule file are then removed from the map: they are
        // products of the run that the expected set does not hold.
        const std::string log = files.Files[kDir + "ctl.log"];
        files.Files.erase(kDir + "ctl.log");
        files.Files.erase(kDir + "Blendor.rul");
        EXPECT_EQ(files.Files, expected);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Files that were tried and could not be written would look untouched as well. A read-only
        // file has to be passed over, not attempted and reported.
        EXPECT_EQ(log.find("beim Schreiben"), std::string::npos) << log;
    }
}

// The log is open for writing all through the run; the control file, the rule files and
// the program are the run's own too: none of them is a destination a wildcard reaches.
TEST_F(BlendorRun, AWildcardPassesTheRunsOwnFilesBy)
{
    // The asterisk matches each file in the program directory. In the second case the source is a
    // file named %, so s.ini is an ordinary destination there and is missing from the list.
    struct Case {
        const char* lines;
        std::vector<std::string> own; // unchanged afterwards
    } cases[] = {
        {"Src:s.ini;Dest:*;Rule:r.rul", {"ctl.txt", "r.rul", "Blendor.rul", "Blendor.exe", "s.ini"}},
        {"Src:%;Dest:*", {"ctl.txt", "Blendor.rul", "Blendor.exe"}}, // found by the fuzzer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        files.Files[kDir + "ctl.txt"] = std::string("[MERGE]\r") + c.lines + "\r\n";
        files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
        files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
        files.Files[kDir + "r.rul"] = "[]=add\r\n";
        files.Files[kDir + "Blendor.rul"] = "[]=add\r\n";
        files.Files[kDir + "Blendor.exe"] = "MZ";
        const std::map<std::string, std::string> before = files.Files;
        Blendor blendor(files, profile, output);
        blendor.Run(kProgram, {"ctl.txt"});
        for (const std::string& name : c.own) EXPECT_EQ(files.Files[kDir + name], before.at(kDir + name)) << name;
        // d.ini is not one of the run's own files and may gain entries, so only its old section is
        // looked for.
        EXPECT_NE(files.Files[kDir + "d.ini"].find("[B]\r\nm=1\r\n"), std::string::npos);
        const std::string log = files.Files[kDir + "ctl.log"];
        // The contents alone would not show an attempt on the open log, as a refused one changes
        // nothing; the log must not mention its own path either.
        EXPECT_EQ(log.find("Z:\\prog\\ctl.log"), std::string::npos) << log;
        EXPECT_EQ(log.find("Schreiben"), std::string::npos) << log;
        // The tool object still exists at this point, so the files have to be closed by the end of
        // Run and not by its destructor.
        EXPECT_TRUE(files.OpenForWriting.empty());
    }
}

// Profile mode keeps the promises of the whole-file write, with its messages.
TEST_F(BlendorRun, ProfileModeLeavesWhatTheWholeFileWriteLeaves)
{
    struct Case {
        const char* name;
        std::function<void(MemoryFileSystem&)> setUp;
    } cases[] = {
        {"read-only", [](MemoryFileSystem& f) { f.ReadOnly.insert(kDir + "d.ini"); }},
        {"hidden", [](MemoryFileSystem& f) { f.Hidden.insert(kDir + "d.ini"); }},
        {"a backup of an earlier run", [](MemoryFileSystem& f) { f.Files[kDir + "d.ini.~blendor.bak"] = "[B]\r\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 holds the message of the whole-file write, index 1 that of profile mode.
        std::string said[2];
        for (int profileMode = 0; profileMode < 2; ++profileMode) {
            MemoryFileSystem files;
            MemoryProfileStore profile;
            CapturingOutput output;
            files.Files[kDir + "ctl.txt"] = std::string("[MERGE]\r\nSrc:s.ini;Dest:d.ini") +
                                            (profileMode ? ";Flags:WriteWithIniFunctions" : "") + "\r\n";
            files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
            files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
            c.setUp(files);
            // Taken after setUp, so a backup placed there has to survive unchanged too.
            const std::map<std::string, std::string> before = files.Files;
            Blendor blendor(files, profile, output);
            blendor.Run(kProgram, {"ctl.txt"});
            EXPECT_TRUE(profile.Calls.empty());
            files.Files.erase(kDir + "ctl.log");
            files.Files.erase(kDir + "Blendor.rul");
            EXPECT_EQ(files.Files, before);
            // Cuts the console text from its last line that starts with an exclamation mark.
            // Without such a line the position is npos and substr throws, so a silent run fails
            // the test.
            said[profileMode] = output.Console.substr(output.Console.rfind("\r\n! "));
        }
        // Only the two modes are compared with each other; the wording may change as long as it
        // changes for both.
        EXPECT_EQ(said[1], said[0]);
    }
}

TEST_F(BlendorRun, TheExitCodeSwitchTellsFailureFromSuccess)
{
    // The two headers and the empty line do not count, which leaves 3 lines worked on. Without the
    // source each of them is an error, but the two merge lines still write their destinations and
    // the class line does not: 3 errors, 2 files.
    const std::string control = "[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n\r\nSrc:s.ini;Dest:neu.ini\r\n"
                                "[CLASS_INI]\r\nSrc:s.ini;Dest:c.ini\r\n";
    struct Case {
        const char* name;
        // The switch is also taken in lower case and with a blank before it, and it can stand
        // among other parameters.
        std::vector<std::string> arguments;
        bool sourceMissing;
        int exitCode;
        const char* summary; // null: none
    } cases[] = {
        {"without the switch, 0 after errors", {"ctl.txt"}, true, 0, nullptr},
        {"errors", {"ctl.txt", "/E"}, true, 1, "Zusammenfassung: 3 Zeilen bearbeitet, 3 Fehler, 2 Dateien geschrieben"},
        {"no errors; a missing destination is none",
         {"ctl.txt", " /e", "/DX=1"},
         false,
         0,
         "Zusammenfassung: 3 Zeilen bearbeitet, 0 Fehler, 3 Dateien geschrieben"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        files.Files[kDir + "ctl.txt"] = control;
        if (!c.sourceMissing) files.Files[kDir + "s.ini"] = "[A]\r\nk=1\r\n";
        files.Files[kDir + "d.ini"] = "[B]\r\nm=1\r\n";
        Blendor blendor(files, profile, output);
        EXPECT_EQ(blendor.Run(kProgram, c.arguments), c.exitCode);
        const std::string log = files.Files[kDir + "ctl.log"];
        const size_t summary = log.find("Zusammenfassung");
        if (!c.summary) {
            EXPECT_EQ(summary, std::string::npos);
            continue;
        }
        // Compared up to the end of the log, so the summary has to be its last line.
        EXPECT_EQ(log.substr(summary), std::string(c.summary) + "\r\n") << log;
    }
}

} // namespace
