/*
 * Applies rules to a source and a destination and checks three results: the destination as
 * written, the log, and the calls made to the profile functions. Merge carries each case: it loads
 * both texts into lists, then parses and applies the rule lines in turn to the same destination,
 * so a later rule works on what the earlier ones left. The table runs without a profile store, and
 * the last test passes one in.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "CapturingOutput.h"
#include "ExpectedText.h"
#include "IniFormat.h"
#include "MemoryProfileStore.h"
#include "Reporter.h"
#include "RuleEngine.h"
#include "TextFile.h"

namespace {

// Takes the same way as a real file, so comment lines and bare keys become entries as well.
void Load(const std::string& text, IniList& list)
{
    TextFile file;
    file.Assign(Crlf(text));
    IniFormat::Load(file, list);
}

struct Outcome {
    std::string Written; // the destination as it would be written ("" when empty)
    std::string Log;     // log lines, CR LF taken out
    std::vector<std::string> ProfileCalls;
};

// Applies the rule lines (one per line, numbered from 1) with control line 7.
Outcome Merge(const std::string& source, const std::string& destination, const std::string& rules,
              bool profileMode = false)
{
    IniList src, dest;
    Load(source, src);
    Load(destination, dest);
    CapturingOutput output;
    Reporter report(output);
    MemoryProfileStore profile;
    // The 7 appears in the log as "SD 7". With a null store the engine makes no profile calls, and
    // ProfileCalls stays empty.
    RuleEngine engine(report, 7, profileMode ? &profile : nullptr, "D.ini");
    std::istringstream lines(rules);
    std::string line;
    // The number is the "RD" figure of the log, so in a two-rule case the second rule logs "RD 2".
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        RuleLine rule = RuleLine::Parse(line);
        // Only Ok passes, so the rules of a case must hold no blank or comment-only lines. A
        // failure here does not stop the loop, and the rule is still applied.
        EXPECT_EQ(rule.Result, RuleLine::Ok) << line;
        engine.Apply(rule, number, src, dest);
    }
    Outcome outcome;
    outcome.Written = dest.Empty() ? "" : IniFormat::Render(dest);
    // Removes only the CR; the expected logs keep "\n" as their line end.
    for (char c : output.Debugger)
        if (c != '\r') outcome.Log += c;
    outcome.ProfileCalls = profile.Calls;
    return outcome;
}

// One merge with its expected results. Names are compared without regard to case or surrounding
// blanks, in the files as well as in the rules.
struct RuleCase {
    const char* name;
    const char* source;
    const char* destination;
    // "[]" covers the whole file, "[A]" one section and "[A].k" one key. "[].k" means the key k
    // among the entries that have no section.
    const char* rules;
    // Source entries are applied one at a time, which decides the duplicates. With k=1 and k=2
    // over an empty destination, add inserts k=1 and then finds k present, while replace inserts
    // k=1 and then overwrites it with 2. Entries without a section are each pushed to the front,
    // so a and b over top come out as b, a, top.
    const char* written;
    // An insert is logged with the destination's spelling of the section, and a replace with the
    // destination's key, tabs included. Deleting a section logs one line for each entry, whereas
    // deleting a single key or the whole file logs nothing.
    const char* log;
};

TEST(RuleEngine, Rules)
{
    // The destination keeps its own key spelling and indent when a value is replaced. Only the
    // spaces before '=' are lost in reading, so "  KEY =x" is written as "  KEY=x" even where no
    // rule changed it.
    const RuleCase cases[] = {
        {"add brings in what is missing, letter case ignored", "[A]\nk=new\nNEW=1\n", "[a]\nK=old\n", "[]=add",
         "\n[a]\nK=old\nNEW=1\n", "SD 7 RD 1 : Eintrag eingef\xfcgt Section: a Key: NEW\n"},
        {"replace overwrites the first equal key only", "[A]\nk=new\n", "[A]\nk=1\nK=2\n", "[A]=replace",
         "\n[A]\nk=new\nK=2\n", "SD 7 RD 1 : Replace ersetzt Eintrag Section: A Key: k\n"},
        {"duplicate source key: add takes the first", "[A]\nk=1\nk=2\n", "", "[]=add", "\n[A]\nk=1\n",
         "SD 7 RD 1 : Eintrag eingef\xfcgt Section: A Key: k\n"},
        {"duplicate source key: replace keeps the later value", "[A]\nk=1\nk=2\n", "", "[]=replace", "\n[A]\nk=2\n",
         "SD 7 RD 1 : Eintrag eingef\xfcgt Section: A Key: k\nSD 7 RD 1 : Replace ersetzt Eintrag Section: A Key: k\n"},
        {"entries land after the last entry of their section", "[A]\nn=1\n", "[A]\na=1\n[B]\nb=1\n[A]\nc=1\n", "[]=add",
         "\n[A]\na=1\n\n[B]\nb=1\n\n[A]\nc=1\nn=1\n", "SD 7 RD 1 : Eintrag eingef\xfcgt Section: A Key: n\n"},
        // The profile functions read only the first section of a name: a second header of
        // another spelling would hide what was added.
        {"an entry goes under the destination's header and spelling", "[Fonts]\nf=1\n", "[FONTS]\ng=1\n[X]\nx=1\n",
         "[]=add", "\n[FONTS]\ng=1\nf=1\n\n[X]\nx=1\n", "SD 7 RD 1 : Eintrag eingef\xfcgt Section: FONTS Key: f\n"},
        {"blanks around a section name are no part of it", "[ Fonts\t]\nf=1\n", "[fonts]\ng=1\n", "[]=add",
         "\n[fonts]\ng=1\nf=1\n", "SD 7 RD 1 : Eintrag eingef\xfcgt Section: fonts Key: f\n"},
        {"an indented key is the same key: add leaves it", "[A]\nKey=new\n", "[A]\n\tkey=old\n  KEY =x\n", "[]=add",
         "\n[A]\n\tkey=old\n  KEY=x\n", ""},
        {"an indented key is the same key: replace changes it, spelling and indent kept", "[a]\nKey=new\n",
         "[A]\n\tkey\t=old\nz=1\n", "[]=replace", "\n[A]\n\tkey\t=new\nz=1\n",
         "SD 7 RD 1 : Replace ersetzt Eintrag Section: A Key: \tkey\t\n"},
        {"a rule's names are compared the same way", "[A]\nk=1\n", "[A]\n k =1\nm=2\n", "[ a ]. K =delete",
         "\n[A]\nm=2\n", ""},
        {"section-less entries go to the very front", "a=1\nb=2\n[A]\nk=1\n", "top=0\n[A]\nk=0\n", "[]=add",
         "b=2\na=1\ntop=0\n\n[A]\nk=0\n",
         "SD 7 RD 1 : ADD (keine Sektion) Section:  Key: a\nSD 7 RD 1 : ADD (keine Sektion) Section:  Key: b\n"},
        {"replace without a section", "a=1\n", "", "[].a=replace", "a=1\n",
         "SD 7 RD 1 : Replace ohne Sektiosnahmen Section:  Key: a\n"},
        {"a comment line is an entry", "[A]\n;note\nk=1\n", "[A]\n;NOTE\n", "[]=add", "\n[A]\n;NOTE\nk=1\n",
         "SD 7 RD 1 : Eintrag eingef\xfcgt Section: A Key: k\n"},
        {"section scope selects one section", "[A]\na=1\n[B]\nb=1\n", "", "[b]=add", "\n[B]\nb=1\n",
         "SD 7 RD 1 : Eintrag eingef\xfcgt Section: B Key: b\n"},
        {"entry scope selects one key", "[A]\na=1\nb=1\n", "", "[A].B=add", "\n[A]\nb=1\n",
         "SD 7 RD 1 : Eintrag eingef\xfcgt Section: A Key: b\n"},
        {"unknown section selects nothing", "[A]\na=1\n", "[A]\na=0\n", "[Z]=replace", "\n[A]\na=0\n", ""},
        {"delete a section", "", "[A]\na=1\n[B]\nb=1\n[a]\nc=1\n", "[A]=delete", "\n[B]\nb=1\n",
         "SD 7 RD 1 : Delete Section A Key a\nSD 7 RD 1 : Delete Section a Key c\n"},
        {"delete an entry removes every copy, silently", "", "[A]\nk=1\nK=2\nm=3\n", "[a].k=delete", "\n[A]\nm=3\n",
         ""},
        {"delete the section-less entries", "", "t=1\n[A]\nt=2\n", "[].t=delete", "\n[A]\nt=2\n", ""},
        {"delete the whole file leaves nothing to write", "", "[A]\na=1\n", "[]=delete", "", ""},
        {"rules apply in order", "[A]\nk=new\n", "[A]\nk=old\nx=1\n", "[A]=delete\n[]=add", "\n[A]\nk=new\n",
         "SD 7 RD 1 : Delete Section A Key k\nSD 7 RD 1 : Delete Section A Key x\n"
         "SD 7 RD 2 : Eintrag eingef\xfcgt Section: A Key: k\n"},
    };
    for (const RuleCase& c : cases) {
        Outcome outcome = Merge(c.source, c.destination, c.rules);
        EXPECT_EQ(outcome.Written, Crlf(c.written)) << c.name;
        EXPECT_EQ(outcome.Log, c.log) << c.name;
    }
}

TEST(RuleEngine, ProfileModeWritesEveryChangeThroughTheProfileFunctions)
{
    // "empty=" is a value the profile functions write as such; a bare line has none.
    Outcome added = Merge("top=1\n[A]\nk=new\nn=1\nempty=\nbare\n", "[A]\nk=old\n", "[]=replace", true);
    // The entry top=1 has no section and leads to no call. Both the replaced k and the newly added
    // n are passed on as plain writes.
    EXPECT_EQ(added.ProfileCalls, (std::vector<std::string>{"write [A] k=new in D.ini", "write [A] n=1 in D.ini",
                                                            "write [A] empty= in D.ini"}));

    // Deleting section A takes one call although it holds two entries, and the calls carry the
    // rule's spelling: "a" and "K". The rule for x finds no such entry, and by the time
    // "[]=delete" runs the destination is already empty, so neither makes a call.
    Outcome deleted = Merge("", "[A]\na=1\nb=1\n[B]\nk=1\n", "[a]=delete\n[B].K=delete\n[].x=delete\n[]=delete", true);
    EXPECT_EQ(deleted.ProfileCalls, (std::vector<std::string>{"delete [a] in D.ini", "delete [B] K in D.ini"}));

    // A delete reaches the profile functions only if the destination list held a match.
    Outcome nothingToDelete = Merge("", "", "[A]=delete\n[A].k=delete", true);
    EXPECT_TRUE(nothingToDelete.ProfileCalls.empty());
}

} // namespace
