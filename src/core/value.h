// Value cells: the tagged cell from which every expression, list, result and in-memory property
// value is built.
//
// Invariants:
//  1. A cell is never freed by itself. It is carved from a 512-byte block of a `spkette` pool
//     (pool.h) and dies when that block is released or the pool is rewound past it.
//  2. `tep` points to the payload, by type: a NUL-terminated text (at most 126 characters, so
//     `lenge` = length + 1 <= 127), a 4-byte number, the first cell of a sub-chain (lists, quoted
//     lists, quotes, formats), a position inside an interned variable entry (T_VAR), or null (NIL).
//  3. A `Typ` above 5000 is a handle into the object-record table (objref.h), numbered from 5001;
//     the payload is still the name text, so every consumer that does not need the object treats
//     such a cell as a T_NAME.
//  4. Number payloads are read and written through int_of/float_of/set_*, never by casting `tep`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarn {

enum : int32_t {
  T_NONE = 0,
  T_NAME = 1,
  T_NAME2 = 2,
  T_INT = 16,
  T_LONG = 17,
  T_FLOAT = 18,
  T_NIL = 32,
  T_STRING = 33,
  T_VAR = 34,
  T_COMMENT = 40,
  T_LIST = 66,
  T_QLIST = 67,
  T_QUOTE = 68,
  T_FORMAT = 72,
  T_PRIM = 256,     // 256 + primitive code
  T_OBJREF = 5001,  // first object-record handle
};

inline constexpr int kPrimCount = 188;
inline constexpr int kMaxTextBytes = 127;  // text plus its NUL
inline constexpr uint8_t kBraceMark = '{';  // lenge of a list read from braces
inline constexpr uint8_t kGlobalMark = '#';  // lenge of a variable cell bound globally

struct Val {
  Val* next;
  void* tep;
  int32_t Typ;
  uint8_t lenge;
};

// The sentinel "value 1" that several routines return or accept in place of a chain (a skipped
// comment, "no arguments", the whole-chain end of a copy). It is never dereferenced.
// Inline, with its cell in the header: every chain walk compares against it.
inline Val one_sentinel_cell{};
inline Val* one_value() { return &one_sentinel_cell; }
inline bool is_one(const Val* v) { return v == one_value(); }

inline bool is_number_type(int32_t t) { return t >= 16 && t <= 31; }
inline bool is_structured_type(int32_t t) { return t >= 64 && t <= 127; }
inline bool is_bracketed_type(int32_t t) { return t == T_LIST || t == T_QLIST; }
inline bool is_objref_type(int32_t t) { return t > 5000; }
inline bool is_prim_type(int32_t t) { return t >= T_PRIM && t < T_PRIM + kPrimCount; }
inline int prim_code_of(const Val* v) { return v->Typ - T_PRIM; }
// Object references count as names wherever the object itself is not needed.
inline int32_t plain_type(int32_t t) { return t > 5000 ? T_NAME : t; }
inline bool is_text_type(int32_t t) {
  t = plain_type(t);
  return t == T_NAME || t == T_NAME2 || t == T_STRING || t == T_VAR || t == T_COMMENT ||
         is_prim_type(t);
}
inline bool is_name_like(const Val* v) {
  int32_t t = plain_type(v->Typ);
  return t == T_NAME || t == T_NAME2;
}

// Copies `src` into `dst` of `size` bytes (size > 0), cut to size - 1 bytes and NUL-terminated,
// as snprintf(dst, size, "%s", src) would, but without the formatting machinery: names are
// copied like this several times per message send.
inline void copy_cut(char* dst, std::size_t size, const char* src) {
  // memchr stops at the first NUL, so it never reads past the end of a shorter text.
  const void* end = std::memchr(src, '\0', size - 1);
  std::size_t n = end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - src) : size - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

inline const char* text_of(const Val* v) { return static_cast<const char*>(v->tep); }
inline char* mutable_text(Val* v) { return static_cast<char*>(v->tep); }
inline Val* sub_of(const Val* v) { return static_cast<Val*>(v->tep); }

inline int32_t int_of(const Val* v) {
  int32_t x;
  std::memcpy(&x, v->tep, sizeof x);
  return x;
}
inline float float_of(const Val* v) {
  float x;
  std::memcpy(&x, v->tep, sizeof x);
  return x;
}
inline void set_int_payload(Val* v, int32_t x) { std::memcpy(v->tep, &x, sizeof x); }
inline void set_float_payload(Val* v, float x) { std::memcpy(v->tep, &x, sizeof x); }

inline bool is_nil(const Val* v) { return v == nullptr || v->Typ == T_NIL; }
inline bool is_name(const Val* v, const char* text) {
  return v != nullptr && is_name_like(v) && v->tep != nullptr &&
         std::strcmp(text_of(v), text) == 0;
}
// A chain counts as false only when every cell of it is NIL.
inline bool all_nil(const Val* v) {
  for (; v != nullptr && !is_one(v); v = v->next)
    if (v->Typ != T_NIL) return false;
  return true;
}
inline int chain_length(const Val* v) {
  int n = 0;
  for (; v != nullptr && !is_one(v); v = v->next) ++n;
  return n;
}
inline Val* skip_comments(Val* v) {
  while (v != nullptr && !is_one(v) && v->Typ == T_COMMENT) v = v->next;
  return is_one(v) ? nullptr : v;
}

}  // namespace quarn
