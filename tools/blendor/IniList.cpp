/*
 * Keeps INI entries in file order and finds them by section and key without searching the whole
 * list. NewNode puts an entry into the next place of the blocks and links it into list order;
 * Index then adds it to its section's chain and, through IndexKey, to the chain of its key.
 * Removal takes a node out of the chains but leaves it in its block until Clear. FindSection
 * leaves the folded name and its result in the LastSection members, which SectionOf and both
 * removals rely on right after a lookup.
 */
#include "IniList.h"

#include <new>

#include "TextTools.h"

namespace {

constexpr uint32_t kFreeSlot = 0;
constexpr uint32_t kRemovedSlot = 1;

} // namespace

uint32_t IniList::KeyHash(const std::string& key)
{
    uint32_t hash = 2166136261u; // FNV-1a over the folded key without its blanks
    for (char c : TextTools::TrimName(key)) {
        hash ^= static_cast<unsigned char>(TextTools::FoldAscii(c));
        hash *= 16777619u;
    }
    // A hash of 0 or 1 becomes 2 or 3, since those values mark slots that hold no key; a collision
    // this adds is settled by the name comparison.
    return hash <= kRemovedSlot ? hash + 2 : hash;
}

IniList::~IniList()
{
    Clear();
}

void IniList::Clear()
{
    // The blocks are raw bytes, so freeing them runs no destructor; removed nodes are counted too,
    // since Unlink leaves them alive.
    for (uint32_t node = 0; node < NodeCount; ++node) At(node).~Node();
    Blocks.clear();
    NodeCount = 0;
    KeysIndexed = 0;
    Head = Tail = kNone;
    Count = 0;
    Sections.clear();
    ForgetSections();
}

void IniList::Reserve(size_t entries)
{
    Blocks.reserve((entries >> kBlockBits) + 1);
}

// Tries the bytes last asked for, then the folded name, then the map. A miss returns null but
// leaves the folded name in LastSectionName, which SectionOf takes as the new map key. The pointer
// kept stays valid while sections are added, since the map does not move its elements.
IniList::Section* IniList::FindSection(const std::string& section) const
{
    // Entries come section by section, spelled alike: the bytes as asked last time first.
    if (LastSection && section == LastSectionAsked) return LastSection;
    const std::string_view name = TextTools::TrimName(section);
    bool same = LastSection && LastSectionName.size() == name.size();
    for (size_t i = 0; same && i < name.size(); ++i) same = LastSectionName[i] == TextTools::FoldAscii(name[i]);
    LastSectionAsked = section;
    if (same) return LastSection;
    LastSectionName.assign(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) LastSectionName[i] = TextTools::FoldAscii(name[i]);
    auto found = Sections.find(LastSectionName);
    // A miss is not kept: the name may be added next.
    LastSection = found == Sections.end() ? nullptr : const_cast<Section*>(&found->second);
    return LastSection;
}

IniList::Section& IniList::SectionOf(const std::string& section)
{
    if (Section* found = FindSection(section)) return *found;
    LastSection = &Sections[LastSectionName];
    return *LastSection;
}

void IniList::ForgetSections()
{
    LastSection = nullptr;
    LastSectionName.clear();
    LastSectionAsked.clear();
}

const IniList::KeySlot* IniList::FindKey(const Section& section, const std::string& key) const
{
    if (section.Keys.empty()) return nullptr;
    const uint32_t hash = KeyHash(key);
    const size_t mask = section.Keys.size() - 1;
    // Probes slot by slot with wrap-around: in a table of 16, hash 47 starts at slot 15 and goes
    // on at 0. A removed slot is passed over, since no key hashes to 1.
    for (size_t i = hash & mask; section.Keys[i].Hash != kFreeSlot; i = (i + 1) & mask) {
        const KeySlot& slot = section.Keys[i];
        if (slot.Hash == hash && TextTools::SameName(At(slot.Keys.First).Key, key)) return &slot;
    }
    return nullptr;
}

IniList::KeySlot* IniList::FindKey(const std::string& section, const std::string& key) const
{
    // Before FindSection, since indexing looks up sections itself and could leave LastSection on
    // another one; RemoveEntry reads it after this call.
    IndexKeys();
    const Section* found = FindSection(section);
    return found ? const_cast<KeySlot*>(FindKey(*found, key)) : nullptr;
}

