// The answers counter: one number that moves on every change of the database's state that can
// alter what a lookup through the structure store and the object cache answers, so that an
// answer remembered together with the counter's value (a record, a property node, a holder
// found by a search) is known to hold while the value is the same.
//
// Invariants (the counter grows by one on each of these, and on nothing a reader relies on
// staying put):
//  1. Every change of the structure store that may change any query's answer: each advance of
//     `tree_generation` (tree_memo.h), so arcs, objects, worlds, property names entered or
//     removed, the current world and its protection, init, open, load and close, and
//     tree_reset.
//  2. Every change of the shape of a cached record's property lists (prop_index.h): a property
//     added, unlinked, replaced by another node, put back by undo, the lists rebuilt or edited
//     directly. Moving a node to the front of its list does not count.
//  3. Every end of a cached record (swap-out, eviction, deletion, close, load, cache reset),
//     and every compaction of a record's slot pool.
//
// Hence, while the counter keeps the value it had when they were taken: a record pointer is
// still the cached record of its object; a property node is still in its record's list, and
// a lookup of its name there answers it again when it was the only node of that name; a holder
// search answers the same holder. Not covered, so checked by every user at every use: the flag
// bits of records and nodes (protection, private, alias, compiled, reference), the world flags'
// copy in a record, and the values a node holds (a property changed in place keeps its node).
//
// Undo roll-back is covered by (1) and (2): it puts properties back through the list
// operations and arcs and objects through tree requests.
#pragma once

#include <cstdint>

namespace quarn {

// Constant-initialised: no guard on the hot paths that read it.
inline uint64_t& answers_counter_value() {
  static uint64_t value = 1;
  return value;
}

inline uint64_t answers_counter() { return answers_counter_value(); }
inline void note_answers_changed() { ++answers_counter_value(); }

}  // namespace quarn
