#include "IniFormat.h"

#include "TextTools.h"

IniEntry IniFormat::ParseLine(const std::string& line, const std::string& section)
{
    IniEntry entry;
    entry.Section = section;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
        entry.Key = line;
    } else {
        // Trimmed in place: this runs once for every line of every file merged.
        size_t keyEnd = equals;
        while (keyEnd > 0 && line[keyEnd - 1] == ' ') --keyEnd;
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && TextTools::IsBlank(line[valueStart])) ++valueStart;
        entry.Key.assign(line, 0, keyEnd);
        entry.Value.assign(line, valueStart, std::string::npos);
        entry.Equals = true;
    }
    return entry;
}

void IniFormat::Load(TextFile& file, IniList& list)
{
    list.Reserve(list.Size() + file.LinesAhead());
    std::string section;
    std::string line;
    std::string name;
    while (file.ReadLine(line)) {
        // Only an empty first line gets here (the others vanish with the line ends before
        // them); as an entry it would add a blank line at every rewrite.
        if (line.empty()) continue;
        if (TextTools::IniSectionHeaderName(line, name)) {
            section = name;
            continue;
        }
        list.Append(ParseLine(line, section));
    }
}

namespace {
void RenderEntry(const IniEntry& entry, std::string& out)
{
    out += entry.Key;
    if (entry.Equals || !entry.Value.empty()) {
        out += '=';
        out += entry.Value;
    }
    out += "\r\n";
}
} // namespace

std::string IniFormat::Render(const IniList& list, bool mark)
{
    // Room for every line, headers counted generously, so the text is never copied to grow.
    size_t size = 3;
    list.ForEach(
        [&](const IniEntry& entry) { size += entry.Section.size() + entry.Key.size() + entry.Value.size() + 8; });
    std::string out = mark ? TextFile::kMark : "";
    out.reserve(size);
    list.ForEach([&](const IniEntry& entry) {
        if (entry.Section.empty()) RenderEntry(entry, out);
    });
    bool headerWritten = false;
    std::string lastHeader;
    list.ForEach([&](const IniEntry& entry) {
        if (entry.Section.empty()) return;
        if (!headerWritten || entry.Section != lastHeader) {
            out += "\r\n[";
            out += entry.Section;
            out += "]\r\n";
            lastHeader = entry.Section;
            headerWritten = true;
        }
        RenderEntry(entry, out);
    });
    return out;
}
