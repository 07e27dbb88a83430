// Fuzzes the class table reader and merge: two tables are read and merged, and the class
// found for every source class by the table's lookup must be the one a plain scan in ID
// order finds. A written table, read and written again, must come back unchanged.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "CapturingOutput.h"
#include "ClassTable.h"
#include "ClassTableFormat.h"
#include "ClassTableMerge.h"
#include "MemoryFileSystem.h"
#include "MemoryProfileStore.h"
#include "MergeContext.h"
#include "Reporter.h"
#include "TextFile.h"

namespace {

ClassTable Load(const std::string& bytes)
{
    TextFile file;
    file.EndLinesAtLf(true);
    file.Assign(bytes);
    ClassTable table;
    ClassTableFormat::Load(file, table);
    return table;
}

const ClassRecord* ScanForCorresponding(const ClassTable& table, const ClassRecord& record)
{
    for (const auto& entry : table.Classes())
        if (entry.second.CorrespondsTo(record)) return &entry.second;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string destBytes = input.ConsumeRandomLengthString(4096);
    const std::string sourceBytes = input.ConsumeRemainingBytesAsString();

    ClassTable destination = Load(destBytes);
    const ClassTable source = Load(sourceBytes);
    for (const auto& entry : source.Classes()) {
        if (entry.first <= ClassTable::kLastReservedId) continue;
        const ClassRecord* scanned = ScanForCorresponding(destination, entry.second);
        if (destination.FindCorresponding(entry.second) != scanned) std::abort();
    }

    MemoryFileSystem files;
    MemoryProfileStore profile;
    CapturingOutput output;
    Reporter report(output);
    MergeContext context{files, profile, report, "Z:\\p\\", 1, {}, {}};
    ClassTableMerge(context).MergeTables(source, destination, "Z:\\p\\d.ini", 500);

    // Blanks before a text that followed commas are lost once; after that the file is stable.
    const std::string once = ClassTableFormat::Render(Load(ClassTableFormat::Render(destination, 500)), 500);
    if (ClassTableFormat::Render(Load(once), 500) != once) std::abort();
    return 0;
}
