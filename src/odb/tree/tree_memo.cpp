#include "odb/tree/tree_memo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "odb/cache/answers_counter.h"
#include "odb/tree/tree_request.h"
#include "odb/tree/tree_store.h"

namespace quarn {
namespace {

constexpr std::size_t kMaxRemembered = 8192;

struct Answer {
  int32_t code = 0;
  int32_t result = 0;
  uint32_t world_flags = 0;
  char name1[kNameBuffer];
  char prop[kNameBuffer];
  char name2[kNameBuffer];
  char world1[kWorldBuffer];
  char world2[kWorldBuffer];
};

struct Memo {
  uint64_t generation = 1;
  uint64_t located_generation = 1;
  uint64_t fathers_generation = 1;
  uint64_t filled_in = 0;  // the generation the answers belong to
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Answer, KeyHash, std::equal_to<>> answers;
};

Memo& memo() {
  static Memo m;
  return m;
}

bool remembered_kind(const TreeRequest& r) {
  if (r.list_pool != nullptr || r.searched != nullptr || r.pairs != nullptr) return false;
  switch (r.code) {
    case kCodeSearchMethod:
    case kCodeSearchSlotDef:
    case kCodeSearchSlotValue:
    case kCodeGetFirstBlock: return true;
    case kCodeWorldFlags: return r.result == 300;
    default: return false;
  }
}

// Requests that change nothing any query answers (the iteration requests change only their
// own iteration, the listings only their result list).
bool pure(int32_t code, int32_t result_in, const TreeRequest& r) {
  switch (code) {
    case kCodeSearchMethod:
    case kCodeSearchSlotDef:
    case kCodeSearchSlotValue:
    case kCodeGetFirstBlock:
    case kCodeNoop:
    case kCodeGetEof:
    case kCodeFathers:
    case kCodeSons:
    case kCodeIsA:
    case 109: case 110: case 111:
    case kCodeIterNext:
    case kCodeIterEnd:
    case kCodeIterReleaseAll:
    case kCodeFindName: return true;
    case kCodeWorldFlags: return result_in == 300;
    case kCodeIntabMethod:
    case kCodeIntabSlotDef:
    case kCodeIntabSlotValue: return r.result == -3;  // the object had the name already
    default: return false;
  }
}

// The key of a request: its code, options and texts, each text with its NUL (as separator)
// or \x01 for none. A request whose texts do not fit is not remembered.
struct KeyBuffer {
  char text[512];
  std::size_t n = 0;
  bool full = false;
  void add(const void* p, std::size_t len) {
    if (len > sizeof text - n) {
      full = true;
      return;
    }
    std::memcpy(text + n, p, len);
    n += len;
  }
  void add_text(const char* s) {
    if (s == nullptr) add("\x01", 1);
    else add(s, std::strlen(s) + 1);
  }
};

// Changes that move, remove or re-flag no object the store holds (invariant 5).
bool keeps_objects_in_place(int32_t code) {
  if (code >= kCodeAddArc && code < kCodeAddArc + 5) return true;
  switch (code) {
    case kCodeIntabMethod:
    case kCodeIntabSlotDef:
    case kCodeIntabSlotValue:
    case kCodeSetFirstBlock:
    case kCodePutEof: return true;
    default: return false;
  }
}

// Changes that give no object the store held before other fathers (invariant 6).
bool keeps_fathers(int32_t code_in, int32_t result_in, const TreeRequest& r) {
  if (code_in >= kCodeAddArc && code_in < kCodeAddArc + 5) return result_in == 1 && r.result >= 0;
  return keeps_objects_in_place(code_in);
}

}  // namespace

uint64_t tree_generation() { return memo().generation; }

uint64_t tree_located_generation() { return memo().located_generation; }

uint64_t tree_fathers_generation() { return memo().fathers_generation; }

void tree_changed() {
  note_answers_changed();
  ++memo().generation;
  ++memo().located_generation;
  ++memo().fathers_generation;
}

bool tree_memo_answer(TreeRequest& r, std::string* key) {
  key->clear();
  if (tree().trace || !remembered_kind(r)) return false;
  KeyBuffer k;
  char code = static_cast<char>(r.code);
  k.add(&code, 1);
  k.add(&r.options, sizeof r.options);
  k.add_text(r.name1);
  k.add_text(r.world1);
  k.add_text(r.prop);
  k.add_text(r.name2);
  k.add_text(r.world2);
  if (k.full) return false;
  Memo& m = memo();
  auto it = m.filled_in == m.generation ? m.answers.find(std::string_view(k.text, k.n))
                                        : m.answers.end();
  if (it == m.answers.end()) {
    key->assign(k.text, k.n);  // for tree_memo_note, which remembers the answer
    return false;
  }
  const Answer& a = it->second;
  r.code = a.code;
  r.result = a.result;
  r.world_flags = a.world_flags;
  std::memcpy(r.name1_buf, a.name1, sizeof a.name1);
  std::memcpy(r.prop_buf, a.prop, sizeof a.prop);
  std::memcpy(r.name2_buf, a.name2, sizeof a.name2);
  std::memcpy(r.world1_buf, a.world1, sizeof a.world1);
  std::memcpy(r.world2_buf, a.world2, sizeof a.world2);
  return true;
}

void tree_memo_note(int32_t code_in, int32_t result_in, const std::string& key, const TreeRequest& r) {
  if (!pure(code_in, result_in, r)) {
    note_answers_changed();
    ++memo().generation;
    if (!keeps_objects_in_place(code_in)) ++memo().located_generation;
    if (!keeps_fathers(code_in, result_in, r)) ++memo().fathers_generation;
    return;
  }
  // A world error comes back with code 31 (the queries remembered here have other codes).
  if (key.empty() || r.code == kCodeWorldError || r.result < -3) return;
  Memo& m = memo();
  if (m.filled_in != m.generation) {
    m.answers.clear();
    m.filled_in = m.generation;
  }
  // Full: the answers kept stay (a program that cycles through more queries than fit is
  // still answered for most of them, where starting afresh would answer none).
  if (m.answers.size() >= kMaxRemembered) return;
  Answer& a = m.answers[key];
  a.code = r.code;
  a.result = r.result;
  a.world_flags = r.world_flags;
  std::memcpy(a.name1, r.name1_buf, sizeof a.name1);
  std::memcpy(a.prop, r.prop_buf, sizeof a.prop);
  std::memcpy(a.name2, r.name2_buf, sizeof a.name2);
  std::memcpy(a.world1, r.world1_buf, sizeof a.world1);
  std::memcpy(a.world2, r.world2_buf, sizeof a.world2);
}

}  // namespace quarn
