// Program-settings merges on in-memory files: pairing by texts, new IDs, and the index
// entries written through the profile functions.

#include <gtest/gtest.h>

#include <sstream>

#include "Blendor.h"
#include "CapturingOutput.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"

namespace {

// Files are looked up by their whole path string, so these prefixes keep their closing backslash
// and names are simply appended.
const std::string kDir = "Z:\\prog\\";
const std::string kSrc = kDir + "neu\\";
const std::string kDest = kDir + "user\\";

std::string Setting(const std::string& folder, const char* tenDigits)
{
    return folder + "ProgramSetting\\SETTING_" + tenDigits + ".INI";
}

// A test fills Files, calls Run and then looks at what the run left in Files, Profile and Output.
// Settings files are checked by their content in Files, index entries by the calls that Profile
// recorded.
class SettingsRun : public ::testing::Test {
protected:
    // Stores the control file anew on each call, so a test that needs other lines has to pass them
    // in. The relative paths in it come out below Z:\prog\, as the expected log texts show. The
    // exit code is dropped here; a test that needs it runs its own Blendor.
    void Run(const std::string& control = "[SETTINGS_INI]\r\nSrc:neu\\Settings.ini;Dest:user\\Settings.ini\r\n")
    {
        Files.Files[kDir + "ctl.txt"] = control;
        Blendor blendor(Files, Profile, Output);
        blendor.Run(kDir + "Blendor.exe", {"ctl.txt"});
    }
    // The index entries written, in order.
    std::vector<std::string> IndexWrites()
    {
        // Nothing is filtered out, so comparing the list with the expected writes also fails on an
        // extra call or a different order.
        std::vector<std::string> writes;
        for (const std::string& call : Profile.Calls) writes.push_back(call);
        return writes;
    }
    static std::string Write(const char* key, const char* texts)
    {
        return std::string("write [CLASSID] ") + key + "=" + texts + " in " + kDest + "Settings.ini";
    }
    // The log lies beside the control file under the same name. If there is none, the lookup adds
    // an empty text, so a search in it fails as an ordinary expectation.
    std::string Log() { return Files.Files[kDir + "ctl.log"]; }
    // A settings file for every "ID=" line of an index.
    void GiveSettingsFiles(const std::string& folder, const std::string& index)
    {
        // The entries need these files: a program whose settings file cannot be merged gets no
        // index entry, and a pairing case without them would see no writes.
        std::istringstream lines(index);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            // An empty line has no "=", so the first test ends the check before line[0] is looked
            // at.
            if (equals == std::string::npos || line[0] == '[') continue;
            // The position of "=" is the number of digits in the ID: "12=Word,Main" gives eight
            // zeros and then "12". An ID may have at most ten digits, or the subtraction wraps
            // round.
            const std::string id = std::string(10 - equals, '0') + line.substr(0, equals);
            Files.Files[Setting(folder, id.c_str())] = "[S]\r\nk=1\r\n";
        }
    }

    MemoryFileSystem Files;
    MemoryProfileStore Profile;
    CapturingOutput Output;
};

