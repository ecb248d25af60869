// The property index of a cached object: for each of its two property lists (slots, methods) a
// hash from property name to node, and back links (`PropertyNode::prev`), so that finding a
// property, moving it to the front of its list and unlinking it cost the same whatever the
// number of properties.
//
// The lists themselves stay what they are (singly linked through `next`, most recently used
// first, in the order the stored form writes them); the index only answers faster what a walk
// of the list would answer:
//  1. While `valid`, the map holds every name of the list with the number of nodes of that name
//     (`count`) and, when the count is 1, that node; `prev` of every node of the list is its
//     predecessor (null for the head). A name held by several nodes is answered by walking the
//     list, so the position hint decides among them exactly as without the index.
//  2. Every change of a list's shape goes through the operations below, or is followed by
//     `prop_lists_changed`, which drops the index; the next lookup rebuilds it from the list.
//  3. The index belongs to its `sob` and dies with it (swap-out, close, deletion); a reloaded
//     object starts without one.
//  4. While `valid`, `name_bits` has the bit of every name the map holds (prop_name_bit, from
//     its first two characters); a name whose bit is clear is missing without hashing it. Bits
//     of names no longer held may stay set until the next rebuild.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/text_hash.h"

namespace quarn {

struct PropertyNode;
struct sob;

using PropNameHash = TextHash;

struct PropIndex {
  struct Entry {
    PropertyNode* node = nullptr;  // the only node of the name (count 1); else null
    uint32_t count = 0;
  };
  bool valid = false;
  uint64_t name_bits = 0;
  std::unordered_map<std::string, Entry, PropNameHash, std::equal_to<>> names;
};

// The bit of `name` in `PropIndex::name_bits` (invariant 4).
inline uint64_t prop_name_bit(const char* name) {
  auto c0 = static_cast<unsigned char>(name[0]);
  unsigned c1 = c0 == 0 ? 0u : static_cast<unsigned char>(name[1]);
  return uint64_t{1} << ((c0 * 5u + c1 * 3u) & 63u);
}

// The node named `name` in list `kind` of `s`, searched from `start` round to it: the same
// node as a walk of the list would give. Null when there is none.
PropertyNode* prop_find(sob* s, int kind, const char* name, PropertyNode* start);

// List surgery that keeps the index exact (it is rebuilt lazily when it was dropped).
void prop_push_front(sob* s, int kind, PropertyNode* n);
void prop_unlink(sob* s, int kind, PropertyNode* n);
void prop_move_to_front(sob* s, int kind, PropertyNode* n);
// `fresh` (same name) takes the place of `old`, which leaves the list.
void prop_replace(sob* s, int kind, PropertyNode* old, PropertyNode* fresh);

// True when `n` is the only node of its name in list `kind` of `s`: a lookup of that name
// answers it wherever the search starts.
bool prop_only_of_its_name(sob* s, int kind, const PropertyNode* n);

// To be called after a list was edited directly (through `next`): drops both indexes.
void prop_lists_changed(sob* s);

// For tests: true when the index of list `kind` is dropped or agrees with the list.
bool prop_index_consistent(sob* s, int kind);

}  // namespace quarn
