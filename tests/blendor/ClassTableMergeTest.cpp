// Whole CLASS_INI lines on in-memory files: where source classes land, what is written,
// and the files that must be left alone.

#include <gtest/gtest.h>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "ClassFlags.h"
#include "ExpectedText.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"

namespace {

// Runs the whole tool on an in-memory file system and compares the destination Class.ini byte for
// byte, so IDs, comments, order and blank lines are all fixed. A test fills Files, may preset the
// profile store and calls Run, which writes the control file and starts the tool; files, console
// and log are looked at afterwards. The three fakes belong to the fixture and outlast one Run, so
// a second Run sees what the first wrote. Source classes join a destination class of the same
// names or get an ID above the highest one there.
const std::string kProgram = "Z:\\prog\\Blendor.exe";
const std::string kDir = "Z:\\prog\\";

// Messages with umlauts are spelt differently in the two outputs: the console gets bytes of the
// OEM code page (\x81 for ü, \x84 for ä), the log gets "ue" and "ae". A test that looks at both
// needs two strings.
class ClassTableMergeRun : public ::testing::Test {
protected:
    void Run(const std::string& lines)
    {
        Files.Files[kDir + "ctl.txt"] = "[CLASS_INI]\r\n" + lines;
        Blendor blendor(Files, Profile, Output);
        blendor.Run(kProgram, {"ctl.txt"});
    }
    // The map's operator[] adds an empty file for an unknown name. Whether a file is absent must
    // therefore be asked with Files.Files.count.
    std::string& File(const std::string& name) { return Files.Files[kDir + name]; }
    bool Printed(const std::string& text) { return Output.Console.find(text) != std::string::npos; }
    bool Logged(const std::string& text) { return File("ctl.log").find(text) != std::string::npos; }

