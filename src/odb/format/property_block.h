// Property blocks (`PropertyBlock`): the property names of the objects of one world string,
// each with its kind letter and the mask of the objects that have it. The first block of a
// `Wstg` is embedded in its header; further ones follow the Awtab in the world-string file.
//
// `PropertyBlock` (580 bytes, little-endian):
//
//   OFFSET  SIZE     MEANING
//        0  16 x 24  16 property-name entries (below)
//      384  23 x 4   int32 first entry of each hash chain (-1 = empty);
//                    chain = hash_name(property name) modulo 23
//      476  16 x 2   per entry the mask of the ObjectRecords that have the property (byte
//                    j/8 holds record j under 0x80 >> (j % 8), as in the matrices)
//      508  16 x 4   int32 entry by own number
//      572     4     int32 entries in use
//      576     4     int32 first free entry (-1 = full)
//
// Property-name entry (24 bytes):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 next entry of the same hash chain (-1 = end)
//        4     2  int16 name block index (the Wstg's Nbtab)
//        6     2  int16 name offset
//        8     4  int32 number of objects of the Wstg that have this property
//       12     1  kind letter: m, d, w in use; n never used; 0 released
//       13     3  padding (zero)
//       16     4  int32 own number 0..15
//       20     4  int32 next free entry (-1 = end)
//
// Invariants (checked when a block is read):
//  1. An entry in use has a name, lies on the chain of that name, and its count is the number
//     of bits of its mask (at least 1); a free entry has mask 0 and lies on the free list.
//  2. The own numbers are a permutation of 0..15 and `by_own` is its inverse.
//  3. in_use is the number of entries in use; free_head is -1 exactly when all are in use.
#pragma once

#include <cstdint>

#include "odb/format/name_block.h"
#include "odb/format/object_model.h"

namespace quarn {

inline constexpr int kPropertyEntrySize = 24;
inline constexpr int kPropertyChains = 23;
inline constexpr int kPropertyBlockSize = 580;
inline constexpr int kPbOffChains = 384;
inline constexpr int kPbOffMasks = 476;
inline constexpr int kPbOffByOwn = 508;
inline constexpr int kPbOffInUse = 572;
inline constexpr int kPbOffFree = 576;
static_assert(kPbOffChains == kObjectsPerWstg * kPropertyEntrySize);
static_assert(kPbOffMasks == kPbOffChains + kPropertyChains * 4);
static_assert(kPbOffByOwn == kPbOffMasks + kObjectsPerWstg * 2);
static_assert(kPbOffInUse == kPbOffByOwn + kObjectsPerWstg * 4);
static_assert(kPbOffFree + 4 == kPropertyBlockSize);

struct PropertyEntry {
  int32_t next = -1;
  NamePos name;
  int32_t count = 0;
  uint8_t kind = kLetterFree;
  int32_t own = 0;
  int32_t next_free = -1;
  bool in_use() const {
    return kind == kLetterMethod || kind == kLetterSlotDef || kind == kLetterSlotValue;
  }
};

struct PropertyBlock {
  PropertyEntry entry[kObjectsPerWstg];
  int32_t chain[kPropertyChains];
  uint16_t mask[kObjectsPerWstg];
  int32_t by_own[kObjectsPerWstg];
  int32_t in_use = 0;
  int32_t free_head = 0;

  PropertyBlock() { init(); }
  void init();
  // The entry of `name` (at most 127 bytes compared) with kind letter `kind`, or -1.
  int find(const Nbtab& names, const char* name, uint8_t kind) const;
  // Takes the first free entry. REQUIRES: free_head != -1.
  int take(NamePos pos, const char* name, uint8_t kind);
  // Unlinks entry i from its chain and frees it (kind 0, "released").
  void give_back(int i, const Nbtab& names);

  void encode(uint8_t* out) const;
  // REQUIRES: `in` holds kPropertyBlockSize bytes. `present` is the mask of the records in use.
  Status decode(const uint8_t* in, const Nbtab& names, uint16_t present);
};

int property_chain_of(const char* name);
// A property name cut to its first 127 bytes, as names are matched.
struct PropertyName {
  char text[kMaxPropertyName + 1];
  explicit PropertyName(const char* name);
};

BlockCache<PropertyBlock>& property_block_cache();

}  // namespace quarn
