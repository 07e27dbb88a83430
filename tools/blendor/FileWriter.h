#pragma once
// Writes a whole file so that it is either replaced completely or left as it was, and
// says which happened. A link is followed: its target gets the new contents and the link
// stays. A file with one name is replaced through a temporary file beside it by the
// system's replacement (which keeps its attributes and access rights), with its old
// contents kept under a backup name until the replacement is done; a file with several
// names (hard links) is written in place, after a backup copy, so every name shows the
// new contents. Whatever fails, the old contents are put back, or their place is said.
//
// A run may be cut short at any step (a PC switched off, a killed installer). A mark
// beside the file is made before a backup can appear and removed only after it is gone:
// mark and backup together say that the file may be damaged or missing and the backup is
// the whole old file; a mark alone, that the file is whole. Recover puts this right
// before the next run touches the file, and removes a left-over temporary file, which
// never holds anything the file needs.

#include <cstdint>
#include <string>

#include "FileSystem.h"

class FileWriter {
public:
    static constexpr const char* kTemporarySuffix = ".~blendor";
    static constexpr const char* kBackupSuffix = ".~blendor.bak";
    static constexpr const char* kMarkSuffix = ".~blendor.mark";

    // The system's codes for the failures found here rather than by the system.
    static constexpr uint32_t kAccessDenied = 5;
    static constexpr uint32_t kFileExists = 80;
    static constexpr uint32_t kInvalidName = 123;

    enum class Outcome {
        Written,        // the new contents are in place
        Unchanged,      // not written: the file is as it was (or still missing)
        Moved,          // not written, and the contents could not be put back: they lie at Where
        BackupInTheWay, // not written: a backup of an earlier run lies at Where
    };
    struct Result {
        Outcome What = Outcome::Unchanged;
        uint32_t Error = 0;
        std::string Where;
        bool Written() const { return What == Outcome::Written; }
    };

    explicit FileWriter(FileSystem& files) : Files(files) {}

    // Without replaceExisting an existing file is kept and the call fails.
    Result Write(const std::string& path, const std::string& bytes, bool replaceExisting);

    // What a run cut short left beside a file, and what Recover made of it.
    struct Recovery {
        bool TemporaryRemoved = false; // Temporary was left and is gone now
        bool Restored = false;         // the file was put back from Backup
        bool BackupInTheWay = false;   // a backup no run of ours explains: nothing is done
        uint32_t Error = 0;            // not 0: the file could not be put back, Backup holds it
        std::string Target, Temporary, Backup;
        bool MayGoOn() const { return !BackupInTheWay && Error == 0; }
    };
    // To be called before a file is read for a merge.
    Recovery Recover(const std::string& path);

private:
    Result WriteNewFile(const std::string& target, const std::string& bytes);
    Result ReplaceWhole(const std::string& target, const std::string& bytes, const std::string& backup);
    Result OverwriteInPlace(const std::string& target, const std::string& bytes, uint64_t size,
                            const std::string& backup);
    Result RestoreFromBackup(const std::string& target, const std::string& backup);
    Result AfterFailedReplace(const std::string& target, const std::string& temporary, const std::string& backup,
                              uint32_t error);

    FileSystem& Files;
};
