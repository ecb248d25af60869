#include "core/pool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/interp.h"
#include "core/catalogue.h"
#include "core/recycled.h"

namespace quarn {
namespace {

PoolCounters& counters = pool_counters_store;
// Retired blocks, newest chain first, linked through `older` like a pool's chain.
Block* retired_newest = nullptr;
Block* retired_oldest = nullptr;
// Lenders whose pool was retired: the retirement holds a pin on each until release_retired.
std::vector<Lender*> retired_lenders;
Recycled<Lender, &Lender::next_free> lenders;

// The lenders of a block that pins more than one (invariant 9), each once. Recycled through
// `next_free` when the block is freed; at most one record per block exists at any time.
struct PinSet {
  Lender* lenders[kMaxBlockPins];
  int count = 0;
  PinSet* next_free = nullptr;
};
static_assert(alignof(PinSet) >= 2 && alignof(Lender) >= 2, "the low bit of Block::pin tags a PinSet");
Recycled<PinSet, &PinSet::next_free> pin_sets;

constexpr std::uintptr_t kPinSetTag = 1;

bool pins_several(std::uintptr_t pin) { return (pin & kPinSetTag) != 0; }
Lender* single_pin(std::uintptr_t pin) { return reinterpret_cast<Lender*>(pin); }
PinSet* pin_set(std::uintptr_t pin) { return reinterpret_cast<PinSet*>(pin & ~kPinSetTag); }

PinSet* new_pin_set() {
  PinSet* s = pin_sets.take();
  s->count = 0;
  s->next_free = nullptr;
  return s;
}

void recycle_pin_set(PinSet* s) {
  s->count = 0;
  pin_sets.give_back(s);
}
SwapOutHook swap_out_hook = nullptr;
ReorganiseHook reorganise_hook = nullptr;

bool is_object_kind(int32_t kind) { return kind == kObjectPool || kind == kObjectPoolLarge; }

void count_blocks(int32_t kind, long delta) {
  if (is_object_kind(kind))
    counters.object_bytes += static_cast<uint64_t>(delta * static_cast<long>(kBlockSize));
  else if (kind == kVarlPool)
    counters.varl_blocks += static_cast<uint32_t>(delta);
  else
    counters.scratch_blocks += static_cast<uint32_t>(delta);
}

int swap_out(void* owner) { return swap_out_hook ? swap_out_hook(owner) : 1; }

char* block_start(Block* b) { return reinterpret_cast<char*>(b) + kBlockHeader; }
char* block_end(Block* b) { return reinterpret_cast<char*>(b) + kBlockSize; }

Lender* new_lender() {
  Lender* l = lenders.take();
  *l = Lender{};
  return l;
}

void recycle_lender(Lender* l) {
  *l = Lender{};
  lenders.give_back(l);
}

void free_chain(Block* newest, Block* oldest, uint32_t n);

// Frees the chain a released lender kept alive once nothing pins it any more.
void free_detached(Lender* l) {
  Block* newest = l->newest;
  Block* oldest = l->oldest;
  uint32_t n = l->count;
  counters.detached_blocks -= n;
  recycle_lender(l);
  free_chain(newest, oldest, n);
}

// Drops the pins of the blocks `newest` ... `oldest`; returns the released lenders that lost
// their last pin, linked through `next_free`.
void unpin(Lender* l, Lender*& done) {
  if (--l->pins == 0 && l->released) {
    l->next_free = done;
    done = l;
  }
}

[[gnu::noinline]] Lender* drop_pins(Block* newest, Block* oldest) {
  Lender* done = nullptr;
  for (Block* b = newest;; b = b->older) {
    if (std::uintptr_t pin = b->pin; pin != 0) {
      b->pin = 0;
      --counters.pinned_blocks;
      if (pins_several(pin)) {
        PinSet* set = pin_set(pin);
        for (int i = 0; i < set->count; ++i) unpin(set->lenders[i], done);
        recycle_pin_set(set);
      } else {
        unpin(single_pin(pin), done);
      }
    }
    if (b == oldest) break;
  }
  return done;
}

[[gnu::noinline]] void free_all_detached(Lender* done) {
  while (done != nullptr) {
    Lender* next = done->next_free;
    free_detached(done);
    done = next;
  }
}

// Moves the pool's chain into its lender, which keeps it until its last pin goes.
void detach(spkette* sp, Lender* l) {
  count_blocks(sp->kind, -static_cast<long>(sp->count));
  l->newest = sp->current;
  l->oldest = sp->oldest;
  l->count = sp->count;
  l->released = true;
  counters.detached_blocks += sp->count;
  sp->oldest = sp->current = nullptr;
  sp->alloc = nullptr;
  sp->count = 0;
}

// Puts the chain `newest` ... `oldest` (linked through `older`) at the head of the free list and
// trims the list when too many blocks are idle. The pins the blocks held are dropped; a released
// lender that loses its last pin is freed in turn.
void free_chain(Block* newest, Block* oldest, uint32_t n) {
  if (newest == nullptr) return;
  Lender* unpinned = counters.pinned_blocks > 0 ? drop_pins(newest, oldest) : nullptr;
  oldest->older = counters.free_head;
  if (counters.free_head == nullptr) counters.free_tail = oldest;
  counters.free_head = newest;
  counters.free_count += n;
  if (counters.free_count > kFreeTrimAbove) {
    while (counters.free_count >= kFreeTrimTo && counters.free_head != counters.free_tail) {
      Block* b = counters.free_head;
      counters.free_head = b->older;
      std::free(b);
      --counters.free_count;
      --counters.system_blocks;
    }
  }
  if (unpinned != nullptr) free_all_detached(unpinned);
}

Block* take_free_block() {
  if (counters.free_head == nullptr && refill_free_list() != 0) return nullptr;
  Block* b = counters.free_head;
  counters.free_head = b->older;
  if (counters.free_head == nullptr) counters.free_tail = nullptr;
  --counters.free_count;
  b->newer = b->older = nullptr;
  b->lender = nullptr;
  b->pin = 0;
  return b;
}

// Checks the limits of the pool's kind; 0 when one more block may be handed out.
int admit_block(spkette* sp) {
  if (sp->kind == kScratchPool) {
    if (counters.scratch_blocks >= kMaxScratchBlocks) {
      err_print(154);
      err_print(155);
      return 1;
    }
    return 0;
  }
  if (sp->kind == kVarlPool) {
    if (counters.varl_blocks < MAXVARLBL) return 0;
    int reorganised = reorganise_hook ? reorganise_hook() : -1;
    if (reorganised == 0 && counters.varl_blocks < MAXVARLBL) return 0;
    if (reorganised == -1)
      std::printf("Usedvlist == NIL\n");
    else if (reorganised == 0)
      std::printf("VarlBl GREQ MAXVARLBL\n");
    else
      std::printf("varlreorga Falsch\n");
    err_print(156);
    err_print(157);
    return 1;
  }
  if (is_object_kind(sp->kind)) {
    if (counters.object_bytes >= kObjectBytesCap && swap_out(sp->owner) != 0) return 1;
    return 0;
  }
  return counters.scratch_blocks >= kMaxScratchBlocks ? 1 : 0;
}

// Unlinks and frees the blocks strictly between `newer_end` and `older_end` (null: the pool's
// oldest end). Returns false, changing nothing, when `older_end` is not below `newer_end`.
bool release_between(Block* newer_end, Block* older_end, spkette* sp) {
  Block* first = newer_end->older;
  if (first == older_end) return true;
  uint32_t n = 0;
  Block* last = nullptr;
  for (Block* b = first; b != older_end; b = b->older) {
    if (b == nullptr) return false;
    last = b;
    ++n;
  }
  newer_end->older = older_end;
  if (older_end != nullptr)
    older_end->newer = newer_end;
  else
    sp->oldest = newer_end;
  last->older = nullptr;
  sp->count -= n;
  count_blocks(sp->kind, -static_cast<long>(n));
  free_chain(first, last, n);
  return true;
}

}  // namespace

void set_swap_out_hook(SwapOutHook hook) { swap_out_hook = hook; }
void set_varl_reorganise_hook(ReorganiseHook hook) { reorganise_hook = hook; }

int refill_free_list() {
  trace_routine(160);
  long long room = static_cast<long long>((kObjectBytesCap - std::min<uint64_t>(
                                              counters.object_bytes, kObjectBytesCap)) /
                                          kBlockSize) -
                   counters.scratch_blocks - counters.varl_blocks + 200'000;
  int batch = static_cast<int>(room < 1 ? 1 : (room > kRefillMax ? kRefillMax : room));
  Block* first = nullptr;
  Block* last = nullptr;
  for (int i = 0; i < batch; ++i) {
    auto* b = static_cast<Block*>(std::aligned_alloc(kBlockSize, kBlockSize));
    if (b == nullptr) {
      std::printf("MALLOC Fehler I=%d spschub=%d\n", i, batch);
      std::fflush(stdout);
      err_print(152);
      err_print(153);
      while (first != nullptr) {
        Block* next = first->older;
        std::free(first);
        first = next;
      }
      counters.system_blocks -= static_cast<uint64_t>(i);
      return 1;
    }
    b->newer = nullptr;
    b->older = nullptr;
    b->lender = nullptr;
    b->pin = 0;
    ++counters.system_blocks;
    if (last != nullptr)
      last->older = b;
    else
      first = b;
    last = b;
  }
  if (counters.free_tail != nullptr)
    counters.free_tail->older = first;
  else
    counters.free_head = first;
  counters.free_tail = last;
  counters.free_count += static_cast<uint32_t>(batch);
  return 0;
}

int GETBLOCK(spkette* sp) {
  trace_routine(159);
  if (sp == nullptr) {
    std::printf("GETBLOCK: spkette is NIL\n");
    return 1;
  }
  if (counters.object_bytes >= kObjectBytesCap && swap_out(nullptr) != 0) return 1;
  if (admit_block(sp) != 0) return 1;
  Block* b = take_free_block();
  if (b == nullptr) return 1;
  count_blocks(sp->kind, 1);
  b->lender = sp->lender;
  b->older = sp->current;
  if (sp->current != nullptr)
    sp->current->newer = b;
  else
    sp->oldest = b;
  sp->current = b;
  sp->count = sp->oldest == b ? 1 : sp->count + 1;
  sp->alloc = block_start(b);
  return 0;
}

namespace {

// The body of nodtnod, inlined where the cell count is a constant (the one-cell constructors
// below), so that their common case, room in the current block, is a few instructions.
[[gnu::always_inline]] inline Val* carve(int count, int payload, spkette* sp) {
  if (sp == nullptr || payload < 0 || count < -1) return nullptr;
  std::size_t cells = static_cast<std::size_t>(count + 1);
  std::size_t request = kCellSize * cells + 4 * (static_cast<std::size_t>(payload) / 4) + 4;
  request = (request + 7) / 8 * 8;
  if (request > kBlockSize - kBlockHeader) return nullptr;
  if (sp->current == nullptr ||
      static_cast<std::size_t>(sp->alloc - reinterpret_cast<char*>(sp->current)) >
          kBlockSize - request) {
    if (GETBLOCK(sp) != 0) return nullptr;
  }
  char* area = sp->alloc;
  sp->alloc += request;
  if (count == -1) return reinterpret_cast<Val*>(area);
  auto* first = reinterpret_cast<Val*>(area);
  char* payload_area = area + kCellSize * cells;
  first->next = nullptr;
  first->Typ = T_NIL;
  first->lenge = static_cast<uint8_t>(payload);
  first->tep = payload_area;
  if (count == 1) {
    auto* inner = reinterpret_cast<Val*>(area + kCellSize);
    first->Typ = T_LIST;
    first->lenge = 0;
    first->tep = inner;
    inner->next = nullptr;
    inner->Typ = T_NIL;
    inner->lenge = static_cast<uint8_t>(payload);
    inner->tep = payload_area;
  } else {
    for (std::size_t i = 1; i < cells; ++i) {
      auto* c = reinterpret_cast<Val*>(area + kCellSize * i);
      c->next = nullptr;
      c->tep = nullptr;
      c->Typ = T_NIL;
      c->lenge = 0;
    }
  }
  return first;
}

}  // namespace

Val* nodtnod(int count, int payload, spkette* sp) { return carve(count, payload, sp); }

void* alloc_payload(int bytes, spkette* sp) { return nodtnod(-1, bytes, sp); }

void release_pool(spkette* sp) {
  trace_routine(161);
  if (sp == nullptr) return;
  if (Lender* l = sp->lender; l != nullptr) {
    sp->lender = nullptr;
    if (l->pins > 0 && sp->current != nullptr) {
      detach(sp, l);
      return;
    }
    recycle_lender(l);
  }
  if (sp->current == nullptr) return;
  count_blocks(sp->kind, -static_cast<long>(sp->count));
  free_chain(sp->current, sp->oldest, sp->count);
  sp->oldest = sp->current = nullptr;
  sp->alloc = nullptr;
  sp->count = 0;
}

void change_pool_kind(spkette* sp, int32_t kind) {
  if (sp == nullptr || sp->kind == kind) return;
  count_blocks(sp->kind, -static_cast<long>(sp->count));
  count_blocks(kind, static_cast<long>(sp->count));
  sp->kind = kind;
}

void retire_pool(spkette* sp) {
  if (sp == nullptr || sp->current == nullptr) return;
  if (Lender* l = sp->lender; l != nullptr) {
    // Kept like a retired pool (the retirement pins it until release_retired), and beyond that
    // for as long as other blocks pin it.
    sp->lender = nullptr;
    ++l->pins;
    retired_lenders.push_back(l);
    counters.retired_lenders = static_cast<uint32_t>(retired_lenders.size());
    detach(sp, l);
    return;
  }
  count_blocks(sp->kind, -static_cast<long>(sp->count));
  // The pool's chain goes in front of the retired chain.
  sp->oldest->older = retired_newest;
  if (retired_newest != nullptr) retired_newest->newer = sp->oldest;
  if (retired_oldest == nullptr) retired_oldest = sp->oldest;
  retired_newest = sp->current;
  counters.retired_blocks += sp->count;
  sp->oldest = sp->current = nullptr;
  sp->alloc = nullptr;
  sp->count = 0;
}

void release_retired() {
  Lender* unpinned = nullptr;
  for (Lender* l : retired_lenders) {
    if (--l->pins == 0) {
      l->next_free = unpinned;
      unpinned = l;
    }
  }
  retired_lenders.clear();
  counters.retired_lenders = 0;
  free_all_detached(unpinned);
  if (retired_newest == nullptr) return;
  Block* newest = retired_newest;
  Block* oldest = retired_oldest;
  uint32_t n = counters.retired_blocks;
  retired_newest = retired_oldest = nullptr;
  counters.retired_blocks = 0;
  free_chain(newest, oldest, n);
}

void hand_over_blocks(spkette* source, spkette* destination) {
  if (source == nullptr || destination == nullptr || source->current == nullptr) return;
  if (source->kind != destination->kind) {
    count_blocks(source->kind, -static_cast<long>(source->count));
    count_blocks(destination->kind, static_cast<long>(source->count));
  }
  if (destination->current == nullptr) {
    destination->oldest = source->oldest;
    destination->count = 0;
  } else {
    destination->current->newer = source->oldest;
    source->oldest->older = destination->current;
  }
  destination->current = source->current;
  destination->alloc = source->alloc;
  destination->count += source->count;
  source->oldest = source->current = nullptr;
  source->alloc = nullptr;
  source->count = 0;
}

void rewind_to_mark(Block* mark, spkette* sp) {
  trace_routine(165);
  if (sp == nullptr || mark == nullptr || mark == sp->current || sp->current == nullptr) return;
  uint32_t n = 0;
  Block* last = nullptr;
  for (Block* b = sp->current; b != mark; b = b->older) {
    if (b == nullptr) return;  // not a block of this pool: leave it alone
    last = b;
    ++n;
  }
  Block* newest = sp->current;
  last->older = nullptr;
  mark->newer = nullptr;
  sp->current = mark;
  sp->alloc = block_end(mark);
  sp->count -= n;
  count_blocks(sp->kind, -static_cast<long>(n));
  free_chain(newest, last, n);
}

void keep_result(Block* mark, Block* before, Block* after, spkette* sp) {
  // Without a mark nothing lies "between": the blocks older than the result may hold the very
  // expression being evaluated.
  if (sp == nullptr || mark == nullptr || before == nullptr || before == mark) {
    if (sp != nullptr && after != nullptr && after != sp->current) rewind_to_mark(after, sp);
    return;
  }
  release_between(before, mark, sp);
  if (after != nullptr && after != sp->current) rewind_to_mark(after, sp);
}

Block* pool_mark_first_block(spkette* sp) {
  if (sp == nullptr) return nullptr;
  if (sp->current == nullptr && GETBLOCK(sp) != 0) return nullptr;
  return sp->current;
}

void drain_free_list() {
  while (counters.free_head != nullptr) {
    Block* b = counters.free_head;
    counters.free_head = b->older;
    std::free(b);
    --counters.system_blocks;
  }
  counters.free_tail = nullptr;
  counters.free_count = 0;
}

Val* new_text_n(int32_t type, const char* text, std::size_t len, spkette* sp) {
  if (len + 1 > kMaxTextBytes) return nullptr;
  Val* v = carve(0, static_cast<int>(len + 1), sp);
  if (v == nullptr) return nullptr;
  std::memcpy(v->tep, text, len);
  mutable_text(v)[len] = '\0';
  v->Typ = type;
  v->lenge = static_cast<uint8_t>(len + 1);
  return v;
}

Val* new_text(int32_t type, const char* text, spkette* sp) {
  return new_text_n(type, text, std::strlen(text), sp);
}

Val* new_list(Val* elements, spkette* sp, int32_t type) {
  Val* v = nodtnod(0, 0, sp);
  if (v == nullptr) return nullptr;
  v->Typ = type;
  v->tep = elements;
  v->lenge = 0;
  return v;
}

namespace {

Block* block_of(const Val* v) {
  return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(v) &
                                  ~static_cast<uintptr_t>(kBlockSize - 1));
}

// How a copy treats the chains of bracketed lists: copied throughout, or shared from the first
// lent cell on (invariant 9 decides where the new cells may point).
struct CopyMode {
  bool share = false;
  bool may_pin = false;  // the destination is not a variable-list pool
};

Val* copy_structured(const Val* s, spkette* sp, bool keep_comments, CopyMode mode, bool* ok);
bool copy_sub_chain(Val* holder, bool via_tep, const Val* s, spkette* sp, bool keep_comments,
                    CopyMode mode);

// Adds `l` to the lenders that block `hb`, which already pins one or more others, pins. False,
// changing nothing, when the block pins as many as it may, and while the internal trace is on:
// it shows every GETBLOCK, and with it on a block shares with its first lender only, so that
// its lines stay those of that rule.
[[gnu::noinline]] bool pin_another(Block* hb, Lender* l) {
  std::uintptr_t pin = hb->pin;
  if (pins_several(pin)) {
    PinSet* set = pin_set(pin);
    for (int i = 0; i < set->count; ++i)
      if (set->lenders[i] == l) return true;
    if (g.internal_trace || set->count == kMaxBlockPins) return false;
    set->lenders[set->count++] = l;
  } else {
    if (g.internal_trace) return false;
    PinSet* set = new_pin_set();
    set->lenders[0] = single_pin(pin);
    set->lenders[1] = l;
    set->count = 2;
    hb->pin = reinterpret_cast<std::uintptr_t>(set) | kPinSetTag;
  }
  ++l->pins;
  return true;
}

// May `holder`, a cell just made, point at the lent cell `lent`? Pins the lender for it.
bool may_point_at(const Val* holder, const Val* lent, CopyMode mode) {
  Lender* l = block_of(lent)->lender;
  if (l == nullptr) return false;
  Block* hb = block_of(holder);
  if (hb->lender == l) return true;
  if (hb->lender != nullptr || !mode.may_pin) return false;
  std::uintptr_t pin = hb->pin;
  if (pin == reinterpret_cast<std::uintptr_t>(l)) return true;
  if (pin != 0) return pin_another(hb, l);
  hb->pin = reinterpret_cast<std::uintptr_t>(l);
  ++l->pins;
  ++counters.pinned_blocks;
  return true;
}

void link_to(Val* holder, bool via_tep, Val* target) {
  if (via_tep)
    holder->tep = target;
  else
    holder->next = target;
}

Val* copy_structured(const Val* s, spkette* sp, bool keep_comments, CopyMode mode, bool* ok) {
  int32_t t = s->Typ;
  if (!mode.share) {
    Val* inner = nullptr;
    if (s->tep != nullptr) {
      inner = copy_value(sub_of(s), nullptr, sp, keep_comments);
      if (inner == nullptr) {
        *ok = false;
        return nullptr;
      }
    }
    Val* v = new_list(inner, sp, t);
    if (v == nullptr) *ok = false;
    return v;
  }
  Val* v = new_list(nullptr, sp, t);
  if (v == nullptr || (s->tep != nullptr && !copy_sub_chain(v, true, sub_of(s), sp, keep_comments, mode))) {
    *ok = false;
    return nullptr;
  }
  return v;
}

// Copies a cell that is not structured; `*ok` turns false on failure.
[[gnu::always_inline]] inline Val* copy_leaf(const Val* s, spkette* sp, bool* ok) {
  int32_t t = s->Typ;
  if (is_number_type(t)) {
    Val* v = nodtnod(0, 4, sp);
    if (v == nullptr) {
      *ok = false;
      return nullptr;
    }
    std::memcpy(v->tep, s->tep, 4);
    v->Typ = t;
    v->lenge = 4;
    return v;
  }
  if (t == T_VAR || t == T_COMMENT) {
    Val* v = nodtnod(0, 0, sp);
    if (v == nullptr) {
      *ok = false;
      return nullptr;
    }
    v->tep = s->tep;
    v->Typ = t;
    v->lenge = s->lenge;
    return v;
  }
  if (t == T_NIL || s->tep == nullptr) {
    Val* v = new_nil(sp);
    if (v == nullptr) *ok = false;
    return v;
  }
  std::size_t len = std::strlen(text_of(s));
  if (len + 1 >= 128) {
    std::printf("Too long name or string\n");
    *ok = false;
    return nullptr;
  }
  Val* v = new_text_n(t, text_of(s), len, sp);
  if (v == nullptr) *ok = false;
  return v;
}

// Copies one cell; `*ok` turns false on failure. Returns null for a dropped comment.
[[gnu::always_inline]] inline Val* copy_one(const Val* s, spkette* sp, bool keep_comments, CopyMode mode, bool* ok) {
  int32_t t = s->Typ;
  if (t == T_COMMENT && !keep_comments) return nullptr;
  if (is_structured_type(t)) return copy_structured(s, sp, keep_comments, mode, ok);
  return copy_leaf(s, sp, ok);
}

// Copies the chain `s` behind `holder` (into its `tep` or its `next`), as copy_value copies a
// sub-chain: a chain of nothing but dropped comments becomes one NIL cell. Inside a bracketed
// list the rest of the chain is shared from the first cell that may be pointed at. Lent cells
// hold no comments (they are copies made without them), so sharing drops none.
bool copy_sub_chain(Val* holder, bool via_tep, const Val* s, spkette* sp, bool keep_comments,
                    CopyMode mode) {
  bool shares = mode.share && is_bracketed_type(via_tep ? holder->Typ : T_LIST);
  bool linked = false;
  for (; s != nullptr && !is_one(s); s = s->next) {
    if (shares && may_point_at(holder, s, mode)) {
      link_to(holder, via_tep, const_cast<Val*>(s));
      return true;
    }
    bool ok = true;
    Val* c = copy_one(s, sp, keep_comments, mode, &ok);
    if (!ok) return false;
    if (c == nullptr) continue;
    link_to(holder, via_tep, c);
    holder = c;
    via_tep = false;
    linked = true;
  }
  if (!linked && via_tep) {
    Val* nil = new_nil(sp);
    if (nil == nullptr) return false;
    holder->tep = nil;
  }
  return true;
}

// The top level of a copy: every cell fresh (invariant 11). One body per kind of copy, so that
// the plain copy pays nothing for sharing.
template <bool kShare>
inline Val* copy_chain(const Val* first, const Val* end, spkette* sp, bool keep_comments) {
  if (first == nullptr || is_one(first) || is_one(end)) return new_nil(sp);
  CopyMode mode{kShare, kShare && sp != nullptr && sp->kind != kVarlPool};
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const Val* s = first; s != nullptr && s != end && !is_one(s); s = s->next) {
    bool ok = true;
    Val* c = copy_one(s, sp, keep_comments, mode, &ok);
    if (!ok) return nullptr;
    if (c == nullptr) continue;
    if (tail != nullptr)
      tail->next = c;
    else
      head = c;
    tail = c;
  }
  if (head == nullptr) return new_nil(sp);
  return head;
}

