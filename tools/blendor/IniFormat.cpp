#include "IniFormat.h"

#include "TextTools.h"

IniEntry IniFormat::ParseLine(std::string_view line, const std::string& section)
{
    IniEntry entry;
    entry.Section = section;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        entry.Key.assign(line);
    } else {
        // Trimmed in place: this runs once for every line of every file merged.
        size_t keyEnd = equals;
        while (keyEnd > 0 && line[keyEnd - 1] == ' ') --keyEnd;
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && TextTools::IsBlank(line[valueStart])) ++valueStart;
        entry.Key.assign(line.substr(0, keyEnd));
        entry.Value.assign(line.substr(valueStart));
        entry.Equals = true;
    }
    return entry;
}

void IniFormat::Load(TextFile& file, IniList& list)
{
    list.Reserve(list.Size() + file.LinesAhead());
    std::string section;
    std::string_view line;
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
    // One walk over the entries: the section-less ones go to the head, the others with
    // their headers to the body, which then follows the head.
    std::string head = mark ? TextFile::kMark : "";
    std::string body;
    bool headerWritten = false;
    std::string lastHeader;
    list.ForEach([&](const IniEntry& entry) {
        if (entry.Section.empty()) {
            RenderEntry(entry, head);
            return;
        }
        if (!headerWritten || entry.Section != lastHeader) {
            body += "\r\n[";
            body += entry.Section;
            body += "]\r\n";
            lastHeader = entry.Section;
            headerWritten = true;
        }
        RenderEntry(entry, body);
    });
    if (head.empty()) return body;
    head += body;
    return head;
}
