/*
 * Turns the data blocks of one module into events by comparing each with the block before it, and
 * sends the cells the module shows. HandleData is the path for input: it picks the groups named in
 * the flags byte, reports their changes to the event sink, then keeps the block for the next
 * comparison. ReleaseKeys sends a made-up block down the same path, so held keys end through the
 * ordinary events.
 */
#include "CPeltoProModule.h"

#include <cstring>

#include "ModuleBlockParser.h"


CPeltoProModule::CPeltoProModule(ModuleEventSink& device, const ModuleType& type, const unsigned char* info,
                                 int length)
    : device(device), type(type)
{
    int kept = length < kRecordSize ? length : kRecordSize;
    if (kept > 0) std::memcpy(record, info, static_cast<size_t>(kept));
    // Low byte first. The record starts zeroed, so a payload too short to hold the serial number
    // leaves its missing bytes 0.
    serial = static_cast<uint16_t>(record[2] | (record[3] << 8));
    header[0] = 0x1B;
    header[1] = ModuleBlockParser::kModuleData;
    // Counts the bytes after this one: seven more of the header and then the cells, so 80 cells
    // give 87.
    header[2] = static_cast<unsigned char>(type.cells + 7);
    header[3] = static_cast<unsigned char>(type.type & 0xFF);
    header[4] = static_cast<unsigned char>(type.type >> 8);
    header[5] = static_cast<unsigned char>(serial & 0xFF);
    header[6] = static_cast<unsigned char>(serial >> 8);
    header[7] = 0;
    header[8] = 0;
    header[9] = static_cast<unsigned char>(type.cells);
    // Before its first block the module has every key up; for a key byte whose bit 7 is clear
    // while its key is down, that is bit 7 set (zero would be that key held, and its first
    // press would go unseen).
    for (int g = 0; g < type.groupCount; ++g)
        if (type.groups[g].highBitApart) lastData[type.groups[g].offset] = 0x80;
}

void CPeltoProModule::HandleData(const unsigned char* data, int length)
{
    // The exact length keeps the group offsets inside data and the final copy inside lastData. A
    // refused block leaves the basis for the next comparison untouched.
    if (length != type.dataLength) return;
    const unsigned flags = data[0];
    if (type.requiredFlagBit >= 0 && !(flags & (1u << type.requiredFlagBit))) return;
    for (int g = 0; g < type.groupCount; ++g) {
        const ModuleGroup& group = type.groups[g];
        if (!(flags & (1u << group.flagBit))) continue;
        const unsigned char* now = data + group.offset;
        const unsigned char* before = lastData + group.offset;
        switch (group.kind) {
        case ModuleGroupKind::Steps:
            // Counters are signed movements, tested against zero and not against the last block:
            // 0xFF is one step back, and equal values in two blocks both count.
            for (int i = 0; i < group.size; ++i)
                if (now[i] != 0) device.OnSteps(type.type, serial, i, static_cast<signed char>(now[i]));
            break;
        case ModuleGroupKind::KeyByte:
            HandleKeyByte(group, now[0], before[0], 8);
            break;
        case ModuleGroupKind::KeyWord:
            HandleKeyByte(group, now[0] | (now[1] << 8), before[0] | (before[1] << 8), 16);
            break;
        case ModuleGroupKind::Routing:
            for (int k = 0; k < group.size; ++k) {
                // Only changed bits are reported; bit 3 of byte 2 is routing key 19.
                unsigned changed = now[k] ^ before[k];
                for (int j = 0; j < 8; ++j)
                    if (changed & (1u << j)) device.OnRoutingKey(type.type, serial, 8 * k + j, (now[k] >> j) & 1);
            }
            break;
        case ModuleGroupKind::Values:
            for (int i = 0; i < group.size; ++i)
                if (now[i] != before[i]) device.OnValueEvent(group.event, type.type, serial, i, now[i]);
            break;
        }
    }
    // Must come after the loop: before points into lastData, so an earlier copy would hide every
    // change.
    std::memcpy(lastData, data, static_cast<size_t>(length));
}

void CPeltoProModule::HandleKeyByte(const ModuleGroup& group, unsigned newValue, unsigned oldValue, int bits)
{
    unsigned changed = newValue ^ oldValue;
    if (group.highBitApart) {
        if (changed & 0x80) device.OnKeyHighEvent(group.event, type.type, serial, 0, (newValue >> 7) & 1);
        bits = 7;
    }
    // A set bit is a key down: going from 0x00 to 0x05 reports indexes 1 and 3 with released 0.
    for (int j = 0; j < bits; ++j)
        if (changed & (1u << j)) device.OnKeyEvent(group.event, type.type, serial, j + 1, (newValue >> j) & 1 ? 0 : 1);
}

void CPeltoProModule::SetCells(const unsigned char* given, int length)
{
    if (type.cells == 0) return;
    int n = length < type.cells ? length : type.cells;
    if (n > 0) std::memcpy(cells, given, static_cast<size_t>(n));
    // The header's first byte 1B opens the block and has to stay single; the cells have no such
    // byte.
    device.SendBlock(header, kHeaderSize, 1);
    device.SendBlock(cells, type.cells, 0);
}

void CPeltoProModule::ReleaseKeys()
{
    unsigned char idle[kMaxDataLength];
    std::memcpy(idle, lastData, sizeof idle);
    unsigned flags = 0;
    for (int g = 0; g < type.groupCount; ++g) {
        const ModuleGroup& group = type.groups[g];
        if (group.kind == ModuleGroupKind::Steps || group.kind == ModuleGroupKind::Values) continue;
        // Only key and routing groups are flagged, so HandleData reports no steps or values here.
        flags |= 1u << group.flagBit;
        std::memset(idle + group.offset, 0, static_cast<size_t>(group.size));
        if (group.highBitApart) idle[group.offset] = 0x80;  // bit 7 set is this key let go
    }
    idle[0] = static_cast<unsigned char>(flags);
    for (int g = 0; g < type.groupCount; ++g)
        if (type.groups[g].kind == ModuleGroupKind::Steps) std::memset(idle + type.groups[g].offset, 0, static_cast<size_t>(type.groups[g].size));
    HandleData(idle, type.dataLength);
}
