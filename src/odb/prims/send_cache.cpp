#include "odb/prims/send_cache.h"

#include <cstring>
#include <string_view>

#include "core/text_hash.h"
#include "odb/cache/answers_counter.h"

namespace quarn {
namespace {

constexpr std::size_t kSendSlots = 256;  // a power of two
constexpr std::size_t kVasSlots = 64;

struct SendEntry {
  uint64_t counter = 0;  // 0: empty (the counter starts at 1)
  const sob* receiver = nullptr;
  int options = 0;
  uint32_t key_length = 0;
  SendAnswer answer;
  char key[kNameBuffer] = {};
};

struct VasEntry {
  uint64_t counter = 0;
  const sob* record = nullptr;
};

SendEntry send_table[kSendSlots];
VasEntry vas_table[kVasSlots];

// Where the last answers for a key text at a given address were found: a hint that saves hashing
// the key when the same message cell sends again (a loop, a recursion). The entry it names is
// checked exactly as one found by hashing, so a stale hint (the table slot reused, the text at
// that address changed) only falls back to the hash.
constexpr std::size_t kHintSlots = 16;  // a power of two
struct Hint {
  const char* key = nullptr;
  const SendEntry* entry = nullptr;
};
Hint hints[kHintSlots];

Hint& hint_for(const char* key) {
  auto v = reinterpret_cast<std::uintptr_t>(key);
  return hints[(v ^ (v >> 7)) & (kHintSlots - 1)];
}

bool answers(const SendEntry& e, const sob* receiver, int options, const char* key,
             std::size_t key_length) {
  return e.counter == answers_counter() && e.receiver == receiver && e.options == options &&
         e.key_length == key_length && std::memcmp(e.key, key, key_length) == 0;
}

std::size_t pointer_bits(const void* p) {
  auto v = reinterpret_cast<std::uintptr_t>(p);
  return static_cast<std::size_t>(v ^ (v >> 9));
}

std::size_t send_slot(const sob* receiver, int options, const char* key, std::size_t n) {
  std::size_t h = text_hash(std::string_view(key, n));
  h ^= pointer_bits(receiver) * 31 + static_cast<std::size_t>(options);
  return (h ^ (h >> 17)) & (kSendSlots - 1);
}

VasEntry& vas_slot(const sob* s) { return vas_table[(pointer_bits(s) >> 3) & (kVasSlots - 1)]; }

}  // namespace

const SendAnswer* send_cache_find(const sob* receiver, int options, const char* key,
                                  std::size_t key_length) {
  Hint& hint = hint_for(key);
  if (hint.key == key && answers(*hint.entry, receiver, options, key, key_length))
    return &hint.entry->answer;
  const SendEntry& e = send_table[send_slot(receiver, options, key, key_length)];
  if (!answers(e, receiver, options, key, key_length)) return nullptr;
  hint = Hint{key, &e};
  return &e.answer;
}

void send_cache_remember(const sob* receiver, int options, const char* key,
                         std::size_t key_length, const SendAnswer& answer) {
  if (key_length >= sizeof SendEntry::key) return;
  SendEntry& e = send_table[send_slot(receiver, options, key, key_length)];
  e.counter = answers_counter();
  e.receiver = receiver;
  e.options = options;
  e.key_length = static_cast<uint32_t>(key_length);
  std::memcpy(e.key, key, key_length);
  e.key[key_length] = '\0';
  e.answer = answer;
}

bool known_without_vas(const sob* s) {
  const VasEntry& e = vas_slot(s);
  return e.counter == answers_counter() && e.record == s;
}

void note_without_vas(const sob* s) {
  VasEntry& e = vas_slot(s);
  e.counter = answers_counter();
  e.record = s;
}

}  // namespace quarn
