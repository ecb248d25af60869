// World strings (`Wstg`): up to 16 objects of one world with their arcs inside the string (two
// 16 x 16 bit matrices), the arcs that leave it (the Awtab), their property names (property
// blocks) and the name blocks that hold those names. One resident Wstg occupies one `Pool`
// row; its file is W/nW (world name, n in decimal, world name).
//
// World-string file, in order:
//   1. the Wstg header, 1384 bytes (below);
//   2. the name blocks of its Nbtab (name_block.h), nbtabgroesse slots;
//   3. the Awtab, Awtabgroesse entries of 24 bytes (awtab.h);
//   4. the property blocks other than the embedded one, Propblockanz - 1 blocks of 580 bytes
//      (property_block.h).
//
// `Wstg` header (1384 bytes, little-endian):
//
//   OFFSET  SIZE     MEANING
//        0     4     address of the Awtab (rebuilt on read; written as 0)
//        4     4     int32 first free Awtab entry (-1 = table full)
//        8     4     int32 Awtabgroesse, entries in the Awtab
//       12     4     int32 Awtab entries in use
//       16  16 x 36  the 16 ObjectRecords (below)
//      592    32     ancestor matrix: 16 rows of 2 bytes; row r has the bit of record j when
//                    j is a father of r or an ancestor of one, inside this Wstg
//      624    32     father matrix, same layout: the direct fathers
//      656  16 x 4   addresses of the 16 records, 0 = unused; record i is stored as
//                    P0 + 16 + 36 * i, P0 being the Pool base of the database file
//      720  16 x 4   int32 record index by dense number (-1 for unused dense numbers)
//      784   580     the first PropertyBlock
//     1364     4     address of the next property block (rebuilt on read; written as 0)
//     1368     4     int32 Propblockanz (at least 1)
//     1372     4     address of the first block of the property-block list (rebuilt; 0)
//     1376     4     address of the Nbtab (rebuilt on read; written as 0)
//     1380     4     int32 nbtabgroesse
//
// `ObjectRecord` (36 bytes):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 number of sons (over all three kinds of arcs)
//        4     4  int32 number of fathers
//        8     4  int32 first block of the stored form in the object file (-1 = none yet)
//       12     4  int32 first Awtab entry of the fathers in the same world, other Wstg (-1)
//       16     4  int32 first Awtab entry of the sons in the same world, other Wstg
//       20     4  int32 first Awtab entry of the fathers in other worlds
//       24     4  int32 first Awtab entry of the sons in other worlds
//       28     4  int32 record index 0..15
//       32     4  int32 dense number (place in the topological order of the Wstg)
//
// An unused record holds 0, 0, -1, -1, -1, -1, -1, its index, -1.
//
// Invariants (checked when a Wstg is read; kept by every change):
//  1. Matrix rows and property masks mention only records in use; the father matrix is
//     contained in the ancestor matrix, the ancestor matrix is exactly its transitive closure
//     and no record is its own ancestor.
//  2. The dense numbers of the records in use are 0..k-1, unique, with dense_table as the
//     inverse, and every record comes after all of its in-Wstg ancestors.
//  3. Each record's father and son counts equal its arcs: matrix bits plus list lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "odb/format/awtab.h"
#include "odb/format/name_block.h"
#include "odb/format/object_model.h"
#include "odb/format/property_block.h"

