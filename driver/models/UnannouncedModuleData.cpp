/*
 * Holds the latest key and value state of modules, one entry per type and serial number, until
 * HandOver plays it into the module as a single block or Forget drops it. Keep merges later blocks
 * into the entry, so groups that arrived separately are handed over together.
 */
#include "UnannouncedModuleData.h"

#include <cstring>

void UnannouncedModuleData::Keep(const ModuleType& row, uint16_t serial, const unsigned char* data, int length)
{
    // A block the module would ignore changes nothing.
    if (length != row.dataLength || length > CPeltoProModule::kMaxDataLength) return;
    const unsigned flags = data[0];
    if (row.requiredFlagBit >= 0 && !(flags & (1u << row.requiredFlagBit))) return;

    Entry* entry = nullptr;
    for (int i = 0; i < count && !entry; ++i)
        if (entries[i].type == row.type && entries[i].serial == serial) entry = &entries[i];
    if (!entry) {
        // When full, blocks of further modules are dropped, while those already held are still
        // updated.
        if (count == kCapacity) return;
        entry = &entries[count++];
        std::memset(entry, 0, sizeof *entry);
        entry->type = row.type;
        entry->serial = serial;
        entry->length = length;
        // Set in advance, as HandleData would otherwise ignore the merged block.
        if (row.requiredFlagBit >= 0) entry->block[0] = static_cast<unsigned char>(1u << row.requiredFlagBit);
    }
    for (int g = 0; g < row.groupCount; ++g) {
        const ModuleGroup& group = row.groups[g];
        // Steps are movements, not a state: they are not played late.
        if (group.kind == ModuleGroupKind::Steps || !(flags & (1u << group.flagBit))) continue;
        // Groups the new block does not carry keep their earlier bytes and flags.
        std::memcpy(entry->block + group.offset, data + group.offset, static_cast<size_t>(group.size));
        entry->block[0] = static_cast<unsigned char>(entry->block[0] | (1u << group.flagBit));
    }
}

void UnannouncedModuleData::HandOver(CPeltoProModule& module)
{
    // Taken out first: the key events the module sends may reach code that keeps more blocks.
    Entry taken;
    if (Take(module.Type(), module.Serial(), &taken)) module.HandleData(taken.block, taken.length);
}

void UnannouncedModuleData::Forget(uint16_t type, uint16_t serial)
{
    Take(type, serial, nullptr);
}

bool UnannouncedModuleData::Take(uint16_t type, uint16_t serial, Entry* taken)
{
    for (int i = 0; i < count; ++i) {
        if (entries[i].type != type || entries[i].serial != serial) continue;
        if (taken) *taken = entries[i];
        // The last entry fills the gap, so entries stay contiguous but not in order of arrival.
        entries[i] = entries[--count];
        return true;
    }
    return false;
}
