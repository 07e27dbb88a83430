#pragma once
// The entries of an INI file in file order, indexed by section and by section plus key
// (ASCII letter case folded, blanks around the names left out, as the profile functions
// compare names) so that a merge of large files stays linear.
//
// Entries live in blocks of 512, in the order they came, linked into file order; an entry
// put before others (PushFront, InsertIntoSection) is linked there. A file read and
// written again is thus walked front to back, no entry costs an allocation of its own,
// and none is ever moved. Each section has a small open-addressing table of its keys,
// each slot holding the chain of one key's entries: a merge goes section by section, so
// the table it works on and the entries it compares stay at hand however large the file.
// The keys are indexed only once they are asked for (a source that is only walked never
// is).
//
// The merge only ever adds an entry whose section and key are not yet present, so each
// chain stays in list order by appending to it (or prepending for PushFront).

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "IniEntry.h"

class IniList {
public:
    IniList() = default;
    ~IniList();
    IniList(const IniList&) = delete;
    IniList& operator=(const IniList&) = delete;

    void Clear();
    bool Empty() const { return Count == 0; }
    size_t Size() const { return Count; }
    // Room for so many entries.
    void Reserve(size_t entries);

    void Append(IniEntry entry);
    void PushFront(IniEntry entry);
    // Directly after the last entry of the same section, or at the end when there is none.
    void InsertIntoSection(IniEntry entry);

    // The section's name as its last entry spells it (the header an entry inserted into the
    // section lands under), or null when there is none.
    const std::string* SectionSpelling(const std::string& section) const;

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
    static constexpr uint32_t kNone = UINT32_MAX;
    // Derived rather than holding the entry: the links then fill the entry's tail padding.
    struct Node : IniEntry {
        Node(IniEntry entry, uint32_t prev, uint32_t next)
            : IniEntry(std::move(entry)), Prev(prev), Next(next), PrevInSection(kNone), NextInSection(kNone),
              NextWithKey(kNone)
        {
        }
        uint32_t Prev;
        uint32_t Next;
        uint32_t PrevInSection;
        uint32_t NextInSection;
        uint32_t NextWithKey;
    };
    struct Span { // first and last node of a section or of a key, in list order
        uint32_t First = kNone;
        uint32_t Last = kNone;
    };
    // Hash 0 marks a free slot, 1 a slot whose key was removed.
    struct KeySlot {
        uint32_t Hash = 0;
        Span Keys;
    };
    struct Section {
        Span Entries;
        std::vector<KeySlot> Keys; // size a power of two, or empty
        size_t KeySlotsTaken = 0;  // free no more: in use or removed
    };

    static uint32_t KeyHash(const std::string& key);
    // The section's index, or null; the last one found is kept at hand.
    Section* FindSection(const std::string& section) const;
    Section& SectionOf(const std::string& section);
    void ForgetSections(); // after erasing any
    const KeySlot* FindKey(const Section& section, const std::string& key) const;
    KeySlot* FindKey(const std::string& section, const std::string& key) const;
    KeySlot& KeySlotFor(Section& section, const std::string& key);
    static void Rehash(Section& section, size_t size); // a power of two

    // Brings the key index up to date with every entry.
    void IndexKeys() const;
    void IndexKey(uint32_t node, bool atFront);
    // Links a new node into list order before the node at, or at the end.
    uint32_t NewNode(uint32_t before, IniEntry entry);
    void Index(uint32_t node, bool atFront);
    void Unlink(uint32_t node);

    static constexpr uint32_t kBlockBits = 9;
    // Room for a node, made only when the node comes.
    struct NodeStorage {
        alignas(Node) unsigned char Bytes[sizeof(Node)];
    };
    Node& At(uint32_t node)
    {
        return *std::launder(reinterpret_cast<Node*>(&Blocks[node >> kBlockBits][node & ((1u << kBlockBits) - 1)]));
    }
    const Node& At(uint32_t node) const
    {
        return *std::launder(
            reinterpret_cast<const Node*>(&Blocks[node >> kBlockBits][node & ((1u << kBlockBits) - 1)]));
    }

    std::vector<std::unique_ptr<NodeStorage[]>> Blocks;
    uint32_t NodeCount = 0;   // made, removed ones included
    uint32_t KeysIndexed = 0; // the first so many nodes are in the key index
    uint32_t Head = kNone;
    uint32_t Tail = kNone;
    size_t Count = 0;
    std::unordered_map<std::string, Section> Sections; // by folded name
    mutable Section* LastSection = nullptr;            // the section of LastSectionName
    mutable std::string LastSectionName;               // folded
    mutable std::string LastSectionAsked;              // as it was asked for
};
