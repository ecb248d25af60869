// The variable-name table: every pattern-variable name is interned once, so that all variable
// cells of one name share one entry and bindings compare names by address.
//
// Invariants:
//  1. An entry is the text "*?name" (SELF is stored bare as "SELF"; the anonymous entry is "*?").
//     A `*` cell's `tep` points at the entry, a `?` cell's at entry + 1; the name itself starts at
//     entry + 2. Entries live for the whole run and never move.
//     A made entry is preceded by one byte holding its entry_bit.
//  2. Up to 10 sub-tables of 533 slots; slot 0 of the first holds SELF, slot 1 the anonymous entry.
#pragma once

#include <cstddef>

namespace quarn {

inline constexpr int kVarSubTables = 10;
inline constexpr int kVarSubTableSize = 533;

// The name hash shared by the variable-name table, the primitive index and the database's name
// tables.
int hash_name(const char* text, int table_size);
// The same for a text whose length (up to its NUL) is already known.
int hash_name(const char* text, std::size_t length, int table_size);

// Creates the first sub-table with its two fixed entries; safe to call again (no-op).
void init_var_table();
// The entry for `name` (without prefix), created if new; null when the table is full.
const char* intern_var(const char* name);
// The two fixed entries, compared by address. Inline: every variable lookup asks for them.
inline constexpr char kSelfEntry[] = "SELF";
inline constexpr char kAnonymousEntry[] = "*?";
inline const char* self_entry() { return kSelfEntry; }
inline const char* anonymous_entry() { return kAnonymousEntry; }
// A number from 0 to 63 per entry, the same for the whole run, and different for the first 64
// entries: SELF 0, the anonymous entry 1, then the entries in the order they were made (each
// made entry keeps it in the byte before its text). For sets of names as 64-bit masks.
inline unsigned entry_bit(const char* entry) {
  if (entry == kSelfEntry) return 0;
  if (entry == kAnonymousEntry) return 1;
  return static_cast<unsigned char>(entry[-1]) % 64;
}

// How a variable was written.
enum class VarForm : unsigned char { Plain, Question, Star };

struct VarRef {
  const char* entry = nullptr;  // interned entry, null when it could not be interned
  VarForm form = VarForm::Plain;
};

// The entry and form of a T_VAR cell's text ("?x" -> Question, "*?x" -> Star, "SELF", "?", "*?").
// Inline: every read of a variable and every in-place update asks it.
inline VarRef var_ref_of_cell_text(const char* t) {
  if (t == kSelfEntry) return {kSelfEntry, VarForm::Plain};
  if (t[0] == '*') return {t, VarForm::Star};
  if (t[0] == '?') return {t - 1, VarForm::Question};
  return {intern_var(t), VarForm::Plain};
}
// The entry and form for a variable text as written by a caller: "?x", "*x", "*?x" or a plain name.
VarRef var_ref_of_text(const char* text);
// The text a variable is printed and bound under: "?x", "*?x", or the plain name.
const char* var_text(VarRef ref);
// The bare name of an entry ("x" for "*?x", "SELF" for SELF).
const char* entry_name(const char* entry);

}  // namespace quarn
