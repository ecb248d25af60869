// The in-memory form of a cached object (`sob`) and of its properties (`PropertyNode`,
// `PropertyRecord`).
//
// Ownership: the object cache (object_cache.h) creates and destroys every `sob`; a `sob` owns
// its property nodes (the three lists below), its two cell pools and the nodes' own pools.
// Nobody else frees any of them.
//
// Invariants:
//  1. A `sob` is in the cache's recency list and holds an `Hsob` slot (`hsob_slot` >= 0) from
//     the moment the cache enters it until it is swapped out; only then is it destroyed.
//  2. The low three bits of `flags` are the save state (object_model.h); the high 16 bits are a
//     copy of the world flags, refreshed on every lookup; bit 0x2000 marks the record in use for
//     the current pass, and a record in use is never chosen for swapping.
//  3. A node is either unparsed (`parsed` false: `text` holds its stored text, `rec.first` and
//     `rec.second` are null) or parsed (`text` is empty; its values live in the object's pool
//     for its kind, kObjectPool for slots and kObjectPoolLarge for methods, or in the node's
//     own pool `image` when the node is compiled).
//  4. `charged_bytes` is what this record has added to the shared object-bytes counter for its
//     own memory (nodes, texts), in whole 512-byte units; it is taken back when the record dies.
//  5. `change_count` counts value cells written into the slot pool since it was last compacted.
//  6. `slot_index` and `method_index` answer name lookups in `slots` and `methods`; every
//     change of those lists' shape keeps them exact or drops them (prop_index.h).
//  7. While `kept_fathers` is set and its generation equals the tree's fathers generation
//     (tree_memo.h), its list is what the tree answers to request 90 for this object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pool.h"
#include "core/value.h"
#include "odb/cache/prop_index.h"
#include "odb/format/object_model.h"

namespace quarn {

// One slot or method: the name, the first value (slot definition or argument pattern), the
// kind (kKindSlot, kKindMethod) and the second value (slot value or body).
// A father of an object in its stored form: the name and world the tree gives for it.
struct Father {
  std::string name;
  std::string world;
};

// The fathers the tree gave for an object in one fathers generation (sob invariant 7). Kept
// outside the record, which stays within one 512-byte unit of the budget.
struct KeptFathers {
  uint64_t generation = 0;
  std::vector<Father> list;
};

struct PropertyRecord {
  char name[kNameBuffer] = {};
  Val* first = nullptr;
  int32_t kind = 0;
  Val* second = nullptr;
};

struct PropertyNode {
  int32_t version = 0;   // the undo step in which the node was written; 0 outside steps
  uint16_t flags = 0;    // kProp* bits
  bool parsed = false;
  std::string text;      // the stored text while unparsed (invariant 3)
  PropertyRecord rec;
  // Compiled nodes: the values' own pool and the first block of the image in the object file
  // (-1 while the image has not been written).
  std::unique_ptr<spkette> image;
  int32_t image_block = -1;
  PropertyNode* next = nullptr;
  PropertyNode* prev = nullptr;  // meaningful only while its list's index is valid (prop_index.h)
};

struct sob {
  int32_t hsob_slot = -1;
  char name[kNameBuffer] = {};
  char world[kWorldBuffer] = {};
  int32_t first_block = -1;  // first block of the stored form in the object file; -1: none
  int32_t last_block = -1;   // last block of that chain
  uint32_t flags = kSaveNew;
  uint64_t charged_bytes = 0;
  PropertyNode* lost = nullptr;     // versions replaced or deleted inside undoable steps
  PropertyNode* methods = nullptr;
  PropertyNode* slots = nullptr;
  // First blocks of compiled images that were replaced or decompiled; their chains are
  // released at the next write-back.
  std::vector<int32_t> released_images;
  spkette method_pool{nullptr, nullptr, nullptr, 0, kObjectPoolLarge, nullptr};
  spkette slot_pool{nullptr, nullptr, nullptr, 0, kObjectPool, nullptr};
  sob* next = nullptr;  // recency list, towards the tail (least recently used)
  sob* prev = nullptr;
  sob* name_next = nullptr;  // the cache's chain of records whose names share a bucket
  uint16_t change_count = 0;
  bool writable = true;  // false when its world's object file opened only for reading
  int32_t handle = 0;  // objref handle of this record (value.h invariant 3), 0 = none yet
  PropIndex slot_index;
  PropIndex method_index;
  // The located generation (tree_memo.h) in which refer_to last had this record's entry from
  // the tree, with the world flags it answered; 0: never.
  uint64_t located_in = 0;
  uint32_t located_flags = 0;
  std::unique_ptr<KeptFathers> kept_fathers;  // invariant 7; null: none kept
};

inline uint32_t save_state(const sob* s) { return s->flags & kObjSaveStateMask; }
inline bool is_deleted(const sob* s) {
  uint32_t st = save_state(s);
  return st == kSaveDeletedStored || st == kSaveDeletedNew;
}
inline bool in_use(const sob* s) { return (s->flags & kObjInUse) != 0; }

// The list head of a kind (kKindSlot or kKindMethod); null for any other kind.
inline PropertyNode** prop_list(sob* s, int kind) {
  if (kind == kKindSlot) return &s->slots;
  if (kind == kKindMethod) return &s->methods;
  return nullptr;
}
inline PropIndex* prop_index(sob* s, int kind) {
  if (kind == kKindSlot) return &s->slot_index;
  if (kind == kKindMethod) return &s->method_index;
  return nullptr;
}
inline spkette* prop_pool(sob* s, int kind) {
  return kind == kKindMethod ? &s->method_pool : &s->slot_pool;
}

}  // namespace quarn
