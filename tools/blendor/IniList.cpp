#include "IniList.h"

#include "TextTools.h"

std::string IniList::SectionIndexKey(const std::string& section)
{
    return TextTools::FoldAscii(section);
}

std::string IniList::EntryIndexKey(const std::string& section, const std::string& key)
{
    std::string indexKey = TextTools::FoldAscii(section);
    indexKey += '\0'; // cannot occur in a name: a zero byte ends the text
    indexKey += TextTools::FoldAscii(key);
    return indexKey;
}

void IniList::Clear()
{
    Entries.clear();
    Sections.clear();
    KeyGroups.clear();
    LastSection = nullptr;
}

IniList::NodeRef IniList::NewNode(NodeRef before, IniEntry entry)
{
    return Entries.insert(before, Node{std::move(entry), None(), None(), None()});
}

void IniList::Index(NodeRef node, bool atFront)
{
    // The entry's index key begins with its folded section: both folded in one pass.
    const std::string& sectionName = node->Entry.Section;
    const std::string& keyName = node->Entry.Key;
    std::string indexKey(sectionName.size() + 1 + keyName.size(), '\0');
    for (size_t i = 0; i < sectionName.size(); ++i) indexKey[i] = TextTools::FoldAscii(sectionName[i]);
    for (size_t i = 0; i < keyName.size(); ++i) indexKey[sectionName.size() + 1 + i] = TextTools::FoldAscii(keyName[i]);
    // Entries come section by section: the last section's span is kept at hand.
    if (!LastSection || LastSectionKey.size() != sectionName.size() ||
        indexKey.compare(0, sectionName.size(), LastSectionKey) != 0) {
        LastSectionKey.assign(indexKey, 0, sectionName.size());
        LastSection = &Sections.try_emplace(LastSectionKey, Span{None(), None()}).first->second;
    }
    Span& chain = *LastSection;
    auto group = KeyGroups.try_emplace(std::move(indexKey), Span{None(), None()}).first;
    Span& keys = group->second;
    if (atFront) {
        node->NextInSection = chain.First;
        if (chain.First != None())
            chain.First->PrevInSection = node;
        else
            chain.Last = node;
        chain.First = node;
        node->NextWithKey = keys.First;
        if (keys.First == None()) keys.Last = node;
        keys.First = node;
    } else {
        node->PrevInSection = chain.Last;
        if (chain.Last != None())
            chain.Last->NextInSection = node;
        else
            chain.First = node;
        chain.Last = node;
        if (keys.Last != None())
            keys.Last->NextWithKey = node;
        else
            keys.First = node;
        keys.Last = node;
    }
}

void IniList::Append(IniEntry entry)
{
    Index(NewNode(Entries.end(), std::move(entry)), false);
}

void IniList::PushFront(IniEntry entry)
{
    Index(NewNode(Entries.begin(), std::move(entry)), true);
}

void IniList::InsertIntoSection(IniEntry entry)
{
    auto section = Sections.find(SectionIndexKey(entry.Section));
    if (section == Sections.end()) {
        Append(std::move(entry));
        return;
    }
    // Directly after the section's last entry: the new last one of its section, and of its
    // key (whose entries all lie in this section).
    Index(NewNode(std::next(section->second.Last), std::move(entry)), false);
}

IniEntry* IniList::FindFirst(const std::string& section, const std::string& key)
{
    auto group = KeyGroups.find(EntryIndexKey(section, key));
    return group == KeyGroups.end() ? nullptr : &group->second.First->Entry;
}

bool IniList::Contains(const std::string& section, const std::string& key) const
{
    return KeyGroups.count(EntryIndexKey(section, key)) > 0;
}

void IniList::ForEach(const std::function<void(const IniEntry&)>& visit) const
{
    for (const Node& node : Entries) visit(node.Entry);
}

void IniList::ForEachInSection(const std::string& section, const std::function<void(const IniEntry&)>& visit) const
{
    auto chain = Sections.find(SectionIndexKey(section));
    if (chain == Sections.end()) return;
    for (NodeRef node = chain->second.First; node != Entries.end(); node = node->NextInSection) visit(node->Entry);
}

void IniList::ForEachWithKey(const std::string& section, const std::string& key,
                             const std::function<void(const IniEntry&)>& visit) const
{
    auto group = KeyGroups.find(EntryIndexKey(section, key));
    if (group == KeyGroups.end()) return;
    for (NodeRef node = group->second.First; node != Entries.end(); node = node->NextWithKey) visit(node->Entry);
}

void IniList::RemoveSection(const std::string& section, const std::function<void(const IniEntry&)>& removed)
{
    auto chain = Sections.find(SectionIndexKey(section));
    if (chain == Sections.end()) return;
    for (NodeRef node = chain->second.First; node != None();) {
        NodeRef next = node->NextInSection;
        removed(node->Entry);
        // Every entry with this key lies in this section: the whole group goes.
        KeyGroups.erase(EntryIndexKey(node->Entry.Section, node->Entry.Key));
        Entries.erase(node);
        node = next;
    }
    Sections.erase(chain);
    LastSection = nullptr;
}

void IniList::RemoveEntry(const std::string& section, const std::string& key)
{
    auto group = KeyGroups.find(EntryIndexKey(section, key));
    if (group == KeyGroups.end()) return;
    auto chain = Sections.find(SectionIndexKey(section));
    Span& span = chain->second;
    for (NodeRef node = group->second.First; node != None();) {
        NodeRef next = node->NextWithKey;
        if (node->PrevInSection != None())
            node->PrevInSection->NextInSection = node->NextInSection;
        else
            span.First = node->NextInSection;
        if (node->NextInSection != None())
            node->NextInSection->PrevInSection = node->PrevInSection;
        else
            span.Last = node->PrevInSection;
        Entries.erase(node);
        node = next;
    }
    KeyGroups.erase(group);
    if (span.First == None()) {
        Sections.erase(chain);
        LastSection = nullptr;
    }
}