CopyMode sharing_into(const spkette* sp) { return CopyMode{true, sp != nullptr && sp->kind != kVarlPool}; }

}  // namespace

Val* copy_value(const Val* first, const Val* end, spkette* sp, bool keep_comments) {
  trace_routine(166);
  return copy_chain<false>(first, end, sp, keep_comments);
}

Val* share_copy(const Val* first, const Val* end, spkette* sp, bool keep_comments) {
  trace_routine(166);
  return copy_chain<true>(first, end, sp, keep_comments);
}

bool share_into(Val* list, const Val* chain, spkette* sp, bool keep_comments) {
  if (chain == nullptr) return true;
  return copy_sub_chain(list, true, chain, sp, keep_comments, sharing_into(sp));
}

bool share_after(Val* cell, const Val* chain, spkette* sp, bool keep_comments) {
  if (chain == nullptr) return true;
  return copy_sub_chain(cell, false, chain, sp, keep_comments, sharing_into(sp));
}

void make_lender(spkette* sp) {
  if (sp == nullptr || sp->lender != nullptr || sp->current == nullptr) return;
  Lender* l = new_lender();
  for (Block* b = sp->current; b != nullptr; b = b->older) b->lender = l;
  sp->lender = l;
}

Val* copy_cell(const Val* v, spkette* sp, bool keep_comments) {
  return copy_value(v, v == nullptr ? nullptr : v->next, sp, keep_comments);
}