// Moves the live slots to a fresh table by their stored hashes, without reading a key again.
// Removed slots are dropped, so a rebuild at the same size also gains room.
void IniList::Rehash(Section& section, size_t size)
{
    std::vector<KeySlot> old(size);
    old.swap(section.Keys);
    const size_t mask = size - 1;
    size_t live = 0;
    for (const KeySlot& slot : old) {
        if (slot.Hash <= kRemovedSlot) continue;
        size_t i = slot.Hash & mask;
        while (section.Keys[i].Hash != kFreeSlot) i = (i + 1) & mask;
        section.Keys[i] = slot;
        ++live;
    }
    section.KeySlotsTaken = live;
}

IniList::KeySlot& IniList::KeySlotFor(Section& section, const std::string& key)
{
    // At most seven in ten slots taken, so that every probe ends at a free one soon.
    if ((section.KeySlotsTaken + 1) * 10 > section.Keys.size() * 7) {
        // A table of 16 takes 11 keys; for the twelfth, 12 * 10 exceeds 16 * 7. With 11 live it
        // grows to 32, with 3 live and 8 removed it is rebuilt at 16.
        size_t live = 0;
        for (const KeySlot& slot : section.Keys) live += slot.Hash > kRemovedSlot;
        // Twice the room, or the same room without the removed slots when few are in use.
        const size_t size = section.Keys.size();
        Rehash(section, size == 0 ? 16 : (live * 4 > size ? size * 2 : size));
    }
    const uint32_t hash = KeyHash(key);
    const size_t mask = section.Keys.size() - 1;
    KeySlot* removed = nullptr;
    size_t i = hash & mask;
    for (; section.Keys[i].Hash != kFreeSlot; i = (i + 1) & mask) {
        KeySlot& slot = section.Keys[i];
        if (slot.Hash == kRemovedSlot) {
            // Kept for reuse, but the probe goes on to a free slot: the key may lie further along.
            if (!removed) removed = &slot;
            continue;
        }
        if (slot.Hash == hash && TextTools::SameName(At(slot.Keys.First).Key, key)) return slot;
    }
    KeySlot& slot = removed ? *removed : section.Keys[i];
    if (!removed) ++section.KeySlotsTaken;
    slot.Hash = hash;
    slot.Keys = Span();
    return slot;
}

// Takes the nodes by number, the order they came in. It has to run before a node is put in front
// or removed: the loop links at the chain's end and does not know of removals.
void IniList::IndexKeys() const
{
    // Only the index is built here, which no caller sees change.
    IniList& self = const_cast<IniList&>(*this);
    while (self.KeysIndexed < NodeCount) self.IndexKey(self.KeysIndexed++, false);
}

void IniList::IndexKey(uint32_t node, bool atFront)
{
    const IniEntry& entry = At(node);
    Span& keys = KeySlotFor(SectionOf(entry.Section), entry.Key).Keys;
    if (atFront) {
        At(node).NextWithKey = keys.First;
        if (keys.First == kNone) keys.Last = node;
        keys.First = node;
    } else {
        if (keys.Last != kNone)
            At(keys.Last).NextWithKey = node;
        else
            keys.First = node;
        keys.Last = node;
    }
}

uint32_t IniList::NewNode(uint32_t before, IniEntry entry)
{
    const uint32_t node = NodeCount;
    if ((node >> kBlockBits) == Blocks.size()) Blocks.emplace_back(new NodeStorage[size_t(1) << kBlockBits]);
    const uint32_t prev = before == kNone ? Tail : At(before).Prev;
    // Made in place: a block's memory is written once, when its nodes come.
    new (&Blocks[node >> kBlockBits][node & ((1u << kBlockBits) - 1)]) Node(std::move(entry), prev, before);
    ++NodeCount;
    if (prev != kNone)
        At(prev).Next = node;
    else
        Head = node;
    if (before != kNone)
        At(before).Prev = node;
    else
        Tail = node;
    ++Count;
    return node;
}

// Takes the node out of list order only; its own links and contents stay, so a walk along the
// section or key chain can go on from it.
void IniList::Unlink(uint32_t node)
{
    Node& n = At(node);
    if (n.Prev != kNone)
        At(n.Prev).Next = n.Next;
    else
        Head = n.Next;
    if (n.Next != kNone)
        At(n.Next).Prev = n.Prev;
    else
        Tail = n.Prev;
    --Count;
}

