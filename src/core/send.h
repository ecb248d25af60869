// Message send: decides whether a message's selector is a primitive or a method selector,
// dispatches primitives and hands method messages to the object database's method lookup.
//
// Invariants:
//  1. `send` leaves exactly its result behind the caller's mark: the garbage of the step is
//     released (keep result), so deep computations run in bounded scratch space.
//  2. Cells that a send changes temporarily are restored before it returns.
#pragma once

#include "core/eval.h"
#include "core/printer.h"
#include "core/value.h"

namespace quarn {

// Option word of a message (the letters after `!`); the same bits as the search options of the
// structure store.
inline constexpr int kSendOwnWorld = 1;    // W
inline constexpr int kSendOnlySelf = 2;    // O
inline constexpr int kSendSkipSelf = 4;    // S
inline constexpr int kSendFathers = 8;     // F
inline constexpr int kSendOtherWorlds = 16;
inline constexpr int kSendViewedAs = 64;

struct MessageParts {
  Val* receiver = nullptr;   // receiver expression
  Val* viewed_as = nullptr;  // expression after "VAS", or null
  Val* options = nullptr;    // the `!` name, or null
  Val* selector = nullptr;
  int option_word = kSendOtherWorlds;
  bool all_holders = false;  // B
  bool indirect = false;
};

// Sends the message whose elements start at `elements`; 0 with the result in *result, 1 on
// failure. `mark` is the scratch block current when the evaluation of the message began.
int send(Val** result, Val* elements, Block* mark, Ctx& cx);

// The end of a send answered by a primitive: the reply traced, a NIL or missing value made a
// fresh NIL, any other value kept behind `mark`. 0 with the result in *result, 1 on failure.
// Inline: every primitive message ends here.
inline int finish_primitive_reply(Val** result, Val* value, Block* mark, Ctx& cx) {
  if (g.trace_on) trace_line(true, 0, value, "<= Reply", nullptr, 0);
  if (value == nullptr || (value->Typ == T_NIL && value->next == nullptr))
    return make_nil_result(result, mark, cx);
  Val* kept = keep_only(value, mark, cx);
  if (kept == nullptr) return 1;
  *result = kept;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return 0;
}

// The method side of a send, provided by the object database. While no database is open it
// answers as a closed database does: "Activate TAVI Browser and select a base!" and NIL.
using MethodSendHook = int (*)(Val** result, MessageParts& parts, Val* selector, Val* arguments,
                               Block* mark, Ctx& cx);
void set_method_send_hook(MethodSendHook hook);

// `(receiver gv: name)`: the slot value used for unbound variables; null on failure.
Val* send_slot_request(const char* receiver, const char* slot_name, Ctx& cx);

// A direct read of that slot, provided by the object database: the answer of the gv: message
// without building and dispatching it. Answers kSlotReadDeclined, before it has done anything,
// where only the message gives the exact behaviour; else 0 with *result (kept behind `mark`,
// as the message's result would be) or 1 on failure. Asked only while no trace is on.
inline constexpr int kSlotReadDeclined = -1;
using SlotReadHook = int (*)(Val** result, const char* receiver, const char* slot_name,
                             Block* mark, Ctx& cx);
void set_slot_read_hook(SlotReadHook hook);

// Prints the closed-database answer.
void report_closed_database();

}  // namespace quarn
