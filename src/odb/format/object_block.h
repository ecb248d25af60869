// Object blocks (`ObjectBlock`): the names of up to 16 objects of one main world, hashed, with
// their kind letters. Entry i of block b is `ObjectRecord` i of world string b + 1.
//
// `ObjectBlock` (364 bytes, little-endian):
//
//   OFFSET  SIZE     MEANING
//        0  16 x 16  16 object entries (below)
//      256  23 x 4   int32 first entry of each hash chain (-1 = empty);
//                    chain = hash_name(object name) modulo 23
//      348     4     int32 number of objects in the block
//      352     4     int32 first free entry (-1 = block full)
//      356     4     int32 block number; the block's world-string file is number + 1
//      360     4     int32 Pool row where the block's Wstg is resident (memory only; written
//                    as -1)
//
// Object entry (16 bytes):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 next entry of the same hash chain (-1 = end)
//        4     2  int16 name block index (main world's Nbtab)
//        6     2  int16 name offset
//        8     1  kind letter: t top object, c other object, n free entry
//        9     3  padding (zero)
//       12     4  int32 next free entry (-1 = end)
//
// Invariants (checked when a block is read):
//  1. Every used entry (t or c) has a name in the main world's Nbtab and lies on exactly the
//     hash chain of that name; free entries lie on the free list and on no chain.
//  2. count is the number of used entries; free_head is -1 exactly when all 16 are used.
//  3. No two used entries of one main world carry the same name (checked by the main world).
#pragma once

#include <cstdint>

#include "odb/format/name_block.h"
#include "odb/format/object_model.h"

namespace quarn {

inline constexpr int kObjectEntrySize = 16;
inline constexpr int kObjectChains = 23;
inline constexpr int kObjectBlockSize = 364;
inline constexpr int kObOffChains = 256;
inline constexpr int kObOffCount = 348;
inline constexpr int kObOffFree = 352;
inline constexpr int kObOffNumber = 356;
inline constexpr int kObOffPoolRow = 360;
static_assert(kObOffChains == kObjectsPerWstg * kObjectEntrySize);
static_assert(kObOffCount == kObOffChains + kObjectChains * 4);
static_assert(kObOffPoolRow + 4 == kObjectBlockSize);

struct ObjectEntry {
  int32_t next = -1;
  NamePos name;
  uint8_t kind = kLetterFree;
  int32_t next_free = -1;
  bool used() const { return kind == kLetterTop || kind == kLetterChild; }
};

struct ObjectBlock {
  ObjectEntry entry[kObjectsPerWstg];
  int32_t chain[kObjectChains];
  int32_t count = 0;
  int32_t free_head = 0;
  int32_t number = 0;
  int32_t pool_row = -1;
  uint64_t used = 0;  // in memory only: when the block was last used (main_world.h)

  ObjectBlock() { init(0); }
  // A block with all entries free, chained 0 -> 1 -> ... -> 15.
  void init(int32_t block_number);

  // The entry of `name` (kind 0: any used kind; t and c count as one kind), or -1.
  int find(const Nbtab& names, const char* name) const;
  // Takes the first free entry for `name` (already stored at `pos`), appending it to its
  // chain. REQUIRES: free_head != -1.
  int take(NamePos pos, const char* name, uint8_t kind);
  // Unlinks entry i from its chain and puts it on the free list.
  void give_back(int i, const Nbtab& names);

  void encode(uint8_t* out) const;
  // REQUIRES: `in` holds kObjectBlockSize bytes.
  Status decode(const uint8_t* in, const Nbtab& names);
};

int object_chain_of(const char* name);

BlockCache<ObjectBlock>& object_block_cache();

}  // namespace quarn