void number_text(const Val* v, char* buf, std::size_t size) {
  if (v->Typ == T_FLOAT) {
    std::snprintf(buf, size, "%g", static_cast<double>(float_of(v)));
    return;
  }
  // "%d" and "%ld" of a 32-bit integer, without the formatter: texts of numbers are made on
  // every join and comparison of a number with a name.
  if (size == 0) return;
  auto [end, ec] = std::to_chars(buf, buf + size - 1, int_of(v));
  if (ec != std::errc()) {
    std::snprintf(buf, size, "%d", int_of(v));
    return;
  }
  *end = '\0';
}

namespace {

// The type and text under which a cell is compared: numbers of a differing partner become names.
int32_t compare_type(const Val* v) {
  int32_t t = plain_type(v->Typ);
  return t == T_NAME2 ? T_NAME : t;
}

bool equal_cells(const Val* a, const Val* b) {
  int32_t ta = compare_type(a);
  int32_t tb = compare_type(b);
  if (ta != tb) {
    char bufa[32];
    char bufb[32];
    const char* xa = nullptr;
    const char* xb = nullptr;
    if (is_number_type(ta)) {
      number_text(a, bufa, sizeof bufa);
      xa = bufa;
      ta = T_NAME;
    }
    if (is_number_type(tb)) {
      number_text(b, bufb, sizeof bufb);
      xb = bufb;
      tb = T_NAME;
    }
    if (ta != tb) return false;
    if (xa == nullptr) xa = text_of(a);
    if (xb == nullptr) xb = text_of(b);
    return xa != nullptr && xb != nullptr && std::strcmp(xa, xb) == 0;
  }
  if (is_structured_type(ta)) return equal_values(sub_of(a), sub_of(b), nullptr, false);
  if (ta == T_INT || ta == T_LONG) return int_of(a) == int_of(b);
  if (ta == T_FLOAT) return float_of(a) == float_of(b);
  if (ta == T_NIL || ta == T_NONE) return true;
  if (a->tep == nullptr || b->tep == nullptr) return a->tep == b->tep;
  return std::strcmp(text_of(a), text_of(b)) == 0;
}

}  // namespace

