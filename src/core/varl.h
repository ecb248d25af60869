// Variable lists (`varl`): the bindings of pattern variables of one method activation or pass.
//
// Invariants:
//  1. Binding nodes and copies of bound values live in the list's two pools of kind -1, never in
//     the scratch pool, so rewinding scratch space never touches a binding. The exception: the
//     first kCallNodes binding nodes of a method call's list (mkvlist_for_call) are the record's
//     own `call_nodes`, while the internal trace is off and the node pool has no block yet.
//     kCallNodes is the number of nodes one block holds: the call nodes stand for the pool's
//     first block. When a node comes from the pool after fewer of them (the trace switched on
//     meanwhile), their places in that first block are taken first, with the trace held off as
//     it was when they were made; so the pool fills, and the internal trace shows its GETBLOCK
//     lines, exactly as for a list whose every node came from the pool. A node lives as long as
//     its list either way: until the list is released, when the record goes back to the free
//     chain.
//  2. A binding's value lies wholly in its own list's value pool (null while unbound) and is never
//     changed in place below its top-level cells: the chains of its lists may be shared with
//     other bindings of the same list and lent to copies elsewhere (pool.h, invariants 8 to 11),
//     so a change makes a new value instead. Reading a variable turns the value pool into a
//     lender. Replacing a value adds the old value's size to the list's garbage estimate `size`
//     (while it is at most 512); shared chains make it an overestimate.
//  5. A value pool is released or compacted whole; while copies elsewhere still point into it,
//     its blocks stay alive, detached, until the last of them goes (pool.h, invariant 10).
//  3. `Usedvlist` chains the lists in use, innermost first; the driver releases the whole chain
//     after every pass. Released `varl` records are reused before new ones are allocated.
//  4. Reorganisation never re-enters itself. When it runs inside an allocation (GETBLOCK at the
//     variable-list limit) the old value pools are retired, not released, because the caller may
//     be half way through building or copying a value in them; the next settling point (a
//     message send, the end of a pass) compacts those lists again and frees the retired blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"
#include "core/pool.h"
#include "core/value.h"
#include "core/varnames.h"

