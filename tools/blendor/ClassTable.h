#pragma once
// The classes of one class table file in ascending ID order, with the comments of its
// "[CLASSID]" section attached to class IDs. IDs 0 to 50 are reserved: they always exist,
// carry no texts and are never written as class lines.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "ClassRecord.h"

class ClassTable {
public:
    static constexpr uint32_t kLastReservedId = 50;

    ClassTable();

    // False (and the table unchanged) when the ID is taken already: the first class counts.
    bool Insert(const ClassRecord& record);
    ClassRecord* Find(uint32_t id);
    const std::map<uint32_t, ClassRecord>& Classes() const { return ById; }

    // The class of lowest ID that corresponds to the given one, or null.
    ClassRecord* FindCorresponding(const ClassRecord& record);
    // One above the highest ID; nothing when the highest possible ID is in use.
    std::optional<uint32_t> NextId() const;

    void AddComment(uint32_t id, const std::string& text) { CommentsById.emplace(id, text); }
    // Adds the comment unless the ID holds one with the same text (ASCII letter case ignored).
    void CarryComment(uint32_t id, const std::string& text);
    const std::multimap<uint32_t, std::string>& Comments() const { return CommentsById; }

private:
    // Texts are read left to right (no empty text before a filled one), so two classes
    // correspond exactly when their case-folded texts are equal: one lookup, not a scan.
    static std::string TextKey(const ClassRecord& record);

    std::map<uint32_t, ClassRecord> ById;
    std::unordered_map<std::string, uint32_t> LowestIdByTexts;
    std::multimap<uint32_t, std::string> CommentsById;
};
