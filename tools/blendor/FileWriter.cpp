#include "FileWriter.h"

namespace {

constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kCallNotImplemented = 120;

FileWriter::Result Done()
{
    return {FileWriter::Outcome::Written, 0, std::string()};
}

FileWriter::Result Failed(uint32_t error)
{
    return {FileWriter::Outcome::Unchanged, error, std::string()};
}

// A volume without the system's replacement.
bool Unsupported(uint32_t error)
{
    return error == kNotSupported || error == kInvalidFunction || error == kCallNotImplemented;
}

} // namespace

FileWriter::Result FileWriter::Write(const std::string& path, const std::string& bytes, bool replaceExisting)
{
    FileProperties properties;
    const std::string target = Files.FinalPath(path, properties);
    if (target.empty()) return Failed(kInvalidName);
    if (!properties.Found) return WriteNewFile(target, bytes);
    if (!replaceExisting) return Failed(kFileExists);
    // Read-only, hidden and system files are not replaced: the system refuses to rewrite
    // them in place, and a replacement would lose their attributes. Nor is a folder.
    if (properties.Folder || properties.ReadOnly || properties.Hidden || properties.System)
        return Failed(kAccessDenied);
    // A backup left by a run that was cut short may hold the only whole copy of the file
    // (Recover puts back the ones our own steps explain).
    const std::string backup = target + kBackupSuffix;
    if (Files.FileExists(backup)) return {Outcome::BackupInTheWay, 0, backup};
    const std::string mark = target + kMarkSuffix;
    if (Files.FileExists(mark)) return {Outcome::BackupInTheWay, 0, mark};
    uint32_t error = 0;
    if (!Files.WriteNew(mark, std::string(), error)) {
        Files.Remove(mark);
        return Failed(error);
    }
    const Result result = properties.Names > 1 ? OverwriteInPlace(target, bytes, properties.Size, backup)
                                               : ReplaceWhole(target, bytes, backup);
    // Kept while the backup holds contents the file lacks, so that the next run restores them.
    if (!Files.FileExists(backup)) Files.Remove(mark);
    return result;
}

FileWriter::Recovery FileWriter::Recover(const std::string& path)
{
    Recovery recovery;
    FileProperties properties;
    recovery.Target = Files.FinalPath(path, properties);
    if (recovery.Target.empty()) return recovery;
    const std::string& target = recovery.Target;
    recovery.Temporary = target + kTemporarySuffix;
    recovery.Backup = target + kBackupSuffix;
    const std::string mark = target + kMarkSuffix;
    // Written by a run that stopped before the file's replacement: new contents or a copy
    // of old ones, perhaps cut off; what the file needs lies in the file or its backup.
    if (Files.FileExists(recovery.Temporary)) recovery.TemporaryRemoved = Files.Remove(recovery.Temporary);
    const bool marked = Files.FileExists(mark);
    if (!Files.FileExists(recovery.Backup)) {
        if (marked) Files.Remove(mark); // the backup went after the file was whole again
        return recovery;
    }
    if (!marked && properties.Found) {
        recovery.BackupInTheWay = true;
        return recovery;
    }
    // The file is missing, or was being rewritten: the backup is its last whole contents.
    const Result restored = RestoreFromBackup(target, recovery.Backup);
    if (!restored.Written()) {
        recovery.Error = restored.Error;
        return recovery;
    }
    recovery.Restored = true;
    Files.Remove(recovery.Backup);
    Files.Remove(mark);
    return recovery;
}

FileWriter::Result FileWriter::RestoreFromBackup(const std::string& target, const std::string& backup)
{
    uint32_t error = 0;
    if (!Files.FileExists(target)) {
        // The old file itself, with its identity, under its own name again.
        if (Files.Move(backup, target, false, error)) return Done();
        return Failed(error ? error : kAccessDenied);
    }
    // Written into the file, so that each of its names shows the old contents again.
    std::string original;
    if (Files.Inspect(backup).Size > 0 && !Files.LoadFile(backup, original, error))
        return Failed(error ? error : kAccessDenied);
    if (Files.Overwrite(target, original, error)) return Done();
    return Failed(error ? error : kAccessDenied);
}

FileWriter::Result FileWriter::WriteNewFile(const std::string& target, const std::string& bytes)
{
    // Never over a file that is there after all (one whose properties cannot be read).
    const std::string temporary = target + kTemporarySuffix;
    uint32_t error = 0;
    if (Files.WriteNew(temporary, bytes, error) && Files.Move(temporary, target, false, error)) return Done();
    Files.Remove(temporary);
    return Failed(error);
}

FileWriter::Result FileWriter::ReplaceWhole(const std::string& target, const std::string& bytes,
                                            const std::string& backup)
{
    // Beside the file itself, so that the replacement stays on one volume.
    const std::string temporary = target + kTemporarySuffix;
    uint32_t error = 0;
    if (!Files.WriteNew(temporary, bytes, error)) {
        Files.Remove(temporary);
        return Failed(error);
    }
    if (Files.Replace(target, temporary, backup, error)) {
        Files.Remove(backup);
        return Done();
    }
    if (Unsupported(error) && Files.FileExists(target) && !Files.FileExists(backup)) {
        if (Files.Move(temporary, target, true, error)) return Done();
    }
    return AfterFailedReplace(target, temporary, backup, error);
}

FileWriter::Result FileWriter::AfterFailedReplace(const std::string& target, const std::string& temporary,
                                                  const std::string& backup, uint32_t error)
{
    // Where the system left the files depends on the step that failed: the old file may
    // be in its place, or under the backup name, and the new one in either.
    if (Files.FileExists(target) && !Files.FileExists(temporary)) {
        Files.Remove(backup); // the new contents went in after all
        return Done();
    }
    uint32_t ignored = 0;
    if (!Files.FileExists(target) && Files.FileExists(backup)) Files.Move(backup, target, false, ignored);
    if (Files.FileExists(target)) {
        Files.Remove(temporary);
        Files.Remove(backup);
        return Failed(error);
    }
    if (Files.FileExists(backup)) {
        Files.Remove(temporary);
        return {Outcome::Moved, error, backup};
    }
    // Neither the old file nor its backup: the new contents are all there is. Under the
    // backup name they are put in place by the next run; a temporary file would be removed.
    if (Files.Move(temporary, target, false, ignored)) return Done();
    if (Files.Move(temporary, backup, false, ignored)) return {Outcome::Moved, error, backup};
    return {Outcome::Moved, error, temporary};
}

FileWriter::Result FileWriter::OverwriteInPlace(const std::string& target, const std::string& bytes, uint64_t size,
                                                const std::string& backup)
{
    std::string original;
    uint32_t error = 0;
    if (size > 0 && !Files.LoadFile(target, original, error)) return Failed(error);
    // The copy keeps the old contents on disk while the file itself is being rewritten; it
    // takes the backup name only once it is whole.
    const std::string temporary = target + kTemporarySuffix;
    if (!Files.WriteNew(temporary, original, error) || !Files.Move(temporary, backup, false, error)) {
        Files.Remove(temporary);
        return Failed(error);
    }
    if (Files.Overwrite(target, bytes, error)) {
        Files.Remove(backup);
        return Done();
    }
    uint32_t ignored = 0;
    if (Files.Overwrite(target, original, ignored)) {
        Files.Remove(backup);
        return Failed(error);
    }
    return {Outcome::Moved, error, backup};
}
