#include "odb/format/main_world.h"

#include <cstring>
#include <set>
#include <string>

#include "odb/format/byte_order.h"

namespace quarn {

void MainWorld::release() {
  for (auto& b : blocks) object_block_cache().give(std::move(b));
  blocks.clear();
  nbtab.clear();
  names.clear();
  names_valid = false;
}

std::size_t MainWorld::position_of(const ObjectBlock* b) const {
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].get() == b) return i;
  return blocks.size();
}

ObjectBlock* MainWorld::block_of_name(const char* name) {
  if (!names_valid) {
    names.clear();
    // Walked from the back, so that with duplicate names (only in a damaged file) the block a
    // search from the front finds first is the one kept.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
      for (const ObjectEntry& e : (*it)->entry)
        if (e.used())
          if (const char* t = nbtab.text(e.name)) names[t] = it->get();
    names_valid = true;
  }
  auto found = names.find(std::string_view(name));
  return found == names.end() ? nullptr : found->second;
}

void MainWorld::name_taken(const char* name, ObjectBlock* b) {
  if (names_valid) names[name] = b;
}

void MainWorld::name_released(const char* name) {
  if (!names_valid) return;
  auto found = names.find(std::string_view(name));
  if (found != names.end()) names.erase(found);
}

ObjectBlock* MainWorld::block_number(int32_t n) {
  for (auto& b : blocks)
    if (b->number == n) return b.get();
  return nullptr;
}

void MainWorld::to_front(std::size_t i) {
  if (i == 0 || i >= blocks.size()) return;
  std::unique_ptr<ObjectBlock> b = std::move(blocks[i]);
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
  blocks.insert(blocks.begin(), std::move(b));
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
  put_i32(h + kMwOffNbtabSize, nbtab.size());
  nbtab.encode(out);
  for (const auto& b : blocks) {
    std::size_t p = out.size();
    out.resize(p + kObjectBlockSize);
    b->encode(out.data() + p);
  }
}

Status MainWorld::decode(const std::vector<uint8_t>& in) {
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
  if ((in.size() - pos) / kObjectBlockSize < static_cast<std::size_t>(count))
    return Status::Corruption("main world: object blocks cut short");
  std::vector<bool> number_seen(static_cast<std::size_t>(count), false);
  std::set<std::string> names;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<ObjectBlock> b = object_block_cache().take();
    if (!b) return Status::NoMemory("main world: no memory for an object block");
    s = b->decode(in.data() + pos + static_cast<std::size_t>(i) * kObjectBlockSize, nbtab);
    if (!s.ok()) return s;
    if (b->number >= count || number_seen[b->number])
      return Status::Corruption("main world: object block numbers out of order");
    number_seen[b->number] = true;
    for (const ObjectEntry& e : b->entry)
      if (e.used() && !names.insert(nbtab.text(e.name)).second)
        return Status::Corruption("main world: object name twice");
    blocks.push_back(std::move(b));
  }
  return Status::Ok();
}

}  // namespace quarn
