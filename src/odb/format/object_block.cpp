/*
 * Manages the 16 entries of one object block, each of which is either on the hash chain of its
 * name or on the free list. take moves an entry from the free list to a chain, give_back reverses
 * that, and find searches only the chain the name hashes to. The block stores name positions, not
 * texts, so lookups need the Nbtab that holds them. decode proves both sets of links complete and
 * disjoint before it reports success.
 */
#include "odb/format/object_block.h"

#include <cstring>

#include "core/varnames.h"
#include "odb/format/byte_order.h"
#include "odb/format/link_walk.h"

namespace quarn {

BlockCache<ObjectBlock>& object_block_cache() {
  static BlockCache<ObjectBlock> cache;
  return cache;
}

int object_chain_of(const char* name) { return hash_name(name, kObjectChains); }

void ObjectBlock::init(int32_t block_number) {
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    entry[i] = ObjectEntry();
    // Entries are first handed out in the order 0 to 15, and the last link is -1.
    entry[i].next_free = i + 1 < kObjectsPerWstg ? i + 1 : -1;
  }
  for (int32_t& c : chain) c = -1;
  count = 0;
  free_head = 0;
  number = block_number;
  pool_row = -1;
  used = 0;
}

int ObjectBlock::find(const Nbtab& names, const char* name) const {
  int found = -1;
  walk_links(chain[object_chain_of(name)], kObjectsPerWstg,
             [&](int32_t i) { return entry[i].next; },
             [&](int32_t i) {
               const char* t = names.text(entry[i].name);
               if (entry[i].used() && t && std::strcmp(t, name) == 0) {
                 // The visitor hands its result out through `found`, which stays -1 when the chain
                 // ends without a match.
                 found = i;
                 return false;
               }
               return true;
             });
  return found;
}

int ObjectBlock::take(NamePos pos, const char* name, uint8_t kind) {
  // Nothing here tests for a full block: a free_head of -1 would index before the array.
  int i = free_head;
  free_head = entry[i].next_free;
  ObjectEntry& e = entry[i];
  e.next = -1;
  e.next_free = -1;
  e.name = pos;
  e.kind = kind;
  // `name` must be the text stored at `pos`, because find and give_back work out the chain from
  // that text. A pointer to the link treats chain head and entries alike: on chain 3 -> 7, a new
  // entry 2 ends up in entry[7].next.
  int32_t* link = &chain[object_chain_of(name)];
  while (*link != -1) link = &entry[*link].next;  // append at the end of the chain
  *link = i;
  ++count;
  return i;
}

void ObjectBlock::give_back(int i, const Nbtab& names) {
  // The text is needed to find the chain, so the entry must be given back before its name is
  // released from the Nbtab. Without a text no chain is changed.
  const char* t = names.text(entry[i].name);
  if (t != nullptr) {
    int32_t* link = &chain[object_chain_of(t)];
    // The step limit ends the search even if the links form a loop.
    for (int steps = 0; *link != -1 && steps < kObjectsPerWstg; ++steps) {
      if (*link == i) {
        *link = entry[i].next;
        break;
      }
      link = &entry[*link].next;
    }
  }
  // Resetting wipes `next`, so it has to follow the unlinking that reads it. The entry becomes the
  // head of the free list and is the next one taken: giving back 2 turns 5 -> 9 into 2 -> 5 -> 9.
  entry[i] = ObjectEntry();
  entry[i].next_free = free_head;
  free_head = i;
  --count;
}

void ObjectBlock::encode(uint8_t* out) const {
  std::memset(out, 0, kObjectBlockSize);
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    uint8_t* p = out + i * kObjectEntrySize;
    put_i32(p + 0, entry[i].next);
    put_i16(p + 4, entry[i].name.block);
    put_i16(p + 6, entry[i].name.offset);
    p[8] = entry[i].kind;
    put_i32(p + 12, entry[i].next_free);
  }
  for (int c = 0; c < kObjectChains; ++c) put_i32(out + kObOffChains + 4 * c, chain[c]);
  put_i32(out + kObOffCount, count);
  put_i32(out + kObOffFree, free_head);
  put_i32(out + kObOffNumber, number);
  // The row has meaning only in memory, so -1 is written whatever pool_row holds.
  put_i32(out + kObOffPoolRow, -1);
}

// Fields are filled in before they are checked, so after a failure the block holds unchecked
// values and must not be used.
Status ObjectBlock::decode(const uint8_t* in, const Nbtab& names) {
  for (int i = 0; i < kObjectsPerWstg; ++i) {
    const uint8_t* p = in + i * kObjectEntrySize;
    entry[i].next = get_i32(p + 0);
    entry[i].name.block = get_i16(p + 4);
    entry[i].name.offset = get_i16(p + 6);
    entry[i].kind = p[8];
    entry[i].next_free = get_i32(p + 12);
  }
  for (int c = 0; c < kObjectChains; ++c) chain[c] = get_i32(in + kObOffChains + 4 * c);
  count = get_i32(in + kObOffCount);
  free_head = get_i32(in + kObOffFree);
  number = get_i32(in + kObOffNumber);
  pool_row = -1;

  if (number < 0 || number >= 0x7FFFFFF) return Status::Corruption("object block number");
  int in_use = 0;
  // Names are checked before the chains are walked, because the walk hashes each text without
  // testing it for null.
  for (const ObjectEntry& e : entry) {
    if (e.used()) {
      const char* t = names.text(e.name);
      if (t == nullptr || check_object_name(t) != NameCheck::kOk)
        return Status::Corruption("object block: bad object name");
      ++in_use;
    } else if (e.kind != kLetterFree) {
      return Status::Corruption("object block: bad kind letter");
    }
  }
  if (count != in_use) return Status::Corruption("object block: wrong object count");
  bool on_chain[kObjectsPerWstg] = {};
  for (int c = 0; c < kObjectChains; ++c) {
    bool ok = walk_links(chain[c], kObjectsPerWstg, [&](int32_t i) { return entry[i].next; },
                         [&](int32_t i) {
                           // `on_chain` is shared by all the chains, so an entry reached twice is
                           // refused, whether through a loop or from two chains.
                           if (!entry[i].used() || on_chain[i]) return false;
                           const char* t = names.text(entry[i].name);
                           on_chain[i] = true;
                           // An entry on another chain than its own would never be found by name.
                           return object_chain_of(t) == c;
                         });
    if (!ok) return Status::Corruption("object block: broken hash chain");
  }
  bool on_free[kObjectsPerWstg] = {};
  int free_count = 0;
  bool ok = walk_links(free_head, kObjectsPerWstg,
                       [&](int32_t i) { return entry[i].next_free; }, [&](int32_t i) {
                         if (entry[i].used() || on_free[i]) return false;
                         on_free[i] = true;
                         ++free_count;
                         return true;
                       });
  if (!ok) return Status::Corruption("object block: broken free list");
  // The walk lets only used entries onto chains, so a difference here means a used entry that no
  // chain reaches.
  for (int i = 0; i < kObjectsPerWstg; ++i)
    if (entry[i].used() != on_chain[i]) return Status::Corruption("object block: lost entry");
  // With 10 entries in use the free list must have 6; if it reached only 5, one entry could never
  // be taken.
  if (free_count + in_use != kObjectsPerWstg)
    return Status::Corruption("object block: free list incomplete");
  return Status::Ok();
}

}  // namespace quarn
