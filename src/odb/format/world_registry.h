// The world-name registry and the database file `<B>.qrn` that stores it: every world of the
// database with its flags, the end-of-file block of its object file and, while resident, its
// Mainwdesc row. A hash table of 1011 buckets over the world name (hash_name modulo 1011)
// with a free list of unused entries; it grows by 30 entries from 500.
//
// Database file `<B>.qrn` (little-endian; N = capacity of the registry):
//
//   OFFSET      SIZE   MEANING
//        0         4   address of Pool row 0 in the writer (P0; wstg.h)
//        4         4   int32 capacity N
//        8      4044   1011 bucket heads: address of the first entry of each bucket, 0 = empty
//     4052         4   address of registry entry 0 in the writer (R0)
//     4056      28*N   the N entries (below); entry i lies at address R0 + 28 * i
//   4056+28N       4   address of the first free entry, 0 = none
//   4060+28N       4   int32 number of registered worlds
//
// `WorldNameEntry` (28 bytes):
//
//   OFFSET  SIZE  MEANING
//        0    13  world name, zero-terminated; an empty first byte marks a free entry
//       13     1  world flags (object_model.h)
//       14     2  padding (zero)
//       16     4  address of the next entry of the same bucket or, in a free entry, of the
//                 next free entry (0 = none)
//       20     4  int32 eofbnr of the world's object file (-1 in a free entry)
//       24     4  int32 Mainwdesc row (memory only: written as -1, read as -1)
//
// Addresses are converted to entry numbers when the file is read, against the R0 stored in
// that file; a file written at another base is therefore read correctly ("rebased") and
// rewritten with this program's base.
//
// Invariants (checked when the file is read; kept by every change):
//  1. Every live entry has a usable world name (object_model.h), lies on exactly the chain of
//     its bucket, and no two live entries share a name.
//  2. Every free entry lies on the free list; count is the number of live entries.
//  3. The system world TAVI is registered.
#pragma once

#include <cstdint>
#include <vector>

#include "odb/format/object_model.h"
#include "odb/format/odb_status.h"

namespace quarn {

inline constexpr int kWorldNameEntrySize = 28;
inline constexpr int kDbOffCapacity = 4;
inline constexpr int kDbOffBuckets = 8;
inline constexpr int kDbOffR0 = 4052;
inline constexpr int kDbOffEntries = 4056;
static_assert(kDbOffR0 == kDbOffBuckets + 4 * kRegistryBuckets);
inline constexpr int kDbFixedSize = kDbOffEntries + 8;
inline constexpr int kMaxRegistry = 1'000'000;  // a bound for hostile capacities

// The registry base this program writes (R0). Entry addresses R0 + 28 * i are never 0.
inline constexpr int32_t kRegistryBase = 0x00100000;

struct WorldNameEntry {
  char name[kWorldNameField] = {};
  uint8_t flags = 0;
  int32_t link = -1;  // entry number, -1 = none
  int32_t eofbnr = -1;
  int32_t row = -1;
  bool live() const { return name[0] != 0; }
};

class Registry {
 public:
  // An empty registry of `capacity` free entries.
  void init(int32_t capacity = kRegistryInitial);
  // The entry number of `name`, or -1.
  int32_t find(const char* name) const;
  // in_wstg: registers `name` (REQUIRES: usable and not registered). -1 when no memory.
  int32_t add(const char* name);
  void remove(int32_t i);
  WorldNameEntry& at(int32_t i) { return entries_[static_cast<std::size_t>(i)]; }
  const WorldNameEntry& at(int32_t i) const { return entries_[static_cast<std::size_t>(i)]; }
  bool valid(int32_t i) const { return i >= 0 && i < capacity() && at(i).live(); }
  int32_t capacity() const { return static_cast<int32_t>(entries_.size()); }
  int32_t count() const { return count_; }

  std::vector<uint8_t> encode(int32_t p0, int32_t r0) const;
  // Reads a database file; *p0 receives its stored Pool base, *rebased whether its registry
  // base differs from kRegistryBase.
  Status decode(const std::vector<uint8_t>& in, int32_t* p0, bool* rebased);

 private:
  void grow();
  std::vector<WorldNameEntry> entries_;
  int32_t buckets_[kRegistryBuckets] = {};
  int32_t free_head_ = -1;
  int32_t count_ = 0;
  // The answer of the last successful find: most requests name the world of the one before.
  // Forgotten whenever entries are added, removed or read, so that it is find's own answer.
  mutable int32_t last_found_ = -1;
};

}  // namespace quarn
