/*
 * Keeps the property entries of one block in a fixed array, threaded by index links: hash chains
 * hold the entries in use, a free list holds the rest. Looking up a name walks the chain it hashes
 * to; taking an entry moves it from the head of the free list to the end of such a chain, and
 * giving it back reverses that. Entries store only a position in a name table, so lookups,
 * releases and decoding need the table those positions refer to. Decoding checks both structures
 * before reporting success, because taking an entry follows links unchecked.
 */
#include "odb/format/property_block.h"

#include <bit>
#include <cstring>

#include "core/varnames.h"
#include "odb/format/byte_order.h"
#include "odb/format/link_walk.h"

namespace quarn {

BlockCache<PropertyBlock>& property_block_cache() {
  static BlockCache<PropertyBlock> cache;
  return cache;
}

int property_chain_of(const char* name) { return hash_name(name, kPropertyChains); }

// A name longer than kMaxPropertyName is cut without notice, so text needs one byte more than that
// for the terminator.
PropertyName::PropertyName(const char* name) {
  std::size_t n = std::strlen(name);
  if (n > static_cast<std::size_t>(kMaxPropertyName)) n = kMaxPropertyName;
  std::memcpy(text, name, n);
  text[n] = 0;
}

// Chains the free list in index order, 0 to 1 and so on, with -1 at the last entry, so the first
// take returns entry 0.
void PropertyBlock::init() {
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    entry[i] = PropertyEntry();
    entry[i].own = i;
    entry[i].next_free = i + 1 < kObjectsPerWstg ? i + 1 : -1;
    mask[i] = 0;
    by_own[i] = i;
  }
  for (int32_t& c : chain) c = -1;
  in_use = 0;
  free_head = 0;
}

int PropertyBlock::find(const Nbtab& names, const char* name, uint8_t kind) const {
  int found = -1;
  walk_links(chain[property_chain_of(name)], kObjectsPerWstg,
             [&](int32_t i) { return entry[i].next; },
             [&](int32_t i) {
               const char* t = names.text(entry[i].name);
               // Kind is part of the key: one name under two kinds gives two entries on the same
               // chain.
               if (entry[i].kind == kind && t && std::strcmp(t, name) == 0) {
                 found = i;
                 return false;
               }
               return true;
             });
  return found;
}

// The block must have a free entry, as free_head is used as an index unchecked. The name must be
// the text stored at pos, or later lookups search the wrong chain. Mask and count start at zero
// for the caller to fill; decode refuses an entry in use with an empty mask.
int PropertyBlock::take(NamePos pos, const char* name, uint8_t kind) {
  int i = free_head;
  free_head = entry[i].next_free;
  PropertyEntry& e = entry[i];
  e.next = -1;
  e.next_free = -1;
  e.name = pos;
  e.count = 0;
  e.kind = kind;
  mask[i] = 0;
  // Points at the cell holding the index, chain head or next field, so an empty chain needs no
  // special case.
  int32_t* link = &chain[property_chain_of(name)];
  while (*link != -1) link = &entry[*link].next;
  *link = i;
  ++in_use;
  return i;
}

// Call this while the name still resolves in the table, since its text selects the chain to unlink
// from.
void PropertyBlock::give_back(int i, const Nbtab& names) {
  const char* t = names.text(entry[i].name);
  if (t != nullptr) {
    int32_t* link = &chain[property_chain_of(t)];
    for (int steps = 0; *link != -1 && steps < kObjectsPerWstg; ++steps) {
      if (*link == i) {
        *link = entry[i].next;
        break;
      }
      link = &entry[*link].next;
    }
  }
  PropertyEntry& e = entry[i];
  e.next = -1;
  e.name = NamePos();
  e.count = 0;
  e.kind = kLetterReleased;
  // The entry becomes the new head: with free_head 5, giving back 2 links 2 to 5, and the next
  // take returns 2.
  e.next_free = free_head;
  mask[i] = 0;
  free_head = i;
  --in_use;
}

