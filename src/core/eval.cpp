#include "core/eval.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/interp.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/send.h"
#include "core/varl.h"
#include "core/catalogue.h"
#include "core/debugger.h"

namespace quarn {
namespace {

// True when `value` is a short chain of cells without sub-chains whose cells and own payloads
// all lie in block `b`. Such a value is all that a copy of it would be: the copy's texts and
// numbers are fresh payloads, variable and comment cells share their text either way.
bool lies_in_block(const Val* value, const Block* b) {
  constexpr int kMaxCells = 8;
  auto lo = reinterpret_cast<std::uintptr_t>(b);
  auto inside = [lo](const void* p) {
    auto a = reinterpret_cast<std::uintptr_t>(p);
    return a >= lo && a < lo + kBlockSize;
  };
  int n = 0;
  for (const Val* v = value; v != nullptr; v = v->next) {
    if (is_one(v) || ++n > kMaxCells || !inside(v) || is_structured_type(v->Typ)) return false;
    if (v->Typ == T_NIL || v->Typ == T_VAR || v->Typ == T_COMMENT) continue;
    // A text cell without text would come out of a copy as NIL: it takes the copy.
    if (v->tep == nullptr || !inside(v->tep)) return false;
    if (is_number_type(v->Typ) && v->lenge != 4) return false;
  }
  return n > 0;
}

// A copy of one text cell (a name, an object's handle cell, a string) as copy_value makes it:
// its routine line for the internal trace, then one fresh cell with the text, carved as
// copy_value carves it. Null when the general copy must answer: a text too long to copy (whose
// message is the general copy's), a cell without text (copied as NIL), a comment (dropped), or
// a cell that copy_value would not copy as one leaf (a structured cell, or one followed by the
// "one value" marker, which makes the copy NIL). `*failed` tells a failed allocation apart.
Val* copy_text_cell(const Val* v, spkette* sp, bool* failed) {
  int32_t t = v->Typ;
  if (is_structured_type(t) || t == T_NIL || t == T_COMMENT || v->tep == nullptr || is_one(v) ||
      is_one(v->next))
    return nullptr;
  const char* text = text_of(v);
  std::size_t len = std::strlen(text);
  if (len + 1 >= 128) return nullptr;
  trace_routine(166);
  Val* c = new_text_n(t, text, len, sp);
  *failed = c == nullptr;
  return c;
}

// A copy of one cell as copy_cell (or, with `share`, share_copy) makes it, with numbers (the
// commonest literal and variable value), variable cells (backquoted targets) and text cells
// (receivers named, SELF read) copied directly. The share and plain copies of a cell that is not
// structured are the same copy.
Val* copy_one_cell(const Val* v, spkette* sp, bool share) {
  bool number = is_number_type(v->Typ);
  if (!number && v->Typ != T_VAR) {
    bool failed = false;
    if (Val* c = copy_text_cell(v, sp, &failed); c != nullptr || failed) return c;
    return share ? share_copy(v, v->next, sp, false) : copy_cell(v, sp);
  }
  Val* c = new_cell(number ? 4 : 0, sp);
  if (c == nullptr) return nullptr;
  if (number) {
    std::memcpy(c->tep, v->tep, 4);
    c->lenge = 4;
  } else {
    c->tep = v->tep;  // the interned name entry is shared
    c->lenge = v->lenge;
  }
  c->Typ = v->Typ;
  return c;
}

Val* finish(Val* result, Block* mark, Ctx& cx) {
  if (result == nullptr) return nullptr;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  if (cx.er != nullptr) cx.er->mark = mark;
  return result;
}

// The elements of a bracketed list (a copy of its contents); NIL for anything else.
Val* elements_of(const Val* v, spkette* sp) {
  if (v == nullptr || v->next != nullptr || !is_bracketed_type(v->Typ) || v->tep == nullptr)
    return new_nil(sp);
  return share_copy(sub_of(v), nullptr, sp, false);
}

bool holds_list_chain(const Val* v) {
  for (; v != nullptr && !is_one(v); v = v->next)
    if (is_bracketed_type(v->Typ) && v->tep != nullptr) return true;
  return false;
}

// A copy of the bound value as a variable of `read_as` reads it. The chains of its lists are
// lent rather than copied (the binding's value pool becomes a lender), so that reading a long
// list costs the same as reading a short one.
Val* read_binding(const Binding* b, VarForm read_as, varl* vl, spkette* sp) {
  const Val* value = b->value;
  if (value == nullptr) return new_nil(sp);
  if (vl != nullptr && holds_list_chain(value)) make_lender(&vl->values);
  bool star_read = read_as == VarForm::Star;
  switch (b->form) {
    case VarForm::Plain:
      if (star_read) return elements_of(value, sp);
      return value->next == nullptr ? copy_one_cell(value, sp, true) : share_copy(value, nullptr, sp, false);
    case VarForm::Question:
      if (star_read) return elements_of(value, sp);
      return value->next != nullptr ? new_nil(sp) : copy_one_cell(value, sp, true);
    case VarForm::Star:
      if (star_read) return share_copy(value, nullptr, sp, false);
      {
        Val* inner = share_copy(value, nullptr, sp, false);
        return inner == nullptr ? nullptr : new_list(inner, sp);
      }
  }
  return new_nil(sp);
}

Val* eval_variable(Val* cell, Ctx& cx) {
  const char* text = text_of(cell);
  VarRef ref = var_ref_of_cell_text(text);
  Binding* b = lookup_variable(cx.vl, cell);
  if (b != nullptr) return read_binding(b, ref.form, cx.vl, cx.sp);
  bool anonymous = ref.entry == anonymous_entry();
  if (ref.entry == self_entry() || anonymous || ref.entry == nullptr) {
    if (g.error_report && g.trace_on) err_print(0, {text});
    return new_nil(cx.sp);
  }
  return slot_of_receiver(text, ref.form == VarForm::Star, cx);
}

// Sends `(((a b: 1) c: 2) d: 3)` for `(a b: 1 ; c: 2 ; d: 3)`. The nesting is built from
// copies of the top-level cells, their contents shared, and never by editing the expression:
// a method body is evaluated where it is stored, and a recursive method evaluates the same
// cells while an outer call is still evaluating them.
Val* eval_chained(Val* elements, Block* mark, Ctx& cx) {
  Val* start = nullptr;  // the message built so far
  Val* tail = nullptr;
  for (Val* c = elements; c != nullptr; c = c->next) {
    Val* cell = new_nil(cx.sp);
    if (cell == nullptr) return nullptr;
    if (is_name(c, ";")) {
      // What came before becomes one list, the receiver of the rest; a leading `;` gives NIL.
      if (start != nullptr) {
        cell->Typ = T_LIST;
        cell->tep = start;
      }
      cell->lenge = 0;
      start = tail = cell;
      continue;
    }
    cell->Typ = c->Typ;
    cell->tep = c->tep;
    cell->lenge = c->lenge;
    if (start == nullptr) start = cell;
    else tail->next = cell;
    tail = cell;
  }
  Val* result = nullptr;
  ++g.msg_depth;
  int rc = send(&result, start, mark, cx);
  --g.msg_depth;
  return rc == 0 ? result : nullptr;
}

// The list-level operator among the elements: ';' when a `;` occurs, else ',' when a `,` occurs,
// else 0. One pass that looks at the first two bytes of the names only.
char list_operator(const Val* elements) {
  char found = 0;
  for (const Val* c = elements; c != nullptr; c = c->next) {
    // is_name_like(c), with the commonest elements (selectors, variables, numbers, lists) out
    // after one test.
    int32_t type = c->Typ;
    if (static_cast<uint32_t>(type - T_NAME) > T_NAME2 - T_NAME && type <= 5000) continue;
    if (c->tep == nullptr) continue;
    const char* t = text_of(c);
    if ((t[0] != ';' && t[0] != ',') || t[1] != '\0') continue;
    if (t[0] == ';') return ';';
    found = ',';
  }
  return found;
}

// `(e1 , e2 , e3)`: the elements before each `,` and the last one, in order.
Val* eval_sequence(Val* elements, Block* mark, Ctx& cx) {
  Val* result = nullptr;
  for (Val* c = elements; c != nullptr; c = c->next) {
    if (is_name(c, ",")) {
      if (c->next == nullptr) {
        err_print(63, {","});
        Val* nil = nullptr;
        return make_nil_result(&nil, mark, cx) == 0 ? nil : nullptr;
      }
      continue;
    }
    if (c->next != nullptr && !is_name(c->next, ",")) continue;
    if (g.trace_on) {
      ++g.msg_depth;
      trace_line(false, 0, nullptr, "do:", "---", 0);
      --g.msg_depth;
    }
    Val* v = evaluate(c, cx);
    if (v == nullptr) return nullptr;
    if (is_name(v, "break") && v->next == nullptr) break;
    result = v;
  }
  if (result == nullptr) {
    Val* nil = nullptr;
    return make_nil_result(&nil, mark, cx) == 0 ? nil : nullptr;
  }
  return result;
}

// The primitive selector of a message that send_answering_primitive may run: the element right
// behind the receiver, a primitive whose handler never declines. Null for any other message,
// and for every message while a trace that shows the send is on.
Val* answering_selector(const Val* elements) {
  Val* sel = elements->next;
  if (sel == nullptr || !is_prim_type(sel->Typ) || g.trace_on || g.internal_trace) return nullptr;
  return prim_always_answers(prim_code_of(sel)) ? sel : nullptr;
}

// What send does for a message whose selector follows the receiver directly (so that the message
// has no VAS part, no options and is no `(?m)`) and is a primitive that never declines, without
// splitting the message into its parts: the settling checks of every message, the handler, and
// the result kept behind the mark. 0 with the result in *result, 1 on failure.
int send_answering_primitive(Val** result, Val* elements, Val* selector, Block* mark, Ctx& cx) {
  settle_reorganisation_if_due();
  if (reorganise_due(cx.vl)) varlreorga(Usedvlist, nullptr);
  const PrimRegistration& r = prim_registrations[prim_code_of(selector)];
  Val* value = nullptr;
  int rc = r.handler(r.variant, &value, elements, selector, cx);
  if (rc == PRIM_FAIL) return 1;
  if (rc == PRIM_NOT_APPLICABLE) {
    err_print(12, {text_of(selector)});
    return make_nil_result(result, mark, cx);
  }
  // Ends as the general send does, so a trace switched on by the message itself (or by its
  // arguments) shows its reply.
  return finish_primitive_reply(result, value, mark, cx);
}

// True when a direct answer (prims.h) may be tried for a message: no trace shows it, no
// interrupt is pending, and the checks that every primitive message begins with
// (send_answering_primitive) have nothing to do: settle_reorganisation_if_due's own test and
// reorganise_due. Where one of them does, the message takes the general path, which runs them.
// The stack was checked by the evaluate that this runs in, at its own depth.
[[gnu::always_inline]] inline bool direct_answer_allowed(const Ctx& cx) {
  const PoolCounters& c = pool_counters();
  return !g.trace_on && !g.internal_trace && !g_abort && c.retired_blocks == 0 &&
         c.retired_lenders == 0 && unsettled_lists == 0 && !reorganise_due(cx.vl);
}

// The elements of a message list (not null) past its direct answer.
[[gnu::noinline]] Val* eval_elements(Val* elements, Block* mark, Ctx& cx) {
  char op = list_operator(elements);
  if (op == ';') return eval_chained(elements, mark, cx);
  if (op == ',') return eval_sequence(elements, mark, cx);
  Val* result = nullptr;
  ++g.msg_depth;
  Val* sel = answering_selector(elements);
  int rc = sel != nullptr ? send_answering_primitive(&result, elements, sel, mark, cx)
                          : send(&result, elements, mark, cx);
  --g.msg_depth;
  return rc == 0 ? result : nullptr;
}

// Inline in evaluate, so that a message answered directly (most arithmetic and comparisons)
// passes one routine's frame less.
[[gnu::always_inline]] inline Val* eval_list(Val* list, Block* mark, Ctx& cx) {
  Val* elements = sub_of(list);
  if (elements == nullptr) return new_nil(cx.sp);
  Val* sel = elements->next;
  if (sel != nullptr && is_prim_type(sel->Typ)) {
    const PrimRegistration& r = prim_registrations[prim_code_of(sel)];
    if (r.direct != nullptr && direct_answer_allowed(cx)) {
      // At the depth the general path runs the handler at: a receiver that the direct answer
      // evaluates may switch the trace on.
      Val* result = nullptr;
      ++g.msg_depth;
      int rc = r.direct(r.variant, &result, elements, sel, mark, cx);
      --g.msg_depth;
      if (rc != kDirectDeclined) return rc == 0 ? result : nullptr;
    }
  }
  return eval_elements(elements, mark, cx);
}

// A list evaluated while break points are armed: the break hook runs before and after it.
Val* eval_list_hooked(Val* list, Block* mark, Ctx& cx) {
  int hit = before_list(list);
  Val* result = eval_list(list, mark, cx);
  after_list(list, hit);
  return result;
}

}  // namespace

Val* true_value(spkette* sp) {
  // new_text_n(T_NAME, "TRUE", 4, sp) with the text's length known here: every comparison that
  // holds makes one.
  static constexpr char kTrue[] = "TRUE";
  Val* v = new_cell(sizeof kTrue, sp);
  if (v == nullptr) return nullptr;
  std::memcpy(v->tep, kTrue, sizeof kTrue);
  v->Typ = T_NAME;
  v->lenge = sizeof kTrue;
  return v;
}

int make_nil_result_past_mark(Val** result, Block* mark, Ctx& cx) {
  Block* before = cx.sp->current;
  Val* nil = new_nil(cx.sp);
  if (nil == nullptr) return 1;
  keep_result(mark, before, cx.sp->current, cx.sp);
  *result = nil;
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return 0;
}

Val* keep_only_past_mark(Val* value, Block* mark, Ctx& cx) {
  Block* before = cx.sp->current;
  if (lies_in_block(value, before)) {
    // No copy needed: releasing the blocks between the mark and this one leaves the value whole,
    // with no more garbage beside it than a copy would leave (this block's). Right behind the
    // mark there are none (keep_result would find none to release), as in every pass of a loop
    // whose passes fit in a block.
    if (before->older != mark) keep_result(mark, before, before, cx.sp);
    return value;
  }
  // Lent chains stay lent: they lie outside the garbage released here.
  Val* copy = share_copy(value, nullptr, cx.sp, true);
  if (copy == nullptr) return nullptr;
  keep_result(mark, before, cx.sp->current, cx.sp);
  return copy;
}

Val* evaluate(Val* expr, Ctx& cx) {
  trace_routine(4);
  if (g_abort) return nullptr;
  if (stack_exhausted()) {
    std::printf("Evaluation nested too deeply\n");
    return nullptr;
  }
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return nullptr;
  Val* e = skip_comments(expr);
  if (e == nullptr) return finish(new_nil(cx.sp), mark, cx);
  Val* result = nullptr;
  switch (e->Typ) {
    case T_NIL:
    case T_COMMENT:
      result = new_nil(cx.sp);
      break;
    case T_VAR:
      result = eval_variable(e, cx);
      break;
    case T_LIST:
      result = g_debug.state != kDebugOff ? eval_list_hooked(e, mark, cx) : eval_list(e, mark, cx);
      break;
    case T_QLIST: {
      Val* items = eval_each(sub_of(e), nullptr, cx);
      result = items == nullptr ? nullptr : new_list(items, cx.sp);
      break;
    }
    case T_QUOTE: {
      const Val* quoted = sub_of(e);
      result = quoted != nullptr && quoted->next == nullptr && !is_one(quoted)
                   ? copy_one_cell(quoted, cx.sp, false)
                   : copy_value(quoted, nullptr, cx.sp, false);
      break;
    }
    default:
      result = copy_one_cell(e, cx.sp, false);
      break;
  }
  return finish(result, mark, cx);
}

Val* eval_each(Val* first, Val* end, Ctx& cx) {
  trace_routine(5);
  Val* head = nullptr;
  Val* tail = nullptr;
  for (Val* c = first; c != nullptr && c != end && !is_one(c); c = c->next) {
    if (c->Typ == T_COMMENT) continue;
    Val* v = evaluate(c, cx);
    if (v == nullptr) return nullptr;
    append_chain(head, tail, v);
  }
  return head != nullptr ? head : new_nil(cx.sp);
}

Val* eval_message_parts(Val** receiver, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_routine(6);
  Val* value = evaluate(receiver_expr, cx);
  if (value == nullptr) return nullptr;
  *receiver = value;
  note_current_receiver(value);
  Val* sel = skip_comments(selector);
  if (sel == nullptr || !is_prim_type(sel->Typ)) {
    err_print(3);
    return new_nil(cx.sp);
  }
  bool tracing = g.trace_on && g.argtrace != 0;
  if (tracing) {
    trace_line(true, 0, value, "Receiver", nullptr, 0);
    trace_line(false, 0, nullptr, "=> Msg", text_of(sel), 0);
  }
  Val* head = nullptr;
  Val* tail = nullptr;
  for (Val* a = sel->next; a != nullptr; a = a->next) {
    if (a->Typ == T_COMMENT) continue;
    Val* v = evaluate(a, cx);
    if (v == nullptr) return nullptr;
    if (tracing) trace_line(true, 0, v, "Arg", nullptr, 0);
    append_chain(head, tail, v);
  }
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return head != nullptr ? head : one_value();
}

Val* slot_of_receiver(const char* var_text, bool star, Ctx& cx) {
  trace_routine(7);
  // The receiver is SELF's binding in this list, else the receiver last evaluated for a primitive.
  const char* receiver = g.current_receiver;
  Binding* self = cx.vl != nullptr ? find_binding_ref(cx.vl, {self_entry(), VarForm::Plain}) : nullptr;
  char self_text[kMaxTextBytes + 1];
  if (self != nullptr) {
    if (self->value == nullptr || !is_name_like(self->value)) return new_nil(cx.sp);
    copy_cut(self_text, sizeof self_text, text_of(self->value));
    receiver = self_text;
  }
  if (receiver[0] == '\0') return new_nil(cx.sp);
  const char* name = var_text;
  while (*name == '?' || *name == '*') ++name;
  Val* slot = send_slot_request(receiver, name, cx);
  if (slot == nullptr) return nullptr;
  if (all_nil(slot)) return slot;
  return star ? slot : new_list(slot, cx.sp);
}

}  // namespace quarn
