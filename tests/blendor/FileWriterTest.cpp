// Writing a whole file when any step of the system's replacement fails: the old contents
// are in place afterwards, or the result says where they are; nothing is left beside.

#include <gtest/gtest.h>

#include <functional>

#include "FileWriter.h"
#include "MemoryFileSystem.h"

namespace {

// Writes over a small file while chosen system calls are made to fail, and compares everything
// left in the in-memory file system with what is expected. Each case sets up one failure, Check
// performs one write and examines outcome, error, named place and files. Three companions lie
// beside the path while a write runs: new contents, backup of the old ones, and an empty mark. The
// mark tells Recover, called by a later run, that the backup comes from a write cut short.
const std::string kPath = "Z:\\p\\d.ini";
const std::string kTemporary = kPath + FileWriter::kTemporarySuffix;
const std::string kBackup = kPath + FileWriter::kBackupSuffix;
const std::string kMark = kPath + FileWriter::kMarkSuffix;
const std::string kOld = "[A]\r\nold=1\r\n";
const std::string kNew = "[A]\r\nnew=1\r\n";

using Outcome = FileWriter::Outcome;
using Files = std::map<std::string, std::string>;

// One write and its full result. "where" is the backup's path when the old contents must be looked
// for there, otherwise empty. "after" lists all files, so a forgotten temporary file, backup or
// mark fails the case.
struct WriteCase {
    const char* name;
    std::function<void(MemoryFileSystem&)> setUp;
    Outcome outcome;
    uint32_t error;
    std::string where;
    Files after;
};

// The old file is put in place before setUp runs, so a case that needs it missing or linked has to
// erase it.
void Check(const WriteCase& c, bool replaceExisting = true)
{
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.Files[kPath] = kOld;
    c.setUp(files);
    const FileWriter::Result result = FileWriter(files).Write(kPath, kNew, replaceExisting);
    EXPECT_EQ(result.What, c.outcome);
    EXPECT_EQ(result.Error, c.error);
    EXPECT_EQ(result.Where, c.where);
    EXPECT_EQ(files.Files, c.after);
}

// Whichever step fails, the old contents stay under their name or the result tells where they lie.
// The system's codes 1175 and 1176 leave the old file where it was. With 1177 it already has the
// backup name and must be moved back. A backup found beforehand stops the write, because it may be
// the only copy of something.
TEST(FileWriter, AFailedReplacementNeverLosesTheFile)
{
    auto nothing = [](MemoryFileSystem&) {};
    // The error is captured by value, since the returned function is called after this one has
    // ended.
    auto replaceFails = [](uint32_t error) { return [error](MemoryFileSystem& f) { f.ReplaceFailure = error; }; };
    const WriteCase cases[] = {
        {"replaced", nothing, Outcome::Written, 0, "", {{kPath, kNew}}},
        {"the old file could not be removed",
         replaceFails(MemoryFileSystem::kUnableToRemoveReplaced),
         Outcome::Unchanged,
         1175,
         "",
         {{kPath, kOld}}},
        {"the new file could not be renamed",
         replaceFails(MemoryFileSystem::kUnableToMoveReplacement),
         Outcome::Unchanged,
         1176,
         "",
         {{kPath, kOld}}},
        {"the old file went to the backup name and is put back",
         replaceFails(MemoryFileSystem::kUnableToMoveReplacement2),
         Outcome::Unchanged,
         1177,
         "",
         {{kPath, kOld}}},
        {"the old file cannot be put back: its place is said",
         [](MemoryFileSystem& f) {
             // Two failures in a row: the replacement stops after the old file was renamed, and
             // moving it back to kPath fails too. The error reported is the first one, 1177. The
             // mark is left with the backup so that the next run can tell where it came from.
             f.ReplaceFailure = MemoryFileSystem::kUnableToMoveReplacement2;
             f.FailMoves.insert(kPath);
         },
         Outcome::Moved,
         1177,
         kBackup,
         {{kBackup, kOld}, {kMark, ""}}},
        {"refused", replaceFails(MemoryFileSystem::kAccessDenied), Outcome::Unchanged, 5, "", {{kPath, kOld}}},
        {"a volume without replacement: renamed over it", replaceFails(50), Outcome::Written, 0, "", {{kPath, kNew}}},
        {"the new contents cannot be written beside it",
         [](MemoryFileSystem& f) { f.Unwritable.insert(kTemporary); },
         Outcome::Unchanged,
         5,
         "",
         {{kPath, kOld}}},
        {"read-only",
         [](MemoryFileSystem& f) { f.ReadOnly.insert(kPath); },
         Outcome::Unchanged,
         5,
         "",
         {{kPath, kOld}}},
        {"hidden", [](MemoryFileSystem& f) { f.Hidden.insert(kPath); }, Outcome::Unchanged, 5, "", {{kPath, kOld}}},
        {"a backup of an earlier run is in the way",
         [](MemoryFileSystem& f) { f.Files[kBackup] = "only copy"; },
         Outcome::BackupInTheWay,
         0,
         kBackup,
         {{kPath, kOld}, {kBackup, "only copy"}}},
    };
    for (const WriteCase& c : cases) Check(c);
}

// Replacing a file by renaming would give this one name a new file and leave the other name with
// the old contents. A file with several names is therefore written in place. Since that can stop
// in the middle, a backup is made first, and without one nothing is written.
TEST(FileWriter, EveryNameOfAHardLinkedFileShowsTheNewContents)
{
    const std::string other = "Z:\\q\\other.ini";
    auto linked = [other](MemoryFileSystem& f) {
        f.Files[other] = kOld;
        f.HardLinks.push_back({kPath, other});
    };
    const WriteCase cases[] = {
        {"written in place", linked, Outcome::Written, 0, "", {{kPath, kNew}, {other, kNew}}},
        {"a write that fails half-way is undone",
         [&](MemoryFileSystem& f) {
             // The counter is used up by the write itself, so the undoing that follows succeeds.
             linked(f);
             f.FailOverwrites = 1;
         },
         Outcome::Unchanged,
         MemoryFileSystem::kDiskFull,
         "",
         {{kPath, kOld}, {other, kOld}}},
        {"when undoing fails too, the backup is said and the mark stays",
         [&](MemoryFileSystem& f) {
             linked(f);
             // Both the write and the undoing fail. The result names the backup, which stays with
             // its mark for Recover.
             f.FailOverwrites = 2;
         },
         Outcome::Moved,
         MemoryFileSystem::kDiskFull,
         kBackup,
         {{kPath, kOld}, {other, kOld}, {kBackup, kOld}, {kMark, ""}}},
        {"the backup cannot be made",
         [&](MemoryFileSystem& f) {
             linked(f);
             f.Unwritable.insert(kBackup);
         },
         Outcome::Unchanged,
         5,
         "",
         {{kPath, kOld}, {other, kOld}}},
    };
    for (const WriteCase& c : cases) Check(c);

    // Still one file with two names: the next write reaches both again.
    MemoryFileSystem files;
    files.Files[kPath] = kOld;
    linked(files);
    FileWriter(files).Write(kPath, kNew, true);
    // Writing through the other name proves the link: had the first write put a new file at kPath,
    // "x" would not show up there.
    FileWriter(files).Write(other, "x", true);
    EXPECT_EQ(files.Files[kPath], "x");
}

// The link itself has no entry in Files. If it were replaced by an ordinary file, kPath would turn
// up beside the target and the comparison would fail.
TEST(FileWriter, ALinkStaysALinkAndItsTargetGetsTheContents)
{
    const std::string target = "Z:\\echt\\d.ini";
    const WriteCase linkCase{"link",
                             [target](MemoryFileSystem& f) {
                                 f.Files.erase(kPath);
                                 f.Files[target] = kOld;
                                 f.Links[kPath] = target;
                             },
                             Outcome::Written,
                             0,
                             "",
                             {{target, kNew}}};
    Check(linkCase);
}

// With nothing to replace, the new contents are moved to the free name. If that move fails, the
// temporary file is removed and nothing remains. In the last case replaceExisting is false and the
// existing file is refused with kFileExists, not replaced.
TEST(FileWriter, ANewFileNeverGoesOverOneThatAppeared)
{
    auto missing = [](MemoryFileSystem& f) { f.Files.erase(kPath); };
    const WriteCase cases[] = {
        {"created", missing, Outcome::Written, 0, "", {{kPath, kNew}}},
        {"cannot be put in place",
         [&](MemoryFileSystem& f) {
             missing(f);
             f.FailMoves.insert(kPath);
         },
         Outcome::Unchanged,
         5,
         "",
         {}},
    };
    for (const WriteCase& c : cases) Check(c);
    Check({"an existing file is kept when asked",
           [](MemoryFileSystem&) {},
           Outcome::Unchanged,
           FileWriter::kFileExists,
           "",
           {{kPath, kOld}}},
          false);
}

// One byte is the shortest content that can be lost, and a write of it has no middle to stop at.
// With one failure the undoing works; with two, the byte may have to come back from the backup.
TEST(FileWriter, AOneByteHardLinkedFileKeepsItsByte)
{
    const std::string other = "Z:\\q\\other.ini";
    for (unsigned failures : {1u, 2u}) {
        SCOPED_TRACE(failures);
        MemoryFileSystem files;
        files.Files[kPath] = "x";
        files.Files[other] = "x";
        files.HardLinks.push_back({kPath, other});
        files.FailOverwrites = failures;
        const FileWriter::Result result = FileWriter(files).Write(kPath, kNew, true);
        EXPECT_FALSE(result.Written());
        // Undone, or the byte lies in the backup, which the next run puts back.
        if (result.What == Outcome::Moved) {
            EXPECT_EQ(files.Files[kBackup], "x");
            // Recover has to serve both names and clear away backup and mark, as the count of two
            // files below requires.
            EXPECT_TRUE(FileWriter(files).Recover(kPath).Restored);
        }
        EXPECT_EQ(files.Files[kPath], "x");
        EXPECT_EQ(files.Files[other], "x");
        EXPECT_EQ(files.Files.size(), 2u);
    }
}

// What a run cut short leaves beside a file, and what the next run finds.
TEST(FileWriter, RecoverPutsBackWhatARunCutShortLeft)
{
    // The state a stopped run leaves, what Recover reports, and all files expected afterwards.
    struct RecoverCase {
        const char* name;
        Files before;
        bool restored;
        bool inTheWay;
        Files after;
    };
    // Backup and mark decide together. A backup whose file is missing is put back, with or without
    // a mark. With both, the file may be half written and the backup wins, even an empty one,
    // since its existence counts and not its size. A mark alone means the new contents are
    // complete. A backup without a mark beside an existing file is left untouched and reported.
    // Temporary contents are discarded, as they may be incomplete.
    const RecoverCase cases[] = {
        {"nothing left", {{kPath, kOld}}, false, false, {{kPath, kOld}}},
        {"missing beside its backup", {{kBackup, kOld}}, true, false, {{kPath, kOld}}},
        {"missing beside its backup and new contents",
         {{kBackup, kOld}, {kTemporary, kNew}, {kMark, ""}},
         true,
         false,
         {{kPath, kOld}}},
        {"rewritten in place when stopped",
         {{kPath, "[A]\r\nnew=1old"}, {kBackup, kOld}, {kMark, ""}},
         true,
         false,
         {{kPath, kOld}}},
        {"an empty file rewritten in place", {{kPath, "[A]"}, {kBackup, ""}, {kMark, ""}}, true, false, {{kPath, ""}}},
        {"a mark alone: the file is whole", {{kPath, kNew}, {kMark, ""}}, false, false, {{kPath, kNew}}},
        {"a temporary file is never taken", {{kTemporary, kNew}}, false, false, {}},
        {"a backup no run of ours explains",
         {{kPath, kNew}, {kBackup, kOld}},
         false,
         true,
         {{kPath, kNew}, {kBackup, kOld}}},
    };
    for (const RecoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem files;
        files.Files = c.before;
        const FileWriter::Recovery recovery = FileWriter(files).Recover(kPath);
        EXPECT_EQ(recovery.Restored, c.restored);
        EXPECT_EQ(recovery.BackupInTheWay, c.inTheWay);
        EXPECT_EQ(recovery.MayGoOn(), !c.inTheWay);
        EXPECT_EQ(files.Files, c.after);
    }

    // A backup that cannot be put back stays where it is, and the file missing.
    MemoryFileSystem files;
    // The backup cannot be moved to kPath. An error set here must forbid going on just as a backup
    // in the way does: a write now would create a new file beside the only copy of the old one.
    files.Files[kBackup] = kOld;
    files.FailMoves.insert(kPath);
    const FileWriter::Recovery recovery = FileWriter(files).Recover(kPath);
    EXPECT_NE(recovery.Error, 0u);
    EXPECT_FALSE(recovery.MayGoOn());
    EXPECT_EQ(files.Files, (Files{{kBackup, kOld}}));
}

} // namespace