void PropertyBlock::encode(uint8_t* out) const {
  // Bytes 13 to 15 of each entry are never set below, so clearing keeps the output determined by
  // the fields alone.
  std::memset(out, 0, kPropertyBlockSize);
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    uint8_t* p = out + i * kPropertyEntrySize;
    put_i32(p + 0, entry[i].next);
    put_i16(p + 4, entry[i].name.block);
    put_i16(p + 6, entry[i].name.offset);
    put_i32(p + 8, entry[i].count);
    p[12] = entry[i].kind;
    put_i32(p + 16, entry[i].own);
    put_i32(p + 20, entry[i].next_free);
    put_mask(out + kPbOffMasks + 2 * i, mask[i]);
    put_i32(out + kPbOffByOwn + 4 * i, by_own[i]);
  }
  for (int c = 0; c < kPropertyChains; ++c) put_i32(out + kPbOffChains + 4 * c, chain[c]);
  put_i32(out + kPbOffInUse, in_use);
  put_i32(out + kPbOffFree, free_head);
}

// The fields are overwritten before they are checked, so after a Corruption status the block must
// not be used.
Status PropertyBlock::decode(const uint8_t* in, const Nbtab& names, uint16_t present) {
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    const uint8_t* p = in + i * kPropertyEntrySize;
    entry[i].next = get_i32(p + 0);
    entry[i].name.block = get_i16(p + 4);
    entry[i].name.offset = get_i16(p + 6);
    entry[i].count = get_i32(p + 8);
    entry[i].kind = p[12];
    entry[i].own = get_i32(p + 16);
    entry[i].next_free = get_i32(p + 20);
    mask[i] = get_mask(in + kPbOffMasks + 2 * i);
    by_own[i] = get_i32(in + kPbOffByOwn + 4 * i);
  }
  for (int c = 0; c < kPropertyChains; ++c) chain[c] = get_i32(in + kPbOffChains + 4 * c);
  in_use = get_i32(in + kPbOffInUse);
  free_head = get_i32(in + kPbOffFree);

  int used = 0;
  bool own_seen[kObjectsPerWstg] = {};
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    const PropertyEntry& e = entry[i];
    // own and by_own must be inverse: entry 3 with own 7 needs by_own[7] equal to 3. The range
    // test comes first because own is then an index.
    if (e.own < 0 || e.own >= kObjectsPerWstg || own_seen[e.own] || by_own[e.own] != i)
      return Status::Corruption("property block: bad own number");
    own_seen[e.own] = true;
    if (e.in_use()) {
      const char* t = names.text(e.name);
      if (t == nullptr || t[0] == 0 || std::strlen(t) > static_cast<std::size_t>(kMaxPropertyName))
        return Status::Corruption("property block: bad property name");
      // With present 0b0011, mask 0b0101 is refused for bit 2; with present 0b0111 it passes if
      // count is 2.
      if ((mask[i] & ~present) != 0 || mask[i] == 0 || e.count != std::popcount(mask[i]))
        return Status::Corruption("property block: mask and count disagree");
      ++used;
    } else if (e.kind != kLetterFree && e.kind != kLetterReleased) {
      return Status::Corruption("property block: bad kind letter");
    } else if (mask[i] != 0) {
      return Status::Corruption("property block: free entry with a mask");
    }
  }
  if (used != in_use) return Status::Corruption("property block: wrong count in use");
  bool on_chain[kObjectsPerWstg] = {};
  for (int c = 0; c < kPropertyChains; ++c) {
    bool ok = walk_links(chain[c], kObjectsPerWstg, [&](int32_t i) { return entry[i].next; },
                         [&](int32_t i) {
                           if (!entry[i].in_use() || on_chain[i]) return false;
                           on_chain[i] = true;
                           // The text cannot be null here, since the loop above refused every
                           // entry in use whose name does not resolve.
                           return property_chain_of(names.text(entry[i].name)) == c;
                         });
    if (!ok) return Status::Corruption("property block: broken hash chain");
  }
  int free_count = 0;
  bool on_free[kObjectsPerWstg] = {};
  bool ok = walk_links(free_head, kObjectsPerWstg,
                       [&](int32_t i) { return entry[i].next_free; }, [&](int32_t i) {
                         if (entry[i].in_use() || on_free[i]) return false;
                         on_free[i] = true;
                         ++free_count;
                         return true;
                       });
  if (!ok || free_count + used != kObjectsPerWstg)
    return Status::Corruption("property block: broken free list");
  // An entry in use but on no chain would be counted yet never found.
  for (int i = 0; i < kObjectsPerWstg; ++i)
    if (entry[i].in_use() != on_chain[i]) return Status::Corruption("property block: lost entry");
  return Status::Ok();
}

}  // namespace quarn
