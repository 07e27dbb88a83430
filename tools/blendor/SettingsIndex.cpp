/*
 * Reads numbered entries from the CLASSID sections of an INI-style text file. Read walks the file
 * line by line, a flag telling whether the current section counts, and appends an entry for each
 * line there with an '=' before any ';'. ParseId turns the key into the number; TenDigits goes the
 * other way, from number to text.
 */
#include "SettingsIndex.h"

#include "TextTools.h"

uint32_t SettingsIndex::ParseId(const std::string& key)
{
    size_t i = 0;
    while (i < key.size() && TextTools::IsBlank(key[i])) ++i;
    uint64_t id = 0;
    bool digits = false;
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
        id = id * 10 + static_cast<uint64_t>(key[i] - '0');
        // Checked at every digit, so the 64-bit sum cannot overflow; 4294967296 already gives 0,
        // the same answer as no digits.
        if (id > UINT32_MAX) return 0;
        digits = true;
    }
    return digits ? static_cast<uint32_t>(id) : 0;
}

std::string SettingsIndex::TenDigits(uint32_t id)
{
    return TextTools::Format("%010u", static_cast<unsigned>(id));
}

void SettingsIndex::Read(TextFile& file, std::vector<SettingsIndexEntry>& entries)
{
    bool inClassIds = false;
    std::string line;
    std::string name;
    while (file.ReadLine(line)) {
        if (TextTools::IniSectionHeaderName(line, name)) {
            inClassIds = TextTools::EqualsNoCase(name, "CLASSID");
            continue;
        }
        if (!inClassIds) continue;
        // Cut before the '=' is looked for, so a line commented out whole adds no entry.
        const size_t comment = line.find(';');
        if (comment != std::string::npos) line.resize(comment);
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        SettingsIndexEntry entry;
        entry.Id = ParseId(TextTools::TrimRightSpaces(line.substr(0, equals)));
        // Split at commas, a run of them counting as one: the first two parts are the texts.
        // Blanks before a comment go with it, as the profile functions read the value.
        const std::string value = TextTools::TrimRightBlanks(TextTools::TrimLeftBlanks(line.substr(equals + 1)));
        std::vector<std::string> parts;
        size_t start = 0;
        // "a,,b,c" gives "a" and "b": the empty part is skipped and the rest ignored.
        while (start < value.size() && parts.size() < 2) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) comma = value.size();
            if (comma > start) parts.push_back(value.substr(start, comma - start));
            start = comma + 1;
        }
        if (!parts.empty()) entry.First = parts[0];
        if (parts.size() > 1) {
            entry.Second = parts[1];
            entry.HasSecond = true;
        }
        entries.push_back(entry);
    }
}