void IniList::Index(uint32_t node, bool atFront)
{
    Span& chain = SectionOf(At(node).Section).Entries;
    Node& n = At(node);
    if (atFront) {
        n.NextInSection = chain.First;
        if (chain.First != kNone)
            At(chain.First).PrevInSection = node;
        else
            chain.Last = node;
        chain.First = node;
    } else {
        n.PrevInSection = chain.Last;
        if (chain.Last != kNone)
            At(chain.Last).NextInSection = node;
        else
            chain.First = node;
        chain.Last = node;
    }
    // Until the keys are indexed, entries only come at the end, in list order, as the key
    // chains need them.
    if (KeysIndexed == node) {
        ++KeysIndexed;
        IndexKey(node, atFront);
    }
}

void IniList::Append(IniEntry entry)
{
    Index(NewNode(kNone, std::move(entry)), false);
}

void IniList::PushFront(IniEntry entry)
{
    // Has to come first: catching up later would put this node at the end of its key's chain
    // instead of the front.
    IndexKeys();
    Index(NewNode(Head, std::move(entry)), true);
}

void IniList::InsertIntoSection(IniEntry entry)
{
    IndexKeys();
    const Section* section = FindSection(entry.Section);
    // The removals erase an emptied section, so one found here has a last entry. With a1, a2, b1
    // in sections A, A, B, a new entry of A goes before b1.
    if (!section) {
        Append(std::move(entry));
        return;
    }
    // Directly after the section's last entry: the new last one of its section, and of its
    // key (whose entries all lie in this section).
    Index(NewNode(At(section->Entries.Last).Next, std::move(entry)), false);
}

const std::string* IniList::SectionSpelling(const std::string& section) const
{
    const Section* found = FindSection(section);
    return found && found->Entries.Last != kNone ? &At(found->Entries.Last).Section : nullptr;
}

// The pointer stays good until Clear, since nodes neither move nor die before. Only Value and
// Equals may be changed through it: the index goes by Section and Key.
IniEntry* IniList::FindFirst(const std::string& section, const std::string& key)
{
    const KeySlot* slot = FindKey(section, key);
    return slot ? &At(slot->Keys.First) : nullptr;
}

bool IniList::Contains(const std::string& section, const std::string& key) const
{
    return FindKey(section, key) != nullptr;
}

void IniList::ForEach(const std::function<void(const IniEntry&)>& visit) const
{
    for (uint32_t node = Head; node != kNone; node = At(node).Next) visit(At(node));
}

void IniList::ForEachInSection(const std::string& section, const std::function<void(const IniEntry&)>& visit) const
{
    const Section* found = FindSection(section);
    if (!found) return;
    for (uint32_t node = found->Entries.First; node != kNone; node = At(node).NextInSection) visit(At(node));
}

void IniList::ForEachWithKey(const std::string& section, const std::string& key,
                             const std::function<void(const IniEntry&)>& visit) const
{
    const KeySlot* slot = FindKey(section, key);
    if (!slot) return;
    for (uint32_t node = slot->Keys.First; node != kNone; node = At(node).NextWithKey) visit(At(node));
}

void IniList::RemoveSection(const std::string& section, const std::function<void(const IniEntry&)>& removed)
{
    IndexKeys();
    const Section* found = FindSection(section);
    if (!found) return;
    // Every entry of its keys lies in the section: its key table goes with it.
    for (uint32_t node = found->Entries.First; node != kNone; node = At(node).NextInSection) {
        // The callback must not look up other names in this list: that would change
        // LastSectionName, by which the section is erased below.
        removed(At(node));
        Unlink(node);
    }
    Sections.erase(LastSectionName);
    ForgetSections();
}

void IniList::RemoveEntry(const std::string& section, const std::string& key)
{
    KeySlot* slot = FindKey(section, key);
    if (!slot) return;
    Span& span = LastSection->Entries; // FindKey found the section
    for (uint32_t node = slot->Keys.First; node != kNone; node = At(node).NextWithKey) {
        Node& n = At(node);
        if (n.PrevInSection != kNone)
            At(n.PrevInSection).NextInSection = n.NextInSection;
        else
            span.First = n.NextInSection;
        if (n.NextInSection != kNone)
            At(n.NextInSection).PrevInSection = n.PrevInSection;
        else
            span.Last = n.PrevInSection;
        Unlink(node);
    }
    // Not set free: a probe for a key stored beyond this slot would stop here and miss it.
    slot->Hash = kRemovedSlot;
    // No section is kept without entries, since InsertIntoSection reads the last one unchecked.
    if (span.First == kNone) {
        Sections.erase(LastSectionName);
        ForgetSections();
    }
}
