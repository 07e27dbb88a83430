// kmpcheck's checks on files in memory: each mistake found at its line, nothing said of a
// correct file.
#include <gtest/gtest.h>

#include <sstream>

#include "BrailleInputFakes.h"
#include "CheckCommandLine.h"
#include "CheckReport.h"
#include "KeyFileCheck.h"
#include "KeyFileName.h"
#include "KeyFileText.h"

namespace {

// Runs small key-definition files through the loader and the checker and compares the printed
// report with the one written beside each file. Check() does this for one CheckCase: a memory file
// plays the profile reader, KeyFileText keeps the lines, the loader fills the keys, and
// KeyFileCheck adds its findings to the loader's in one report. The remaining tests take single
// parts: the file's name, the search for an entry's line, the grade of a finding and the command
// line.
struct CheckCase {
    const char* what;
    const char* file;
    const char* model; // null: not known
    uintptr_t layout;
    const char* report; // the findings, one a line
};

// fileBytes: the file as it lies on disk when it is not the 8-bit text the reader hands over.
std::string Check(const CheckCase& c, const std::string& fileBytes = "")
{
    // The loader reads this 8-bit text in every case; only the line lookup gets fileBytes. Both
    // must hold the same lines, or findings land in the wrong place.
    MemoryDefinitionFile file(c.file);
    KeyFileText text(fileBytes.empty() ? std::string(c.file) : fileBytes);
    CheckReport report("f.kmp", text, [&](const std::string& s) { return file.ReadSection(s.c_str()); });
    FakeKeyboard keyboard;
    CBralInputKeys keys;
    CBralInputKeys::LoadContext context;
    context.keyboardLayout = c.layout;
    // Loading comes before the check: it fills keys, which KeyFileCheck takes, and puts findings
    // of its own into the report. A failed load is recorded without stopping the row.
    EXPECT_TRUE(keys.LoadKeyDefinitions(file, keyboard, report, context));
    KeyFileCheck(text, file, keys, report, c.model ? FindModel(c.model) : nullptr).Run();
    std::ostringstream out;
    report.Print(out);
    return out.str();
}

TEST(KeyFileCheck, FindsWhatLoadsSilentlyAndTypesNothing)
{
    const CheckCase cases[] = {
        {"a correct file",
         "[Main]\nDefaultLanguage=us\n[Languages]\n0x0409=us\n[VkeyMapping]\n1=B1\n2=B2\n"
         "[KeyDefine.global]\nB1=VK_RETURN\n[KeyDefine.us]\nB1&B2=VK_SHIFT.P,VK_A,VK_SHIFT.R,0x41\n",
         "ska24drv", kUsLayout, ""},
        {"action names",
         "[VkeyMapping]\n1=B1\n2=B2\n[KeyDefine.global]\nB1=VK_ENTER\nB2=VK_8,VK_ESC,VK_RETRN\nB1&B2=0x100,,VK_A.X,"
         "0x41Q,0\n",
         nullptr, kUsLayout,
         "f.kmp(5): [KeyDefine.global] warning: [VK_ENTER] is no virtual-key name and types nothing; did you mean "
         "VK_RETURN?\n"
         "f.kmp(6): [KeyDefine.global] warning: [VK_8] is no virtual-key name and types nothing; did you mean 0x38?\n"
         "f.kmp(6): [KeyDefine.global] warning: [VK_ESC] is no virtual-key name and types nothing; did you mean "
         "VK_ESCAPE?\n"
         "f.kmp(6): [KeyDefine.global] warning: [VK_RETRN] is no virtual-key name and types nothing; did you mean "
         "VK_RETURN?\n"
         "f.kmp(7): [KeyDefine.global] warning: virtual key 0x100 is above 0xFF: no key has it, so it types nothing\n"
         "f.kmp(7): [KeyDefine.global] warning: an empty action (two separators in a row) types nothing\n"
         "f.kmp(7): [KeyDefine.global] warning: [VK_A.X]: .X is neither .P nor .R, so the key is pressed and released\n"
         "f.kmp(7): [KeyDefine.global] warning: [0X41Q]: Q after the number is neither .P nor .R, so the key is "
         "pressed and released\n"
         "f.kmp(7): [KeyDefine.global] warning: virtual key 0 types nothing\n"},
        {"the table chosen for the layout has no section",
         "[VkeyMapping]\n1=B1\n[KeyDefine.global]\nB1=VK_A\n[KeyDefine.de]\nB1=VK_B\n", nullptr, kUsLayout,
         "f.kmp: warning: for keyboard layout 0409 the table \"europa\" has no section [KeyDefine.europa]: only "
         "[KeyDefine.global] types\n"},
        {"key mapping and chords no key reaches",
         "[VkeyMapping]\n1=B1\n2=B11\n3=B "
         "2\n17=B3\n300=B4\nx=B5\n4=12\n[KeyDefine.europa]\nB1&B9=VK_A\nB3=VK_B\nB1=VK_C\n",
         "ska24drv", kUsLayout,
         "f.kmp(3): [VkeyMapping] warning: [B11] is no braille key name and reads as B0\n"
         "f.kmp(4): [VkeyMapping] warning: [B 2] is no braille key name and reads as B0\n"
         "f.kmp(5): [VkeyMapping] warning: device key 17 is never used: ska24drv's display sends braille keys 1 to 16\n"
         "f.kmp(6): [VkeyMapping] warning: device key 300 is above 254; the entry is ignored\n"
         "f.kmp(7): [VkeyMapping] warning: device key [x] is no number and reads as 0, which no display sends\n"
         "f.kmp(8): [VkeyMapping] warning: [12] names no braille key: device key 4 stays a key of the screen reader\n"
         "f.kmp(10): [KeyDefine.europa] warning: chord B1&B9 can never be typed: no display key is B9 in "
         "[VkeyMapping]\n"
         "f.kmp(11): [KeyDefine.europa] warning: chord B3 can never be typed: no display key is B3 in [VkeyMapping]\n"},
        {"a display that sends keys 1 to 10", "[VkeyMapping]\n1=B1\n12=B2\n[KeyDefine.europa]\nB1=VK_A\n", "smo18drv",
         kUsLayout,
         "f.kmp(3): [VkeyMapping] warning: device key 12 is never used: smo18drv's display sends braille keys 1 to "
         "10\n"},
        {"a driver without braille keyboard", "[VkeyMapping]\n1=B1\n[KeyDefine.europa]\nB1=VK_A\n", "sru40drv",
         kUsLayout, "f.kmp: warning: sru40drv has no braille keyboard and does not read this file\n"},
        {"no key mapped at all", "[KeyDefine.europa]\nB1=VK_A\nB2=VK_B\n", nullptr, kUsLayout,
         "f.kmp: [VkeyMapping] warning: no display key is a braille key, so no chord can be typed\n"},
        {"tables that do not exist",
         "[Main]\nDefaultLanguage=deutsch\n[Languages]\n0x0409=us\n0x0407=de\nx=fr\n[KeyDefine.us]\nB1=VK_A\n["
         "VkeyMapping]\n1=B1\n",
         nullptr, kUsLayout,
         "f.kmp(2): [Main] warning: the default table \"deutsch\" has no section [KeyDefine.deutsch]: only "
         "[KeyDefine.global] types\n"
         "f.kmp(5): [Languages] warning: the table of layout 0x0407 \"de\" has no section [KeyDefine.de]: only "
         "[KeyDefine.global] types\n"
         "f.kmp(6): [Languages] warning: language id [x] is no number and reads as 0\n"},
        {"the chosen table missing is said once",
         "[Languages]\n0x0407=de\n[KeyDefine.global]\nB1=VK_A\n[VkeyMapping]\n1=B1\n", nullptr, kGermanLayout,
         "f.kmp(2): [Languages] warning: the table of layout 0x0407 \"de\" has no section [KeyDefine.de]: only "
         "[KeyDefine.global] types\n"},
        {"comments after values read as one key",
         "[Main]\nDefaultLanguage=us ; the table\nPrintKeyTable=0 ; no "
         "listing\nDefaultLanguge=us\n[KeyDefine.us]\nB1=VK_A\n",
         nullptr, kUsLayout,
         "f.kmp(2): [Main] warning: the comment after DefaultLanguage is part of its value: the table's name reads "
         "\"us ; the table\"; put comments on lines of their own\n"
         "f.kmp(3): [Main] warning: the comment after PrintKeyTable is part of its value (only the number before it is "
         "read); put comments on lines of their own\n"
         "f.kmp(4): [Main] warning: unknown key DefaultLanguge: the drivers read AutoDetectLanguage, DefaultLanguage, "
         "PrintKeyTable and UnicodeFallback\n"},
        {"a second block of a section",
         "[KeyDefine.europa]\nB1=VK_A\n[VkeyMapping]\n1=B1\n[keydefine.EUROPA]\nB2=VK_B\nB3=VK_C\n", nullptr, kUsLayout,
         "f.kmp(5): [keydefine.EUROPA] warning: a second block of this section: only the first, at line 1, is read; "
         "the 2 entries of this one are ignored\n"},
    };
    for (const CheckCase& c : cases) EXPECT_EQ(Check(c), c.report) << c.what;
}

TEST(KeyFileCheck, NamesWhatWasMeant)
{
    // B1= and 23 times VK_A with 22 commas between them, more than an action list may hold. The
    // lambda runs at once, so the string can be const.
    const std::string tooMany = "B1=" + [] {
        std::string list;
        for (int i = 0; i < 23; ++i) list += (i ? "," : "") + std::string("VK_A");
        return list;
    }();
    const std::string longList = "[VkeyMapping]\n1=B1\n[KeyDefine.europa]\n" + tooMany + "\n";
    // The message quotes the action list alone, so substr(3) cuts off the three characters B1= in
    // front. The checker must not add a second finding for the same line.
    const std::string longReport =
        "f.kmp(4): [KeyDefine.europa] error: To many items in keyaction list (KeyList: B1 ActionTable: " +
        tooMany.substr(3) + ")\n";
    const CheckCase cases[] = {
        {"mistyped sections",
         "[Main]\nDefaultLanguage=us\n[Language]\n0x0407=de\n[VKeyMap]\n1=B1\n[KeyDefine_us]\nB1=VK_A\n[Notes]\nx=1\n"
         "[VkeyMapping]\n1=B1\n[KeyDefine.us]\nB1=VK_B\n",
         nullptr, kUsLayout,
         "f.kmp(3): [Language] warning: no driver reads a section of this name; did you mean [Languages]?\n"
         "f.kmp(5): [VKeyMap] warning: no driver reads a section of this name; did you mean [VkeyMapping]?\n"
         "f.kmp(7): [KeyDefine_us] warning: no driver reads a section of this name; did you mean [KeyDefine.us]?\n"
         "f.kmp(9): [Notes] warning: no driver reads a section of this name: its entries are ignored\n"},
        {"a table's separator mistyped, no table known", "[VkeyMapping]\n1=B1\n[KeyDefine-fr]\nB1=VK_A\n", nullptr,
         kUsLayout,
         "f.kmp(3): [KeyDefine-fr] warning: no driver reads a section of this name; did you mean [KeyDefine.fr]?\n"
         "f.kmp: warning: for keyboard layout 0409 the table \"europa\" has no section [KeyDefine.europa]: only "
         "[KeyDefine.global] types\n"},
        {"literal characters",
         "[VkeyMapping]\n1=B1\n2=B2\n3=B3\n[KeyDefine.europa]\nB1=\xE4\nB2=\xC3\xA4\nB3=!\nB1&B2=\x80\n", nullptr,
         kUsLayout,
         "f.kmp(6): [KeyDefine.europa] warning: [\xE4] is no virtual-key name and types nothing; to type the "
         "character \xE4 write UC_0x00E4\n"
         "f.kmp(7): [KeyDefine.europa] warning: [\xC3\xA4] is no virtual-key name and types nothing; to type the "
         "character \xC3\xA4 write UC_0x00E4\n"
         "f.kmp(8): [KeyDefine.europa] warning: [!] is no virtual-key name and types nothing; to type the character ! "
         "write UC_0x0021\n"
         "f.kmp(9): [KeyDefine.europa] warning: [\x80] is no virtual-key name and types nothing; to type the "
         "character \x80 write UC_0x20AC\n"},
        {"a chord defined twice names the first line",
         "[VkeyMapping]\n1=B1\n2=B2\n[KeyDefine.global]\nB1&B2=VK_A\n[KeyDefine.europa]\nB1=VK_C\nB2&B1=VK_B\n"
         "B1=VK_D\n",
         nullptr, kUsLayout,
         "f.kmp(8): [KeyDefine.europa] warning: chord B1&B2 defined before, at line 5 [KeyDefine.global]; this entry "
         "is ignored\n"
         "f.kmp(9): [KeyDefine.europa] warning: chord B1 defined before, at line 7 [KeyDefine.europa]; this entry is "
         "ignored\n"},
        {"an over-long action list is said once", longList.c_str(), nullptr, kUsLayout, longReport.c_str()},
    };
    for (const CheckCase& c : cases) EXPECT_EQ(Check(c), c.report) << c.what;
}

// A file saved as "Unicode" (UTF-16 with its byte-order mark), which the profile functions read
// like any other: the same findings at the same lines as in 8 bits.
TEST(KeyFileCheck, Utf16FilesAreReadAsTheDriverReadsThem)
{
    const CheckCase c{"UTF-16", "[VkeyMapping]\n1=B1\n\n[KeyDefine.europa]\nB1=VK_ENTER\nB1=\xE4\n", nullptr,
                      kUsLayout,
                      "f.kmp(5): [KeyDefine.europa] warning: [VK_ENTER] is no virtual-key name and types nothing; "
                      "did you mean VK_RETURN?\n"
                      "f.kmp(6): [KeyDefine.europa] warning: chord B1 defined before, at line 5 [KeyDefine.europa]; "
                      "this entry is ignored\n"
                      "f.kmp(6): [KeyDefine.europa] warning: [\xE4] is no virtual-key name and types nothing; to type "
                      "the character \xE4 write UC_0x00E4\n"};
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    // Without the cast to unsigned char, the byte E4 would be negative where char is signed. It
    // becomes the unit 0x00E4, stored as E4 00 in little and 00 E4 in big.
    for (const char* p = c.file; *p; ++p) {
        const uint16_t unit = KeyFileText::Windows1252(static_cast<unsigned char>(*p));
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    // All three calls hand the loader the same 8-bit text, so what the last two add is that
    // KeyFileText decodes UTF-16 to the same lines.
    EXPECT_EQ(Check(c), c.report);
    EXPECT_EQ(Check(c, little), c.report);
    EXPECT_EQ(Check(c, big), c.report);
    // A character Windows-1252 lacks reads as "?", as the profile functions give it.
    EXPECT_EQ(KeyFileText::Decode(std::string("\xFF\xFE" "a\0\x3A\x04" "b\0", 8)), "a?b");
    EXPECT_EQ(KeyFileText::Decode(std::string("\xFF\xFE\xAC\x20", 4)), "\x80");
}

// Assumed() tells which driver the file is checked for and on what grounds, Problem() why no
// driver would open a file of this name.
TEST(KeyFileName, OnlyADriversOwnNameIsRead)
{
    // The driver is recognised after either kind of slash, in capitals, and at the start of a
    // longer name. A hidden extension gets its own advice: ska24drv.kmp.txt only has to lose .txt,
    // while ska24drv-us.kmp needs the driver's own name. For draft.kmp, whose name fits no driver,
    // the model given decides.
    struct Row {
        const char* path;
        const char* model;
        const char* assumed;
        const char* problem;
    } rows[] = {
        {"C:\\JAWS\\ska24drv.kmp", "", "checked for ska24drv (from the file's name)", ""},
        {"SKA32DRV.KMP", "", "checked for ska32drv (from the file's name)", ""},
        {"ska24drv.kmp.txt", "", "checked for ska24drv (from the file's name)",
         "no driver reads a file named ska24drv.kmp.txt: Windows may hide its extension .txt; rename it "
         "ska24drv.kmp"},
        {"dir/ska24drv-us.kmp", "", "checked for ska24drv (from the file's name)",
         "no driver reads a file named ska24drv-us.kmp: ska24drv reads ska24drv.kmp beside it; rename the file to use "
         "it"},
        {"draft.kmp", "smo18drv", "checked for smo18drv (--model)",
         "no driver reads a file named draft.kmp: smo18drv reads smo18drv.kmp beside it; rename the file to use it"},
        {"mine.kmp", "", "checked for no particular driver (--model names one)",
         "no driver reads a file named mine.kmp: a driver reads its own name with .kmp beside it, such as "
         "ska24drv.kmp"},
        {"mine.kmp.ini", "", "checked for no particular driver (--model names one)",
         "no driver reads a file named mine.kmp.ini: Windows may hide its extension .ini; rename it mine.kmp"},
        // A driver without a braille keyboard reads no file: the check says that instead.
        {"sru40drv-x.kmp", "", "checked for sru40drv (from the file's name)", ""},
    };
    for (const Row& row : rows) {
        KeyFileName name(row.path, row.model);
        EXPECT_EQ(name.Assumed(), row.assumed) << row.path;
        EXPECT_EQ(name.Problem(), row.problem) << row.path;
    }
}

TEST(KeyFileCheck, CharactersTypedAsUnicodeInputAreANoteWithTheFallback)
{
    for (bool fallback : {false, true}) {
        const std::string text = "[KeyDefine.europa]\nB1=UC_0x4E2D\n";
        MemoryDefinitionFile file(text);
        KeyFileText lines(text);
        CheckReport report("f.kmp", lines, [&](const std::string& s) { return file.ReadSection(s.c_str()); });
        // The setting has to stand before the load, since that is when the finding is made.
        report.SetUnicodeFallback(fallback);
        FakeKeyboard keyboard;
        CBralInputKeys keys;
        // KeyFileCheck is not run here. It would also complain that the file has no [VkeyMapping],
        // and the count of warnings would no longer be 1 without the fallback and 0 with it.
        keys.LoadKeyDefinitions(file, keyboard, report, CBralInputKeys::LoadContext{});
        std::ostringstream out;
        report.Print(out);
        EXPECT_EQ(report.Warnings(), fallback ? 0 : 1) << out.str();
        EXPECT_NE(out.str().find(fallback
                                     ? "f.kmp(2): [KeyDefine.europa] note: System can not print unicode 4e2d in this "
                                       "keyboard layout; typed as Unicode input (UnicodeFallback=1)"
                                     : "f.kmp(2): [KeyDefine.europa] warning: System can not print unicode 4e2d"),
                  std::string::npos)
            << out.str();
    }
}

// The profile reader leaves out comments, blank lines and some lines with an empty key, and
// trims others: every entry is still found at its own line.
TEST(KeyFileText, EntriesFoundAtTheirLinesWhateverTheReaderLeftOut)
{
    const std::string file =
        "; head\r\n[Main]\r\nX=1\r\n[KeyDefine.us]\r\nB1=VK_A\r\n=\r\n =VK_B\r\n\t=VK_C\r\n\r\n"
        "B2=VK_D\r\n;c\r\n  # x\r\nB3\t=\tVK_E ; e\r\n[\r\nB4=VK_F\r\n[keydefine.us]\r\nB5=VK_G\r\n";
    KeyFileText text(file);
    // A zero ends each entry, so the length must be given: 8 + 2 + 8 + 4 + 12 + 2 + 8 = 44 bytes.
    // An entry added here changes that number too.
    const std::string reader("B1=VK_A\0=\0B2=VK_D\0# x\0B3=VK_E ; e\0[\0B4=VK_F\0", 44);
    EXPECT_EQ(text.EntryLines("KEYDEFINE.US", reader), (std::vector<int>{5, 6, 10, 12, 13, 14, 15}));
    EXPECT_EQ(text.EntryLines("KeyDefine.us", std::string("B1=VK_A\0gone\0B2=VK_D\0", 21)),
              (std::vector<int>{5, 0, 10}));
    // Lines count from 1, which leaves 0 free to mean that the key was not found.
    EXPECT_EQ(text.KeyLine("main", "x"), 3);
    EXPECT_EQ(text.KeyLine("Main", "Y"), 0);
    ASSERT_NE(text.First("KeyDefine.US"), nullptr);
    // 4 is the first header, not the second block's at 16.
    EXPECT_EQ(text.First("KeyDefine.US")->headerLine, 4);
    EXPECT_EQ(text.First("Languages"), nullptr);
}

TEST(CheckCommandLine, ReadsOptionsAndRefusesWhatItCannotUse)
{
    struct Row {
        std::vector<const char*> args;
        const char* error; // part of it; empty when fine
        const char* file;
        bool listing;
        // A word after --listing is not taken for the file name when it is an option: in --listing
        // --layout 0407 the layout is still read.
        const char* listingFile;
        // Eight hex digits without 0x, whichever way it was typed: 0407 becomes 00000407 and
        // 0x00010409 becomes 00010409. A layout of 0000 is refused.
        const char* layoutId;
        const char* model;
    } rows[] = {
        {{"a.kmp"}, "", "a.kmp", false, "", "", ""},
        {{"a.kmp", "--listing"}, "", "a.kmp", true, "", "", ""},
        {{"a.kmp", "--listing", "out.txt"}, "", "a.kmp", true, "out.txt", "", ""},
        {{"--listing", "--layout", "0407", "a.kmp"}, "", "a.kmp", true, "", "00000407", ""},
        {{"a.kmp", "--layout", "0x00010409"}, "", "a.kmp", false, "", "00010409", ""},
        {{"a.kmp", "--model", "smo18drv"}, "", "a.kmp", false, "", "", "smo18drv"},
        {{}, "no key-definition file given", "", false, "", "", ""},
        {{"a.kmp", "b.kmp"}, "more than one", "", false, "", "", ""},
        {{"a.kmp", "--layout"}, "--layout needs a value", "", false, "", "", ""},
        {{"a.kmp", "--layout", "german"}, "keyboard layout id", "", false, "", "", ""},
        {{"a.kmp", "--layout", "0000"}, "keyboard layout id", "", false, "", "", ""},
        {{"a.kmp", "--model", "xyz"}, "unknown driver", "", false, "", "", ""},
        {{"a.kmp", "--listing", "x", "--listing"}, "twice", "", false, "", "", ""},
        {{"a.kmp", "-v"}, "unknown option -v", "", false, "", "", ""},
    };
    for (const Row& row : rows) {
        std::vector<const char*> argv{"kmpcheck"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        // The vector has no null pointer behind its last argument, so Parse has to go by the
        // count.
        CheckCommandLine line = CheckCommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        std::string what = argv.size() > 1 ? argv[1] : "(none)";
        // Part of the message is enough, and the row ends here, so the columns after the error are
        // not compared when a line is refused.
        if (*row.error) {
            EXPECT_NE(line.error.find(row.error), std::string::npos) << what << ": " << line.error;
            continue;
        }
        EXPECT_EQ(line.error, "") << what;
        EXPECT_EQ(line.file, row.file) << what;
        EXPECT_EQ(line.listing, row.listing) << what;
        EXPECT_EQ(line.listingFile, row.listingFile) << what;
        EXPECT_EQ(line.layoutId, row.layoutId) << what;
        EXPECT_EQ(line.model, row.model) << what;
    }
    for (const char* help : {"--help", "/?", "-h"}) {
        const char* argv[] = {"kmpcheck", "a.kmp", help};
        EXPECT_TRUE(CheckCommandLine::Parse(3, argv).help) << help;
    }
}

}