// Pairing goes by both texts, letter case included, and not by ID. A paired program is written
// under the destination's ID; another one gets the highest key of the destination plus one, but at
// least 2. Keys that cannot pair still count for the highest: 3 and 50 in the destination make the
// new ID 51, although 50 has no second text. After 4294967295 no number is left, so the program
// "b,b" of the last case is not written.
TEST_F(SettingsRun, PairsByTextsAndHandsOutNewIds)
{
    struct Case {
        const char* name;
        const char* dest; // null: no destination index
        const char* src;
        std::vector<std::string> writes;
    } cases[] = {
        {"paired entry keeps its destination ID",
         "[CLASSID]\r\n12=Word,Main\r\n",
         "[CLASSID]\r\n7=Word,Main\r\n",
         {Write("12", "Word,Main")}},
        {"letter case counts: a new ID",
         "[CLASSID]\r\n12=Word,Main\r\n",
         "[CLASSID]\r\n7=word,Main\r\n",
         {Write("13", "word,Main")}},
        {"no destination index: new IDs from 2 in source order",
         nullptr,
         "[CLASSID]\r\n9=b,b\r\n3=a,a\r\n",
         {Write("2", "b,b"), Write("3", "a,a")}},
        {"IDs 0 and 1 of the destination never pair; source ID 1 takes part",
         "[CLASSID]\r\n0=a,a\r\n1=b,b\r\n",
         "[CLASSID]\r\n1=b,b\r\n0=a,a\r\n",
         {Write("2", "b,b")}},
        {"new IDs lie above skipped keys",
         "[CLASSID]\r\n3=a,a\r\n50=nosecond\r\n",
         "[CLASSID]\r\n1=n,n\r\n",
         {Write("51", "n,n")}},
        {"new IDs lie above a duplicate key",
         "[CLASSID]\r\n8=a,a\r\n8=b,b\r\n",
         "[CLASSID]\r\n1=b,b\r\n",
         {Write("9", "b,b")}},
        {"the lowest ID with the texts pairs",
         "[CLASSID]\r\n20=a,a\r\n10=a,a\r\n",
         "[CLASSID]\r\n1=a,a\r\n",
         {Write("10", "a,a")}},
        {"the same texts twice in the source: one record",
         nullptr,
         "[CLASSID]\r\n4=a,a\r\n5=a,a\r\n",
         {Write("2", "a,a")}},
        {"unpaired destination entries are left alone",
         "[CLASSID]\r\n5=x,x\r\n",
         "[CLASSID]\r\n6=y,y\r\n",
         {Write("6", "y,y")}},
        {"no ID past the largest",
         "[CLASSID]\r\n4294967295=a,a\r\n",
         "[CLASSID]\r\n1=a,a\r\n2=b,b\r\n",
         {Write("4294967295", "a,a")}},
    };
    for (const Case& c : cases) {
        // The fixture lives for the whole test, not for one case, so files and calls of the case
        // before have to be cleared by hand.
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        Output = CapturingOutput();
        if (c.dest) Files.Files[kDest + "Settings.ini"] = c.dest;
        Files.Files[kSrc + "Settings.ini"] = c.src;
        // Only the source gets settings files. Files without an entry on the destination side
        // would raise the new IDs and spoil the expected numbers.
        GiveSettingsFiles(kSrc, c.src);
        Run();
        EXPECT_EQ(IndexWrites(), c.writes) << c.name;
    }
}

TEST_F(SettingsRun, MergesEachSettingsFileIntoItsPartner)
{
    Files.Files[kDest + "Settings.ini"] = "[CLASSID]\r\n12=Word,Main\r\n13=Other,One\r\n";
    // The blank and the comment must not become part of the second text. Otherwise "Main" would
    // not match, and the program would get the new ID 14 instead of pairing with 12.
    Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n7=Word,Main ; comment\r\n";
    Files.Files[Setting(kSrc, "0000000007")] = "[S]\r\nnew=1\r\n";
    Files.Files[Setting(kDest, "0000000012")] = "[S]\r\nold=1\r\n";
    Files.Files[Setting(kDest, "0000000013")] = "[S]\r\nuntouched = 1\r\n";
    Run();
    // The merged file is written anew, with an empty line before the section and the old key ahead
    // of the new one. The unpaired file 13 keeps the blanks around its "=", which shows that it
    // was left alone.
    EXPECT_EQ(Files.Files[Setting(kDest, "0000000012")], "\r\n[S]\r\nold=1\r\nnew=1\r\n");
    EXPECT_EQ(Files.Files[Setting(kDest, "0000000013")], "[S]\r\nuntouched = 1\r\n");
    // The test itself adds only files, so the folder has to come from the run.
    EXPECT_EQ(Files.Folders.count(kDest + "ProgramSetting"), 1u);
    // Compared as one piece, so the order is fixed too: destination index, source index, then the
    // settings files, with source ID 7 going to destination ID 12.
    EXPECT_NE(Log().find("\r\nSettingmerge Zeile Src:neu\\Settings.ini;Dest:user\\Settings.ini\r\n"
                         "Einlesen der Zieldatei <Z:\\prog\\user\\Settings.ini>\r\n"
                         "Einlesen und Mergen der Quelldatei<Z:\\prog\\neu\\Settings.ini>\r\n"
                         "Abarbeiten der referenzierten Dateien mit Standard-Merge-Funktionen\r\n"
                         "\r\nStandardmerge Quelldatei: Z:\\prog\\neu\\ProgramSetting\\SETTING_0000000007.INI, "
                         "Zieldatei Z:\\prog\\user\\ProgramSetting\\SETTING_0000000012.INI, Defaultregel\r\n"),
              std::string::npos)
        << Log();
}

