// Interpreter globals: the state that the driver, the evaluator and the primitives share.
//
// Invariants:
//  1. Single-threaded: everything here is touched only from the interpreter's thread, except
//     `g_abort`, which the interrupt handler sets asynchronously and the lexer and evaluator poll.
//  2. `system_world` is empty until `init_interpreter` has run; a non-empty name marks the
//     interpreter as initialised.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace quarn {

extern volatile std::sig_atomic_t g_abort;

// Trace option bits (set by the trace primitives).
inline constexpr int kTraceMessages = 8;
inline constexpr int kTraceDetail = 4;

struct Interp {
  bool batch = false;
  int quit_request = 0;  // 0 none; 2 leave the loop after this pass; other: update and go on
  bool one_shot = false;
  bool evaluating = false;
  long prompt_counter = 0;
  int msg_depth = 0;
  int max_trace_depth = 100;
  int trace_options = 0;
  bool trace_on = false;  // the message trace, for this pass
  int trace_level = 0;    // detail level of trace lines
  std::FILE* trace_stream = nullptr;  // null: standard output
  bool error_report = true;
  bool odb_open = false;
  bool odb_changed = false;
  char dbdir[128] = {};
  char system_world[16] = {};
  int16_t argtrace = 0;  // argument-trace flag of eval_message_parts
  int undo_level = 0;
  int noundo_count = 0;
  char current_receiver[128] = {};  // text of the receiver last evaluated for a primitive
  // Internal traces switched by test_on:/test_off: (0 primitives, 1 internal routines).
  bool prim_trace = false;
  bool internal_trace = false;
  // Deep recursion guard: the address of a local of the interpreter's outermost frame and the
  // bytes of stack that evaluation may use below it (0: unchecked).
  std::uintptr_t stack_base = 0;
  std::uintptr_t stack_budget = 0;
};

// Notes the current frame as the base of the interpreter's stack and sets the budget from the
// stack limit, so that runaway recursion fails an evaluation instead of crashing the program.
void set_stack_base();

extern Interp g;

// True when the evaluation running now has used up its stack budget.
// Inline: every evaluation asks it.
inline bool stack_exhausted() {
  if (g.stack_base == 0) return false;
  char probe = 0;
  auto now = reinterpret_cast<std::uintptr_t>(&probe);
  return now < g.stack_base && g.stack_base - now > g.stack_budget;
}

inline std::FILE* trace_out() { return g.trace_stream ? g.trace_stream : stdout; }

}  // namespace quarn
