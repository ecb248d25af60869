#include "core/control.h"

#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/send.h"
#include "core/varl.h"
#include "core/catalogue.h"
#include "core/debugger.h"

namespace quarn {
namespace {

UndoHooks undo_hooks;

// Holds a copy of the value that may become a loop's result while the scratch pool is rewound.
class Carry {
 public:
  Carry() = default;
  Carry(const Carry&) = delete;
  Carry& operator=(const Carry&) = delete;
  ~Carry() { release_pool(&pool_); }
  bool set(const Val* v) {
    release_pool(&pool_);
    value_ = share_copy(v, nullptr, &pool_, true);
    return value_ != nullptr;
  }
  bool empty() const { return value_ == nullptr; }
  // The carried value copied into `sp`, or a NIL cell when nothing is carried.
  Val* take(spkette* sp) const {
    return value_ == nullptr ? new_nil(sp) : share_copy(value_, nullptr, sp, true);
  }

 private:
  spkette pool_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  Val* value_ = nullptr;
};

bool is_break(const Val* v) { return v != nullptr && v->next == nullptr && is_name(v, "break"); }

int done(Val** result, Val* value) {
  if (value == nullptr) return PRIM_FAIL;
  *result = value;
  return PRIM_DONE;
}

void trace_value(const char* label, const Val* v) {
  if (g.trace_on) trace_line(true, 0, v, label, nullptr, 0);
}
void trace_text(const char* label, const char* text) {
  if (g.trace_on) trace_line(false, 0, nullptr, label, text, 0);
}

// --- if: switch: ------------------------------------------------------------------------------

int prim_if(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(363);
  if (g.trace_on) g.argtrace = 0;
  Val* k = evaluate(receiver, cx);
  if (k == nullptr) return PRIM_FAIL;
  trace_value("if-cond", k);
  trace_text("=> Msg", "if:");
  Val* word = skip_comments(selector->next);
  if (word == nullptr) return done(result, k);
  if (is_name(word, "then:") && skip_comments(word->next) != nullptr) {
    Val* e1 = skip_comments(word->next);
    if (truthy(k)) {
      Val* v = evaluate(e1, cx);
      trace_value("then:-Arg.", v);
      return done(result, v);
    }
    Val* else_word = skip_comments(e1->next);
    if (is_name(else_word, "else:") && skip_comments(else_word->next) != nullptr) {
      Val* v = evaluate(skip_comments(else_word->next), cx);
      trace_value("else:-Arg.", v);
      return done(result, v);
    }
    return give_nil(result, cx);
  }
  if (is_name(word, "else:")) {
    if (truthy(k)) return done(result, k);
    Val* e2 = skip_comments(word->next);
    if (e2 == nullptr) return give_nil(result, cx);
    Val* v = evaluate(e2, cx);
    trace_value("else:-Arg.", v);
    return done(result, v);
  }
  return give_nil(result, cx);
}

int prim_switch(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  g.argtrace = 0;
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return PRIM_FAIL;
  Val* v = evaluate(receiver, cx);
  if (v == nullptr) return PRIM_FAIL;
  trace_value("Receiver", v);
  trace_text("=> Msg", "switch:");
  for (Val* c = skip_comments(selector->next); c != nullptr;) {
    Val* expr = skip_comments(c->next);
    if (expr == nullptr) {
      err_print(374);
      return give_nil(result, cx);
    }
    rewind_to_mark(mark, cx.sp);
    Val* cond = evaluate(c, cx);
    if (cond == nullptr) return PRIM_FAIL;
    if (truthy(cond)) {
      trace_value("true-CASE", cond);
      Val* e = evaluate(expr, cx);
      trace_value("true-expr", e);
      return done(result, e);
    }
    c = skip_comments(expr->next);
  }
  return give_nil(result, cx);
}

// --- while: do: noundo: -----------------------------------------------------------------------

// The value of the last body expression stays where it was built, behind the condition that
// follows it, so that it needs no copy to become the result. A pass begins by releasing the
// previous pass: when its first body value is in, everything between the mark and that value is
// dropped (keep_only), so the loop runs in the scratch space of one pass. Until then the previous
// value is still there for a `break` at the head of the body.
int prim_while(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(365);
  if (g.trace_on) g.argtrace = 1;
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return PRIM_FAIL;
  Val* last = nullptr;
  Val* body = skip_comments(selector->next);
  for (;;) {
    if (g_abort) return PRIM_FAIL;
    Val* k = evaluate(receiver, cx);
    if (k == nullptr) return PRIM_FAIL;
    trace_value("while-cond", k);
    trace_text("=> Msg", "while:");
    if (!truthy(k)) break;
    if (body == nullptr) break;
    bool broken = false;
    bool first = true;
    for (Val* e = skip_comments(body); e != nullptr; e = skip_comments(e->next)) {
      Val* v = evaluate(e, cx);
      if (v == nullptr) return PRIM_FAIL;
      trace_value("Arg", v);
      if (is_break(v)) {
        broken = true;
        break;
      }
      if (first) {
        v = keep_only(v, mark, cx);
        if (v == nullptr) return PRIM_FAIL;
        first = false;
      }
      last = v;
    }
    if (broken) break;
  }
  return done(result, last != nullptr ? last : new_nil(cx.sp));
}

// Evaluates E1 ... En after `first_value` like do:, each after a rewind; stops at "break" (the
// previous value is the result) and, with `stop_at_nil`, at the first NIL value.
Val* run_sequence(Val* first_value, Val* body, bool stop_at_nil, Block* mark, Ctx& cx) {
  Carry last;
  if (!last.set(first_value)) return nullptr;
  for (Val* e = body; e != nullptr; e = e->next) {
    if (e->Typ == T_COMMENT) continue;
    rewind_to_mark(mark, cx.sp);
    Val* v = evaluate(e, cx);
    if (v == nullptr) return nullptr;
    trace_value("Arg", v);
    if (is_break(v)) break;
    if (!last.set(v)) return nullptr;
    if (stop_at_nil && !truthy(v)) break;
  }
  rewind_to_mark(mark, cx.sp);
  return last.take(cx.sp);
}

int do_body(Val** result, Val* receiver, Val* selector, const char* label, Ctx& cx) {
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return PRIM_FAIL;
  Val* r = evaluate(receiver, cx);
  if (r == nullptr) return PRIM_FAIL;
  trace_value("Receiver", r);
  trace_text("=> Msg", label);
  if (selector->next == nullptr) return give_nil(result, cx);
  if (is_break(r)) return done(result, r);
  return done(result, run_sequence(r, selector->next, false, mark, cx));
}

int prim_do(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  if (variant == 1) return do_body(result, receiver, selector, "do:", cx);
  int saved_level = g.undo_level;
  ++g.noundo_count;
  g.undo_level = 0;
  int rc = do_body(result, receiver, selector, "!undo:", cx);
  --g.noundo_count;
  g.undo_level = saved_level;
  return rc;
}

// --- undo: ---------------------------------------------------------------------------------------

// A copy of every binding of `vl`, in the same order.
varl* snapshot_bindings(varl* vl) {
  varl* snap = mkvlist();
  if (snap == nullptr || vl == nullptr) return snap;
  std::vector<Binding*> order;
  for (Binding* b = vl->first; b != nullptr; b = b->next) order.push_back(b);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Binding* b = *it;
    Binding* c = new_binding_ref(snap, {b->entry, b->form});
    if (c == nullptr) {
      release_varl(snap);
      return nullptr;
    }
    c->flag = b->flag;
    c->link = b->link;
    if (b->value != nullptr && set_binding_value(snap, c, b->value, nullptr) != 0) {
      release_varl(snap);
      return nullptr;
    }
    if (b->constraint != nullptr) c->constraint = copy_cell(b->constraint, &snap->values);
  }
  return snap;
}

// Rolls the caller's bindings back to the snapshot, keeping what was bound under noundo:.
int restore_bindings(varl* vl, varl* snap) {
  if (vl == nullptr) {
    release_varl(snap);
    return 0;
  }
  for (Binding* b = vl->first; b != nullptr; b = b->next) {
    if (b->flag != kBindNoUndo) continue;
    Binding* c = find_binding_ref(snap, {b->entry, b->form});
    if (c == nullptr) c = new_binding_ref(snap, {b->entry, b->form});
    if (c == nullptr) return 1;
    c->flag = kBindNoUndo;
    if (b->value == nullptr)
      c->value = nullptr;
    else if (set_binding_value(snap, c, b->value, nullptr) != 0)
      return 1;
  }
  std::swap(vl->first, snap->first);
  std::swap(vl->nodes, snap->nodes);
  std::swap(vl->values, snap->values);
  std::swap(vl->size, snap->size);
  // The restored chain holds the snapshot's nodes: its count of plain names must cover them.
  vl->plain_entries |= snap->plain_entries;
  release_varl(snap);
  return 0;
}

int rollback_level(varl* vl, varl* snap, int level) {
  int rc = restore_bindings(vl, snap);
  if (undo_hooks.rollback != nullptr && undo_hooks.rollback(level) != 0) rc = 1;
  return rc;
}

int prim_undo(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(377);
  if (g.trace_on) g.argtrace = 1;
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return PRIM_FAIL;
  varl* snap = snapshot_bindings(cx.vl);
  if (snap == nullptr) return PRIM_FAIL;
  int level = ++g.undo_level;
  Val* value = evaluate(receiver, cx);
  if (value != nullptr) {
    trace_value("Receiver", value);
    trace_text("=> Msg", "undo:");
    if (truthy(value) && !is_break(value))
      value = run_sequence(value, selector->next, true, mark, cx);
  }
  if (value == nullptr) {
    rollback_level(cx.vl, snap, level);
    --g.undo_level;
    return PRIM_FAIL;
  }
  int rc = 0;
  if (!truthy(value)) {
    rc = rollback_level(cx.vl, snap, level);
  } else {
    release_varl(snap);
    if (undo_hooks.commit != nullptr) rc = undo_hooks.commit(level);
  }
  --g.undo_level;
  if (rc != 0) return PRIM_FAIL;
  return done(result, value);
}

// --- or: and: not: ------------------------------------------------------------------------------

int prim_bool(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  if (!is_prim_type(selector->Typ)) {
    err_print(366);
    return give_nil(result, cx);
  }
  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return PRIM_FAIL;
  Val* v = evaluate(receiver, cx);
  if (v == nullptr) return PRIM_FAIL;
  trace_value("Receiver", v);
  trace_text("=> Msg", text_of(selector));
  if (variant == 3) return truthy(v) ? give_nil(result, cx) : done(result, true_value(cx.sp));
  bool is_or = variant == 1;
  for (Val* a = skip_comments(selector->next);; a = skip_comments(a->next)) {
    if (is_or ? truthy(v) : !truthy(v)) break;
    if (a == nullptr) break;
    rewind_to_mark(mark, cx.sp);
    v = evaluate(a, cx);
    if (v == nullptr) return PRIM_FAIL;
    trace_value("Arg", v);
  }
  if (!is_or && !truthy(v)) return give_nil(result, cx);
  return done(result, v);
}

// --- eval: loop: ----------------------------------------------------------------------------------

int prim_eval(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (g.trace_on) g.argtrace = 1;
  Val* expr = nullptr;
  Val* args = eval_message_parts(&expr, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (is_one(args) || is_nil(args)) {
    if (!is_one(args) && args->Typ == T_NIL && !is_prim_type(selector->Typ))
      return give_nil(result, cx);
    return done(result, eval_each(expr, nullptr, cx));
  }
  Val* remaining = args;
  Val* self_value = nullptr;
  if (is_name(args, "env:")) {
    Val* env = args->next;
    char buf[32];
    if (env == nullptr || to_name(true, env, buf, 297) != 0) return give_nil(result, cx);
    if (!g.odb_open) {
      report_closed_database();
      return give_nil(result, cx);
    }
    self_value = new_text(T_NAME, text_of(env), cx.sp);
    remaining = env->next;
  } else {
    self_value = new_text(T_NAME, "", cx.sp);
  }
  if (self_value == nullptr) return PRIM_FAIL;
  varl* env_list = mkvlist();
  Binding* self = new_binding_ref(env_list, {self_entry(), VarForm::Plain});
  if (self == nullptr || set_binding_value(env_list, self, self_value, self_value->next) != 0) {
    release_varl(env_list);
    return PRIM_FAIL;
  }
  enter_used(env_list);
  Ctx inner{env_list, cx.er, cx.pos, cx.sp};
  Val* value = eval_each(expr, nullptr, inner);
  release_varl(env_list);
  if (value == nullptr) return PRIM_FAIL;
  if (remaining != nullptr && bind_result_to_target(value, remaining, cx.vl, cx.sp) != 0)
    return PRIM_FAIL;
  return done(result, value);
}

// True when running `v` (a chain) where it stands is the same as running the copy that
// evaluating a backquote makes of it: no comments (a copy drops them), no braced or marked
// lists (a copy's lists have `lenge` 0), numbers and NILs as a copy makes them, and no text
// cell without its text (a copy makes it NIL). Texts are copied as they are: a text cell's
// `lenge` is its length plus one (value.h, invariant 2).
bool runs_as_its_copy(const Val* v) {
  for (; v != nullptr; v = v->next) {
    if (is_one(v)) return false;
    int32_t t = v->Typ;
    if (t == T_VAR) continue;
    if (is_structured_type(t)) {
      if (v->lenge != 0 || (v->tep != nullptr && !runs_as_its_copy(sub_of(v)))) return false;
    } else if (t == T_NIL) {
      if (v->tep != nullptr || v->lenge != 0) return false;
    } else if (t == T_COMMENT || v->tep == nullptr || (is_number_type(t) && v->lenge != 4)) {
      return false;
    }
  }
  return true;
}

// The body argument of `loop:` written as a backquote, `(l loop: `?x `(...))`: the quoted
// expression itself, when the loop may run it where it stands instead of a copy. The message
// is part of the expression being evaluated, so its cells outlive the loop (eval.h, invariant
// 3), and running them changes them no more than running any other cell of the expression.
// Not while a trace is on (the evaluation of the backquote shows in them) or break points are
// armed (they are found by the address of a list cell, which a copy's cells never have).
Val* shareable_body(Val* body_expr) {
  if (g.trace_on || g.internal_trace || g_debug.state != kDebugOff) return nullptr;
  if (body_expr->Typ != T_QUOTE) return nullptr;
  Val* quoted = sub_of(body_expr);
  if (quoted == nullptr || is_one(quoted) || quoted->next != nullptr) return nullptr;
  return runs_as_its_copy(quoted) ? quoted : nullptr;
}

// The receiver and arguments of `loop:` as eval_message_parts gives them, except that the
// body, when it follows a variable argument of one cell and shareable_body allows it, is not
// evaluated into a copy: *shared is set to it and it is left out of the chain of results.
// Null on failure.
Val* loop_parts(Val** items, Val* receiver, Val* selector, Val** shared, Ctx& cx) {
  *shared = nullptr;
  if (g.trace_on || g.internal_trace || !is_prim_type(selector->Typ))
    return eval_message_parts(items, receiver, selector, cx);
  Val* value = evaluate(receiver, cx);
  if (value == nullptr) return nullptr;
  *items = value;
  note_current_receiver(value);
  Val* head = nullptr;
  Val* tail = nullptr;
  int arguments = 0;
  for (Val* a = selector->next; a != nullptr; a = a->next) {
    if (a->Typ == T_COMMENT) continue;
    if (++arguments == 2 && head != nullptr && head->next == nullptr && head->Typ == T_VAR) {
      *shared = shareable_body(a);
      if (*shared != nullptr) continue;
    }
    Val* v = evaluate(a, cx);
    if (v == nullptr) return nullptr;
    append_chain(head, tail, v);
  }
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  return head != nullptr ? head : one_value();
}

int prim_loop(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  Val* items = nullptr;
  Val* shared = nullptr;
  Val* args = loop_parts(&items, receiver, selector, &shared, cx);
  if (args == nullptr) return PRIM_FAIL;
  // A shared body stands where the copy would follow the variable.
  if (is_one(args) || is_nil(items) || (shared == nullptr && args->next == nullptr) ||
      args->Typ != T_VAR)
    return give_nil(result, cx);
  if (items->Typ == T_QUOTE && items->tep == nullptr) return give_nil(result, cx);
  Val* body = shared != nullptr ? shared : args->next;
  Val* elements = items->Typ == T_LIST && items->next == nullptr ? sub_of(items) : items;
  VarRef ref = var_ref_of_cell_text(text_of(args));
  Binding* b = new_binding_ref(cx.vl, ref);
  if (b == nullptr) return PRIM_FAIL;
  // Each pass runs in a scratch pool of its own; the two pools take turns, so the value of the
  // last pass is still in its pool when the loop ends and only that one is copied out. A pass's
  // pool keeps only its value (keep_only), so two of them hold no more than one pass did.
  spkette passes[2] = {{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr},
                       {nullptr, nullptr, nullptr, 0, kScratchPool, nullptr}};
  Val* last = nullptr;
  int turn = 0;
  int rc = PRIM_DONE;
  for (Val* e = elements; e != nullptr; e = e->next) {
    if (g_abort) {
      rc = PRIM_FAIL;
      break;
    }
    // The element alone: a number element rebinds the number in place (the chain's next cell
    // is not part of it).
    Val element = *e;
    element.next = nullptr;
    if (!overwrite_bound_number(b, &element) && set_binding_value(cx.vl, b, e, e->next) != 0) {
      rc = PRIM_FAIL;
      break;
    }
    if (shared != nullptr && g_debug.state != kDebugOff) {
      // Break points armed by a pass: from now on the loop runs a copy, as it always did then.
      body = copy_cell(shared, cx.sp);
      shared = nullptr;
      if (body == nullptr) {
        rc = PRIM_FAIL;
        break;
      }
    }
    spkette& iteration = passes[turn];
    release_pool(&iteration);  // the pass before the last one
    EvalRec er;
    Block* pos = nullptr;
    Ctx inner{cx.vl, &er, &pos, &iteration};
    Block* start = pool_mark(&iteration);
    Val* v = start == nullptr ? nullptr : keep_only(evaluate(body, inner), start, inner);
    if (v == nullptr) {
      rc = PRIM_FAIL;
      break;
    }
    last = v;
    trace_value("Arg", v);
    if (is_break(v)) break;
    turn = 1 - turn;
  }
  remove_binding(cx.vl, b);
  Val* value = nullptr;
  if (rc == PRIM_DONE) {
    value = last == nullptr ? new_nil(cx.sp) : share_copy(last, nullptr, cx.sp, true);
    if (value == nullptr) rc = PRIM_FAIL;
  }
  release_pool(&passes[0]);
  release_pool(&passes[1]);
  if (rc != PRIM_DONE) return rc;
  return done(result, value);
}

}  // namespace

void set_undo_hooks(UndoHooks hooks) { undo_hooks = hooks; }

int give_nil(Val** result, Ctx& cx) {
  Val* nil = new_nil(cx.sp);
  if (nil == nullptr) return PRIM_FAIL;
  *result = nil;
  return PRIM_DONE;
}

void register_control_prims() {
  register_answering_prim(49, prim_bool, 1);   // or:
  register_answering_prim(50, prim_bool, 2);   // and:
  register_answering_prim(83, prim_bool, 3);   // not:
  register_answering_prim(51, prim_if);
  register_answering_prim(52, prim_while);
  register_answering_prim(53, prim_do, 1);     // do:
  register_answering_prim(140, prim_do, 2);    // noundo:
  register_answering_prim(54, prim_undo);
  register_answering_prim(55, prim_eval);
  register_answering_prim(56, prim_switch);
  register_answering_prim(173, prim_loop);
}

}  // namespace quarn
