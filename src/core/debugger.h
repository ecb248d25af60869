// The evaluator's side of break points and stepping: the debugger state, the break hook that
// the evaluator runs around every message list while break points are armed, and the
// position of a list inside the expression of a break point. The show windows implement
// BreakDisplay (the break-point table and the stepping display); without one the hook does
// nothing.
//
// Break points belong to the tracer: setting one in a method window does not arm them.
// trace_on: of TAVI with the break argument "b" arms them (the Settings dialog's OK sends it
// while its Break box is ticked); F3 ("run on") and the Settings dialog's Break box left
// clear, or its tracer switched off, disarm them. Disarmed, the table keeps its entries, but
// nothing stops until they are armed again.
//
// Invariants:
//  1. `state` is kDebugOff, kDebugArmed or kDebugStepping. With kDebugOff the evaluator never
//     calls the hook, so evaluation costs one test of the state.
//  2. `pending` is set while the list of a break point that was hit is being evaluated; no
//     other break point is located meanwhile, and it is cleared when that list is done.
//  3. The hook and the display only compare cells with the table's and walk the active
//     entry's expression, which is alive: it is being evaluated.
#pragma once

#include "core/value.h"

namespace quarn {

inline constexpr int kDebugOff = 0;
inline constexpr int kDebugArmed = 'b';
inline constexpr int kDebugStepping = 'B';

// The commands of the stepping display (the key codes of F1, F2 and F3).
inline constexpr int kStepCommand = 112;      // "p": step
inline constexpr int kStepIntoCommand = 113;  // "q": step into the next method
inline constexpr int kRunCommand = 114;       // "r": run on

inline constexpr int kBeforeSend = 1;
inline constexpr int kAfterSend = 2;

class BreakDisplay {
 public:
  virtual ~BreakDisplay() = default;
  // Table entries: the index of the user break point (kind 0) or execution position (kind 1)
  // set on `cell`, or -1; the cell of an entry (null for a free one).
  virtual int find_user_break(const Val* cell) = 0;
  virtual int find_exec_position(const Val* cell) = 0;
  virtual const Val* cell_of(int entry) = 0;
  // The stepping display (mode < 0 clears it); the command key, or another number.
  virtual int show_step(int entry, int list_number, int element_number, int mode) = 0;
  // A method entered while stepping, titled "name/world met key", whose body is `cell`.
  virtual void show_method_entry(const char* title, const Val* cell) = 0;
};

struct Debugger {
  int state = kDebugOff;
  int active = -1;  // the table entry being shown
  bool step_into = false;
  bool show_next_method = false;  // F2: the next method entered opens in its window
  bool pending = false;
  BreakDisplay* display = nullptr;
};

extern Debugger g_debug;

// Where `target` lies inside the expression `expr`: the number of lists (bracketed lists,
// quoted lists) that come before it in reading order, counting `expr` itself when it is not
// the target, and, for a target that is not a list, the number of atoms before it in its own
// list. False when `target` is not inside `expr`.
struct CellPosition {
  int list_number = 0;
  int element = 0;
};
bool cell_position(const Val* expr, const Val* target, CellPosition* out);

// The hook around one message list (kBeforeSend, kAfterSend): 0, 1 (stepping) or 2 (a break
// point was hit). After 1 or 2 it shows the step and carries out the command.
int break_hook(const Val* list, int mode);

// Called by the evaluator around every list while the state is not kDebugOff.
int before_list(const Val* list);
void after_list(const Val* list, int hit);

// Arms the break points (kDebugOff becomes kDebugArmed); while stepping, nothing changes, as
// the stop that is being stepped returns to kDebugArmed when its list is done.
void arm_break_points();
// Disarms them (kDebugArmed becomes kDebugOff); the stepping of a stop is left to finish.
void disarm_break_points();

// Called by the message send when a method is entered: opens it while F2 asked for it.
void method_entered(const char* owner_name, const char* owner_world, const char* key,
                    const Val* body);

}  // namespace quarn
