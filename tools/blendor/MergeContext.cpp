/*
 * Writes and recovers files for the merges of a run and turns FileWriter's results into messages
 * and a plain true or false. Recover belongs before a file is read, WriteWhole after its new text
 * is complete; false from either has already been reported. WriteWhole notes a path in
 * WrittenFiles only when the write succeeded.
 */
#include "MergeContext.h"

#include "FileWriter.h"
#include "Messages.h"
#include "PathName.h"
#include "TextTools.h"

bool MergeContext::RejectLongPath(const std::string& path)
{
    if (!PathName::TooLong(path)) return false;
    const unsigned length = static_cast<unsigned>(PathName::Length(path));
    const unsigned limit = static_cast<unsigned>(PathName::kMaxLength);
    Report.Error(Msg::ConPathTooLong, Msg::LogPathTooLong, length, limit, ControlLine, path.c_str());
    return true;
}

void MergeContext::Wrote(const std::string& path)
{
    // Folded so that one file spelled in two letter cases counts once.
    WrittenFiles.insert(TextTools::FoldAscii(path));
}

bool MergeContext::WriteWhole(const std::string& path, const std::string& bytes, const WriteFailureMessages& messages)
{
    const FileWriter::Result result = FileWriter(Files).Write(path, bytes, true);
    switch (result.What) {
    case FileWriter::Outcome::Written:
        Wrote(path);
        return true;
    case FileWriter::Outcome::Unchanged:
        // The texts read their arguments by position, error code first, then path; Moved adds the
        // place where the contents lie.
        Report.Error(messages.ConFailed, messages.LogFailed, result.Error, path.c_str());
        break;
    case FileWriter::Outcome::Moved:
        Report.Error(messages.ConMoved, messages.LogMoved, result.Error, path.c_str(), result.Where.c_str());
        break;
    case FileWriter::Outcome::BackupInTheWay:
        // No error code here: the writer declined because of the backup it found.
        Report.Error(Msg::ConBackupInTheWay, Msg::LogBackupInTheWay, result.Where.c_str(), path.c_str());
        break;
    }
    return false;
}

bool MergeContext::Recover(const std::string& path)
{
    const FileWriter::Recovery recovery = FileWriter(Files).Recover(path);
    // Independent of the other results, so it is checked on its own.
    if (recovery.TemporaryRemoved) Report.Log(Msg::LogTemporaryRemoved, recovery.Temporary.c_str());
    if (recovery.Restored) {
        Report.Print(Msg::ConRestoredFromBackup, recovery.Target.c_str(), recovery.Backup.c_str());
        Report.Log(Msg::LogRestoredFromBackup, recovery.Target.c_str(), recovery.Backup.c_str());
    }
    if (recovery.BackupInTheWay)
        Report.Error(Msg::ConBackupInTheWay, Msg::LogBackupInTheWay, recovery.Backup.c_str(), path.c_str());
    else if (recovery.Error != 0)
        Report.Error(Msg::ConRestoreFailed, Msg::LogRestoreFailed, recovery.Error, recovery.Target.c_str(),
                     recovery.Backup.c_str());
    return recovery.MayGoOn();
}
