// Block pools (`spkette`): arenas of 512-byte blocks from which value cells are carved.
//
// Invariants:
//  1. A block belongs either to exactly one pool or to the shared free-block list; blocks move only
//     between the two, and the system allocator is called in batches of at most 50 blocks.
//  2. Inside a pool the blocks form a doubly linked chain from `oldest` to `current`; a block's
//     `newer` link points towards `current`, its `older` link towards `oldest`.
//  3. The three counters always equal the blocks held by pools of each kind: object-pool bytes
//     (512 per block of kinds 10 and 50), variable-list blocks (kind -1), scratch blocks (kind -2
//     and every other kind).
//  4. Allocation never crosses the end of a block; a block is linked into a pool only after every
//     limit check has passed, so a failed allocation leaves no half-linked block.
//  5. Nothing is freed cell by cell: a pool is released whole or rewound to a mark block.
//  6. The exceptions to 1 and 3: blocks retired by a variable-list reorganisation that ran
//     inside an allocation (varl.h) belong to no pool and to no kind's counter until the next
//     settling point frees them (`retired_blocks`); blocks of a lending pool released while
//     pinned wait, detached, until the last pin goes (`detached_blocks`).
//  7. Blocks are 512-byte aligned, so a cell's block (and its header) is found from its address.
//
// Lending (shared list chains). Copying a list whose elements already lie in a variable list's
// value pool may share them instead of copying them; `share_copy` does so. The pool becomes a
// *lender* (`make_lender`): every block of it names its `Lender` record.
//  8. A lent cell (one that a chain shared by share_copy may reach) is never changed, and cells
//     of a lending pool point only to cells of the same pool (or to interned variable entries):
//     what a lent cell reaches stays alive as long as the lender does. Lent cells are bound
//     values, made by copies without comments (lists with `lenge` 0), so sharing one gives
//     exactly what copying it would.
//  9. A block that holds a cell pointing into a lender's cells *pins* that lender, once however
//     many of its cells point there. A block pins up to kMaxBlockPins lenders (beyond that, and
//     beyond the first one while the internal trace is on, it takes copies instead). Blocks of
//     variable-list pools never pin: they share only with their own pool. Freeing a block drops
//     its pins.
// 10. A lender's blocks are never freed while any block pins it: releasing or retiring a pinned
//     pool detaches its chain into the `Lender` record, which frees it when the last pin goes.
//     Lending pools are released whole, never rewound.
// 11. Only the chains of bracketed lists (below their first cell) are shared: every top-level
//     cell of a copy is fresh, so appending to a copied chain or changing a copied cell never
//     reaches another value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/value.h"

