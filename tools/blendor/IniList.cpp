#include "IniList.h"

#include "TextTools.h"

std::string IniList::SectionIndexKey(const std::string& section) { return TextTools::FoldAscii(section); }

std::string IniList::EntryIndexKey(const std::string& section, const std::string& key) {
  std::string indexKey = TextTools::FoldAscii(section);
  indexKey += '\0';  // cannot occur in a name: a zero byte ends the text
  indexKey += TextTools::FoldAscii(key);
  return indexKey;
}

void IniList::Clear() {
  Entries.clear();
  Sections.clear();
  KeyGroups.clear();
}

void IniList::Index(NodeRef node, bool atFront) {
  Chain& chain = Sections[SectionIndexKey(node->Entry.Section)];
  node->InSection = atFront ? chain.insert(chain.begin(), node) : chain.insert(chain.end(), node);
  std::vector<NodeRef>& group = KeyGroups[EntryIndexKey(node->Entry.Section, node->Entry.Key)];
  if (atFront)
    group.insert(group.begin(), node);
  else
    group.push_back(node);
}

void IniList::Append(IniEntry entry) {
  Entries.push_back(Node{std::move(entry), {}});
  Index(std::prev(Entries.end()), false);
}

void IniList::PushFront(IniEntry entry) {
  Entries.push_front(Node{std::move(entry), {}});
  Index(Entries.begin(), true);
}

void IniList::InsertIntoSection(IniEntry entry) {
  auto section = Sections.find(SectionIndexKey(entry.Section));
  if (section == Sections.end() || section->second.empty()) {
    Append(std::move(entry));
    return;
  }
  NodeRef after = std::next(section->second.back());
  NodeRef node = Entries.insert(after, Node{std::move(entry), {}});
  // It follows the section's last entry, so it is the new last one of its section and of
  // its key group (all of whose entries lie in this section).
  Index(node, false);
}

IniEntry* IniList::FindFirst(const std::string& section, const std::string& key) {
  auto group = KeyGroups.find(EntryIndexKey(section, key));
  if (group == KeyGroups.end() || group->second.empty()) return nullptr;
  return &group->second.front()->Entry;
}

bool IniList::Contains(const std::string& section, const std::string& key) const {
  auto group = KeyGroups.find(EntryIndexKey(section, key));
  return group != KeyGroups.end() && !group->second.empty();
}

void IniList::ForEach(const std::function<void(const IniEntry&)>& visit) const {
  for (const Node& node : Entries) visit(node.Entry);
}

void IniList::ForEachInSection(const std::string& section,
                               const std::function<void(const IniEntry&)>& visit) const {
  auto chain = Sections.find(SectionIndexKey(section));
  if (chain == Sections.end()) return;
  for (NodeRef node : chain->second) visit(node->Entry);
}

void IniList::ForEachWithKey(const std::string& section, const std::string& key,
                             const std::function<void(const IniEntry&)>& visit) const {
  auto group = KeyGroups.find(EntryIndexKey(section, key));
  if (group == KeyGroups.end()) return;
  for (NodeRef node : group->second) visit(node->Entry);
}

void IniList::RemoveSection(const std::string& section, const std::function<void(const IniEntry&)>& removed) {
  auto chain = Sections.find(SectionIndexKey(section));
  if (chain == Sections.end()) return;
  for (NodeRef node : chain->second) {
    removed(node->Entry);
    KeyGroups.erase(EntryIndexKey(node->Entry.Section, node->Entry.Key));
    Entries.erase(node);
  }
  Sections.erase(chain);
}

void IniList::RemoveEntry(const std::string& section, const std::string& key) {
  auto group = KeyGroups.find(EntryIndexKey(section, key));
  if (group == KeyGroups.end()) return;
  auto chain = Sections.find(SectionIndexKey(section));
  for (NodeRef node : group->second) {
    chain->second.erase(node->InSection);
    Entries.erase(node);
  }
  KeyGroups.erase(group);
  if (chain->second.empty()) Sections.erase(chain);
}
