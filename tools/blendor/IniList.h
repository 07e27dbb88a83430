#pragma once
// The entries of an INI file in file order, indexed by section and by section plus key
// (ASCII letter case folded) so that a merge of large files stays linear.
//
// The merge only ever adds an entry whose section and key are not yet present, so each
// index bucket stays in list order by appending to it (or prepending for PushFront).

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "IniEntry.h"

class IniList {
public:
    IniList() = default;
    IniList(const IniList&) = delete;
    IniList& operator=(const IniList&) = delete;

    void Clear();
    bool Empty() const { return Entries.empty(); }
    size_t Size() const { return Entries.size(); }

    void Append(IniEntry entry);
    void PushFront(IniEntry entry);
    // Directly after the last entry of the same section, or at the end when there is none.
    void InsertIntoSection(IniEntry entry);

    // The first entry in list order with this section and key, or null.
    IniEntry* FindFirst(const std::string& section, const std::string& key);
    bool Contains(const std::string& section, const std::string& key) const;

    // Visits entries in list order.
    void ForEach(const std::function<void(const IniEntry&)>& visit) const;
    void ForEachInSection(const std::string& section, const std::function<void(const IniEntry&)>& visit) const;
    void ForEachWithKey(const std::string& section, const std::string& key,
                        const std::function<void(const IniEntry&)>& visit) const;

    // Remove and report the removed entries in list order.
    void RemoveSection(const std::string& section, const std::function<void(const IniEntry&)>& removed);
    void RemoveEntry(const std::string& section, const std::string& key);

private:
    struct Node;
    using NodeList = std::list<Node>;
    using NodeRef = NodeList::iterator; // Entries.end() stands for "none"
    struct Node {
        IniEntry Entry;
        NodeRef PrevInSection;
        NodeRef NextInSection;
        NodeRef NextWithKey;
    };
    struct Span { // first and last node of a section or of a key, in list order
        NodeRef First;
        NodeRef Last;
    };

    static std::string SectionIndexKey(const std::string& section);
    static std::string EntryIndexKey(const std::string& section, const std::string& key);
    NodeRef None() { return Entries.end(); }
    NodeRef NewNode(NodeRef before, IniEntry entry);
    void Index(NodeRef node, bool atFront);

    NodeList Entries;
    std::unordered_map<std::string, Span> Sections;  // folded section
    std::unordered_map<std::string, Span> KeyGroups; // folded section '\0' folded key
    Span* LastSection = nullptr;                     // the span of LastSectionKey; null after erasing any
    std::string LastSectionKey;
};
