#include "core/varnames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace quarn {
namespace {

// The names of SELF and of the anonymous variable are fixed entries of the first sub-table.
// How many collision links one lookup follows inside one sub-table.
constexpr int kMaxLinksPerTable = 4;

struct SubTable {
  const char* entries[kVarSubTableSize] = {};
  uint16_t links[kVarSubTableSize] = {};
  bool full = false;
};

std::vector<std::unique_ptr<SubTable>> tables;
std::vector<std::unique_ptr<char[]>> entry_storage;

// Entries made so far, beside the two fixed ones (which have bits 0 and 1).
unsigned entries_made = 0;

// The entry's text behind one byte that holds its bit (entry_bit).
const char* make_entry(const char* name) {
  std::size_t len = std::strlen(name);
  auto storage = std::make_unique<char[]>(len + 4);
  storage[0] = static_cast<char>((2 + entries_made++) % 64);
  storage[1] = '*';
  storage[2] = '?';
  std::memcpy(storage.get() + 3, name, len + 1);
  entry_storage.push_back(std::move(storage));
  return entry_storage.back().get() + 1;
}

// The first free slot that a collision link can reach. Slot 0 never can: a link of 0 means
// "no link", so an entry stored there through a collision would be lost to every lookup.
int first_linkable_slot(const SubTable& t) {
  for (int i = 1; i < kVarSubTableSize; ++i)
    if (t.entries[i] == nullptr) return i;
  return -1;
}

// Outcome of searching one sub-table.
enum class Probe { Found, Stored, Full, TooLong };

// Searches the chain that starts at the home slot: the home entry and at most four linked ones.
// A full sub-table is still searched (its names must stay findable); it only takes no new
// entries. A new entry is linked only where a later search reaches it, so a chain that already
// holds five entries sends the name on to the next sub-table.
Probe probe_table(SubTable& t, const char* name, int home, const char** out) {
  int slot = home;
  int followed = 0;
  if (t.entries[slot] != nullptr) {
    for (;; ++followed) {
      if (std::strcmp(entry_name(t.entries[slot]), name) == 0) {
        *out = t.entries[slot];
        return Probe::Found;
      }
      if (t.links[slot] == 0) break;
      if (followed == kMaxLinksPerTable) return Probe::TooLong;
      slot = t.links[slot];
    }
  }
  if (t.full) return Probe::Full;
  if (t.entries[home] == nullptr) {
    *out = t.entries[home] = make_entry(name);
    return Probe::Stored;
  }
  if (followed == kMaxLinksPerTable) return Probe::TooLong;
  int empty = first_linkable_slot(t);
  if (empty < 0) {
    t.full = true;
    return Probe::Full;
  }
  *out = t.entries[empty] = make_entry(name);
  t.links[slot] = static_cast<uint16_t>(empty);
  return Probe::Stored;
}

}  // namespace

int hash_name(const char* text, int table_size) {
  return hash_name(text, std::strlen(text), table_size);
}

int hash_name(const char* text, std::size_t length, int table_size) {
  int len = static_cast<int>(length);
  int n = len <= 5 ? 5 : (len <= 14 ? 14 : 15);
  int sum = 0;
  for (int i = 0; i <= n && i < len; ++i)
    sum += static_cast<int>(static_cast<signed char>(text[i])) * (1 << (n - i));
  for (int i = 16; i < len; ++i) sum += static_cast<signed char>(text[i]);
  return std::abs(sum % table_size);
}

void init_var_table() {
  if (!tables.empty()) return;
  auto first = std::make_unique<SubTable>();
  first->entries[0] = kSelfEntry;
  first->entries[1] = kAnonymousEntry;
  tables.push_back(std::move(first));
}


const char* entry_name(const char* entry) {
  if (entry == kSelfEntry) return entry;
  return entry + 2;
}

const char* intern_var(const char* name) {
  if (std::strcmp(name, "SELF") == 0) return kSelfEntry;
  if (name[0] == '\0') return kAnonymousEntry;
  init_var_table();
  int home = hash_name(name, kVarSubTableSize);
  for (std::size_t i = 0;; ++i) {
    if (i == tables.size()) {
      if (tables.size() >= kVarSubTables) return nullptr;
      tables.push_back(std::make_unique<SubTable>());
    }
    const char* found = nullptr;
    Probe p = probe_table(*tables[i], name, home, &found);
    if (p == Probe::Found || p == Probe::Stored) return found;
  }
}

VarRef var_ref_of_text(const char* text) {
  if (text[0] == '*' && text[1] == '?') return {intern_var(text + 2), VarForm::Star};
  if (text[0] == '*') return {intern_var(text + 1), VarForm::Star};
  if (text[0] == '?') return {intern_var(text + 1), VarForm::Question};
  return {intern_var(text), VarForm::Plain};
}

const char* var_text(VarRef ref) {
  if (ref.entry == nullptr) return "";
  switch (ref.form) {
    case VarForm::Question:
      return ref.entry + 1;
    case VarForm::Star:
      return ref.entry;
    case VarForm::Plain:
      break;
  }
  return entry_name(ref.entry);
}

}  // namespace quarn
