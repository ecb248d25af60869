/*
 * Holds the table of world names in memory and converts it to and from the image of the database
 * file. An entry sits either on a bucket chain or on the free list, both threaded through the same
 * link field: add takes the free head and appends it to a chain, remove puts an entry back. Links
 * are entry numbers in memory and addresses in the image; decode converts them and then walks the
 * lists before it accepts the image. Entry numbers survive growth, but references to entries may
 * not.
 */
#include "odb/format/world_registry.h"

#include <cstring>
#include <set>
#include <string>

#include "core/varnames.h"
#include "odb/format/byte_order.h"
#include "odb/format/link_walk.h"

namespace quarn {
namespace {

int bucket_of(const char* name) { return hash_name(name, kRegistryBuckets); }

// The sum is unsigned so that it can wrap without signed overflow. With r0 = 1048576, entry 2 is
// stored as 1048576 + 56 = 1048632.
int32_t address_of(int32_t r0, int32_t i) {
  if (i < 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(r0) +
                              static_cast<uint32_t>(kWorldNameEntrySize) * static_cast<uint32_t>(i));
}

// The entry number of a stored address against base r0: -1 for 0 (none), -2 when the address
// is not that of an entry.
int32_t entry_of(int32_t address, int32_t r0, int32_t capacity) {
  if (address == 0) return -1;
  // Both values can come from a file, and the difference of two int32 values may not fit in 32
  // bits. Against base 1048576, address 1048632 gives 56, entry 2; 1048600 gives 24, no multiple
  // of 28, so -2.
  int64_t d = static_cast<int64_t>(address) - static_cast<int64_t>(r0);
  if (d < 0 || d % kWorldNameEntrySize != 0 || d / kWorldNameEntrySize >= capacity) return -2;
  return static_cast<int32_t>(d / kWorldNameEntrySize);
}

}  // namespace

void Registry::init(int32_t capacity) {
  last_found_ = -1;
  entries_.assign(static_cast<std::size_t>(capacity), WorldNameEntry());
  for (int32_t i = 0; i < capacity; ++i) entries_[i].link = i + 1 < capacity ? i + 1 : -1;
  for (int32_t& b : buckets_) b = -1;
  free_head_ = capacity > 0 ? 0 : -1;
  count_ = 0;
}

int32_t Registry::find(const char* name) const {
  // The remembered entry is compared by name before it is used, so a different name falls through
  // to the lookup.
  if (last_found_ >= 0 && last_found_ < capacity() && std::strcmp(at(last_found_).name, name) == 0)
    return last_found_;
  if (check_world_name(name) != NameCheck::kOk) return -1;
  int32_t found = -1;
  walk_links(buckets_[bucket_of(name)], capacity(), [&](int32_t i) { return at(i).link; },
             [&](int32_t i) {
               if (std::strcmp(at(i).name, name) == 0) {
                 found = i;
                 last_found_ = i;
                 return false;
               }
               return true;
             });
  return found;
}

void Registry::grow() {
  last_found_ = -1;
  int32_t old = capacity();
  entries_.resize(static_cast<std::size_t>(old + kRegistryGrowth));
  for (int32_t i = old; i < capacity(); ++i) {
    entries_[i] = WorldNameEntry();
    // The last new entry takes over the old free list. When a full table of 500 grows, entries 500
    // to 529 are chained, 529 ends with -1 and 500 becomes the free head.
    entries_[i].link = i + 1 < capacity() ? i + 1 : free_head_;
  }
  free_head_ = old;
}

int32_t Registry::add(const char* name) {
  last_found_ = -1;
  if (free_head_ < 0) {
    if (capacity() + kRegistryGrowth > kMaxRegistry) return -1;
    grow();
  }
  int32_t i = free_head_;
  WorldNameEntry& e = at(i);
  // The next free entry must be read before the reset below, which sets link to -1, the end of the
  // chain this entry joins.
  free_head_ = e.link;
  e = WorldNameEntry();
  std::strncpy(e.name, name, kMaxWorldName);
  e.eofbnr = 0;
  int32_t* link = &buckets_[bucket_of(name)];
  while (*link != -1) link = &at(*link).link;
  *link = i;
  ++count_;
  return i;
}

void Registry::remove(int32_t i) {
  last_found_ = -1;
  if (!valid(i)) return;
  // The name selects the bucket, so the entry has to be unlinked before it is cleared.
  int32_t* link = &buckets_[bucket_of(at(i).name)];
  for (int32_t steps = 0; *link != -1 && steps <= capacity(); ++steps) {
    if (*link == i) {
      *link = at(i).link;
      break;
    }
    link = &at(*link).link;
  }
  at(i) = WorldNameEntry();
  at(i).link = free_head_;
  free_head_ = i;
  --count_;
}

std::vector<uint8_t> Registry::encode(int32_t p0, int32_t r0) const {
  // Zero filling supplies the padding bytes 14 and 15 of the entries, which nothing below writes.
  // For 500 entries the size is 4064 + 14000 = 18064.
  std::vector<uint8_t> out(kDbFixedSize + static_cast<std::size_t>(capacity()) * kWorldNameEntrySize, 0);
  uint8_t* d = out.data();
  put_i32(d + 0, p0);
  put_i32(d + kDbOffCapacity, capacity());
  for (int b = 0; b < kRegistryBuckets; ++b) put_i32(d + kDbOffBuckets + 4 * b, address_of(r0, buckets_[b]));
  put_i32(d + kDbOffR0, r0);
  for (int32_t i = 0; i < capacity(); ++i) {
    uint8_t* p = d + kDbOffEntries + static_cast<std::size_t>(i) * kWorldNameEntrySize;
    const WorldNameEntry& e = at(i);
    std::memcpy(p, e.name, kWorldNameField);
    p[13] = e.flags;
    put_i32(p + 16, address_of(r0, e.link));
    put_i32(p + 20, e.live() ? e.eofbnr : -1);
    put_i32(p + 24, -1);
  }
  std::size_t tail = kDbOffEntries + static_cast<std::size_t>(capacity()) * kWorldNameEntrySize;
  put_i32(d + tail, address_of(r0, free_head_));
  put_i32(d + tail + 4, count_);
  return out;
}

Status Registry::decode(const std::vector<uint8_t>& in, int32_t* p0, bool* rebased) {
  // The registry is filled while it is being checked, so after an error it may hold a partial
  // load.
  last_found_ = -1;
  *p0 = 0;
  *rebased = false;
  entries_.clear();
  count_ = 0;
  free_head_ = -1;
  if (in.size() < static_cast<std::size_t>(kDbFixedSize))
    return Status::Corruption("database file cut short");
  const uint8_t* d = in.data();
  int32_t capacity = get_i32(d + kDbOffCapacity);
  // The room is tested by division, after the check above has ruled out a negative difference:
  // 18064 bytes hold (18064 - 4064) / 28 = 500 entries.
  if (capacity < 1 || capacity > kMaxRegistry ||
      (in.size() - kDbFixedSize) / kWorldNameEntrySize < static_cast<std::size_t>(capacity))
    return Status::Corruption("database file: registry capacity out of range");
  int32_t r0 = get_i32(d + kDbOffR0);
  // Address 0 means no entry, so with base 0 a link to entry 0 would read as an empty link.
  if (r0 == 0) return Status::Corruption("database file: registry base is 0");
  entries_.assign(static_cast<std::size_t>(capacity), WorldNameEntry());
  for (int32_t i = 0; i < capacity; ++i) {
    const uint8_t* p = d + kDbOffEntries + static_cast<std::size_t>(i) * kWorldNameEntrySize;
    WorldNameEntry& e = entries_[i];
    if (std::memchr(p, 0, kWorldNameField) == nullptr)
      return Status::Corruption("database file: world name not terminated");
    std::memcpy(e.name, p, kWorldNameField);
    if (e.live() && check_world_name(e.name) != NameCheck::kOk)
      return Status::Corruption("database file: world name is not a plain name");
    e.flags = p[13];
    e.link = entry_of(get_i32(p + 16), r0, capacity);
    if (e.link == -2) return Status::Corruption("database file: entry link out of range");
    e.eofbnr = get_i32(p + 20);
    e.row = -1;
  }
  std::set<std::string> names;
  // One flag per entry, shared by the bucket chains and the free list, so an entry met twice, by a
  // loop or on two lists, is rejected.
  std::vector<bool> listed(static_cast<std::size_t>(capacity), false);
  for (int b = 0; b < kRegistryBuckets; ++b) {
    buckets_[b] = entry_of(get_i32(d + kDbOffBuckets + 4 * b), r0, capacity);
    if (buckets_[b] == -2) return Status::Corruption("database file: bucket head out of range");
    bool ok = walk_links(buckets_[b], capacity, [&](int32_t i) { return at(i).link; },
                         [&](int32_t i) {
                           if (!at(i).live() || listed[i] || bucket_of(at(i).name) != b) return false;
                           listed[i] = true;
                           return names.insert(at(i).name).second;
                         });
    if (!ok) return Status::Corruption("database file: broken bucket chain");
  }
  std::size_t tail = kDbOffEntries + static_cast<std::size_t>(capacity) * kWorldNameEntrySize;
  free_head_ = entry_of(get_i32(d + tail), r0, capacity);
  if (free_head_ == -2) return Status::Corruption("database file: free head out of range");
  bool ok = walk_links(free_head_, capacity, [&](int32_t i) { return at(i).link; },
                       [&](int32_t i) {
                         if (at(i).live() || listed[i]) return false;
                         listed[i] = true;
                         return true;
                       });
  if (!ok) return Status::Corruption("database file: broken free list");
  int32_t live = 0;
  for (int32_t i = 0; i < capacity; ++i) {
    if (!listed[i]) return Status::Corruption("database file: entry on no list");
    if (at(i).live()) ++live;
  }
  count_ = get_i32(d + tail + 4);
  if (count_ != live) return Status::Corruption("database file: world count disagrees");
  // The lookup relies on the bucket chains, so it has to come after their check.
  if (find(kSystemWorld) < 0) return Status::Corruption("database file: no system world");
  *p0 = get_i32(d + 0);
  *rebased = r0 != kRegistryBase;
  return Status::Ok();
}

}  // namespace quarn