    MemoryFileSystem Files;
    // MAXCLASSID comes from this store and not from the text in Files: ProfileModeWritesKeyByKey
    // gets 42 although its d.ini names none. Without an entry in Ints the tool writes 500.
    MemoryProfileStore Profile;
    CapturingOutput Output;
};

// The names decide, without regard to case, and all of them must agree. Source 52=prog,HAUPT joins
// 60 and 54=edit joins 51, but 53=Edit,Zusatz has one name more than 51=Edit and is new. New
// classes count on from the highest destination ID, in source order: 51=Neu becomes 61, 53 becomes
// 62. ID 5 lies below 51 and keeps its number.
TEST_F(ClassTableMergeRun, SourceClassesJoinCorrespondingOnesOrGetNewIds)
{
    File("d.ini") = Crlf("[CLASSID]\nMAXCLASSID=800\n51=Edit\n; alt\n60=Prog,Haupt\n[CLASSINFO]\nNoText=60\n"
                         "[60]\nForegroundColor0=1\nBackgroundColor0=2\n");
    File("s.ini") = Crlf("[CLASSID]\n; Kommentar\n51=Neu\n; ALT\n; zweiter\n52=prog,HAUPT\n53=Edit,Zusatz\n"
                         "; zu 54\n54=edit\n5=R\n[CLASSINFO]\nNoGraphic=52,5\nEditWindow=51\n"
                         "[52]\nForegroundColor0=1\nBackgroundColor0=2\nForegroundColor1=3\nBackgroundColor1=4\n"
                         "[5]\nMoveCursorX=7\n");
    Profile.Ints["CLASSID/MAXCLASSID"] = 800;
    Run("Src:s.ini;Dest:d.ini\r\n");
    // References follow the new numbers and come out sorted: NoGraphic=52,5 turns into 5,60 and
    // EditWindow=51 into 61. Section [52] is merged into [60], which gains the second colour pair.
    // Comments move with their class, and "; ALT" is dropped because 60 already has "; alt".
    EXPECT_EQ(File("d.ini"),
              Crlf("[CLASSID]\n\nMAXCLASSID=800\n\n"
                   "\n; zu 54\n51=Edit\n"
                   "\n; alt\n\n; zweiter\n60=Prog,Haupt\n"
                   "\n; Kommentar\n61=Neu\n"
                   "62=Edit,Zusatz\n" +
                   Info({{"NoText", "60"}, {"NoGraphic", "5,60"}, {"EditWindow", "61"}}) +
                   "[5]\nMoveCursorX=7\n\n"
                   "[60]\nForegroundcolor0=0x000001\nBackgroundcolor0=0x000002\nForegroundcolor1=0x000003\n"
                   "Backgroundcolor1=0x000004\n\n\n"));
    EXPECT_EQ(Output.Console.find("! Fehler"), std::string::npos) << Output.Console;
}

// After the first run each source class has its counterpart in the destination, so the second may
// add no ID, no comment and no blank line. Class 53=Neu would show a mistake here: if its names
// were not found again, it would arrive a second time as 54.
TEST_F(ClassTableMergeRun, MergingTwiceGivesTheSameBytes)
{
    File("d.ini") = Crlf("[CLASSID]\n; a\n51=A\n52=B,C,D\n[CLASSINFO]\nToolBar=51\n[52]\nMoveCursorY=-1\n");
    File("s.ini") = Crlf("[CLASSID]\n; a\n51=a\n; b\n52=b,c,d\n53=Neu\n[CLASSINFO]\nNoSpace=53\n");
    Run("Src:s.ini;Dest:d.ini\r\n");
    // A copy, not a reference: File returns the stored string itself, which the second Run
    // rewrites.
    const std::string once = File("d.ini");
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_EQ(File("d.ini"), once);
}

// With no destination IDs to count on from, numbering starts at 51, so 70 becomes 51 and 90
// becomes 52. ID 3 is kept, and NoCaret=3,90 accordingly turns into 3,52. The missing file is
// reported as error 2 but does not stop the merge.
TEST_F(ClassTableMergeRun, AMissingDestinationGetsTheSourceClassesFrom51)
{
    File("s.ini") = Crlf("[CLASSID]\n70=Erste\n90=Zweite\n3=R\n[CLASSINFO]\nNoCaret=3,90\n");
    Run("Src:s.ini;Dest:neu\\d.ini\r\n");
    EXPECT_EQ(File("neu\\d.ini"),
              Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=Erste\n52=Zweite\n" + Info({{"NoCaret", "3,52"}}) + "\n"));
    // The console has the error, the log only the line.
    EXPECT_TRUE(Printed("! Fehler 0x2 beim \x99"
                        "ffnen der Class.ini Z:\\prog\\neu\\d.ini\r\n!\r\n"));
    EXPECT_EQ(File("ctl.log").find("Fehler"), std::string::npos);
    EXPECT_TRUE(Logged("\r\nClassblendor Zeile Src:s.ini;Dest:neu\\d.ini\r\n"));
}

// Without source classes the destination is still read and written anew: "51 = A" loses its
// blanks, and MAXCLASSID and the class info block are added.
TEST_F(ClassTableMergeRun, AMissingSourceLeavesTheClassesAndNormalisesTheLayout)
{
    File("d.ini") = Crlf("[CLASSID]\n51 = A\n");
    Run("Src:fehlt.ini;Dest:d.ini\r\n");
    EXPECT_TRUE(Printed("! Fehler 0x2 beim \x99"
                        "ffnen der Class.ini Z:\\prog\\fehlt.ini\r\n!\r\n"));
    EXPECT_EQ(File("d.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n" + Info({}) + "\n"));
}

// A destination whose classes could not be read must not be written, or its contents would be
// replaced by the source's alone. This holds for both ways of writing, hence the third case with
// the profile functions.
TEST_F(ClassTableMergeRun, ADestinationNotReadAsTextIsKept)
{
    // The length is given because the text holds NUL bytes, at which a plain C string would end: 2
    // bytes of mark and 11 characters of 2 bytes make 24.
    const std::string utf16("\xFF\xFE[\0C\0L\0A\0S\0S\0I\0D\0]\0\r\0\n\0", 24);
    struct Case {
        const char* name;
        std::string content;
        bool locked;
        const char* flags;
    } cases[] = {
        {"utf-16", utf16, false, ""},
        {"locked", "[CLASSID]\r\n51=A\r\n", true, ""},
        {"utf-16, profile mode", utf16, false, ";Flags:WriteWithIniFunctions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Local fakes instead of the fixture's, so that no log line or lock of one case reaches
        // the next.
        MemoryFileSystem files;
        MemoryProfileStore profile;
        CapturingOutput output;
        files.Files[kDir + "ctl.txt"] = "[CLASS_INI]\r\nSrc:s.ini;Dest:d.ini" + std::string(c.flags) + "\r\n";
        files.Files[kDir + "s.ini"] = "[CLASSID]\r\n51=B\r\n";
        files.Files[kDir + "d.ini"] = c.content;
        if (c.locked) files.Locked.insert(kDir + "d.ini");
        Blendor blendor(files, profile, output);
        blendor.Run(kProgram, {"ctl.txt"});
        // The map is read directly, past the lock, which concerns the tool's own access.
        EXPECT_EQ(files.Files[kDir + "d.ini"], c.content);
        EXPECT_TRUE(profile.Calls.empty());
        EXPECT_NE(
            output.Console.find("! Zieldatei Z:\\prog\\d.ini nicht als Text gelesen, sie bleibt unver\x84ndert!\r\n"),
            std::string::npos)
            << output.Console;
        EXPECT_NE(files.Files[kDir + "ctl.log"].find("sie bleibt unveraendert!"), std::string::npos);
    }
}

// The merge itself succeeds here and the last step fails. Error 5, access denied, has to reach
// both console and log, and the old bytes must still be there.
TEST_F(ClassTableMergeRun, ADestinationThatCannotBeWrittenIsReported)
{
    File("d.ini") = "[CLASSID]\r\n51=A\r\n";
    File("s.ini") = "[CLASSID]\r\n51=B\r\n";
    Files.Unwritable.insert(kDir + "d.ini");
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_EQ(File("d.ini"), "[CLASSID]\r\n51=A\r\n");
    EXPECT_TRUE(Printed("! Fehler 0x5 beim Schreiben der Class.ini Z:\\prog\\d.ini!\r\n"));
    EXPECT_TRUE(Logged("! Fehler 0x5 beim Schreiben der Class.ini Z:\\prog\\d.ini!\r\n"));
}

TEST_F(ClassTableMergeRun, ProfileModeWritesKeyByKey)
{
    File("d.ini") = "[CLASSID]\r\n51=A\r\n";
    File("s.ini") = "[CLASSID]\r\n; nicht geschrieben\r\n52=B,C\r\n[52]\r\nMoveCursorX=3\r\n";
    Profile.Ints["CLASSID/MAXCLASSID"] = 42;
    Run("Src:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n");
    // The profile store only records the calls, so an unchanged d.ini shows that the tool did not
    // write the file itself as well.
    EXPECT_EQ(File("d.ini"), "[CLASSID]\r\n51=A\r\n") << "not rewritten";
    const std::string in = " in " + kDir + "d.ini";
    // The order is part of the expectation: MAXCLASSID first, then the classes by ID, the flags,
    // and the class sections last. 52=B,C keeps its number because 52 is the next one after 51.
    // The source's comment line has no key and causes no call.
    std::vector<std::string> expected = {"write [CLASSID] MAXCLASSID=42" + in, "write [CLASSID] 51=A" + in,
                                         "write [CLASSID] 52=B,C" + in};
    // Each flag of the table is written, with an empty value when no class has it.
    for (const ClassFlag& flag : ClassFlags::kTable)
        expected.push_back("write [CLASSINFO] " + std::string(flag.Name) + "=" + in);
    expected.push_back("write [52] MoveCursorX=3" + in);
    EXPECT_EQ(Profile.Calls, expected);
}

// The first refused write ends the writing.
TEST_F(ClassTableMergeRun, ARefusedProfileWriteIsReportedOnce)
{
    File("s.ini") = "[CLASSID]\r\n51=B\r\n";
    Profile.Failure = 5;
    Run("Src:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n");
    // The refused call is recorded too, so 1 means that nothing was tried after it. With one
    // attempt per key, the same message would come once for each of them.
    EXPECT_EQ(Profile.Calls.size(), 1u);
    EXPECT_TRUE(Printed("! Fehler 0x5 beim Schreiben der Class.ini Z:\\prog\\d.ini!\r\n"));
    EXPECT_TRUE(Logged("! Fehler 0x5 beim Schreiben der Class.ini Z:\\prog\\d.ini!\r\n"));
}

// The read-only attribute is found before the first profile call, and the message is the one an
// ordinary failed write gives.
TEST_F(ClassTableMergeRun, AReadOnlyDestinationIsNotChangedThroughTheProfileFunctions)
{
    File("d.ini") = "[CLASSID]\r\n51=A\r\n";
    File("s.ini") = "[CLASSID]\r\n51=B\r\n";
    Files.ReadOnly.insert(kDir + "d.ini");
    Run("Src:s.ini;Dest:d.ini;Flags:WriteWithIniFunctions\r\n");
    EXPECT_TRUE(Profile.Calls.empty());
    EXPECT_TRUE(Printed("! Fehler 0x5 beim Schreiben der Class.ini Z:\\prog\\d.ini!\r\n"));
}

// Windows' classic limit is 260 characters with the terminating NUL, so 259 are usable. The
// directory's 8 and the name's 260 make 268, and the message gives this full length, not that of
// the name as typed.
TEST_F(ClassTableMergeRun, APathTooLongIsReportedAndNothingWritten)
{
    const std::string longName(260, 'x');
    File("s.ini") = "[CLASSID]\r\n51=B\r\n";
    Run("Src:s.ini;Dest:" + longName + "\r\n");
    EXPECT_TRUE(Logged("! Pfad zu lang (" + std::to_string(kDir.size() + longName.size()) +
                       " Zeichen, hoechstens 259) in Steuerdatei Zeile 2: "));
    EXPECT_EQ(Files.Files.count(kDir + longName), 0u);
}

// 4294967295 is the largest 32-bit number, and one more would wrap round to 0. Lower numbers are
// free but are not used, since new IDs lie above the highest one. Neu is therefore left out and
// reported, while the destination is still written with the class it had.
TEST_F(ClassTableMergeRun, NoClassIsPutOntoAnotherWhenTheIdsRunOut)
{
    File("d.ini") = "[CLASSID]\r\n4294967295=Letzte\r\n";
    File("s.ini") = "[CLASSID]\r\n51=Neu\r\n";
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_TRUE(Printed("! Keine freie Klassen-ID in Z:\\prog\\d.ini f\x81r Klasse Neu!\r\n"));
    EXPECT_TRUE(Logged("! Keine freie Klassen-ID in Z:\\prog\\d.ini fuer Klasse Neu!\r\n"));
    EXPECT_EQ(File("d.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n4294967295=Letzte\n" + Info({}) + "\n"));
}

} // namespace

namespace {

// The three bytes of the UTF-8 byte order mark.
const std::string kMark = "\xEF\xBB\xBF";

// Taken as text, the mark would be part of the first line, "[CLASSID]" would not be recognised and
// the classes below it would be missed. Source 51=edit must therefore join 51=Edit, whose spelling
// stays, and 52 is the one new class. The second control line shows that a destination made new
// gets no mark from its source.
TEST_F(ClassTableMergeRun, AByteOrderMarkHidesNoClass)
{
    // As Notepad saves: the destination keeps its mark, a source's never arrives.
    File("d.ini") = kMark + Crlf("[CLASSID]\n51=Edit\n[CLASSINFO]\nNoText=51\n[51]\nMoveCursorX=2\n");
    File("s.ini") = kMark + Crlf("[CLASSID]\n51=edit\n52=Neu\n");
    Run("Src:s.ini;Dest:d.ini\r\nSrc:s.ini;Dest:neu.ini\r\n");
    EXPECT_EQ(File("d.ini"), kMark + Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=Edit\n52=Neu\n" +
                                          Info({{"NoText", "51"}}) + "[51]\nMoveCursorX=2\n\n\n"));
    EXPECT_EQ(File("neu.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=edit\n52=Neu\n" + Info({}) + "\n"));
}

// In each case the whole line is given up. The first source ends in a NUL, which makes it no text;
// its length of 16 counts that NUL. 4294967296 is one more than 32 bits hold, and the message
// quotes its line with the leading blank as it stands.
TEST_F(ClassTableMergeRun, WhatCannotBeMergedLeavesTheDestinationAsItIs)
{
    struct Case {
        const char* name;
        std::string dest;
        std::string src;
        const char* logged;
    } cases[] = {
        {"a source that is not text", "[CLASSID]\r\n51=A\r\n", std::string("[CLASSID]\r\n52=B\0", 16),
         "! Quelldatei Z:\\prog\\s.ini nicht als Text gelesen, Zieldatei Z:\\prog\\d.ini bleibt unveraendert!"},
        {"a destination without a class section", "[MERGE]\r\nSrc:a.ini;Dest:b.ini\r\n", "[CLASSID]\r\n52=B\r\n",
         "! Zieldatei Z:\\prog\\d.ini ohne Sektion [CLASSID], sie bleibt unveraendert!"},
        {"a destination class ID beyond 32 bits", "[CLASSID]\r\n51=A\r\n 4294967296 = Gross,X\r\n",
         "[CLASSID]\r\n52=B\r\n",
         "! Klassen-ID zu gross in Zieldatei Z:\\prog\\d.ini:  4294967296 = Gross,X, sie bleibt unveraendert!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned anew for each case, so the log that is searched holds the messages of this case
        // alone.
        Files = MemoryFileSystem();
        Output = CapturingOutput();
        File("d.ini") = c.dest;
        File("s.ini") = c.src;
        Run("Src:s.ini;Dest:d.ini\r\n");
        EXPECT_EQ(File("d.ini"), c.dest);
        EXPECT_TRUE(Logged(c.logged)) << File("ctl.log");
    }
}

// Nothing but blank space counts as an empty destination, not as one without a class section, so
// it is not refused. The source's 60 becomes 51, as with a missing file.
TEST_F(ClassTableMergeRun, ADestinationOfBlankLinesIsWritten)
{
    File("d.ini") = "\r\n  \r\n";
    File("s.ini") = "[CLASSID]\r\n60=A\r\n";
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_EQ(File("d.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n" + Info({}) + "\n"));
}

// Unlike in a destination, a source ID that is too large costs its own line and no more: a
// destination line passed over would be lost when the file is rewritten, a source line is merely
// not added. The class after it is still merged.
TEST_F(ClassTableMergeRun, ASourceClassIdBeyond32BitsIsReportedAndPassedBy)
{
    File("d.ini") = "[CLASSID]\r\n51=A\r\n";
    File("s.ini") = "[CLASSID]\r\n99999999999=Gross\r\n52=B\r\n";
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_EQ(File("d.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=500\n\n51=A\n52=B\n" + Info({}) + "\n"));
    // The literal is split after \x81 because a hex escape takes in all hex digits that follow,
    // and the "b" would be one.
    EXPECT_TRUE(Printed("! Klassen-ID zu gro\xe1 in Quelldatei Z:\\prog\\s.ini: 99999999999=Gross, Zeile "
                        "\x81"
                        "bergangen!\r\n"))
        << Output.Console;
    EXPECT_TRUE(Logged("! Klassen-ID zu gross in Quelldatei Z:\\prog\\s.ini: 99999999999=Gross, Zeile uebergangen!"));
}

// 51 is free in the destination, yet B gets 53, one above the highest ID; gaps are not filled. The
// limit of 52 is neither raised nor enforced: the class is written and a message names it.
TEST_F(ClassTableMergeRun, NewClassesBeyondMaxClassIdAreAddedAndReported)
{
    File("d.ini") = "[CLASSID]\r\nMAXCLASSID=52\r\n52=A\r\n";
    File("s.ini") = "[CLASSID]\r\n51=B\r\n";
    Profile.Ints["CLASSID/MAXCLASSID"] = 52;
    Run("Src:s.ini;Dest:d.ini\r\n");
    EXPECT_EQ(File("d.ini"), Crlf("[CLASSID]\n\nMAXCLASSID=52\n\n52=A\n53=B\n" + Info({}) + "\n"));
    EXPECT_TRUE(Logged("! Neue Klassen-ID 53 fuer Klasse B in Z:\\prog\\d.ini liegt ueber MAXCLASSID 52!\r\n"));
}

} // namespace
