/*
 * Builds a zip archive in memory whose entries are kept uncompressed. Add checks the limits, then
 * keeps a copy of each entry together with the offset its local header will have. Bytes writes the
 * entries in that same order, so it has to lay out exactly the header sizes Add counted: 30 bytes
 * local, 46 central and 22 for the end record. Numbers go out through Put16 and Put32, low byte
 * first.
 */
#include "StoredZipWriter.h"

namespace {
constexpr uint64_t kMaxArchive = 0xFFFFFFFFu;
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr uint16_t kVersionNeeded = 10; // stored entries
constexpr uint16_t kUtf8Names = 0x0800;

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Packs hours from bit 11, minutes from bit 5 and half seconds below: 13:45:30 gives 26624 + 1440
// + 15 = 28079, and an odd second is rounded down.
uint16_t DosTime(const ZipTime& t)
{
    return static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
}
// 2024-03-15 gives 44 << 9 | 3 << 5 | 15 = 22639; a year before 1980 would be negative here and
// counts as 1980.
uint16_t DosDate(const ZipTime& t)
{
    const int year = t.year < 1980 ? 0 : t.year - 1980;
    return static_cast<uint16_t>(year << 9 | t.month << 5 | t.day);
}

uint16_t NameFlags(const std::string& name)
{
    for (unsigned char c : name)
        if (c >= 0x80) return kUtf8Names;
    return 0;
}
}

uint32_t StoredZipWriter::Crc32(const std::string& bytes)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool StoredZipWriter::Add(const std::string& name, const std::string& bytes)
{
    // Each entry costs its bytes, a local header and a central one (with the name twice).
    const uint64_t cost = bytes.size() + 2 * name.size() + 30 + 46;
    // The two-byte name length and entry count and the four-byte offsets set these limits; 22 is
    // the end record, kept out of size because it is written once.
    if (entries.size() >= kMaxEntries || name.size() > 0xFFFF || size + cost + 22 > kMaxArchive) return false;
    // An entry's offset is that of its local header, after the local parts before it.
    entries.push_back({name, bytes, Crc32(bytes), static_cast<uint32_t>(localSize)});
    // Only the local part moves the next offset: a 5-byte name with 100 bytes adds 135 here but
    // 186 to size.
    localSize += 30 + name.size() + bytes.size();
    size += cost;
    return true;
}

std::string StoredZipWriter::Bytes() const
{
    std::string out;
    for (const Entry& e : entries) {
        Put32(out, 0x04034B50);
        Put16(out, kVersionNeeded);
        Put16(out, NameFlags(e.name));
        Put16(out, 0); // stored
        Put16(out, DosTime(time));
        Put16(out, DosDate(time));
        Put32(out, e.crc);
        Put32(out, static_cast<uint32_t>(e.bytes.size()));
        Put32(out, static_cast<uint32_t>(e.bytes.size()));
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += e.bytes;
    }
    const uint32_t directory = static_cast<uint32_t>(out.size());
    for (const Entry& e : entries) {
        Put32(out, 0x02014B50);
        Put16(out, kVersionNeeded); // made by: MS-DOS
        Put16(out, kVersionNeeded);
        Put16(out, NameFlags(e.name));
        Put16(out, 0);
        Put16(out, DosTime(time));
        Put16(out, DosDate(time));
        Put32(out, e.crc);
        Put32(out, static_cast<uint32_t>(e.bytes.size()));
        Put32(out, static_cast<uint32_t>(e.bytes.size()));
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0); // extra
        Put16(out, 0); // comment
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        Put32(out, 0); // external attributes
        Put32(out, e.offset);
        out += e.name;
    }
    // Measured before the end record is appended, which would otherwise count as part of the
    // directory.
    const uint32_t directorySize = static_cast<uint32_t>(out.size()) - directory;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, directorySize);
    Put32(out, directory);
    Put16(out, 0);
    return out;
}
