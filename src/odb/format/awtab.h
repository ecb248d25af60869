// The `Awtab` of a world string: the arcs that leave it. Each entry names the object at the
// other end of one arc, as one element of one of the four lists of an ObjectRecord (fathers
// or sons, in the same world or in other worlds).
//
// `Awtab` entry (24 bytes, little-endian):
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 registry entry number of the other object's world (-1 in a free entry)
//        4     2  int16 name block index of the other object's name (this Wstg's Nbtab;
//                 -1 in a free entry)
//        6     2  int16 name offset
//        8     4  int32 Wstg number of the other object (1, 2, ...)
//       12     4  int32 record index of the other object (0..15)
//       16     4  int32 next entry of the same list (-1 = end)
//       20     4  int32 next free entry (-1 when in use)
//
// The table has `Awtabgroesse` entries (8 for a new Wstg, growing by 8) with its free list and
// count in the Wstg header (wstg.h).
//
// Invariants (checked when a Wstg is read):
//  1. An entry in use lies on exactly one list of exactly one ObjectRecord and its name is a
//     terminated name of the Wstg's Nbtab.
//  2. A free entry lies on the free list, on no other list.
#pragma once

#include <cstdint>

#include "odb/format/name_block.h"

namespace quarn {

inline constexpr int kAwtabEntrySize = 24;
inline constexpr int kAwtabInitial = 8;
inline constexpr int kAwtabGrowth = 8;
inline constexpr int kMaxAwtab = 1 << 20;  // a bound for hostile sizes, far above real use

struct AwtabEntry {
  int32_t world = -1;
  NamePos name;
  int32_t wstg = -1;
  int32_t record = -1;
  int32_t next = -1;
  int32_t next_free = -1;
  bool in_use() const { return world >= 0; }
};

void encode_awtab_entry(const AwtabEntry& e, uint8_t* out);
AwtabEntry decode_awtab_entry(const uint8_t* in);

}  // namespace quarn
