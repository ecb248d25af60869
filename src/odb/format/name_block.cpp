/*
 * Stores names as zero-terminated texts packed into 512-byte blocks and hands out (block, offset)
 * positions for them. copy appends a name to the first block with enough room, text turns a
 * position back into a pointer, and release shrinks, marks or frees the block. A max tree over the
 * slots and a set of empty slots make the search for room fast; changes to single slots pass
 * through note_room, while clear and decode just invalidate the tree for copy to rebuild.
 */
#include "odb/format/name_block.h"

#include <algorithm>
#include <string>

#include "odb/format/byte_order.h"

namespace quarn {

BlockCache<Nameblock>& nameblock_cache() {
  static BlockCache<Nameblock> cache;
  return cache;
}

void Nbtab::rebuild_room() {
  // The leaf count is a power of two, at least 1: five slots give 8 leaves at room_[8] to
  // room_[15], with slot 4 at room_[12]. Leaves past the last slot stay -1.
  room_cap_ = 1;
  while (room_cap_ < size()) room_cap_ *= 2;
  room_.assign(static_cast<std::size_t>(2 * room_cap_), -1);
  empty_slots_.clear();
  for (int i = 0; i < size(); ++i) {
    if (slots_[i])
      room_[room_cap_ + i] = kNameblockSize - slots_[i]->end;
    else
      empty_slots_.insert(i);
  }
  for (int n = room_cap_ - 1; n >= 1; --n) room_[n] = std::max(room_[2 * n], room_[2 * n + 1]);
  room_valid_ = true;
}

void Nbtab::note_room(int index) {
  if (!room_valid_) return;
  if (index < 0 || index >= room_cap_) {
    room_valid_ = false;  // the table outgrew the tree: rebuilt at the next copy
    return;
  }
  bool live = index < size() && slots_[index];
  // An empty slot inside the table can be refilled and joins the set; a filled slot or one cut off
  // the end must leave it.
  if (index < size() && !live)
    empty_slots_.insert(index);
  else
    empty_slots_.erase(index);
  int n = room_cap_ + index;
  room_[n] = live ? kNameblockSize - slots_[index]->end : -1;
  for (n /= 2; n >= 1; n /= 2) room_[n] = std::max(room_[2 * n], room_[2 * n + 1]);
}

int Nbtab::first_with_room(int32_t need) const {
  if (room_.empty() || room_[1] < need) return -1;
  int n = 1;
  while (n < room_cap_) n = room_[2 * n] >= need ? 2 * n : 2 * n + 1;
  return n - room_cap_;
}

bool Nbtab::copy(const char* name, NamePos* pos) {
  std::size_t len = std::strlen(name);
  if (len > static_cast<std::size_t>(kMaxStoredName)) return false;
  int32_t need = static_cast<int32_t>(len) + 1;
  if (!room_valid_) rebuild_room();
  // The first block with room; failing that the first empty slot, else a new slot at the end.
  int target = first_with_room(need);
  if (target < 0) {
    int empty = empty_slots_.empty() ? -1 : *empty_slots_.begin();
    if (empty < 0 && size() >= kMaxNbtabSlots) return false;
    // The block is obtained before the table grows, so running out of memory leaves the slots as
    // they were.
    std::unique_ptr<Nameblock> b = nameblock_cache().take();
    if (!b) return false;
    if (empty < 0) {
      empty = size();
      slots_.emplace_back();
    }
    b->index = empty;
    slots_[empty] = std::move(b);
    target = empty;
  }
  Nameblock& b = *slots_[target];
  // Offsets count from the start of the 512-byte block, header included, while `names` starts
  // after it. In an empty block "abc" goes to names[0], gets offset 12 and moves `end` to 16.
  std::memcpy(b.names + (b.end - kNameblockHeader), name, len + 1);
  pos->block = static_cast<int16_t>(target);
  pos->offset = static_cast<int16_t>(b.end);
  b.end += need;
  note_room(target);
  return true;
}

const char* Nbtab::text(NamePos pos) const {
  if (pos.block < 0 || pos.block >= size() || !slots_[pos.block]) return nullptr;
  const Nameblock& b = *slots_[pos.block];
  if (pos.offset < kNameblockHeader || pos.offset >= b.end) return nullptr;
  const char* start = b.names + (pos.offset - kNameblockHeader);
  std::size_t room = static_cast<std::size_t>(b.end - pos.offset);
  if (std::memchr(start, 0, room) == nullptr) return nullptr;
  return start;
}

int Nbtab::release(NamePos pos) {
  const char* t = text(pos);
  if (t == nullptr) return -1;
  Nameblock& b = *slots_[pos.block];
  int32_t len = static_cast<int32_t>(std::strlen(t)) + 1;
  // The last name can simply be cut off; one further in leaves a hole. With names at 12 (4 bytes)
  // and 16 (5 bytes), releasing the second moves `end` from 21 to 16, while releasing the first
  // sets `released` to 4.
  if (pos.offset + len == b.end) {
    b.end = pos.offset;
  } else {
    b.released += len;
  }
  // decode checks a stored `released` only against the size of the used area, not against the
  // names, so the sum can exceed that area and is cut back to it.
  if (b.released > b.end - kNameblockHeader) b.released = b.end - kNameblockHeader;
  if (b.released == b.end - kNameblockHeader) {
    free_block(pos.block);
    return -1;
  }
  note_room(pos.block);
  return b.released > kCompactAbove ? pos.block : -1;
}

void Nbtab::free_block(int index) {
  nameblock_cache().give(std::move(slots_[index]));
  note_room(index);
  // Cutting trailing empty slots keeps the last slot filled, which decode relies on to know where
  // the table ends. After each pop, size() is the index just removed, so note_room takes it out of
  // the empty set.
  while (!slots_.empty() && !slots_.back()) {
    slots_.pop_back();
    note_room(size());
  }
}

int32_t Nbtab::blocks_in_use() const {
  int32_t n = 0;
  for (const auto& s : slots_) n += s ? 1 : 0;
  return n;
}

void Nbtab::clear() {
  for (auto& s : slots_) nameblock_cache().give(std::move(s));
  slots_.clear();
  room_valid_ = false;
}

void Nbtab::encode(std::vector<uint8_t>& out) const {
  for (const auto& s : slots_) {
    if (!s) continue;
    std::size_t at = out.size();
    out.resize(at + kNameblockSize, 0);
    uint8_t* p = out.data() + at;
    put_i32(p + 0, s->released);
    put_i32(p + 4, s->end);
    put_i32(p + 8, s->index);
    std::memcpy(p + kNameblockHeader, s->names, kNameblockRoom);
  }
}

Status Nbtab::decode(const uint8_t* data, std::size_t len, std::size_t* pos, int32_t table_size,
                     const char* what) {
  clear();
  if (table_size < 0 || table_size > kMaxNbtabSlots)
    return Status::Corruption(std::string(what) + ": name table size out of range");
  slots_.resize(static_cast<std::size_t>(table_size));
  for (int32_t read = 0; read < table_size; ++read) {
    // The first test keeps the unsigned subtraction from wrapping when fewer than 512 bytes were
    // passed in.
    if (len < kNameblockSize || *pos > len - kNameblockSize)
      return Status::Corruption(std::string(what) + ": name blocks cut short");
    const uint8_t* p = data + *pos;
    *pos += kNameblockSize;
    int32_t released = get_i32(p), end = get_i32(p + 4), index = get_i32(p + 8);
    if (index < 0 || index >= table_size || slots_[index])
      return Status::Corruption(std::string(what) + ": name block index out of range");
    if (end < kNameblockHeader || end > kNameblockSize || released < 0 ||
        released > end - kNameblockHeader)
      return Status::Corruption(std::string(what) + ": name block header out of range");
    // With `end` at 12 there is no name to check, and the byte before it belongs to the index
    // word.
    if (end > kNameblockHeader && p[end - 1] != 0)
      return Status::Corruption(std::string(what) + ": unterminated name");
    std::unique_ptr<Nameblock> b = nameblock_cache().take();
    if (!b) return Status::NoMemory(std::string(what) + ": no memory for a name block");
    b->released = released;
    b->end = end;
    b->index = index;
    std::memcpy(b->names, p + kNameblockHeader, kNameblockRoom);
    slots_[index] = std::move(b);
    // Gaps are not written, so a table of size 4 with slot 1 empty is only three blocks long.
    // Reading on would take the data that follows for a name block and leave *pos in the wrong
    // place.
    if (index == table_size - 1) break;
  }
  while (!slots_.empty() && !slots_.back()) slots_.pop_back();
  room_valid_ = false;
  return Status::Ok();
}

}  // namespace quarn