namespace quarn {

inline constexpr int kBindGlobal = 1;    // written with lenge '#'
inline constexpr int kBindNoUndo = 0;    // made inside noundo:, survives an undo: roll-back
inline constexpr int kBindOrdinary = 2;
inline constexpr int kReorganiseAbove = 512;

struct Binding {
  const char* name;   // "?x", "*?x" or the plain name, as the binding was made
  const char* entry;  // the interned entry of the name
  VarForm form;
  void* link;         // the tied node, the node itself (value from the caller), or a * run's end
  Val* value;         // bound chain, null while unbound
  Binding* next;
  int flag;
  Val* constraint;    // null, or a name cell naming a class the values must be instances of
};

inline constexpr int kCallNodes = 6;

struct varl {
  Binding* first = nullptr;
  spkette nodes{nullptr, nullptr, nullptr, 0, kVarlPool, nullptr};
  spkette values{nullptr, nullptr, nullptr, 0, kVarlPool, nullptr};
  int size = 0;
  varl* next = nullptr;
  // The names of the plain bindings (SELF among them) ever made in this list, as a set of
  // plain_entry_bit()s: never cleared for a removed node, so it can only say too much. A
  // lookup whose name is not in it knows that no plain binding can outrank the first prefixed
  // match, and stops there.
  uint64_t plain_entries = 0;
  // True while the list is chained in Usedvlist (enter_used until leave_used), so that entering
  // and releasing a list need not walk the chain to find out.
  bool in_use_chain = false;
  // A method call's list (mkvlist_for_call): its first nodes are `call_nodes`, in this record,
  // so that a call whose pattern binds a few parameters takes no node block. Only such lists,
  // whose chain of nodes is never handed to another record, use them (an undo: snapshot swaps
  // its chain into the list it restores, and is made by mkvlist).
  bool call_list = false;
  uint8_t call_nodes_used = 0;
  // How many nodes have been made in this list since mkvlist (it only grows; an undo: that
  // puts a snapshot's chain back leaves it as it is).
  uint32_t nodes_made = 0;
  Binding call_nodes[kCallNodes];
};

// By the entry's own number rather than a hash of its address, so that the first 64 names of a
// run never share a bit (and a lookup's cost does not depend on where the names were stored).
inline uint64_t plain_entry_bit(const char* entry) { return uint64_t{1} << entry_bit(entry); }

extern varl* Usedvlist;

varl* mkvlist();
// The same, for a method call's list: its first bindings take no node block (`call_nodes`).
varl* mkvlist_for_call();
void release_varl(varl* vl);
// Chains a list into / out of Usedvlist (innermost first).
void enter_used(varl* vl);
void leave_used(varl* vl);
// Releases every list of Usedvlist.
void release_all_varls();
int varlreorga(varl* first, varl* end);
// The settling point after a reorganisation that ran inside an allocation: compacts the lists it
// touched once more, then frees the retired blocks. Only where no value of any list is being built
// or copied. 0, or 1 (catalogue message 169; the retired blocks stay) when a copy failed.
int settle_reorganisation();
// The count of lists that a reorganisation left reaching into retired blocks (settled by
// settle_reorganisation). Kept here so that the send path's check needs no call.
inline std::size_t unsettled_lists = 0;
// settle_reorganisation when there is anything to settle; the message send runs it on every
// message, and it has nothing to do unless a reorganisation retired blocks or lending pools.
// (Detached blocks of released lenders alone leave it nothing to do: they are freed when their
// last pin goes.)
inline int settle_reorganisation_if_due() {
  const PoolCounters& c = pool_counters();
  if (c.retired_blocks == 0 && c.retired_lenders == 0 && unsettled_lists == 0) return 0;
  return settle_reorganisation();
}
inline constexpr uint32_t kReorganiseAtBlocks = 90'000;
// True when the message send should reorganise first: variable-list blocks at 90,000 or more and
// the current list's garbage estimate at 512 or more.
inline bool reorganise_due(const varl* vl) {
  return vl != nullptr && pool_counters().varl_blocks >= kReorganiseAtBlocks &&
         vl->size >= kReorganiseAbove;
}
// A T_VAR cell for a variable reference (the only way variable cells are made, so that a cell's
// text always points into its interned entry).
Val* make_var_cell(VarRef ref, spkette* sp);

Binding* new_binding(varl* vl, const char* var_text);
Binding* new_binding_ref(varl* vl, VarRef ref);
Binding* find_or_create_binding(varl* vl, const char* var_text);
// The binding by name and form exactly (no fallback rules); null when absent.
Binding* find_binding_ref(varl* vl, VarRef ref);
// The evaluator's lookup for a variable cell (two passes, global marks, fallbacks).
Binding* lookup_variable_in_full(varl* vl, const Val* var_cell);
// The same. Inline for its common case, every read of a variable: a named `?x`, `*x` or SELF
// cell without the `#` mark whose first binding of the name is an ordinary one that the full
// rules would take at once (a plain one, or a prefixed one when no plain binding of the name
// can follow), or no binding of the name at all, where the full rules, which look at nothing
// but the bindings of the cell's entry (the one computed here), find none either. Anything
// else, and every lookup while the internal trace shows it, takes the full rules.
inline Binding* lookup_variable(varl* vl, const Val* var_cell) {
  if (vl == nullptr || g.internal_trace || var_cell->lenge == kGlobalMark)
    return lookup_variable_in_full(vl, var_cell);
  const char* t = text_of(var_cell);
  const char* entry = t == kSelfEntry ? t : t[0] == '*' ? t : t[0] == '?' ? t - 1 : nullptr;
  if (entry == nullptr || entry == anonymous_entry()) return lookup_variable_in_full(vl, var_cell);
  for (Binding* b = vl->first; b != nullptr; b = b->next) {
    if (b->entry != entry) continue;
    if (b->flag == kBindGlobal) return lookup_variable_in_full(vl, var_cell);
    if (b->form == VarForm::Plain || (vl->plain_entries & plain_entry_bit(entry)) == 0) return b;
    return lookup_variable_in_full(vl, var_cell);
  }
  return nullptr;
}
// Binds a copy of [first, end) (end null: whole chain); keeps flag and constraint. 0 or 1.
int set_binding_value(varl* vl, Binding* b, const Val* first, const Val* end);
// The same for one text cell whose text is `length` characters long: what set_binding_value
// makes of the cell alone, without measuring the text again.
// REQUIRES: `length` == strlen(text_of(cell)); `cell` is a name or string with a text.
int set_binding_text(varl* vl, Binding* b, const Val* cell, std::size_t length);
// Binds the value chain itself (already in the list's value pool).
void set_binding_chain(varl* vl, Binding* b, Val* value);
// Binds the single number `value` by writing it into the bound cell, when the binding holds a
// single number of the same type: all that a copy would be. The cell is the binding's own (its
// top-level cells are fresh, invariant 2), so no other value changes with it, and no garbage
// is left. False, having changed nothing, for anything else, and while the internal trace would
// show the copy; the caller binds a copy then.
bool overwrite_bound_number(Binding* b, const Val* value);
void unbind(varl* vl, Binding* b);
// Removes a binding node from the list (the node's storage stays in the pool).
void remove_binding(varl* vl, Binding* b);
// Garbage estimate of a value (16 per cell plus text length, 20 for numbers, lists recursively).
int value_size(const Val* v);

// Pattern matching (match.cpp): 0 match, 2 no match, 1 failure.
int match(Val* data, Val* pattern, varl* target, varl* outer, spkette* sp);
// Binds a primitive's result to its target cells (a variable or a pattern) in `vl`. 0 or 1: a
// pattern that does not match binds nothing and counts as done.
int bind_result_to_target(Val* result, Val* targets, varl* vl, spkette* sp);
// The same, telling a pattern that does not match apart: 0 bound, 2 no match, 1 failure. For
// the primitives whose mismatch fails them.
int match_result_to_target(Val* result, Val* targets, varl* vl, spkette* sp);
// A list of binding lists for every bound variable of the two lists; null when there are none.
Val* var2list(varl* a, varl* b, spkette* sp);
int Transvarl(varl* destination, varl* source, int mode);

}  // namespace quarn
