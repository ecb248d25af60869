// The primitive table: 188 built-in selectors with fixed codes, the hash index that finds a code
// by name, and the dispatch from a code to its handler.
//
// Invariants:
//  1. Codes are 0 to 187, each used once; the table's order is code order except that `gev:`
//     (168) stands between `gs:` (72) and `frew:` (73).
//  2. A handler receives the message unevaluated (receiver expression; selector cell whose `next`
//     chain holds the argument expressions) and returns 0 done, 1 failure, 2 declined (send as a
//     method message), -1 not applicable.
//  3. Reserved selectors and primitives whose subsystem is not present decline (2) or give NIL.
#pragma once

#include "core/catalogue.h"
#include "core/eval.h"
#include "core/value.h"

namespace quarn {

inline constexpr int kPrimIndexBuckets = 1123;

enum PrimResult : int { PRIM_DONE = 0, PRIM_FAIL = 1, PRIM_DECLINED = 2, PRIM_NOT_APPLICABLE = -1 };

using PrimHandler = int (*)(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx);

struct PrimEntry {
  const char* text;
  int code;
};

// The table in its stored order, closed by the end entry "@".
const PrimEntry* prim_table();
const char* prim_name(int code);

int build_prim_index();
int prim_code(const char* text);

// A direct answer to a message of a primitive's commonest shapes, tried by the evaluator before
// the general path (eval.cpp): the receiver expression, the selector right behind it, and `mark`
// as the evaluation of the message took it. It is called only while neither trace is on and
// nothing waits to be settled or reorganised (eval.cpp, direct_answer_allowed). It either
// answers kDirectDeclined, having evaluated, allocated and changed nothing, or answers exactly
// what the general path would (the scan for `;` and `,`, the settling checks, the handler and
// the kept reply): 0 with the kept result in *result, 1 on failure. So it declines every
// message with a `;` or `,` among its elements.
inline constexpr int kDirectDeclined = -2;
using DirectHandler = int (*)(int variant, Val** result, Val* receiver, Val* selector, Block* mark,
                              Ctx& cx);

// The handler and variant registered for each code (register_prim); a null handler declines.
struct PrimRegistration {
  PrimHandler handler = nullptr;
  int variant = 0;
  bool always_answers = false;  // the handler never declines (register_answering_prim)
  DirectHandler direct = nullptr;  // register_direct_answer; only beside an answering handler
};
inline PrimRegistration prim_registrations[kPrimCount];

// Inline: every primitive message passes here.
inline int dispatch_prim(int code, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_routine(20);
  if (code < 0 || code >= kPrimCount || prim_registrations[code].handler == nullptr)
    return PRIM_DECLINED;
  const PrimRegistration& r = prim_registrations[code];
  return r.handler(r.variant, result, receiver, selector, cx);
}

// Handlers register themselves by code with their variant (one registration per code).
void register_prim(int code, PrimHandler handler, int variant = 0);
// The same for a handler that never declines (never returns PRIM_DECLINED): the evaluator may
// run such a message without the method side of a send (eval.cpp).
void register_answering_prim(int code, PrimHandler handler, int variant = 0);
// Adds a direct answer to the answering handler registered for `code` (a later registration of
// the code drops it).
void register_direct_answer(int code, DirectHandler direct);
// True when `code`'s handler is registered as one that never declines.
inline bool prim_always_answers(int code) {
  return code >= 0 && code < kPrimCount && prim_registrations[code].always_answers;
}
// The handler registered for `code` (null when none is), for callers that choose the variant
// themselves: the windows' requests call a grouped handler with the variant of their choice.
PrimHandler prim_handler(int code);

// The argument expressions of a message: the cells after the selector.
inline Val* first_argument(Val* selector) { return selector == nullptr ? nullptr : selector->next; }

// Writes catalogue message 12 style errors etc. are the send's business; handlers use these.
int give_nil(Val** result, Ctx& cx);
inline int give_value(Val** result, Val* value) {
  if (value == nullptr) return PRIM_FAIL;
  *result = value;
  return PRIM_DONE;
}

}  // namespace quarn

namespace quarn {

// Each module of primitives registers its handlers here; register_all_prims (called by
// build_prim_index) calls every one of them.
void register_control_prims();     // control.cpp: if: while: do: noundo: undo: or: and: not: eval: switch: loop:
void register_arith_prims();       // arith.cpp: + - * / % +1 -1 += -= < <= <> >= > == sqrt: inside:
void register_variable_prims();    // match.cpp: is: <-: ->: match:
void register_list_prims();        // listprims.cpp: enlist: delist: count: concat: attach: index: ...
void register_file_prims();        // fileprims.cpp: print: scan: fopen: fclose: frew: chstr: quote: ...
void register_shell_prims();       // host/shell.cpp: shell:
void register_notice_prims();      // host/notice_dialogs.cpp: notice: query: YesNo?: xwin:
void register_database_prims();    // odb/world_prims.cpp: init: load: save: ... and the object primitives
void register_slot_prims();        // odb/odb_hooks.cpp: gv: pv: am: as: gm: ... permit: listobj: <<<: and the method send
void register_card_prims();        // odb/cards.cpp: mktextfile: mkcard: getcard: delcard: (and the undo journal)
void register_all_prims();

}  // namespace quarn
