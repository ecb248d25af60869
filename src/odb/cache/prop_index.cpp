/*
 * Finds, adds, removes, reorders and replaces the nodes of a record's property lists, with an
 * index by name so that long lists need not be walked. The linked list is the truth and the index
 * is derived from it: lookups, moves and replacements build it when it is not valid, while a push
 * or unlink on an unindexed list leaves it unbuilt. Back links can be relied on only while the
 * index is valid. Code that alters a list by other means must call prop_lists_changed afterwards,
 * or lookups answer from stale entries.
 */
#include "odb/cache/prop_index.h"

#include <cstring>

#include "odb/cache/answers_counter.h"
#include "odb/cache/sob.h"

namespace quarn {
namespace {

constexpr int kOnlyByWalk = 8;  // lists up to this long are walked rather than indexed

// The walk that the index stands for: from `start` (when it is in the list) to the end, then
// from the head round to `start`.
PropertyNode* walk_find(PropertyNode* list, PropertyNode* start, const char* name) {
  bool start_in_list = false;
  for (PropertyNode* n = list; n != nullptr && start != nullptr; n = n->next)
    if (n == start) {
      start_in_list = true;
      break;
    }
  PropertyNode* from = start_in_list ? start : list;
  for (PropertyNode* n = from; n != nullptr; n = n->next)
    if (std::strcmp(n->rec.name, name) == 0) return n;
  for (PropertyNode* n = list; n != from && n != nullptr; n = n->next)
    if (std::strcmp(n->rec.name, name) == 0) return n;
  return nullptr;
}

PropertyNode* only_node_named(PropertyNode* list, const char* name) {
  for (PropertyNode* n = list; n != nullptr; n = n->next)
    if (std::strcmp(n->rec.name, name) == 0) return n;
  return nullptr;
}

// Sets the back links in the same pass, since the linked helpers need them.
void rebuild(PropIndex& ix, PropertyNode* list) {
  ix.names.clear();
  ix.name_bits = 0;
  PropertyNode* before = nullptr;
  for (PropertyNode* n = list; n != nullptr; before = n, n = n->next) {
    n->prev = before;
    PropIndex::Entry& e = ix.names[n->rec.name];
    // A node is kept only while its name occurs once. For the names a, b, a the entry of a ends
    // with count 2 and a null node, which sends lookups to the walk.
    e.node = ++e.count == 1 ? n : nullptr;
    ix.name_bits |= prop_name_bit(n->rec.name);
  }
  ix.valid = true;
}

PropIndex& ready_index(sob* s, int kind) {
  PropIndex& ix = *prop_index(s, kind);
  if (!ix.valid) rebuild(ix, *prop_list(s, kind));
  return ix;
}

void add_name(PropIndex& ix, PropertyNode* n) {
  ix.name_bits |= prop_name_bit(n->rec.name);
  PropIndex::Entry& e = ix.names[n->rec.name];
  e.node = ++e.count == 1 ? n : nullptr;
}

// Leaves name_bits alone because another name may share the bit, so a set bit means only that the
// name may be present.
void drop_name(PropIndex& ix, PropertyNode* list, PropertyNode* n) {
  auto it = ix.names.find(std::string_view(n->rec.name));
  if (it == ix.names.end()) return;
  if (--it->second.count == 0) {
    ix.names.erase(it);
  } else if (it->second.count == 1) {
    it->second.node = only_node_named(list, n->rec.name);  // n is already out of the list
  }
}

// Unlinks n from a list whose back links are valid.
void unlink_linked(PropertyNode** list, PropertyNode* n) {
  if (n->prev != nullptr) n->prev->next = n->next;
  else if (*list == n) *list = n->next;
  if (n->next != nullptr) n->next->prev = n->prev;
  n->next = n->prev = nullptr;
}

void unlink_walk(PropertyNode** list, PropertyNode* node) {
  for (PropertyNode** p = list; *p != nullptr; p = &(*p)->next)
    if (*p == node) {
      *p = node->next;
      node->next = nullptr;
      return;
    }
}

void push_linked(PropertyNode** list, PropertyNode* n) {
  n->prev = nullptr;
  n->next = *list;
  if (*list != nullptr) (*list)->prev = n;
  *list = n;
}

}  // namespace

PropertyNode* prop_find(sob* s, int kind, const char* name, PropertyNode* start) {
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return nullptr;
  PropIndex& ix = ready_index(s, kind);
  // A clear bit proves that the name is absent and saves the hash lookup.
  if ((ix.name_bits & prop_name_bit(name)) == 0) return nullptr;
  auto it = ix.names.find(std::string_view(name));
  if (it == ix.names.end()) return nullptr;
  if (it->second.count == 1) return it->second.node;
  // Among duplicates the answer depends on start, so the index cannot give it.
  return walk_find(*list, start, name);
}

// True only when n itself is in the list and no other node has its name.
bool prop_only_of_its_name(sob* s, int kind, const PropertyNode* n) {
  PropertyNode** list = prop_list(s, kind);
  if (list == nullptr) return false;
  if (!prop_index(s, kind)->valid) {
    // A list without its index is a short one (lookups of long lists build it): a walk
    // answers without building it.
    int walked = 0;
    bool found = false;
    for (const PropertyNode* p = *list; p != nullptr; p = p->next) {
      if (++walked > kOnlyByWalk) break;
      if (std::strcmp(p->rec.name, n->rec.name) != 0) continue;
      if (p != n) return false;
      found = true;
    }
    // A list of 8 nodes ends with walked at 8 and is answered here; a ninth node makes it 9, and
    // the index decides.
    if (walked <= kOnlyByWalk) return found;
  }
  PropIndex& ix = ready_index(s, kind);
  auto it = ix.names.find(std::string_view(n->rec.name));
  return it != ix.names.end() && it->second.count == 1 && it->second.node == n;
}

void prop_push_front(sob* s, int kind, PropertyNode* n) {
  note_answers_changed();
  PropertyNode** list = prop_list(s, kind);
  PropIndex& ix = *prop_index(s, kind);
  if (!ix.valid) {
    // The back links are left unset here; rebuild sets them before they are used.
    n->next = *list;
    *list = n;
    return;
  }
  push_linked(list, n);
  add_name(ix, n);
}

void prop_unlink(sob* s, int kind, PropertyNode* n) {
  note_answers_changed();
  PropertyNode** list = prop_list(s, kind);
  PropIndex& ix = *prop_index(s, kind);
  if (!ix.valid) {
    unlink_walk(list, n);
    return;
  }
  // Unlinking comes first: when one of two equal names goes, drop_name searches the list for the
  // survivor and must not meet n.
  unlink_linked(list, n);
  drop_name(ix, *list, n);
}

void prop_move_to_front(sob* s, int kind, PropertyNode* n) {
  PropertyNode** list = prop_list(s, kind);
  if (*list == n) return;
  // Called for its effect on the list: unlink_linked needs the back links that a rebuild sets.
  ready_index(s, kind);
  unlink_linked(list, n);
  push_linked(list, n);
}

// Fresh takes over old's position and must bear the same name, because counts and name bits are
// not adjusted.
void prop_replace(sob* s, int kind, PropertyNode* old, PropertyNode* fresh) {
  note_answers_changed();
  PropertyNode** list = prop_list(s, kind);
  PropIndex& ix = ready_index(s, kind);
  fresh->prev = old->prev;
  fresh->next = old->next;
  if (old->prev != nullptr) old->prev->next = fresh;
  else *list = fresh;
  if (old->next != nullptr) old->next->prev = fresh;
  old->next = old->prev = nullptr;
  auto it = ix.names.find(std::string_view(fresh->rec.name));
  if (it != ix.names.end() && it->second.count == 1) it->second.node = fresh;
}

void prop_lists_changed(sob* s) {
  note_answers_changed();
  for (PropIndex* ix : {&s->slot_index, &s->method_index}) {
    ix->valid = false;
    ix->names.clear();
    ix->name_bits = 0;
  }
}

// An index that is not valid passes, as nothing is answered from it before a rebuild.
bool prop_index_consistent(sob* s, int kind) {
  PropIndex& ix = *prop_index(s, kind);
  if (!ix.valid) return true;
  std::unordered_map<std::string, uint32_t> counts;
  PropertyNode* before = nullptr;
  for (PropertyNode* n = *prop_list(s, kind); n != nullptr; before = n, n = n->next) {
    if (n->prev != before) return false;
    ++counts[n->rec.name];
  }
  // Equal sizes, with every listed name found below, mean that the index holds no name the list
  // lacks.
  if (counts.size() != ix.names.size()) return false;
  for (const auto& [name, count] : counts) {
    auto it = ix.names.find(std::string_view(name));
    if (it == ix.names.end() || it->second.count != count) return false;
    if (count == 1 && (it->second.node == nullptr || name != it->second.node->rec.name)) return false;
    if ((ix.name_bits & prop_name_bit(name.c_str())) == 0) return false;
  }
  return true;
}

}  // namespace quarn
