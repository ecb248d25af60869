/*
 * Stops evaluation at break points and steps through the lists that follow. before_list passes
 * each list to break_hook, which matches it against the display's table, shows the step and lets
 * obey carry out the key pressed. The code it returns must reach after_list with the same list,
 * since a 2 there ends the stop. All of it shares g_debug and also switches the tracer fields of
 * g, so the debugger state and tracing change together.
 */
#include "core/debugger.h"

#include <cstdio>
#include <string>

#include "core/interp.h"

namespace quarn {

Debugger g_debug;

namespace {

constexpr int kSteppingTraceDepth = 100;
constexpr int kSteppingTraceOptions = 12;

bool is_list_cell(const Val* c) { return c != nullptr && is_bracketed_type(c->Typ); }

// Walks one cell (and what it holds) in reading order, counting the lists entered.
bool walk_cell(const Val* cell, const Val* target, int atoms_before, CellPosition* out) {
  if (cell == target) {
    out->element = is_list_cell(target) ? 0 : atoms_before;
    return true;
  }
  if (!is_list_cell(cell) && cell->Typ != T_QUOTE) return false;
  if (is_list_cell(cell)) ++out->list_number;
  int atoms = 0;
  for (const Val* c = sub_of(cell); c != nullptr && !is_one(c); c = c->next) {
    if (walk_cell(c, target, atoms, out)) return true;
    if (!is_list_cell(c) && c->Typ != T_QUOTE) ++atoms;
  }
  return false;
}

void start_stepping() {
  g_debug.state = kDebugStepping;
  g.trace_on = true;
  g.max_trace_depth = kSteppingTraceDepth;
  g.trace_options = kSteppingTraceOptions;
}

// Leaves the state off, not armed, so later break points stay silent until arm_break_points runs.
void run_on() {
  g.trace_options = 0;
  g_debug.state = kDebugOff;
  g.trace_on = false;
  g.max_trace_depth = 0;
}

void obey(int command) {
  switch (command) {
    case kStepCommand:
      start_stepping();
      break;
    case kStepIntoCommand:
      start_stepping();
      g_debug.step_into = true;
      g_debug.show_next_method = true;
      break;
    case kRunCommand:
      run_on();
      break;
    default:  // another key: the evaluation goes on as it was
      break;
  }
}

void show_active_step(const Val* list) {
  Debugger& d = g_debug;
  const Val* expr = d.display->cell_of(d.active);
  CellPosition pos;
  // A failed search still leaves a count in pos, hence the explicit -1 when the list lies outside
  // the active expression.
  bool found = expr != nullptr && cell_position(expr, list, &pos);
  obey(d.display->show_step(d.active, found ? pos.list_number : -1, found ? pos.element : 0, 0));
}

}  // namespace

bool cell_position(const Val* expr, const Val* target, CellPosition* out) {
  *out = CellPosition{};
  if (expr == nullptr || target == nullptr) return false;
  return walk_cell(expr, target, 0, out);
}

int break_hook(const Val* list, int mode) {
  Debugger& d = g_debug;
  if (d.display == nullptr) return 0;
  int result = 0;
  if (mode == kBeforeSend && d.state == kDebugArmed) {
    // Lists nested in the one that was hit also arrive here while the state is still armed.
    if (d.pending) return 0;
    int entry = d.display->find_user_break(list);
    if (entry < 0) return 0;
    d.active = entry;
    d.step_into = false;
    d.pending = true;
    result = 2;
  } else if (mode == kBeforeSend && d.state == kDebugStepping) {
    if (d.step_into) {
      int entry = d.display->find_exec_position(list);
      if (entry >= 0) d.active = entry;
    }
    result = 1;
  } else if (mode == kAfterSend && d.state == kDebugStepping) {
    if (d.active >= 0) d.display->show_step(d.active, 0, 0, -1);
    d.step_into = false;
    g.trace_on = false;
    g.trace_options &= ~kTraceMessages;
    return 0;
  } else {
    return 0;
  }
  // The command may change the state, but result is already fixed, so after_list still recognises
  // the list that was hit.
  if (d.active >= 0) show_active_step(list);
  return result;
}

int before_list(const Val* list) { return break_hook(list, kBeforeSend); }

void after_list(const Val* list, int hit) {
  Debugger& d = g_debug;
  if (d.state == kDebugStepping) {
    break_hook(list, kAfterSend);
    d.state = kDebugStepping;
    g.max_trace_depth = kSteppingTraceDepth;
  }
  if (hit != 2) return;
  // The list that began the stop is done, so stepping falls back to armed; a list with hit 1
  // leaves stepping on for the next one.
  if (d.state == kDebugStepping) {
    break_hook(list, kAfterSend);
    d.state = kDebugArmed;
    g.max_trace_depth = 0;
  }
  d.pending = false;
}

void arm_break_points() {
  Debugger& d = g_debug;
  if (d.state != kDebugOff) return;
  d.state = kDebugArmed;
  d.pending = false;
  d.active = -1;
}

void disarm_break_points() {
  Debugger& d = g_debug;
  if (d.state == kDebugArmed) d.state = kDebugOff;
}

void method_entered(const char* owner_name, const char* owner_world, const char* key,
                    const Val* body) {
  Debugger& d = g_debug;
  if (!d.show_next_method) return;
  // Cleared before the checks below, so a method that cannot be shown also uses up the request.
  d.show_next_method = false;
  std::string title = std::string(owner_name) + "/" + owner_world + " met " + key;
  if (d.display == nullptr || body == nullptr) {
    std::printf("%s cannot be shown\n", title.c_str());
    return;
  }
  d.display->show_method_entry(title.c_str(), body);
}

}  // namespace quarn
