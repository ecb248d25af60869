/*
 * Keeps the object blocks of one main world and answers lookups by object name, block number and
 * free room. The blocks are owned by `blocks` in arbitrary order; recency lives in their use
 * stamps, drawn from `clock`, and is sorted out when a file is written or a name index is built.
 * The three indexes hold raw pointers into `blocks`, and each has a flag: while it is false,
 * updates skip the index or leave it to be rebuilt by the next lookup. A caller that takes or
 * gives back an entry must report it through name_taken or name_released, or a valid index goes
 * stale. decode fills the name index while it reads, and encode writes the blocks back in recency
 * order.
 */
#include "odb/format/main_world.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

#include "odb/format/byte_order.h"

namespace quarn {

void MainWorld::release() {
  for (auto& b : blocks) object_block_cache().give(std::move(b));
  blocks.clear();
  nbtab.clear();
  names.clear();
  names_valid = false;
  by_number.clear();
  by_number_valid = false;
  room.clear();
  room_valid = false;
  clock = 0;
}

// Builds the table on the first call after it was invalidated. It has one slot per block, so it
// relies on the numbers running from 0 to count - 1: a block numbered outside that range gets no
// slot and is not found. If two blocks share a number, the first in storage order keeps it.
ObjectBlock* MainWorld::block_number(int32_t n) {
  if (!by_number_valid) {
    by_number.assign(blocks.size(), nullptr);
    for (auto& b : blocks)
      if (b->number >= 0 && static_cast<std::size_t>(b->number) < by_number.size() &&
          by_number[b->number] == nullptr)
        by_number[b->number] = b.get();
    by_number_valid = true;
  }
  if (n < 0 || static_cast<std::size_t>(n) >= by_number.size()) return nullptr;
  return by_number[n];
}

void MainWorld::touch(ObjectBlock* b) { b->used = ++clock; }

std::vector<ObjectBlock*> MainWorld::in_list_order() const {
  std::vector<ObjectBlock*> out;
  out.reserve(blocks.size());
  for (const auto& b : blocks) out.push_back(b.get());
  // Larger stamps come first: stamps 3, 7, 5 give the order 7, 5, 3. Blocks with equal stamps keep
  // their storage order.
  std::stable_sort(out.begin(), out.end(),
                   [](const ObjectBlock* a, const ObjectBlock* b) { return a->used > b->used; });
  return out;
}

ObjectBlock* MainWorld::add_block(std::unique_ptr<ObjectBlock> b) {
  ObjectBlock* raw = b.get();
  blocks.push_back(std::move(b));
  touch(raw);
  // Appending keeps index and number equal, as when block 3 joins a table of three. Any other
  // number drops the table, and the next block_number rebuilds it.
  if (by_number_valid && raw->number == static_cast<int32_t>(by_number.size()))
    by_number.push_back(raw);  // the usual new block: numbered by the count of blocks
  else
    by_number_valid = false;
  if (room_valid && raw->free_head != -1) room.insert(raw);
  return raw;
}

void MainWorld::drop_block(ObjectBlock* b) {
  for (auto it = blocks.begin(); it != blocks.end(); ++it)
    if (it->get() == b) {
      object_block_cache().give(std::move(*it));
      blocks.erase(it);
      break;
    }
  by_number_valid = false;
  // The block has already gone to the cache, so b serves here only as a key and must not be
  // dereferenced.
  room.erase(b);
  // Name entries may still point to the dropped block, so the whole index goes and the next lookup
  // builds it afresh.
  names_valid = false;
  names.clear();
}

ObjectBlock* MainWorld::block_with_room(int32_t preferred) {
  if (!room_valid) {
    room.clear();
    for (auto& b : blocks)
      if (b->free_head != -1) room.insert(b.get());
    room_valid = true;
  }
  ObjectBlock* best = nullptr;
  // The set has no order, so the scan compares stamps: with free blocks stamped 4 and 9 it picks
  // 9. A match on `preferred` ends it at once, whatever its stamp.
  for (ObjectBlock* b : room) {
    if (b->number == preferred) {
      best = b;
      break;
    }
    if (best == nullptr || b->used > best->used) best = b;
  }
  if (best != nullptr) touch(best);
  return best;
}

void MainWorld::build_name_index() {
  if (names_valid) return;
  names.clear();
  // The most recently used block first, so that with duplicate names (only in a damaged
  // file) the block a search of the list finds first is the one kept.
  std::vector<ObjectBlock*> order = in_list_order();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    for (int i = 0; i < kObjectsPerWstg; ++i) {
      const ObjectEntry& e = (*it)->entry[i];
      // The key is a copy of the text, so the index survives a compaction that moves the names
      // inside their blocks.
      if (e.used())
        if (const char* t = nbtab.text(e.name)) names[t] = NameSpot{*it, i};
    }
  names_valid = true;
}

ObjectBlock* MainWorld::block_of_name(const char* name) {
  build_name_index();
  auto found = names.find(std::string_view(name));
  return found == names.end() ? nullptr : found->second.block;
}

ObjectBlock* MainWorld::find_object(const char* name, int* entry) {
  *entry = -1;
  build_name_index();
  auto found = names.find(std::string_view(name));
  if (found == names.end()) return nullptr;
  NameSpot& spot = found->second;
  ObjectBlock* b = spot.block;
  // The remembered entry is only a hint, since the entry may have been given back or reused. The
  // range test also catches -1, the value for an entry not known.
  if (spot.entry >= 0 && spot.entry < kObjectsPerWstg && b->entry[spot.entry].used()) {
    const char* t = nbtab.text(b->entry[spot.entry].name);
    if (t != nullptr && std::strcmp(t, name) == 0) {
      *entry = spot.entry;
      return b;
    }
  }
  int e = b->find(nbtab, name);
  if (e < 0) return nullptr;
  // `spot` refers into the index, so the next lookup of this name skips the chain search.
  spot.entry = e;
  *entry = e;
  return b;
}

void MainWorld::name_taken(const char* name, ObjectBlock* b, int entry) {
  if (names_valid) names[name] = NameSpot{b, entry};
  // Looks at free_head, so it must run after ObjectBlock::take: only then does a block that has
  // just filled up show -1 and leave the set.
  if (room_valid && b->free_head == -1) room.erase(b);
}

void MainWorld::name_released(const char* name, ObjectBlock* b) {
  if (names_valid) {
    auto found = names.find(std::string_view(name));
    if (found != names.end()) names.erase(found);
  }
  // Likewise belongs after ObjectBlock::give_back; before it, a full block would still show -1 and
  // stay out of the set.
  if (room_valid && b->free_head != -1) room.insert(b);
}

void MainWorld::encode(std::vector<uint8_t>& out, int32_t registry_address, int32_t state,
                       int32_t prev, int32_t next) const {
  std::size_t at = out.size();
  out.resize(at + kMainwdescSize, 0);
  uint8_t* h = out.data() + at;
  put_i32(h + 0, registry_address);
  put_i32(h + kMwOffObblockanz, static_cast<int32_t>(blocks.size()));
  put_i32(h + 8, 0);
  put_i32(h + kMwOffState, state);
  put_i32(h + 16, 0);
  put_i32(h + 20, prev);
  put_i32(h + 24, next);
  put_i32(h + 28, 0);
  // This is the table size with its empty slots, not the number of blocks written: four slots with
  // one empty give 4 here and three name blocks below. All header fields are set before
  // nbtab.encode, which may reallocate `out` and leave `h` dangling.
  put_i32(h + kMwOffNbtabSize, nbtab.size());
  nbtab.encode(out);
  for (const ObjectBlock* b : in_list_order()) {
    std::size_t p = out.size();
    out.resize(p + kObjectBlockSize);
    b->encode(out.data() + p);
  }
}

Status MainWorld::decode(const std::vector<uint8_t>& in) {
  // `names_valid` stays false until the last step, so entries left by a failed read are cleared by
  // build_name_index before any lookup uses them.
  release();
  if (in.size() < static_cast<std::size_t>(kMainwdescSize))
    return Status::Corruption("main world record cut short");
  int32_t count = get_i32(in.data() + kMwOffObblockanz);
  int32_t nb_size = get_i32(in.data() + kMwOffNbtabSize);
  if (count < 0 || count > kMaxObblocks)
    return Status::Corruption("main world: object block count out of range");
  std::size_t pos = kMainwdescSize;
  Status s = nbtab.decode(in.data(), in.size(), &pos, nb_size, "main world");
  if (!s.ok()) return s;
  // Counts whole blocks by division: 1000 bytes left hold two blocks of 364, so a count of 3 is
  // refused.
  if ((in.size() - pos) / kObjectBlockSize < static_cast<std::size_t>(count))
    return Status::Corruption("main world: object blocks cut short");
  std::vector<bool> number_seen(static_cast<std::size_t>(count), false);
  // The name index is built here, where every name is checked against the others anyway; a
  // file with a name twice is refused, so it is the index block_of_name would build (whose
  // order only matters for duplicates). ObjectBlock::decode has checked every name.
  names.reserve(static_cast<std::size_t>(count) * kObjectsPerWstg);
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<ObjectBlock> b = object_block_cache().take();
    if (!b) return Status::NoMemory("main world: no memory for an object block");
    s = b->decode(in.data() + pos + static_cast<std::size_t>(i) * kObjectBlockSize, nbtab);
    if (!s.ok()) return s;
    // ObjectBlock::decode has already refused negative numbers. As `count` blocks carry distinct
    // numbers below `count`, each number occurs exactly once.
    if (b->number >= count || number_seen[b->number])
      return Status::Corruption("main world: object block numbers out of order");
    number_seen[b->number] = true;
    for (int j = 0; j < kObjectsPerWstg; ++j)
      if (b->entry[j].used() &&
          !names.try_emplace(nbtab.text(b->entry[j].name), NameSpot{b.get(), j}).second)
        return Status::Corruption("main world: object name twice");
    b->used = static_cast<uint64_t>(count - i);  // the file's order is the list order
    blocks.push_back(std::move(b));
  }
  // Three blocks get the stamps 3, 2, 1; with the clock at 3, the next touch gives 4 and goes
  // ahead of them all.
  clock = static_cast<uint64_t>(count);
  names_valid = true;
  return Status::Ok();
}

}  // namespace quarn
