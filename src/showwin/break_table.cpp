/*
 * Keeps break points in a fixed array where a null cell marks a free slot. The indexes handed out
 * are slot numbers; removal blanks a slot in place and moves no other entry, so the remaining
 * indexes stay valid. Apart from break_table, which returns the one shared table, the functions
 * work on the table they are given.
 */
#include "showwin/break_table.h"

namespace quarn::showwin {

BreakTable& break_table() {
  static BreakTable table;
  return table;
}

int add_break_point(BreakTable& table, const BreakPoint& entry) {
  // An entry with a null cell would look like a free slot, and the lookups by control refuse
  // kNoControl. The result -1 also means a full table.
  if (entry.cell == nullptr || entry.control == kNoControl) return -1;
  for (int i = 0; i < kBreakTableSize; ++i) {
    if (table.entries[i].cell != nullptr) continue;
    table.entries[i] = entry;
    return i;
  }
  return -1;
}

int used_break_points(const BreakTable& table) {
  int n = 0;
  for (const BreakPoint& e : table.entries)
    if (e.cell != nullptr) ++n;
  return n;
}

bool break_table_full(const BreakTable& table) {
  return used_break_points(table) >= kBreakTableSize;
}

int find_break_point(const BreakTable& table, const Val* cell, std::uint16_t kind) {
  // Without this test a null cell could match a free slot.
  if (cell == nullptr) return -1;
  for (int i = 0; i < kBreakTableSize; ++i)
    if (table.entries[i].cell == cell && table.entries[i].kind == kind) return i;
  return -1;
}

// Returns the lowest slot, not necessarily the oldest entry, since freed slots are reused.
int first_break_of(const BreakTable& table, ControlId control, std::uint16_t kind) {
  if (control == kNoControl) return -1;
  for (int i = 0; i < kBreakTableSize; ++i) {
    const BreakPoint& e = table.entries[i];
    if (e.cell != nullptr && e.control == control && e.kind == kind) return i;
  }
  return -1;
}

std::vector<int> breaks_of(const BreakTable& table, ControlId control) {
  std::vector<int> out;
  if (control == kNoControl) return out;
  for (int i = 0; i < kBreakTableSize; ++i)
    if (table.entries[i].cell != nullptr && table.entries[i].control == control) out.push_back(i);
  return out;
}

void remove_break_point(BreakTable& table, int index) {
  if (index < 0 || index >= kBreakTableSize) return;
  table.entries[index] = BreakPoint{};
}

// Compares only the start of a range: with start 5, a range from 3 to 9 stays. breaks_of returns a
// separate list of indexes, so removing entries does not disturb the loop.
void remove_breaks_from(BreakTable& table, ControlId control, int start) {
  for (int i : breaks_of(table, control))
    if (table.entries[i].range.start >= start) remove_break_point(table, i);
}

void remove_breaks_of(BreakTable& table, ControlId control) {
  for (int i : breaks_of(table, control)) remove_break_point(table, i);
}

void clear_break_table(BreakTable& table) { table.entries.fill(BreakPoint{}); }

}  // namespace quarn::showwin