namespace quarn {

inline constexpr std::size_t kBlockSize = 512;
// Cells start behind the header (two links, the lender and the pin).
inline constexpr std::size_t kBlockHeader = 32;
inline constexpr std::size_t kCellSize = (sizeof(Val) + 7) / 8 * 8;

inline constexpr int kScratchPool = -2;
inline constexpr int kVarlPool = -1;
inline constexpr int kObjectPool = 10;
inline constexpr int kObjectPoolLarge = 50;
// The kind of the fresh value pool while a reorganisation copies into it: an unlisted kind, so its
// blocks count as scratch blocks (and never start another reorganisation) until the copy is done
// and the pool becomes a variable-list pool again (`change_pool_kind`).
inline constexpr int kReorganiseCopyPool = -3;

inline constexpr uint64_t kObjectBytesCap = 25'600'000;
inline constexpr uint32_t kMaxScratchBlocks = 100'000;
inline constexpr uint32_t MAXVARLBL = 100'000;
inline constexpr uint32_t kFreeTrimAbove = 1'000;
inline constexpr uint32_t kFreeTrimTo = 800;
inline constexpr uint32_t kRefillMax = 50;

struct Lender;

// The most lenders one block pins (invariant 9).
inline constexpr int kMaxBlockPins = 6;

struct Block {
  Block* newer;
  Block* older;
  Lender* lender;  // the lending pool this block belongs to, or null
  // What the block's cells point into: 0, the address of one Lender, or, with the low bit set,
  // the address of a record of several (pool.cpp). Only pool.cpp reads or writes it.
  std::uintptr_t pin;
};
static_assert(sizeof(Block) <= 32);

// A lending pool's record: how many blocks pin it, and once the pool has been released while
// pinned, the detached chain it keeps alive.
struct Lender {
  uint32_t pins = 0;
  bool released = false;
  Block* newest = nullptr;
  Block* oldest = nullptr;
  uint32_t count = 0;
  Lender* next_free = nullptr;
};

struct spkette {
  Block* oldest = nullptr;
  Block* current = nullptr;
  char* alloc = nullptr;  // next free byte in `current`
  uint32_t count = 0;     // blocks held
  int32_t kind = kScratchPool;
  void* owner = nullptr;  // object pools: the cached object whose data the pool holds
  Lender* lender = nullptr;  // set once the pool lends its cells (variable-list value pools)
};

struct PoolCounters {
  uint64_t object_bytes = 0;
  uint32_t scratch_blocks = 0;
  uint32_t varl_blocks = 0;
  // The free list. Its count is kept wider than the historical 16 bits: releasing a pool of
  // more than 65,535 blocks must not wrap it and defeat the trimming.
  Block* free_head = nullptr;
  Block* free_tail = nullptr;
  uint32_t free_count = 0;
  uint64_t system_blocks = 0;  // blocks currently obtained from the system allocator
  uint32_t retired_blocks = 0;  // blocks held by retire_pool, awaiting release_retired
  // Beside retired_blocks, so that the send path tests both at once.
  uint32_t retired_lenders = 0;  // lending pools retired by retire_pool, awaiting release_retired
  uint32_t detached_blocks = 0;  // blocks of released lending pools that are still pinned
  uint32_t pinned_blocks = 0;    // blocks that pin a lender
};

// Inline: the send path checks the counters on every message.
inline PoolCounters pool_counters_store;
inline PoolCounters& pool_counters() { return pool_counters_store; }

// Hooks of the object cache, installed once the object database exists. `swap_out` makes room
// (world and object name of the pool's owner, or null for "any"); 0 on success.
using SwapOutHook = int (*)(void* owner);
void set_swap_out_hook(SwapOutHook hook);
// Variable-list reorganisation, installed by the variable-list module (varl.h).
using ReorganiseHook = int (*)();
void set_varl_reorganise_hook(ReorganiseHook hook);

// Allocates `count + 1` cells followed by a payload of `payload` bytes (count -1: payload only,
// 1: a list cell whose `tep` is the second cell). Returns the first cell (or the payload cast to a
// cell for count -1), or null on failure.
Val* nodtnod(int count, int payload, spkette* sp);
// Raw payload allocation (count -1 of nodtnod).
void* alloc_payload(int bytes, spkette* sp);
int GETBLOCK(spkette* sp);
int refill_free_list();
void release_pool(spkette* sp);
void hand_over_blocks(spkette* source, spkette* destination);
// Moves a pool's blocks to the counter of another kind and gives the pool that kind.
void change_pool_kind(spkette* sp, int32_t kind);
// Takes every block of the pool out of its kind's counter and keeps it, untouched, on the retired
// chain; the pool is left empty. Values in those blocks stay readable until release_retired.
void retire_pool(spkette* sp);
// Frees the retired chain into the free list.
void release_retired();
void rewind_to_mark(Block* mark, spkette* sp);
void keep_result(Block* mark, Block* before, Block* after, spkette* sp);
// The current block of a pool, taking a first block when it has none, so that the mark is a real
// block and a later rewind to it frees everything newer. Null when no block could be had.
// Inline for its common case, a pool with a block: every evaluation takes a mark.
Block* pool_mark_first_block(spkette* sp);
inline Block* pool_mark(spkette* sp) {
  if (sp != nullptr && sp->current != nullptr) return sp->current;
  return pool_mark_first_block(sp);
}
// Returns every idle block of the free list to the system (tests and shutdown).
void drain_free_list();

// One cell with a payload of `payload` bytes, as nodtnod(0, payload, sp) makes it: its common
// case, room in the current block, inline (every result of the evaluator is such a cell), the
// rest through nodtnod.
inline Val* new_cell(int payload, spkette* sp) {
  std::size_t request = (kCellSize + 4 * (static_cast<std::size_t>(payload) / 4) + 4 + 7) / 8 * 8;
  if (sp == nullptr || sp->current == nullptr || payload < 0 || request > kBlockSize - kBlockHeader ||
      static_cast<std::size_t>(sp->alloc - reinterpret_cast<char*>(sp->current)) > kBlockSize - request)
    return nodtnod(0, payload, sp);
  char* area = sp->alloc;
  sp->alloc += request;
  auto* v = reinterpret_cast<Val*>(area);
  v->next = nullptr;
  v->Typ = T_NIL;
  v->lenge = static_cast<uint8_t>(payload);
  v->tep = area + kCellSize;
  return v;
}

// Fresh cells.
inline Val* new_nil(spkette* sp) {
  Val* v = new_cell(0, sp);
  if (v != nullptr) {
    v->tep = nullptr;
    v->lenge = 0;
  }
  return v;
}
inline Val* new_int(int32_t x, spkette* sp, int32_t type = T_INT) {
  Val* v = new_cell(4, sp);
  if (v == nullptr) return nullptr;
  v->Typ = type;
  v->lenge = 4;
  set_int_payload(v, x);
  return v;
}
inline Val* new_float(float x, spkette* sp) {
  Val* v = new_cell(4, sp);
  if (v == nullptr) return nullptr;
  v->Typ = T_FLOAT;
  v->lenge = 4;
  set_float_payload(v, x);
  return v;
}
// A text cell (names, strings, comments, selectors); null when the text is too long or memory
// is exhausted ("Too long name or string" is the caller's business).
Val* new_text(int32_t type, const char* text, spkette* sp);
Val* new_text_n(int32_t type, const char* text, std::size_t len, spkette* sp);
Val* new_list(Val* elements, spkette* sp, int32_t type = T_LIST);

Val* copy_value(const Val* first, const Val* end, spkette* sp, bool keep_comments);
// A copy equal to copy_value's, except that the chain of a bracketed list, from a cell on that
// lies in a lending pool, is shared rather than copied wherever invariant 9 allows it. Only for
// sources whose cells below the top level all lie in blocks.
Val* share_copy(const Val* first, const Val* end, spkette* sp, bool keep_comments);
// Makes `list` (a new bracketed list cell in `sp`) hold `chain`, or makes `cell` (a new cell in
// `sp`) be followed by `chain`, as share_copy would copy it. False on failure.
bool share_into(Val* list, const Val* chain, spkette* sp, bool keep_comments);
bool share_after(Val* cell, const Val* chain, spkette* sp, bool keep_comments);
// Turns a variable list's value pool into a lender (nothing when it holds no block yet).
void make_lender(spkette* sp);
// Copies one cell only (its sub-chain included).
Val* copy_cell(const Val* v, spkette* sp, bool keep_comments = false);
bool equal_values(const Val* a, const Val* b, const Val* b_end, bool first_only);
// REQUIRES: `buf` holds at least 32 bytes and outlives the cell's use as a name, or the caller
// restores the cell. Message `msgno` (-1: none) is written when the cell cannot become a name.
int to_name(bool accept_selectors, Val* v, char* buf, int msgno);
// The text of a number cell as to_name prints it ("%d", "%ld", "%g").
void number_text(const Val* v, char* buf, std::size_t size);
int text_to_number(const char* text, int32_t* out_int, float* out_float, int32_t* out_type);

}  // namespace quarn