// If an unreadable index were taken for an empty one, new programs would get IDs that others
// already hold. So neither an index entry nor a settings file may be written.
TEST_F(SettingsRun, AnIndexThatCannotBeReadAsTextStopsTheLine)
{
    struct Case {
        const char* name;
        bool locked;
        // A std::string with a given length, because a plain C string would end at the first zero
        // byte and the case would lose its point.
        std::string dest;
        const char* console;
    } cases[] = {
        {"locked", true, "[CLASSID]\r\n2=a,a\r\n",
         "! Fehler 0x20 beim \x99"
         "ffnen der Settings.ini"},
        {"zero byte", false, std::string("[\0C\0L\0", 7), "nicht als Text gelesen"},
    };
    for (const Case& c : cases) {
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        Output = CapturingOutput();
        Files.Files[kDest + "Settings.ini"] = c.dest;
        if (c.locked) Files.Locked.insert(kDest + "Settings.ini");
        Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n1=n,n\r\n";
        Files.Files[Setting(kSrc, "0000000001")] = "[S]\r\nk=1\r\n";
        Run();
        EXPECT_TRUE(Profile.Calls.empty()) << c.name;
        // 2 is the first ID handed out when the destination index counts as empty, so this file
        // would appear if the run went on.
        EXPECT_EQ(Files.Files.count(Setting(kDest, "0000000002")), 0u) << c.name;
        EXPECT_NE(Output.Console.find(c.console), std::string::npos) << c.name << Output.Console;
    }
}

TEST_F(SettingsRun, SourceIndexErrors)
{
    // Only the destination index is given. The missing source is reported with 0x2, the Windows
    // code for a file that was not found.
    Files.Files[kDest + "Settings.ini"] = "[CLASSID]\r\n2=a,a\r\n";
    Run();
    EXPECT_TRUE(Profile.Calls.empty());
    // The literal is split because "ff" would otherwise be read as more hex digits of \x99. The
    // console gets the O umlaut as the single byte 0x99, while the log spells it "Oe".
    EXPECT_NE(Output.Console.find("Fehler 0x2 beim \x99"
                                  "ffnen der Settings.ini Z:\\prog\\neu\\Settings.ini!\r\n"),
              std::string::npos);
    EXPECT_NE(Log().find("\r\nFehler 0x2 beim Oeffnen der Settings.ini Z:\\prog\\neu\\Settings.ini!\r\n"),
              std::string::npos);
}

TEST_F(SettingsRun, ARefusedIndexEntryIsReported)
{
    Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n1=n,n\r\n";
    // The merge has to succeed here, or the entry would not be tried at all and the refusal could
    // not show.
    Files.Files[Setting(kSrc, "0000000001")] = "[S]\r\nk=1\r\n";
    // The code set here has to come back in the message, as 0x5.
    Profile.Failure = 5;
    Run();
    EXPECT_NE(Output.Console.find("! Fehler 0x5 beim Schreiben der Inidatei Z:\\prog\\user\\Settings.ini!"),
              std::string::npos);
}

} // namespace

