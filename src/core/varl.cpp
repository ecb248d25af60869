#include "core/varl.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/interp.h"
#include "core/catalogue.h"
#include "core/recycled.h"

namespace quarn {

varl* Usedvlist = nullptr;

namespace {

Recycled<varl, &varl::next> records;

bool in_used(const varl* vl) { return vl->in_use_chain; }

// True while a reorganisation runs: it never starts another one. Its copies go into pools of
// kind kReorganiseCopyPool, which cannot reach the hook anyway; the flag keeps it so if a copy
// ever allocates elsewhere.
bool reorganising = false;

// Lists compacted inside an allocation: their current values may still reach into retired blocks
// (a value that was half built when the allocation came), so settle_reorganisation compacts them
// once more before the retired blocks are freed.
std::vector<varl*> unsettled;

enum class OldValues { Release, Retire };

// Copies every bound value (and constraint) of `vl` into a fresh value pool, which replaces the
// old one. The copy is not counted as variable-list blocks until it is complete, so that it can
// be made at the limit; then the old pool goes (released or retired) and the counter is
// corrected by the difference. 0, or 1 when a copy failed (nothing changed then).
int compact_values(varl* vl, OldValues old) {
  spkette fresh{nullptr, nullptr, nullptr, 0, kReorganiseCopyPool, nullptr};
  // Copies are made first and bound afterwards: a failure leaves every binding as it was.
  std::vector<std::pair<Val**, Val*>> moved;
  for (Binding* b = vl->first; b != nullptr; b = b->next) {
    if (b->value != nullptr) {
      Val* copy = copy_value(b->value, nullptr, &fresh, true);
      if (copy == nullptr) {
        release_pool(&fresh);
        return 1;
      }
      moved.emplace_back(&b->value, copy);
    }
    if (b->constraint != nullptr) {
      Val* copy = copy_cell(b->constraint, &fresh);
      if (copy == nullptr) {
        release_pool(&fresh);
        return 1;
      }
      moved.emplace_back(&b->constraint, copy);
    }
  }
  for (auto& [slot, copy] : moved) *slot = copy;
  if (old == OldValues::Retire)
    retire_pool(&vl->values);
  else
    release_pool(&vl->values);
  change_pool_kind(&fresh, kVarlPool);
  vl->values = fresh;
  vl->size = 0;
  return 0;
}

void note_unsettled(varl* vl) {
  for (varl* v : unsettled)
    if (v == vl) return;
  unsettled.push_back(vl);
  unsettled_lists = unsettled.size();
}

void forget_unsettled(varl* vl) {
  for (auto it = unsettled.begin(); it != unsettled.end(); ++it) {
    if (*it == vl) {
      unsettled.erase(it);
      unsettled_lists = unsettled.size();
      return;
    }
  }
}

int reorganise_lists(varl* first, varl* end, OldValues old) {
  if (reorganising) return 1;
  reorganising = true;
  int rc = 0;
  for (varl* vl = first; vl != nullptr && vl != end; vl = vl->next) {
    if (vl->size <= kReorganiseAbove) continue;
    if (compact_values(vl, old) != 0) {
      err_print(169);
      rc = 1;
      break;
    }
    if (old == OldValues::Retire) note_unsettled(vl);
  }
  reorganising = false;
  return rc;
}

// GETBLOCK's hook at the variable-list limit. The allocation that reached the limit may be in the
// middle of building a value, or of copying one out of a list that gets compacted here, so the old
// value pools are retired rather than released: every pointer into them stays valid until the
// next settling point. At most MAXVARLBL blocks wait there; beyond that the limit holds.
int reorganise_used_lists() {
  if (Usedvlist == nullptr) return -1;
  trace_routine(175);
  if (pool_counters().retired_blocks >= MAXVARLBL) return 1;
  return reorganise_lists(Usedvlist, nullptr, OldValues::Retire);
}

}  // namespace

varl* mkvlist() {
  trace_routine(171);
  static bool hook_installed = false;
  if (!hook_installed) {
    set_varl_reorganise_hook(reorganise_used_lists);
    hook_installed = true;
  }
  varl* vl = records.take();
  // Every field as a fresh record has it; the call nodes are unused (call_nodes_used 0), so
  // their old contents need no clearing.
  vl->first = nullptr;
  vl->nodes = spkette{nullptr, nullptr, nullptr, 0, kVarlPool, nullptr};
  vl->values = spkette{nullptr, nullptr, nullptr, 0, kVarlPool, nullptr};
  vl->size = 0;
  vl->next = nullptr;
  vl->plain_entries = 0;
  vl->in_use_chain = false;
  vl->call_list = false;
  vl->call_nodes_used = 0;
  vl->nodes_made = 0;
  return vl;
}

varl* mkvlist_for_call() {
  varl* vl = mkvlist();
  if (vl != nullptr) vl->call_list = true;
  return vl;
}

void release_varl(varl* vl) {
  trace_routine(174);
  if (vl == nullptr) {
    if (g.error_report) std::printf("varl EQUAL NIL\n");
    return;
  }
  if (in_used(vl)) leave_used(vl);
  forget_unsettled(vl);
  release_pool(&vl->nodes);
  release_pool(&vl->values);
  vl->first = nullptr;
  vl->size = 0;
  vl->plain_entries = 0;
  vl->call_nodes_used = 0;
  records.give_back(vl);
}

void enter_used(varl* vl) {
  if (vl == nullptr || in_used(vl)) return;
  vl->next = Usedvlist;
  Usedvlist = vl;
  vl->in_use_chain = true;
}

void leave_used(varl* vl) {
  for (varl** p = &Usedvlist; *p != nullptr; p = &(*p)->next) {
    if (*p == vl) {
      *p = vl->next;
      vl->next = nullptr;
      vl->in_use_chain = false;
      return;
    }
  }
}

void release_all_varls() {
  while (Usedvlist != nullptr) release_varl(Usedvlist);
  // Lists kept outside Usedvlist may still reach into retired blocks: settle them first.
  settle_reorganisation();
}

int varlreorga(varl* first, varl* end) {
  trace_routine(175);
  return reorganise_lists(first, end, OldValues::Release);
}

int settle_reorganisation() {
  if (reorganising) return 0;
  if (pool_counters().retired_blocks == 0 && pool_counters().detached_blocks == 0 &&
      unsettled.empty())
    return 0;
  reorganising = true;
  int rc = 0;
  while (!unsettled.empty()) {
    if (compact_values(unsettled.back(), OldValues::Release) != 0) {
      err_print(169);
      rc = 1;
      break;
    }
    unsettled.pop_back();
    unsettled_lists = unsettled.size();
  }
  reorganising = false;
  // A list that could not be settled still reaches into the retired blocks: they stay.
  if (rc == 0) release_retired();
  return rc;
}


namespace {

// The bytes the pool carves for one binding node (pool.cpp, carve: the payload's size rounded
// down to 4 bytes, 4 more, the whole rounded up to 8) and how many of them one block holds.
constexpr std::size_t kNodeBytes = (4 * (sizeof(Binding) / 4) + 4 + 7) / 8 * 8;
constexpr std::size_t kNodesPerBlock = (kBlockSize - kBlockHeader) / kNodeBytes;
static_assert(kNodesPerBlock == kCallNodes, "the call nodes stand for the node pool's first block");

// Takes the node pool's first block and fills the places that the call nodes made so far would
// hold in it, had they come from the pool: they were made while the internal trace was off,
// which is when that block would have been taken, so the trace is held off meanwhile. The
// blocks and their GETBLOCK lines then come where they come for a list without call nodes.
// 0, or 1 when memory is exhausted.
int take_call_node_places(varl* vl) {
  bool trace = g.internal_trace;
  g.internal_trace = false;
  int rc = 0;
  for (int i = 0; i < vl->call_nodes_used && rc == 0; ++i)
    if (alloc_payload(static_cast<int>(sizeof(Binding)), &vl->nodes) == nullptr) rc = 1;
  g.internal_trace = trace;
  return rc;
}

}  // namespace

Binding* new_binding_ref(varl* vl, VarRef ref) {
  trace_routine(172);
  if (vl == nullptr) return nullptr;
  if (ref.entry == nullptr) return nullptr;
  void* area = nullptr;
  bool no_node_block = vl->nodes.current == nullptr;
  if (vl->call_list && no_node_block && vl->call_nodes_used < kCallNodes && !g.internal_trace) {
    area = &vl->call_nodes[vl->call_nodes_used++];
  } else {
    if (vl->call_list && no_node_block && vl->call_nodes_used > 0 &&
        vl->call_nodes_used < kCallNodes && take_call_node_places(vl) != 0)
      return nullptr;
    area = alloc_payload(static_cast<int>(sizeof(Binding)), &vl->nodes);
  }
  if (area == nullptr) return nullptr;
  auto* b = new (area) Binding{var_text(ref), ref.entry, ref.form, nullptr, nullptr, vl->first,
                               kBindOrdinary, nullptr};
  vl->first = b;
  ++vl->nodes_made;
  if (ref.form == VarForm::Plain) vl->plain_entries |= plain_entry_bit(ref.entry);
  return b;
}

Binding* new_binding(varl* vl, const char* text) {
  VarRef ref = var_ref_of_text(text);
  if (ref.entry == nullptr) {
    std::printf("variable %s connot be made\n", text);
    return nullptr;
  }
  return new_binding_ref(vl, ref);
}

Binding* find_binding_ref(varl* vl, VarRef ref) {
  if (vl == nullptr) return nullptr;
  for (Binding* b = vl->first; b != nullptr; b = b->next)
    if (b->entry == ref.entry && b->form == ref.form) return b;
  return nullptr;
}

Binding* find_or_create_binding(varl* vl, const char* text) {
  VarRef ref = var_ref_of_text(text);
  if (Binding* b = find_binding_ref(vl, ref)) return b;
  return new_binding(vl, text);
}

Binding* lookup_variable_in_full(varl* vl, const Val* cell) {
  trace_routine(173);
  if (vl == nullptr) return nullptr;
  VarRef ref = var_ref_of_cell_text(text_of(cell));
  bool global_cell = cell->lenge == kGlobalMark;
  Binding* plain_fallback = nullptr;
  Binding* prefixed_match = nullptr;
  Binding* prefixed_fallback = nullptr;
  bool anonymous = ref.entry == anonymous_entry();
  for (Binding* b = vl->first; b != nullptr; b = b->next) {
    if (b->entry != ref.entry) continue;
    bool global = b->flag == kBindGlobal;
    if (b->form == VarForm::Plain && !anonymous) {
      // The first plain match wins over everything else: no need to look further.
      if (global == global_cell) return b;
      if (global && plain_fallback == nullptr)
        plain_fallback = b;
    } else if (b->form != VarForm::Plain) {
      if (anonymous && b->form != VarForm::Star) continue;
      if (prefixed_match != nullptr) continue;
      if (!global_cell && !global) {
        // Only a plain binding of the same name further on could still win over this one.
        if ((vl->plain_entries & plain_entry_bit(ref.entry)) == 0) return b;
        prefixed_match = b;
      } else if (global && !global_cell && prefixed_fallback == nullptr)
        prefixed_fallback = b;
    }
  }
  if (prefixed_match != nullptr) return prefixed_match;
  if (plain_fallback != nullptr) return plain_fallback;
  return prefixed_fallback;
}

int value_size(const Val* v) {
  int size = 0;
  for (; v != nullptr && !is_one(v); v = v->next) {
    if (is_structured_type(v->Typ))
      size += 16 + value_size(sub_of(v));
    else if (is_number_type(v->Typ))
      size += 20;
    else if (v->Typ == T_NIL || v->tep == nullptr)
      size += 16;
    else
      size += 16 + static_cast<int>(std::strlen(text_of(v)));
  }
  return size;
}

namespace {

void note_replaced(varl* vl, Binding* b) {
  if (b->value != nullptr && vl->size <= kReorganiseAbove) vl->size += value_size(b->value);
}

// Whether [first, end) is one number or text cell (a name, a string, a name carrying an
// object's handle), which copy_leaf_cell copies as copy_value would.
bool single_leaf(const Val* first, const Val* end) {
  if (first == nullptr || is_one(first) || is_one(end) || first->next != end || first->tep == nullptr)
    return false;
  int32_t t = first->Typ;
  return !is_structured_type(t) && t != T_VAR && t != T_COMMENT && t != T_NIL;
}

// copy_value of one such cell, made as copy_value makes it (a fresh cell with the number's four
// bytes or the text as its payload), without its general walk: every method call binds SELF
// and its number and name arguments this way. Texts that copy_value refuses go to it, for its
// message. Null on failure.
Val* copy_leaf_cell(const Val* v, spkette* sp) {
  if (is_number_type(v->Typ)) {
    trace_routine(166);  // what copy_value shows under the internal trace
    Val* c = new_cell(4, sp);
    if (c == nullptr) return nullptr;
    std::memcpy(c->tep, v->tep, 4);
    c->Typ = v->Typ;
    c->lenge = 4;
    return c;
  }
  std::size_t len = std::strlen(text_of(v));
  if (len + 1 >= 128) return copy_value(v, v->next, sp, false);
  trace_routine(166);
  return new_text_n(v->Typ, text_of(v), len, sp);
}

}  // namespace

int set_binding_value(varl* vl, Binding* b, const Val* first, const Val* end) {
  Val* copy = single_leaf(first, end) ? copy_leaf_cell(first, &vl->values)
                                      : copy_value(first, end, &vl->values, false);
  if (copy == nullptr) return 1;
  note_replaced(vl, b);
  b->value = copy;
  return 0;
}

int set_binding_text(varl* vl, Binding* b, const Val* cell, std::size_t length) {
  // copy_value refuses texts this long, with its message.
  if (length + 1 >= 128) return set_binding_value(vl, b, cell, cell->next);
  trace_routine(166);  // what copy_value shows under the internal trace
  Val* copy = new_text_n(cell->Typ, text_of(cell), length, &vl->values);
  if (copy == nullptr) return 1;
  note_replaced(vl, b);
  b->value = copy;
  return 0;
}

void set_binding_chain(varl* vl, Binding* b, Val* value) {
  note_replaced(vl, b);
  b->value = value;
}

bool overwrite_bound_number(Binding* b, const Val* value) {
  if (g.internal_trace || value == nullptr || is_one(value)) return false;
  Val* cell = b->value;
  if (cell == nullptr || is_one(cell) || cell->next != nullptr || value->next != nullptr) return false;
  if (!is_number_type(value->Typ) || value->Typ != cell->Typ || value->tep == nullptr ||
      cell->tep == nullptr || cell->lenge != 4)
    return false;
  std::memcpy(cell->tep, value->tep, 4);
  return true;
}

void unbind(varl* vl, Binding* b) {
  note_replaced(vl, b);
  b->value = nullptr;
}

void remove_binding(varl* vl, Binding* b) {
  for (Binding** p = &vl->first; *p != nullptr; p = &(*p)->next) {
    if (*p == b) {
      *p = b->next;
      return;
    }
  }
}

Val* make_var_cell(VarRef ref, spkette* sp) {
  if (ref.entry == nullptr) return nullptr;
  Val* v = nodtnod(0, 0, sp);
  if (v == nullptr) return nullptr;
  v->Typ = T_VAR;
  const char* text = ref.form == VarForm::Plain ? entry_name(ref.entry) : var_text(ref);
  v->tep = const_cast<char*>(text);
  v->lenge = static_cast<uint8_t>(std::strlen(text) + 1);
  return v;
}

}  // namespace quarn