bool equal_values(const Val* a, const Val* b, const Val* b_end, bool first_only) {
  for (;;) {
    bool a_done = a == nullptr || is_one(a);
    bool b_done = b == nullptr || is_one(b) || b == b_end;
    if (a_done || b_done) return a_done && b_done;
    if (!equal_cells(a, b)) return false;
    if (first_only) return true;
    a = a->next;
    b = b->next;
  }
}

int to_name(bool accept_selectors, Val* v, char* buf, int msgno) {
  bool refused_selector = false;
  if (v != nullptr && v->Typ != T_NIL) {
    if (is_number_type(v->Typ)) {
      number_text(v, buf, 32);
      v->tep = buf;
      v->Typ = T_NAME;
      v->lenge = static_cast<uint8_t>(std::strlen(buf) + 1);
      return 0;
    }
    if (is_prim_type(v->Typ)) {
      if (accept_selectors) {
        v->Typ = T_NAME;
        v->lenge = static_cast<uint8_t>(std::strlen(text_of(v)) + 1);
        return 0;
      }
      refused_selector = true;
    } else if (is_name_like(v) && v->tep != nullptr) {
      v->Typ = T_NAME;
      v->lenge = static_cast<uint8_t>(std::strlen(text_of(v)) + 1);
      return 0;
    }
  }
  if (g.error_report) {
    if (refused_selector)
      err_print(409);
    else if (msgno >= 0)
      err_print(msgno);
  }
  return 1;
}

int text_to_number(const char* text, int32_t* out_int, float* out_float, int32_t* out_type) {
  if (text == nullptr) return 1;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '.' || !(*p >= '0' && *p <= '9')) return 1;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '\0' || ((*p == 'L') && p[1] == '\0')) {
    long long x = std::strtoll(text, nullptr, 10);
    *out_int = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(x)));
    *out_type = *p == 'L' ? T_LONG : T_INT;
    return 0;
  }
  if (*p == '.' && p > digits && p[1] != '\0') {
    const char* q = p + 1;
    while (*q >= '0' && *q <= '9') ++q;
    if (*q != '\0') return 1;
    *out_float = std::strtof(text, nullptr);
    *out_type = T_FLOAT;
    return 0;
  }
  return 1;
}

}  // namespace quarn
