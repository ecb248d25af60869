// The break-point table: 20 entries shared by the show windows (which set and show them) and
// the evaluator (which stops at them).
//
// Invariants:
//  1. An entry is free exactly when its cell is null; a free entry has no control, kind 0 and
//     the range 0 to 0. A used entry has a cell and a control.
//  2. Entries never move: an index stays valid for its entry until the entry is removed.
//     New entries take the first free one.
//  3. The table only compares cells, never reads them: a cell is the identity of the
//     parenthesised expression (a list cell of a method's text) that the entry stands for.
//  4. Kind kUserBreak is a break point the user set; kind kExecPosition marks the execution
//     position of a method entered while stepping (range 0 to 0).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "showwin/text_range.h"

namespace quarn {
struct Val;
}

namespace quarn::showwin {

inline constexpr int kBreakTableSize = 20;
inline constexpr std::uint16_t kUserBreak = 0;
inline constexpr std::uint16_t kExecPosition = 1;

// Printed on standard output when the table is full.
inline constexpr std::string_view kTooManyBreakPoints = "Too many break points!\n";
inline constexpr std::string_view kTooMuchBreakPoint = "Too much break point\n";

struct BreakPoint {
  const Val* cell = nullptr;
  std::uint16_t kind = kUserBreak;
  ControlId control = kNoControl;
  TextRange range;
};

struct BreakTable {
  std::array<BreakPoint, kBreakTableSize> entries{};
};

// The process's table (the evaluator and every show window use this one).
BreakTable& break_table();

// The index of the new entry, or -1 when the table is full or the entry has no cell or no
// control (invariant 1).
int add_break_point(BreakTable& table, const BreakPoint& entry);
int used_break_points(const BreakTable& table);
bool break_table_full(const BreakTable& table);

// The first used entry of that cell and kind, or -1.
int find_break_point(const BreakTable& table, const Val* cell, std::uint16_t kind);
// The first entry of `control` of that kind, or -1.
int first_break_of(const BreakTable& table, ControlId control, std::uint16_t kind);
// The indexes of the entries of `control`, in table order.
std::vector<int> breaks_of(const BreakTable& table, ControlId control);

void remove_break_point(BreakTable& table, int index);
// "UnBreak": every entry of `control` whose range starts at or after `start`.
void remove_breaks_from(BreakTable& table, ControlId control, int start);
// A destroyed window: every entry of its control.
void remove_breaks_of(BreakTable& table, ControlId control);
void clear_break_table(BreakTable& table);

}  // namespace quarn::showwin
