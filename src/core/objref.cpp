/*
 * Keeps a two-way mapping between object records and integer handles: a table indexed by handle
 * finds the record, a hash map finds the handle, and released handles are reused, last released
 * first, before the table grows.
 */
#include "core/objref.h"

#include <limits>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace quarn {
namespace {

std::vector<void*> records;  // index = handle - T_OBJREF
std::vector<int32_t> free_handles;
std::unordered_map<void*, int32_t> handle_of;

}  // namespace

int32_t objref_handle(void* record) {
  if (record == nullptr) return 0;
  if (auto it = handle_of.find(record); it != handle_of.end()) return it->second;
  int32_t h = 0;
  if (!free_handles.empty()) {
    h = free_handles.back();
    free_handles.pop_back();
    records[static_cast<std::size_t>(h - T_OBJREF)] = record;
  } else {
    // The last handle given out is the int32_t maximum minus one, so the sum below cannot
    // overflow.
    if (records.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max() - T_OBJREF))
      return 0;
    records.push_back(record);
    h = static_cast<int32_t>(records.size() - 1) + T_OBJREF;
  }
  handle_of[record] = h;
  return h;
}

void* objref_record(int32_t typ) {
  if (typ < T_OBJREF) return nullptr;
  auto i = static_cast<std::size_t>(typ - T_OBJREF);
  return i < records.size() ? records[i] : nullptr;
}

void objref_release(int32_t typ) {
  void* record = objref_record(typ);
  // Releasing a handle that is already free stops here, so it is not listed as free twice.
  if (record == nullptr) return;
  // The slot is emptied, not erased, because erasing would shift the indices behind all later
  // handles.
  records[static_cast<std::size_t>(typ - T_OBJREF)] = nullptr;
  handle_of.erase(record);
  free_handles.push_back(typ);
}

}  // namespace quarn
