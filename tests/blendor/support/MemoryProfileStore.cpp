/*
 * Makes one change to an INI file held in memory: the bytes are decoded to UTF-8 and split into
 * lines, one place is edited, and the lines are joined, encoded as before and handed to
 * ChangeWhole. Section, key and value are decoded as well, so all comparing is done in UTF-8.
 * Deleting something that is not there returns 0 before anything is written, and so takes no step
 * of the file system.
 */
#include "MemoryProfileStore.h"

#include "IniModel.h"

namespace {
bool SameName(const std::string& a, const std::string& b)
{
    return model::Fold(model::Name(a)) == model::Fold(model::Name(b));
}

std::string FromAnsi(const std::string& ansi)
{
    std::string utf8;
    model::Decode(ansi, model::Encoding::Ansi, utf8);
    return utf8;
}

// A line without '=' comes back whole, as find then gives npos, so it can match a key too.
std::string KeyOf(const std::string& line)
{
    return line.substr(0, line.find('='));
}
} // namespace

uint32_t MemoryProfileStore::Change(const std::string& section, const std::string* key, const std::string* value,
                                    const std::string& file)
{
    if (Failure != 0 || !Files) return Failure;
    // The file's text in its own encoding (a new file is ANSI); the names and the value in
    // Windows-1252, as the ANSI profile functions take them.
    auto found = Files->Files.find(file);
    model::Encoding encoding = model::Encoding::Ansi;
    std::string text;
    if (found != Files->Files.end()) {
        encoding = model::EncodingOf(found->second);
        if (!model::Decode(found->second, encoding, text)) text.clear();
    }
    std::vector<std::string> lines = model::Lines(text);
    const std::string sectionText = FromAnsi(section);
    const std::string keyText = key ? FromAnsi(*key) : std::string();
    const std::string valueText = value ? FromAnsi(*value) : std::string();

    // The first section of the name: its header line and the end of its lines.
    size_t header = lines.size();
    std::string name;
    for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
        if (model::Header(lines[i], name) && SameName(name, sectionText)) header = i;
    // An index equal to the end of its range means "not found". For a missing section end stays at
    // header, so the key search below has no lines to visit.
    size_t end = header;
    if (header < lines.size())
        for (end = header + 1; end < lines.size() && !model::Header(lines[end], name);) ++end;

    if (!key) {
        if (header == lines.size()) return 0;
        lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(end));
    } else {
        size_t at = end;
        for (size_t i = header + 1; i < end && at == end; ++i)
            if (SameName(KeyOf(lines[i]), keyText)) at = i;
        if (!value) {
            if (at == end) return 0;
            lines.erase(lines.begin() + static_cast<long>(at));
        } else if (at < end) {
            lines[at] = model::Trim(KeyOf(lines[at])) + "=" + valueText; // the file's spelling of the key
        } else if (header < lines.size()) {
            // The new line goes directly before the next header, after any blank lines: with
            // "[A]", "x=1", "", "[B]" end is 3, and the key lands between the blank line and [B].
            lines.insert(lines.begin() + static_cast<long>(end), keyText + "=" + valueText);
        } else {
            lines.push_back("[" + sectionText + "]");
            lines.push_back(keyText + "=" + valueText);
        }
    }
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
    uint32_t error = 0;
    return Files->ChangeWhole(file, model::Encode(text, encoding), error) ? 0 : error;
}
