// The show windows' side of the evaluator's break hook: the break-point table and the
// stepping display behind the evaluator's BreakDisplay interface. The window layer makes one
// with its StepView and installs it in g_debug.display while its windows exist.
//
// Invariant: the link owns neither the table nor the view; both outlive it.
#pragma once

#include "core/debugger.h"
#include "showwin/break_table.h"
#include "showwin/stepping.h"

namespace quarn::showwin {

class BreakLink : public BreakDisplay {
 public:
  BreakLink(BreakTable& table, StepView& view) : table_(table), view_(view) {}

  int find_user_break(const Val* cell) override {
    return find_break_point(table_, cell, kUserBreak);
  }
  int find_exec_position(const Val* cell) override {
    return find_break_point(table_, cell, kExecPosition);
  }
  const Val* cell_of(int entry) override {
    return entry >= 0 && entry < kBreakTableSize ? table_.entries[entry].cell : nullptr;
  }
  int show_step(int entry, int list_number, int element_number, int mode) override {
    return showwin::show_step(table_, view_, entry, list_number, element_number, mode);
  }
  void show_method_entry(const char* title, const Val* cell) override {
    showwin::show_method_entry(table_, view_, title, cell);
  }

 private:
  BreakTable& table_;
  StepView& view_;
};

}  // namespace quarn::showwin
