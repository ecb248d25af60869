// Name blocks (`Nameblock`) and their tables (`Nbtab`): where the tree keeps the texts of
// object names (in a main world) and of property names and foreign object names (in a world
// string). A name is addressed by its position, the pair (block index, offset).
//
// `Nameblock` (512 bytes, little-endian):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 bytes of released names inside the used area
//        4     4  int32 end of the used area (12 for an empty block)
//        8     4  int32 index of this block in its Nbtab
//       12   500  names, each followed by a zero byte
//
// A table is written as its non-empty slots in table order, 512 bytes each; the reader puts
// each block into the slot named by its index word and stops after the block whose index is
// the table size - 1, or after table-size blocks.
//
// Invariants:
//  1. 12 <= end <= 512 and 0 <= released <= end - 12; the byte before `end` is zero, so every
//     name in the used area is terminated inside the block.
//  2. A slot is empty or holds a block whose index word is its slot number; the last slot of a
//     non-empty table is never empty (trailing empty slots are cut).
//  3. A block whose used area holds only released bytes is freed at once; a block with more
//     than kCompactAbove released bytes is compacted by its owner (compact), which alone
//     knows the positions that point into it.
//  4. At most kMaxNbtabSlots slots, so that every block index fits its int16 field.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "odb/format/block_cache.h"
#include "odb/format/odb_status.h"

namespace quarn {

inline constexpr int kNameblockSize = 512;
inline constexpr int kNameblockHeader = 12;
inline constexpr int kNameblockRoom = kNameblockSize - kNameblockHeader;  // 500
inline constexpr int kMaxStoredName = kNameblockRoom - 1;                 // 499
inline constexpr int kCompactAbove = 256;
inline constexpr int kMaxNbtabSlots = 32767;

struct Nameblock {
  int32_t released = 0;
  int32_t end = kNameblockHeader;
  int32_t index = 0;
  char names[kNameblockRoom] = {};
};

struct NamePos {
  int16_t block = -1;
  int16_t offset = -1;
  bool none() const { return block < 0; }
  bool operator==(const NamePos& o) const { return block == o.block && offset == o.offset; }
};

BlockCache<Nameblock>& nameblock_cache();

class Nbtab {
 public:
  // nb_copy: stores `name` in the first block with room (or a new one). False when the name
  // is longer than kMaxStoredName bytes, the table is full, or no memory could be had.
  bool copy(const char* name, NamePos* pos);
  // nb_del: gives a name back. Returns the index of a block that now needs compaction, or -1.
  int release(NamePos pos);
  // The text at `pos`, or null when `pos` does not address a terminated name of the table.
  const char* text(NamePos pos) const;
  // compact_nb: moves the live names of block `block` into a fresh block. `for_each_ref(fn)`
  // must call fn(NamePos&) for every position of the owner. False when no memory.
  template <typename ForEachRef>
  bool compact(int block, ForEachRef&& for_each_ref);

  int32_t size() const { return static_cast<int32_t>(slots_.size()); }
  int32_t blocks_in_use() const;
  void clear();
  // Appends the non-empty slots, 512 bytes each.
  void encode(std::vector<uint8_t>& out) const;
  // Reads a table of `size` slots from `data` at *pos, advancing *pos.
  Status decode(const uint8_t* data, std::size_t len, std::size_t* pos, int32_t size,
                const char* what);

 private:
  void free_block(int index);
  // The index behind copy's first fit, so that placing a name costs the same whatever the
  // number of blocks: a tree of the largest free room (512 - end) over the slots (-1 for an
  // empty slot or one past the end) and the set of empty slots. It answers exactly what a
  // scan of the slots from the first would, and is rebuilt after a wholesale change.
  void rebuild_room();
  void note_room(int index);  // slot `index` changed (filled, emptied, grown, cut off)
  int first_with_room(int32_t need) const;
  std::vector<std::unique_ptr<Nameblock>> slots_;
  std::vector<int32_t> room_;   // room_[1] is the root; the leaves start at room_cap_
  int32_t room_cap_ = 0;
  std::set<int32_t> empty_slots_;
  bool room_valid_ = false;
};

template <typename ForEachRef>
bool Nbtab::compact(int block, ForEachRef&& for_each_ref) {
  if (block < 0 || block >= size() || !slots_[block]) return true;
  // First pass: the live names must fit one block (they do unless positions are shared).
  std::size_t total = 0;
  for_each_ref([&](NamePos& p) {
    const char* t = p.block == block ? text(p) : nullptr;
    if (t != nullptr) total += std::strlen(t) + 1;
  });
  if (total > static_cast<std::size_t>(kNameblockRoom)) return false;
  std::unique_ptr<Nameblock> fresh = nameblock_cache().take();
  if (!fresh) return false;
  fresh->index = block;
  for_each_ref([&](NamePos& p) {
    const char* t = p.block == block ? text(p) : nullptr;
    if (t == nullptr) return;
    std::size_t len = std::strlen(t) + 1;
    std::memcpy(fresh->names + (fresh->end - kNameblockHeader), t, len);
    p.offset = static_cast<int16_t>(fresh->end);
    fresh->end += static_cast<int32_t>(len);
  });
  nameblock_cache().give(std::move(slots_[block]));
  slots_[block] = std::move(fresh);
  note_room(block);
  return true;
}

}  // namespace quarn
