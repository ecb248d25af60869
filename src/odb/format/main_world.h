// Main worlds (`Mainwdesc`): the names of all objects of one world, in object blocks of 16,
// with the name blocks that hold the texts. One resident main world occupies one of the 201
// `Mainwdesc` rows; its file is W/W (the world name twice).
//
// Main-world file, in order:
//   1. the Mainwdesc record, 36 bytes (below);
//   2. the name blocks of its Nbtab, Nbtabgroesse slots (name_block.h);
//   3. Obblockanz object blocks of 364 bytes in list order, most recently used first
//      (object_block.h); each carries its own number.
//
// `Mainwdesc` record (36 bytes, little-endian):
//
//   OFFSET  SIZE  MEANING
//        0     4  address of the world's registry entry (R0 + 28 * entry)
//        4     4  int32 Obblockanz, object blocks of the world
//        8     4  address of the first ObjectBlock (rebuilt on read; written as 0)
//       12     4  int32 state: 0 absent, 1 loaded, 2 changed (on disk, must not change)
//       16     4  int32 pinned flag
//       20     4  int32 previous row of the recency list
//       24     4  int32 next row of the recency list
//       28     4  address of the Nbtab (rebuilt on read; written as 0)
//       32     4  int32 Nbtabgroesse
//
// Only Obblockanz and Nbtabgroesse are taken from the file; the other fields describe the
// writer's memory.
//
// Invariants (checked when a main world is read):
//  1. The block numbers are 0 .. Obblockanz-1, each once: block n is world string n + 1.
//  2. No object name occurs twice in the world.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "odb/format/name_block.h"
#include "odb/format/object_block.h"

namespace quarn {

inline constexpr int kMainwdescSize = 36;
inline constexpr int kMwOffObblockanz = 4;
inline constexpr int kMwOffState = 12;
inline constexpr int kMwOffNbtabSize = 32;
static_assert(kMwOffNbtabSize + 4 == kMainwdescSize);
inline constexpr int kMaxObblocks = 1 << 20;  // a bound for hostile counts

// Row states (on disk as the state field, must not change; also the Pool row states).
inline constexpr int32_t kRowAbsent = 0;
inline constexpr int32_t kRowLoaded = 1;
inline constexpr int32_t kRowChanged = 2;

// The list order of the blocks (most recently used first, as the file has them) is kept as a
// use stamp per block (`ObjectBlock::used`, larger = more recent): using a block costs the
// same whatever its place, and the order is materialised only where it is written or needed
// (`in_list_order`, `block_with_room`). `blocks` itself holds the blocks in no particular order.
struct MainWorld {
  std::vector<std::unique_ptr<ObjectBlock>> blocks;  // storage; see in_list_order
  Nbtab nbtab;

  void release();
  // The block with number n, or null.
  ObjectBlock* block_number(int32_t n);
  // Makes b the most recently used block (the front of the list).
  void touch(ObjectBlock* b);
  // The blocks in list order, most recently used first.
  std::vector<ObjectBlock*> in_list_order() const;
  // Adds a new block at the front of the list; returns it.
  ObjectBlock* add_block(std::unique_ptr<ObjectBlock> b);
  // Takes block b out again (gives it back to the block cache).
  void drop_block(ObjectBlock* b);
  // The block a new object goes into: the block numbered `preferred` when it has a free entry,
  // else the most recently used block with one; null when every block is full. The block
  // becomes the most recently used.
  ObjectBlock* block_with_room(int32_t preferred);

  // The block that holds the object `name` (an entry in use), or null: the block a search of
  // every block would find. Answered from the name index, built on first use after a reload.
  ObjectBlock* block_of_name(const char* name);
  // The block and entry of the object `name` (an entry in use), or null with *entry -1: the
  // block block_of_name gives and the entry its find gives. The index remembers each name's
  // entry; an entry that no longer holds the name (or none remembered) is searched for.
  // Exact because no two used entries of a block share a name (object_block.h invariant 3).
  ObjectBlock* find_object(const char* name, int* entry);
  // To be told of every entry taken or given back, so that the indexes stay complete; `entry`
  // is the entry taken (-1: not known, searched for when asked).
  void name_taken(const char* name, ObjectBlock* b, int entry = -1);
  void name_released(const char* name, ObjectBlock* b);

  // Appends the whole main-world file.
  void encode(std::vector<uint8_t>& out, int32_t registry_address, int32_t state, int32_t prev,
              int32_t next) const;
  Status decode(const std::vector<uint8_t>& in);

  // In memory only: object name to block (complete while `names_valid`), block number to
  // block, and the blocks with a free entry (while `room_valid`).
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct NameSpot {
    ObjectBlock* block = nullptr;
    int entry = -1;  // the entry last known to hold the name; checked before it is used
  };
  std::unordered_map<std::string, NameSpot, NameHash, std::equal_to<>> names;
  bool names_valid = false;
  void build_name_index();  // makes `names` complete when it is not (names_valid)
  std::vector<ObjectBlock*> by_number;
  bool by_number_valid = false;
  std::unordered_set<ObjectBlock*> room;
  bool room_valid = false;
  uint64_t clock = 0;
};

}  // namespace quarn
