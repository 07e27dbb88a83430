/*
 * Keeps classes by ID and, beside them, an index from folded texts to the lowest ID with these
 * texts. Insert keeps both in step; texts changed later through a pointer from Find would leave
 * the index stale.
 */
#include "ClassTable.h"

#include "TextTools.h"

ClassTable::ClassTable()
{
    // These entries also keep the map from ever being empty, which NextId relies on, and make 51
    // the lowest ID it can give.
    for (uint32_t id = 0; id <= kLastReservedId; ++id) {
        ClassRecord reserved;
        reserved.Id = id;
        Insert(reserved);
    }
}

std::string ClassTable::TextKey(const ClassRecord& record)
{
    // Texts "Notepad" and "Edit" give '2', "notepad", a zero byte, "edit", a zero byte. The zero
    // bytes keep "ab","c" apart from "a","bc".
    std::string key(1, static_cast<char>('0' + record.Specificity()));
    key += TextTools::FoldAscii(record.Name);
    key += '\0';
    key += TextTools::FoldAscii(record.Second);
    key += '\0';
    key += TextTools::FoldAscii(record.Third);
    return key;
}

bool ClassTable::Insert(const ClassRecord& record)
{
    if (!ById.emplace(record.Id, record).second) return false;
    auto indexed = LowestIdByTexts.emplace(TextKey(record), record.Id);
    // Classes may arrive in any ID order, so a lower ID with the same texts replaces the indexed
    // one.
    if (!indexed.second && record.Id < indexed.first->second) indexed.first->second = record.Id;
    return true;
}

ClassRecord* ClassTable::Find(uint32_t id)
{
    auto found = ById.find(id);
    return found == ById.end() ? nullptr : &found->second;
}

ClassRecord* ClassTable::FindCorresponding(const ClassRecord& record)
{
    auto found = LowestIdByTexts.find(TextKey(record));
    if (found == LowestIdByTexts.end()) return nullptr;
    ClassRecord* candidate = Find(found->second);
    return candidate && candidate->CorrespondsTo(record) ? candidate : nullptr;
}

std::optional<uint32_t> ClassTable::NextId() const
{
    const uint32_t highest = ById.rbegin()->first;
    if (highest == UINT32_MAX) return std::nullopt;
    return highest + 1;
}

void ClassTable::CarryComment(uint32_t id, const std::string& text)
{
    auto range = CommentsById.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (TextTools::EqualsNoCase(it->second, text)) return;
    CommentsById.emplace(id, text);
}
