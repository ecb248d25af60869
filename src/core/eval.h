// The evaluator: the value of one expression cell under a variable list.
//
// Invariants:
//  1. Every evaluation notes the scratch pool's current block as its mark when it begins; results
//     are built behind the mark, and only blocks newer than a mark are ever released by the
//     evaluation that owns the mark (keep result, make NIL result, rewinds of loops).
//  2. A null result is a failure (exhausted memory, an interrupt, a failing file or database)
//     and abandons the whole pass; every error the language survives yields NIL instead.
//  3. Values reachable from the expression being evaluated are never released during its
//     evaluation: they live before every mark taken while it runs.
#pragma once

#include "core/interp.h"
#include "core/pool.h"
#include "core/value.h"

namespace quarn {

struct varl;

struct EvalRec {
  Block* mark = nullptr;
};

// The four things every evaluation routine takes besides its expression.
struct Ctx {
  varl* vl;
  EvalRec* er;
  Block** pos;
  spkette* sp;
};

Val* evaluate(Val* expr, Ctx& cx);

// Appends the chain `v` (not null) behind head/tail; tail ends on the chain's last cell.
inline void append_chain(Val*& head, Val*& tail, Val* v) {
  if (tail != nullptr)
    tail->next = v;
  else
    head = v;
  for (tail = v; tail->next != nullptr;) tail = tail->next;
}

// A primitive's evaluated receiver becomes the current receiver whose slots unbound variables
// among its operands read: its text when it names an object, none otherwise.
inline void note_current_receiver(const Val* value) {
  if (is_name_like(value) && value->tep != nullptr)
    copy_cut(g.current_receiver, sizeof g.current_receiver, text_of(value));
  else
    g.current_receiver[0] = '\0';
}
// Results of every cell from `first` up to (not including) `end`, comments skipped; NIL for an
// empty range; null on failure.
Val* eval_each(Val* first, Val* end, Ctx& cx);
// Evaluates the receiver into *receiver and every argument after the selector. Returns the
// argument chain, one_value() when there are no arguments, a NIL cell when the selector is not a
// primitive, or null on failure.
Val* eval_message_parts(Val** receiver, Val* receiver_expr, Val* selector, Ctx& cx);
// The slot named like the variable on the current receiver: a chain, one_value() as "failure"
// is never returned; null on failure, a NIL cell for no slot.
Val* slot_of_receiver(const char* var_text, bool star, Ctx& cx);

// Make NIL result: a fresh NIL cell in *result, garbage since `mark` released. 0 or 1.
// Inline for its common case, a NIL made in the mark's own block: nothing to release.
int make_nil_result_past_mark(Val** result, Block* mark, Ctx& cx);
inline int make_nil_result(Val** result, Block* mark, Ctx& cx) {
  Block* before = cx.sp->current;
  if (mark != nullptr && before != nullptr && before != mark)
    return make_nil_result_past_mark(result, mark, cx);
  // Here keep_result would release nothing: no block lies between the mark and the block the
  // NIL is made in (a fresh one, when it takes one, lies right behind the mark).
  Val* nil = new_nil(cx.sp);
  if (nil == nullptr) return 1;
  *result = nil;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return 0;
}
// Copies `value` behind the garbage built since `mark` and releases that garbage, so that the
// result of a finished step is all that remains of it. Null on failure.
// Inline for its common case, a result built in the mark's own block: nothing to release.
Val* keep_only_past_mark(Val* value, Block* mark, Ctx& cx);
inline Val* keep_only(Val* value, Block* mark, Ctx& cx) {
  if (value == nullptr) return nullptr;
  if (mark == nullptr || cx.sp->current == mark) return value;
  return keep_only_past_mark(value, mark, cx);
}

// Truth: a value is false only when every cell of it is NIL.
inline bool truthy(const Val* v) { return !all_nil(v); }
// The canonical true value, the name "TRUE".
Val* true_value(spkette* sp);

// Current message-trace state for this pass.
inline bool message_trace_on() { return g.trace_on; }

}  // namespace quarn
