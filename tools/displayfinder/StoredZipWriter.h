#pragma once
// A zip archive whose entries are stored as they are (no compression): enough to hand a
// support person several files as one, and readable by Windows' own zip folders.

#include <cstdint>
#include <string>
#include <vector>

// Local time in the form a zip entry keeps it (two-second steps, years from 1980).
struct ZipTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class StoredZipWriter {
public:
    explicit StoredZipWriter(ZipTime time) : time(time) {}

    // False (and nothing added) when the archive would outgrow what a plain zip holds.
    bool Add(const std::string& name, const std::string& bytes);
    // The whole archive.
    std::string Bytes() const;
    std::size_t Count() const { return entries.size(); }

    static uint32_t Crc32(const std::string& bytes);

private:
    struct Entry {
        std::string name;
        std::string bytes;
        uint32_t crc;
        uint32_t offset;
    };
    ZipTime time;
    std::vector<Entry> entries;
    uint64_t size = 0;      // of the whole archive so far, end record left out
    uint64_t localSize = 0; // of the local headers and data so far
};