namespace {

TEST_F(SettingsRun, AByteOrderMarkHidesNoProgram)
{
    // With the mark read as text, "[CLASSID]" would not be seen: the new program would get
    // ID 2, which Word holds, and its settings merged into Word's.
    const std::string mark = "\xEF\xBB\xBF";
    Files.Files[kDest + "Settings.ini"] = mark + "[CLASSID]\r\n2=Word,Main\r\n";
    Files.Files[kSrc + "Settings.ini"] = mark + "[CLASSID]\r\n7=Word,Main\r\n8=Neu,X\r\n";
    Files.Files[Setting(kSrc, "0000000007")] = mark + "[S]\r\nnew=1\r\n";
    Files.Files[Setting(kSrc, "0000000008")] = mark + "[S]\r\nneu=1\r\n";
    Files.Files[Setting(kDest, "0000000002")] = mark + "[S]\r\nold=1\r\n";
    Run();
    EXPECT_EQ(IndexWrites(), (std::vector<std::string>{Write("2", "Word,Main"), Write("3", "Neu,X")}));
    // The destination file keeps its mark in front of the added empty line. The new file 3 is made
    // without one, although its source has a mark.
    EXPECT_EQ(Files.Files[Setting(kDest, "0000000002")], mark + "\r\n[S]\r\nold=1\r\nnew=1\r\n");
    EXPECT_EQ(Files.Files[Setting(kDest, "0000000003")], "\r\n[S]\r\nneu=1\r\n");
}

// A new ID has to lie above the settings files found in the folder as well as above the index
// keys. In the first case the index ends at 2, but files 3 and 4 exist, so the program gets 5.
// With a missing index file 2 alone moves the start from 2 to 3.
TEST_F(SettingsRun, ASettingsFileWithoutAnEntryIsNeverTakenOver)
{
    struct Case {
        const char* name;
        const char* dest; // null: no index
        std::vector<const char*> orphans;
        const char* newId;
    } cases[] = {
        {"left behind", "[CLASSID]\r\n2=a,a\r\n", {"0000000003", "0000000004"}, "5"},
        {"the index is missing", nullptr, {"0000000002"}, "3"},
        {"the index is empty", "", {"0000000002", "0000000003"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        if (c.dest) Files.Files[kDest + "Settings.ini"] = c.dest;
        for (const char* orphan : c.orphans) Files.Files[Setting(kDest, orphan)] = "[S]\r\nfremd=1\r\n";
        Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n1=n,n\r\n";
        Files.Files[Setting(kSrc, "0000000001")] = "[S]\r\nk=1\r\n";
        Run();
        EXPECT_EQ(IndexWrites(), (std::vector<std::string>{Write(c.newId, "n,n")}));
        for (const char* orphan : c.orphans) {
            EXPECT_EQ(Files.Files[Setting(kDest, orphan)], "[S]\r\nfremd=1\r\n");
            // Each ID passed over this way is logged with the path of its file, so a user can find
            // out why the numbers have a gap.
            EXPECT_NE(Log().find(std::string("uebersprungen: ") + Setting(kDest, orphan) + " besteht ohne Eintrag in " +
                                 kDest + "Settings.ini\r\n"),
                      std::string::npos)
                << Log();
        }
    }
}

TEST_F(SettingsRun, NoIndexEntryForASettingsFileThatWasNotMerged)
{
    struct Case {
        const char* name;
        // The closing zero byte is part of the length 9 and is what makes the file unfit as text.
        std::string source; // the source settings file; empty: missing
    } cases[] = {{"not text", std::string("[S]\r\nk=1\0", 9)}, {"missing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        Output = CapturingOutput();
        Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n1=n,n\r\n";
        // An empty source means that no file is added; an empty file would be another case.
        if (!c.source.empty()) Files.Files[Setting(kSrc, "0000000001")] = c.source;
        Run();
        EXPECT_TRUE(Profile.Calls.empty());
        EXPECT_EQ(Files.Files.count(Setting(kDest, "0000000002")), 0u);
        // The message names the ID the program would have got, 2 as the first one without a
        // destination index, and the settings file that was not made.
        EXPECT_NE(Log().find("! Eintrag 2=n,n nicht in " + kDest + "Settings.ini geschrieben, Einstellungsdatei " +
                             Setting(kDest, "0000000002") + " nicht zusammengefuehrt!\r\n"),
                  std::string::npos)
            << Log();
    }
}

// Source ID 7 pairs with destination ID 2, so the entry is in the index already. A failure on
// either side must leave index and settings file as they were.
TEST_F(SettingsRun, AnExistingEntryWhoseSettingsFileFailsIsNotWrittenAgain)
{
    struct Case {
        const char* name;
        std::string source; // the source settings file
        bool locked;        // the destination's settings file is held by another program
    } cases[] = {{"source not text", std::string("[S]\r\nk=1\0", 9), false},
                 {"destination locked", "[S]\r\nk=1\r\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        Output = CapturingOutput();
        Files.Files[kDest + "Settings.ini"] = "[CLASSID]\r\n2=Word,Main\r\n";
        Files.Files[Setting(kDest, "0000000002")] = "[S]\r\nalt=1\r\n";
        Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n7=Word,Main\r\n";
        Files.Files[Setting(kSrc, "0000000007")] = c.source;
        if (c.locked) Files.Locked.insert(Setting(kDest, "0000000002"));
        Run();
        EXPECT_TRUE(Profile.Calls.empty());
        EXPECT_EQ(Files.Files[Setting(kDest, "0000000002")], "[S]\r\nalt=1\r\n");
        // Equal content alone would also be seen after writing the same bytes back, so the writes
        // themselves are checked.
        EXPECT_EQ(Files.Writes.count(Setting(kDest, "0000000002")), 0u);
        // Nothing counts as written.
        Files.Files[kDir + "ctl.txt"] = "[SETTINGS_INI]\r\nSrc:neu\\Settings.ini;Dest:user\\Settings.ini\r\n";
        // Run drops the exit code, so a second Blendor goes over the same unmerged files, with /E
        // added. The failed merge must show in the exit code, and the closing line must count no
        // file as written.
        Blendor blendor(Files, Profile, Output);
        EXPECT_EQ(blendor.Run(kDir + "Blendor.exe", {"ctl.txt", "/E"}), Blendor::kExitOnError);
        EXPECT_NE(Log().find("Fehler, 0 Dateien geschrieben"), std::string::npos) << Log();
    }
}

TEST_F(SettingsRun, AWildcardInTheIndexPathsIsRefused)
{
    // Two profiles, each with its own index: Word is 2 in one and Excel in the other.
    for (const char* line :
         {"Src:neu\\Settings.ini;Dest:user\\*\\Settings.ini", "Src:neu\\*\\Settings.ini;Dest:user\\a\\Settings.ini",
          "Src:neu\\Settings.ini;Dest:user\\?\\Settings.ini"}) {
        SCOPED_TRACE(line);
        Files = MemoryFileSystem();
        Profile = MemoryProfileStore();
        Output = CapturingOutput();
        // The patterns have folders and files they could match, so the refusal cannot come from a
        // search that found nothing.
        Files.Folders = {kDest, kDest + "a\\", kDest + "b\\", kSrc, kSrc + "x\\"};
        Files.Files[kDest + "a\\Settings.ini"] = "[CLASSID]\r\n2=Word,Main\r\n";
        Files.Files[kDest + "b\\Settings.ini"] = "[CLASSID]\r\n2=Excel,Main\r\n";
        Files.Files[Setting(kDest + "a\\", "0000000002")] = "[Word]\r\nw=1\r\n";
        Files.Files[Setting(kDest + "b\\", "0000000002")] = "[Excel]\r\nx=1\r\n";
        Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n2=Word,Main\r\n";
        Files.Files[kSrc + "x\\Settings.ini"] = "[CLASSID]\r\n2=Word,Main\r\n";
        Files.Files[Setting(kSrc, "0000000002")] = "[Word]\r\nneu=1\r\n";
        Files.Files[Setting(kSrc + "x\\", "0000000002")] = "[Word]\r\nneu=1\r\n";
        // Taken before the run, as the run works on the same map. The control file, the log and
        // Blendor.rul are removed from the later copy, since they are not part of the merge;
        // erasing a missing one does nothing.
        const std::map<std::string, std::string> before = Files.Files;
        Run(std::string("[SETTINGS_INI]\r\n") + line + "\r\n");
        EXPECT_TRUE(Profile.Calls.empty());
        std::map<std::string, std::string> after = Files.Files;
        after.erase(kDir + "ctl.log");
        after.erase(kDir + "ctl.txt");
        after.erase(kDir + "Blendor.rul");
        EXPECT_EQ(after, before);
        EXPECT_NE(Output.Console.find("! Platzhalter in Settingmerge-Zeile (Steuerdatei Zeile 2) nicht erlaubt: Src "),
                  std::string::npos)
            << Output.Console;
        EXPECT_NE(Log().find("nichts zusammengefuehrt!\r\n"), std::string::npos) << Log();
    }
}

TEST_F(SettingsRun, ASettingsFileLeftAsItsBackupKeepsItsId)
{
    // A run cut short left program 3's settings file under its backup name alone: a new
    // program must not get ID 3, whose file the next merge of 3 puts back.
    Files.Files[kDest + "Settings.ini"] = "[CLASSID]\r\n2=a,a\r\n";
    Files.Files[Setting(kDest, "0000000003") + ".~blendor.bak"] = "[S]\r\nfremd=1\r\n";
    Files.Files[kSrc + "Settings.ini"] = "[CLASSID]\r\n1=n,n\r\n";
    Files.Files[Setting(kSrc, "0000000001")] = "[S]\r\nk=1\r\n";
    Run();
    // The index ends at 2 and the backup name holds 3, so the new program gets 4.
    EXPECT_EQ(IndexWrites(), (std::vector<std::string>{Write("4", "n,n")}));
    EXPECT_EQ(Files.Files[Setting(kDest, "0000000003") + ".~blendor.bak"], "[S]\r\nfremd=1\r\n");
}

} // namespace