namespace quarn {

inline constexpr int kWstgHeaderSize = 1384;
inline constexpr int kObjectRecordSize = 36;
inline constexpr int kWsOffRecords = 16;
inline constexpr int kWsOffAncestors = 592;
inline constexpr int kWsOffFathers = 624;
inline constexpr int kWsOffAddresses = 656;
inline constexpr int kWsOffDense = 720;
inline constexpr int kWsOffPropBlock = 784;
inline constexpr int kWsOffNextPropBlock = 1364;
inline constexpr int kWsOffPropblockanz = 1368;
inline constexpr int kWsOffPropList = 1372;
inline constexpr int kWsOffNbtab = 1376;
inline constexpr int kWsOffNbtabSize = 1380;
static_assert(kWsOffAncestors == kWsOffRecords + kObjectsPerWstg * kObjectRecordSize);
static_assert(kWsOffFathers == kWsOffAncestors + 32);
static_assert(kWsOffAddresses == kWsOffFathers + 32);
static_assert(kWsOffDense == kWsOffAddresses + 64);
static_assert(kWsOffPropBlock == kWsOffDense + 64);
static_assert(kWsOffNextPropBlock == kWsOffPropBlock + kPropertyBlockSize);
static_assert(kWsOffNbtabSize + 4 == kWstgHeaderSize);

// The Pool base this program writes into database files (P0). Any non-zero base keeps the
// stored record addresses P0 + 16 + 36 * i non-zero; readers accept any base.
inline constexpr int32_t kPoolBase = 0x00010000;
inline int32_t record_address(int32_t p0, int i) {
  return static_cast<int32_t>(static_cast<uint32_t>(p0) + kWsOffRecords +
                              static_cast<uint32_t>(kObjectRecordSize * i));
}

inline constexpr int kMaxPropblocks = 4096;  // a bound for hostile counts

struct ObjectRecord {
  int32_t sons = 0;
  int32_t fathers = 0;
  int32_t first_block = -1;
  int32_t fath_same = -1;
  int32_t son_same = -1;
  int32_t fath_other = -1;
  int32_t son_other = -1;
  int32_t index = 0;
  int32_t dense = -1;
};

struct Wstg {
  int32_t aw_free = 0;
  int32_t aw_in_use = 0;
  std::vector<AwtabEntry> awtab;  // its size is Awtabgroesse
  ObjectRecord rec[kObjectsPerWstg];
  uint16_t anc[kObjectsPerWstg] = {};
  uint16_t fath[kObjectsPerWstg] = {};
  uint16_t present = 0;  // records in use (non-zero addresses)
  int32_t dense_table[kObjectsPerWstg] = {};
  std::vector<std::unique_ptr<PropertyBlock>> pblocks;  // [0] is the embedded block
  Nbtab nbtab;
  // In memory only: where the property name of each kind (m, d, w) is, as {block, entry}
  // pairs (-1: none). A place is checked against its entry before it is believed (entries
  // given back leave stale places); while `prop_places_complete`, every entry in use has its
  // place here, so a name without one is known to be absent. Built on the first search after
  // a reload; every entry taken is entered (tree_note_prop_place).
  struct PlaceHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, std::array<int32_t, 6>, PlaceHash, std::equal_to<>>
      prop_places;
  mutable bool prop_places_complete = false;
  // In memory only: for Awtab chains walked since the last removal from any chain, reset of a
  // record or reload of this Wstg (each advances `aw_generation`), the chain's last entry and
  // a set of its entries, kept up to date by every append, so that appending to a long list
  // of sons costs the same as to a short one. Keyed by the byte offset of the chain's head
  // field in `rec`.
  struct AwChain {
    uint64_t generation = 0;
    int32_t tail = -1;
    // Open addressing over the chain's entry indices (-1: empty), placed by the hash of the
    // entry's world and name text and compared by them, never more than half full. Entries
    // keep their index and their world and text while the generation lasts (a compaction of
    // the name table moves texts, not entries), so a probe reads them from `awtab`.
    std::vector<int32_t> members;
    std::size_t count = 0;
  };
  uint64_t aw_generation = 1;
  std::unordered_map<std::ptrdiff_t, AwChain> aw_chains;

  // initialwstg: no objects, 8 free Awtab entries, one empty property block. False when no
  // memory could be had.
  bool init();
  // Gives the blocks back to their caches and leaves the Wstg empty.
  void release();
  void reset_record(int i);

  // Appends the whole world-string file, record addresses written against base `p0`.
  void encode(std::vector<uint8_t>& out, int32_t p0) const;
  // Reads a world-string file whose record addresses were written against `p0`.
  Status decode(const std::vector<uint8_t>& in, int32_t p0);
};

}  // namespace quarn
