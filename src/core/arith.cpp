// Arithmetic and comparison primitives: the arithmetic group (+: -: *: /: %: +1: -1: +=: -=:),
// the comparison group (<: <=: <>: >=: >: ==:), sqrt: and the polygon test inside:.
//
// Invariants:
//  1. Integer arithmetic is 32-bit two's complement computed on unsigned values, so it wraps and
//     never overflows; INT_MIN / -1 is INT_MIN and INT_MIN % -1 is 0.
//  2. Float arithmetic is carried out in long double and rounded once to a 32-bit float; results
//     beyond the float range become infinities.
//  3. Numeric errors never fail the evaluation: they give NIL with their catalogue message. Only
//     exhausted memory (or a failing evaluation of an operand) returns PRIM_FAIL.
//  4. An in-place update writes into the binding's own value (which lives in the variable
//     list's value pool); a change of type re-binds through set_binding_value, which keeps the
//     list's garbage estimate.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/send.h"
#include "core/value.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// Catalogue messages of this module.
constexpr int kMsgDivideByZero = 355;
constexpr int kMsgRemainderByZero = 356;
constexpr int kMsgFloatRemainder = 357;
constexpr int kMsgFloatRemainderArgument = 422;
constexpr int kMsgNotANumber = 423;

// Primitive codes registered here.
constexpr int kCodeSqrt = 143;
constexpr int kCodeInside = 177;

// The variants of the arithmetic group.
enum class ArithOp : int {
  Add = 1,
  Subtract = 2,
  Multiply = 3,
  Divide = 4,
  Remainder = 5,
  Increment = 6,
  Decrement = 7,
  AddTo = 8,
  SubtractFrom = 9,
};

// The variants of the comparison group.
enum class CmpOp : int {
  Less = 1,
  LessEqual = 2,
  NotEqual = 3,
  GreaterEqual = 4,
  Greater = 5,
  Equal = 6,
};

// A number taken out of a cell. `type` is T_INT, T_LONG or T_FLOAT; `i` holds the integer of
// the first two, `f` the float of the last.
struct Num {
  int32_t type = T_INT;
  int32_t i = 0;
  float f = 0;
};

Num int_num(int32_t x, int32_t type = T_INT) { return Num{type, x, 0}; }
Num float_num(float x) { return Num{T_FLOAT, 0, x}; }

const char* selector_text(const Val* selector) {
  return selector != nullptr && selector->tep != nullptr ? text_of(selector) : "";
}

// ---- Number cells -------------------------------------------------------------------------

bool number_of_cell(const Val* v, Num* out) {
  if (v == nullptr || is_one(v)) return false;
  if (v->Typ == T_INT || v->Typ == T_LONG) {
    *out = int_num(int_of(v), v->Typ);
    return true;
  }
  if (v->Typ == T_FLOAT) {
    *out = float_num(float_of(v));
    return true;
  }
  return false;
}

bool number_of_text(const char* text, Num* out) {
  int32_t i = 0;
  float f = 0;
  int32_t type = T_NONE;
  if (text_to_number(text, &i, &f, &type) != 0) return false;
  *out = type == T_FLOAT ? float_num(f) : int_num(i, type);
  return true;
}

bool is_named_cell(const Val* v) {
  return v != nullptr && !is_one(v) && is_name_like(v) && v->tep != nullptr;
}

// A receiver: a number, or a name whose text reads as one (texts beginning with `?` or `*`
// name variables and are never read as numbers).
bool receiver_number(const Val* v, Num* out) {
  if (number_of_cell(v, out)) return true;
  if (!is_named_cell(v)) return false;
  const char* text = text_of(v);
  if (text[0] == '?' || text[0] == '*') return false;
  return number_of_text(text, out);
}

enum class Operand { Number, NotNumber, Reported };

// An argument: a number, or a name whose text reads as one. A name that does not is reported
// (message 423 with its text and the selector).
Operand argument_number(const Val* v, const char* selector, Num* out) {
  if (number_of_cell(v, out)) return Operand::Number;
  if (!is_named_cell(v)) return Operand::NotNumber;
  if (number_of_text(text_of(v), out)) return Operand::Number;
  err_print(kMsgNotANumber, {text_of(v), selector});
  return Operand::Reported;
}

Val* new_number(const Num& n, spkette* sp) {
  return n.type == T_FLOAT ? new_float(n.f, sp) : new_int(n.i, sp, n.type);
}

// ---- Wrapping integer arithmetic ------------------------------------------------------------

int32_t from_bits(uint32_t u) { return static_cast<int32_t>(u); }  // modular since C++20
uint32_t bits(int32_t x) { return static_cast<uint32_t>(x); }

int32_t add_wrapped(int32_t a, int32_t b) { return from_bits(bits(a) + bits(b)); }
int32_t subtract_wrapped(int32_t a, int32_t b) { return from_bits(bits(a) - bits(b)); }
int32_t multiply_wrapped(int32_t a, int32_t b) { return from_bits(bits(a) * bits(b)); }

// REQUIRES: b != 0. Truncates toward zero; INT_MIN / -1 wraps to INT_MIN.
int32_t divide_wrapped(int32_t a, int32_t b) {
  if (b == -1) return subtract_wrapped(0, a);
  return a / b;
}

// REQUIRES: b != 0. The sign follows the dividend; INT_MIN % -1 is 0.
int32_t remainder_wrapped(int32_t a, int32_t b) {
  if (b == -1) return 0;
  return a % b;
}

// ---- Float arithmetic -----------------------------------------------------------------------

long double wide(const Num& n) {
  return n.type == T_FLOAT ? static_cast<long double>(n.f) : static_cast<long double>(n.i);
}

// Rounds to a 32-bit float; values beyond the float range become infinities instead of an
// out-of-range conversion.
float to_float32(long double x) {
  if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x > static_cast<long double>(FLT_MAX)) return std::numeric_limits<float>::infinity();
  if (x < -static_cast<long double>(FLT_MAX)) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

bool is_zero(const Num& n) { return n.type == T_FLOAT ? n.f == 0.0f : n.i == 0; }

// Integer with integer stays integer, a long makes a long, a float makes a float.
int32_t result_type(const Num& a, const Num& b) {
  if (a.type == T_FLOAT || b.type == T_FLOAT) return T_FLOAT;
  if (a.type == T_LONG || b.type == T_LONG) return T_LONG;
  return T_INT;
}

Num combine_integers(ArithOp op, int32_t a, int32_t b, int32_t type) {
  switch (op) {
    case ArithOp::Subtract:
    case ArithOp::SubtractFrom:
    case ArithOp::Decrement:
      return int_num(subtract_wrapped(a, b), type);
    case ArithOp::Multiply:
      return int_num(multiply_wrapped(a, b), type);
    case ArithOp::Divide:
      return int_num(divide_wrapped(a, b), type);
    case ArithOp::Remainder:
      return int_num(remainder_wrapped(a, b), type);
    default:
      return int_num(add_wrapped(a, b), type);
  }
}

// REQUIRES: op is not Remainder (floats take no part in a remainder).
Num combine_floats(ArithOp op, long double a, long double b) {
  switch (op) {
    case ArithOp::Subtract:
    case ArithOp::SubtractFrom:
    case ArithOp::Decrement:
      return float_num(to_float32(a - b));
    case ArithOp::Multiply:
      return float_num(to_float32(a * b));
    case ArithOp::Divide:
      return float_num(to_float32(a / b));
    default:
      return float_num(to_float32(a + b));
  }
}

// The errors of one step of the fold, reported; true when the step may be computed.
bool step_allowed(ArithOp op, const Num& acc, const Num& arg, const char* selector) {
  if (op == ArithOp::Remainder) {
    if (acc.type == T_FLOAT) {
      err_print(kMsgFloatRemainder);
      return false;
    }
    if (arg.type == T_FLOAT) {
      err_print(kMsgFloatRemainderArgument, {acc.i, selector});
      return false;
    }
    if (is_zero(arg)) {
      err_print(kMsgRemainderByZero);
      return false;
    }
  }
  if (op == ArithOp::Divide && is_zero(arg)) {
    err_print(kMsgDivideByZero);
    return false;
  }
  return true;
}

// One step: acc op arg. False (message written) on a numeric error.
bool combine(ArithOp op, const Num& acc, const Num& arg, const char* selector, Num* out) {
  if (!step_allowed(op, acc, arg, selector)) return false;
  int32_t type = result_type(acc, arg);
  *out = type == T_FLOAT ? combine_floats(op, wide(acc), wide(arg))
                         : combine_integers(op, acc.i, arg.i, type);
  return true;
}

// The step of +1: and -1: (a float changes by 1.0).
Num step_by_one(ArithOp op, const Num& n) {
  Num one = n.type == T_FLOAT ? float_num(1.0f) : int_num(1, n.type);
  Num out;
  combine(op, n, one, "", &out);  // addition and subtraction cannot fail
  return out;
}

// ---- Operands and targets -------------------------------------------------------------------

// The first argument that is a pattern variable: it and everything after it are targets.
Val* first_target(Val* args) {
  for (Val* a = args; a != nullptr && !is_one(a); a = a->next)
    if (a->Typ == T_VAR) return a;
  return nullptr;
}

// Hands back a computed number, binding it to the targets first.
int give_number(Val** result, const Num& n, Val* targets, Ctx& cx) {
  Val* v = new_number(n, cx.sp);
  if (v == nullptr) return PRIM_FAIL;
  if (targets != nullptr && bind_result_to_target(v, targets, cx.vl, cx.sp) != 0) return PRIM_FAIL;
  return give_value(result, v);
}

enum class Fold { Done, Nil };

// The left fold of variants 1 to 5 over the operands [args, end).
Fold fold_operands(ArithOp op, Num acc, Val* args, Val* end, const char* selector, Num* out) {
  for (Val* a = args; a != nullptr && a != end && !is_one(a); a = a->next) {
    Num arg;
    if (argument_number(a, selector, &arg) != Operand::Number) return Fold::Nil;
    if (!combine(op, acc, arg, selector, &acc)) return Fold::Nil;
  }
  *out = acc;
  return Fold::Done;
}

// The first operand of +=: and -=: (none: NIL).
Fold first_operand(Val* args, Val* end, const char* selector, Num* out) {
  if (args == nullptr || args == end || is_one(args)) return Fold::Nil;
  return argument_number(args, selector, out) == Operand::Number ? Fold::Done : Fold::Nil;
}

// The new value of `n` under a variant of the arithmetic group.
Fold apply_op(ArithOp op, const Num& n, Val* args, Val* end, const char* selector, Num* out) {
  switch (op) {
    case ArithOp::Increment:
    case ArithOp::Decrement:
      *out = step_by_one(op, n);
      return Fold::Done;
    case ArithOp::AddTo:
    case ArithOp::SubtractFrom: {
      Num arg;
      if (first_operand(args, end, selector, &arg) != Fold::Done) return Fold::Nil;
      return combine(op, n, arg, selector, out) ? Fold::Done : Fold::Nil;
    }
    default:
      return fold_operands(op, n, args, end, selector, out);
  }
}

bool updates_in_place(ArithOp op) { return static_cast<int>(op) >= 6; }

// ---- In-place update of a variable ----------------------------------------------------------

// Where the number of an in-place update lives: the binding, the bound list when the number is
// its first element (a `*` variable), and the cell itself.
struct BoundNumber {
  Binding* binding = nullptr;
  Val* list = nullptr;
  Val* cell = nullptr;
};

// The binding that a variable receiver denotes: a variable cell by the evaluator's lookup, a
// name by its text ("x", "?x" or "*x") exactly.
Binding* binding_of_receiver(const Val* recv, varl* vl, VarForm* form) {
  if (vl == nullptr || recv->tep == nullptr) return nullptr;
  if (recv->Typ == T_VAR) {
    *form = var_ref_of_cell_text(text_of(recv)).form;
    return lookup_variable(vl, recv);
  }
  VarRef ref = var_ref_of_text(text_of(recv));
  if (ref.entry == nullptr) return nullptr;
  *form = ref.form;
  return find_binding_ref(vl, ref);
}

// The cell that an in-place update changes; false for an unbound or missing binding.
bool locate_bound_number(const Val* recv, varl* vl, BoundNumber* out) {
  VarForm form = VarForm::Plain;
  Binding* b = binding_of_receiver(recv, vl, &form);
  if (b == nullptr || b->value == nullptr || is_one(b->value)) return false;
  out->binding = b;
  out->list = nullptr;
  out->cell = b->value;
  // A `*` variable (or a binding made by one) holds its run as one list: its first element is
  // the number.
  bool star = form == VarForm::Star || b->form == VarForm::Star;
  if (star && is_bracketed_type(b->value->Typ)) {
    out->list = b->value;
    out->cell = sub_of(b->value);
  }
  return out->cell != nullptr;
}

// Writes `n` into the bound cell: in place when the type is unchanged and the cell is the value
// itself, otherwise by re-binding to a value in which a new cell stands in the old one's place.
// The first element of a bound list is never written in place: the list's chain may be shared
// (varl.h, invariant 2), so the new list is made in the value pool with the old rest behind
// the new cell. 0 or 1.
int store_bound_number(varl* vl, const BoundNumber& at, const Num& n, spkette* sp) {
  if (at.list != nullptr) {
    Val* fresh = new_number(n, &vl->values);
    Val* list = fresh == nullptr ? nullptr : new_list(fresh, &vl->values, at.list->Typ);
    if (list == nullptr) return 1;
    fresh->next = at.cell->next;
    list->lenge = at.list->lenge;
    list->next = at.list->next;
    set_binding_chain(vl, at.binding, list);
    return 0;
  }
  if (at.cell->Typ == n.type) {
    if (n.type == T_FLOAT)
      set_float_payload(at.cell, n.f);
    else
      set_int_payload(at.cell, n.i);
    return 0;
  }
  Val* fresh = new_number(n, sp);
  if (fresh == nullptr) return 1;
  fresh->next = at.cell->next;
  if (at.list == nullptr) return set_binding_value(vl, at.binding, fresh, nullptr);
  Val* list = new_list(fresh, sp, at.list->Typ);
  if (list == nullptr) return 1;
  list->lenge = at.list->lenge;
  list->next = at.list->next;
  return set_binding_value(vl, at.binding, list, nullptr);
}

// The update of an integer by 1 or by an integer operand (a counter, a sum), the common case,
// computed as apply_op would compute it without its general fold. False for anything else.
bool integer_update(ArithOp op, const Num& n, const Val* args, const Val* end, Num* out) {
  if (n.type != T_INT) return false;
  switch (op) {
    case ArithOp::Increment:
      *out = int_num(add_wrapped(n.i, 1));
      return true;
    case ArithOp::Decrement:
      *out = int_num(subtract_wrapped(n.i, 1));
      return true;
    case ArithOp::AddTo:
    case ArithOp::SubtractFrom:
      if (args == nullptr || args == end || is_one(args) || args->Typ != T_INT || args->tep == nullptr)
        return false;
      *out = int_num(op == ArithOp::AddTo ? add_wrapped(n.i, int_of(args))
                                          : subtract_wrapped(n.i, int_of(args)));
      return true;
    default:
      return false;
  }
}

// The fold of +:, -: and *: of an integer over one integer operand (the commonest arithmetic),
// computed as fold_operands would compute it: the same wrapping, the same type. False for
// anything else, which takes the general fold.
bool integer_step(ArithOp op, const Num& n, const Val* args, const Val* end, Num* out) {
  if (n.type != T_INT || args == nullptr || args == end || is_one(args) || args->Typ != T_INT ||
      args->tep == nullptr || (args->next != nullptr && args->next != end))
    return false;
  switch (op) {
    case ArithOp::Add:
      *out = int_num(add_wrapped(n.i, int_of(args)));
      return true;
    case ArithOp::Subtract:
      *out = int_num(subtract_wrapped(n.i, int_of(args)));
      return true;
    case ArithOp::Multiply:
      *out = int_num(multiply_wrapped(n.i, int_of(args)));
      return true;
    default:
      return false;
  }
}

int update_variable(ArithOp op, const Val* recv, Val* args, Val* targets, const char* selector,
                    Val** result, Ctx& cx) {
  BoundNumber at;
  Num current;
  if (!locate_bound_number(recv, cx.vl, &at) || !receiver_number(at.cell, &current))
    return give_nil(result, cx);
  Num updated;
  if (!integer_update(op, current, args, targets, &updated) &&
      apply_op(op, current, args, targets, selector, &updated) != Fold::Done)
    return give_nil(result, cx);
  if (store_bound_number(cx.vl, at, updated, cx.sp) != 0) return PRIM_FAIL;
  return give_number(result, updated, targets, cx);
}

// A receiver that names a binding for an in-place update: a variable cell, or a name that does
// not read as a number.
bool names_variable(const Val* recv) {
  if (recv->Typ == T_VAR) return true;
  Num ignored;
  return is_named_cell(recv) && !receiver_number(recv, &ignored);
}

// ---- Operands read in place ------------------------------------------------------------------

// The binding a variable operand reads (the evaluator's lookup), or null for anything else.
const Binding* operand_binding(const Val* e, varl* vl) {
  if (e->Typ != T_VAR || e->tep == nullptr || vl == nullptr) return nullptr;
  return lookup_variable(vl, e);
}

// The number cell the evaluator would copy for variable `e` read through binding `b`: the single
// number a `?` variable (or a plain binding read as one) is bound to. Null for anything else.
Val* bound_number(const Binding* b, const Val* e) {
  if (b == nullptr || b->form == VarForm::Star) return nullptr;
  if (text_of(e)[0] == '*') return nullptr;  // read as `*`
  Val* v = b->value;
  return v != nullptr && v->next == nullptr && is_number_type(v->Typ) && v->tep != nullptr ? v : nullptr;
}

// The number an operand expression stands for without being evaluated: a number written in the
// message, or the single number a variable read with `?` is bound to (the cell the evaluator
// would copy). Null for anything else, which is evaluated. This group only reads its operands, so
// the cell itself serves: it is never kept, linked into a chain or changed.
Val* number_in_place(Val* e, varl* vl) {
  if (is_number_type(e->Typ)) return e->tep != nullptr ? e : nullptr;
  return bound_number(operand_binding(e, vl), e);
}

enum class Operands { Unusual, Failed, Ready };

// The rest of operands_in_place once the receiver's value `r` is in: the argument `a` (or none)
// read in place or evaluated. `ran` tells that reading the receiver evaluated something; else
// `arg_binding` is the argument's binding as looked up before.
Operands operands_after_receiver(Val* r, Val* a, bool ran, const Binding* arg_binding, Val** recv,
                                 Val** args, Ctx& cx) {
  note_current_receiver(r);
  Val* v = one_value();
  if (a != nullptr) {
    // What the receiver ran may have bound the variable anew: then it is looked up again.
    if (is_number_type(a->Typ))
      v = a->tep != nullptr ? a : nullptr;
    else
      v = bound_number(ran ? operand_binding(a, cx.vl) : arg_binding, a);
    if (v == nullptr) v = evaluate(a, cx);
    if (v == nullptr) return Operands::Failed;
  }
  if (cx.pos != nullptr) *cx.pos = cx.sp->current;
  *recv = r;
  *args = v;
  return Operands::Ready;
}

// The receiver and the argument chain as eval_message_parts gives them, for a message with one
// argument or none, with numbers read in place (number_in_place). The receiver is read in place
// only when nothing runs between that and its use; as a cell of the message it is followed by
// the selector, so it is seen through `alone`, a cell of the caller's with its type and payload
// and no successor. Unusual, having evaluated nothing, for any other message, and while a trace
// that would show the evaluation is on.
Operands operands_in_place(Val* receiver, Val* selector, Val** recv, Val** args, Val* alone,
                           Ctx& cx) {
  if (g.trace_on || g.internal_trace || g_abort || receiver == nullptr) return Operands::Unusual;
  Val* a = selector->next;
  if (receiver->Typ == T_COMMENT || (a != nullptr && (a->Typ == T_COMMENT || a->next != nullptr)))
    return Operands::Unusual;
  if (stack_exhausted()) return Operands::Unusual;
  // The argument reads without running anything when it is a number or a bound variable (an
  // unbound one reads a slot through a message).
  const Binding* arg_binding = a != nullptr ? operand_binding(a, cx.vl) : nullptr;
  bool arg_runs_nothing = a == nullptr || is_number_type(a->Typ) || arg_binding != nullptr;
  Val* r = nullptr;
  if (arg_runs_nothing) {
    r = number_in_place(receiver, cx.vl);
    // A backquoted variable (the target of an update such as `(`?i +1:)`) is its own value.
    if (r == nullptr && receiver->Typ == T_QUOTE && receiver->tep != nullptr &&
        sub_of(receiver)->Typ == T_VAR && sub_of(receiver)->next == nullptr)
      r = sub_of(receiver);
  }
  bool ran = r == nullptr;
  if (r != nullptr) {
    *alone = Val{nullptr, r->tep, r->Typ, r->lenge};
    r = alone;
  } else {
    r = evaluate(receiver, cx);
  }
  if (r == nullptr) return Operands::Failed;
  return operands_after_receiver(r, a, ran, arg_binding, recv, args, cx);
}

// The operands of a message of this group: read in place where possible, else evaluated by
// eval_message_parts. Null on failure. `alone` (see operands_in_place) must live as long as the
// operands are used.
Val* operands(Val* receiver, Val* selector, Val** recv, Val* alone, Ctx& cx) {
  Val* args = nullptr;
  switch (operands_in_place(receiver, selector, recv, &args, alone, cx)) {
    case Operands::Ready: return args;
    case Operands::Failed: return nullptr;
    case Operands::Unusual: break;
  }
  return eval_message_parts(recv, receiver, selector, cx);
}

// ---- The arithmetic group -------------------------------------------------------------------

// The arithmetic group on its operands as operands() gives them.
int arith_answer(int variant, Val** result, Val* recv, Val* args, Val* selector, Ctx& cx) {
  if (recv == nullptr || is_one(recv) || chain_length(recv) != 1) return give_nil(result, cx);

  auto op = static_cast<ArithOp>(variant);
  const char* sel = selector_text(selector);
  Val* targets = first_target(args);
  if (updates_in_place(op) && names_variable(recv))
    return update_variable(op, recv, args, targets, sel, result, cx);

  Num start;
  Num value;
  if (!receiver_number(recv, &start)) return give_nil(result, cx);
  if (!integer_step(op, start, args, targets, &value) &&
      apply_op(op, start, args, targets, sel, &value) != Fold::Done)
    return give_nil(result, cx);
  return give_number(result, value, targets, cx);
}

int arith_prim(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (message_trace_on()) g.argtrace = 1;
  Val* recv = nullptr;
  Val alone{};
  Val* args = operands(receiver, selector, &recv, &alone, cx);
  if (args == nullptr) return PRIM_FAIL;
  return arith_answer(variant, result, recv, args, selector, cx);
}

// ---- The comparison group -------------------------------------------------------------------

// A name turned into a number for comparing (unless the other side is a string): one character
// gives its digit value or its character code, a longer text that reads as a number gives that
// number. Any other value is compared as it is. Null only when memory is exhausted.
Val* comparable(Val* v, const Val* other, spkette* sp) {
  if (!is_named_cell(v)) return v;
  if (other != nullptr && other->Typ == T_STRING) return v;
  const char* text = text_of(v);
  if (text[0] != '\0' && text[1] == '\0') {
    char c = text[0];
    int32_t code = c >= '0' && c <= '9' ? c - '0' : static_cast<signed char>(c);
    return new_int(code, sp);
  }
  Num n;
  return number_of_text(text, &n) ? new_number(n, sp) : v;
}

// Integers and longs compare as integers; a float on either side makes both floats.
bool ordered(CmpOp op, const Num& a, const Num& b) {
  if (a.type == T_FLOAT || b.type == T_FLOAT) {
    float x = a.type == T_FLOAT ? a.f : static_cast<float>(a.i);
    float y = b.type == T_FLOAT ? b.f : static_cast<float>(b.i);
    switch (op) {
      case CmpOp::Less: return x < y;
      case CmpOp::LessEqual: return x <= y;
      case CmpOp::GreaterEqual: return x >= y;
      default: return x > y;
    }
  }
  switch (op) {
    case CmpOp::Less: return a.i < b.i;
    case CmpOp::LessEqual: return a.i <= b.i;
    case CmpOp::GreaterEqual: return a.i >= b.i;
    default: return a.i > b.i;
  }
}

// One T_INT or T_LONG cell with its number (compared as integers either way).
bool is_single_integer(const Val* v) {
  return v != nullptr && v->next == nullptr && (v->Typ == T_INT || v->Typ == T_LONG) &&
         v->tep != nullptr;
}

bool is_equality(CmpOp op) { return op == CmpOp::Equal || op == CmpOp::NotEqual; }

bool equality_holds(CmpOp op, const Val* a, const Val* b, bool single_cells) {
  bool equal = equal_values(a, b, nullptr, single_cells);
  return op == CmpOp::Equal ? equal : !equal;
}

// Two single values (either may be absent).
bool relation_holds(CmpOp op, const Val* a, const Val* b) {
  if (is_equality(op)) {
    bool single_cells = a != nullptr && b != nullptr && !is_structured_type(a->Typ) &&
                        !is_structured_type(b->Typ);
    return equality_holds(op, a, b, single_cells);
  }
  Num x;
  Num y;
  return number_of_cell(a, &x) && number_of_cell(b, &y) && ordered(op, x, y);
}

// True when `op` holds between two single integers in the way compare_answer decides it (both
// T_INT or T_LONG; equality only between two of one type); false in *decided when it is not
// decided that way.
bool integer_relation(CmpOp op, const Val* recv, const Val* arg, bool* decided) {
  *decided = is_single_integer(recv) && is_single_integer(arg) &&
             (!is_equality(op) || recv->Typ == arg->Typ);
  if (!*decided) return false;
  // A loop condition's case: two integers ordered as relation_holds orders them, or two of one
  // type compared as equal_values compares them (by their numbers).
  if (is_equality(op)) return (int_of(recv) == int_of(arg)) == (op == CmpOp::Equal);
  return ordered(op, int_num(int_of(recv)), int_num(int_of(arg)));
}

// The comparison group on its operands as operands() gives them.
int compare_answer(int variant, Val** result, Val* recv, Val* args, Ctx& cx) {
  if (is_one(recv)) recv = nullptr;
  Val* arg = is_one(args) ? nullptr : args;

  auto op = static_cast<CmpOp>(variant);
  bool decided = false;
  bool holds = integer_relation(op, recv, arg, &decided);
  if (!decided && (chain_length(recv) > 1 || chain_length(arg) > 1)) {
    // Several values: only the structural relations of the whole chains are defined.
    holds = is_equality(op) && equality_holds(op, recv, arg, false);
  } else if (!decided) {
    Val* a = comparable(recv, arg, cx.sp);
    Val* b = comparable(arg, recv, cx.sp);
    if ((recv != nullptr && a == nullptr) || (arg != nullptr && b == nullptr)) return PRIM_FAIL;
    holds = relation_holds(op, a, b);
  }
  if (!holds) return give_nil(result, cx);
  Val* t = true_value(cx.sp);
  if (t == nullptr) return PRIM_FAIL;
  return give_value(result, t);
}

int compare_prim(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (message_trace_on()) g.argtrace = 1;
  Val* recv = nullptr;
  Val alone{};
  Val* args = operands(receiver, selector, &recv, &alone, cx);
  if (args == nullptr) return PRIM_FAIL;
  return compare_answer(variant, result, recv, args, cx);
}

// ---- Direct answers ---------------------------------------------------------------------------
//
// The evaluator tries these before the general path (prims.h, DirectHandler), for `(R op: A)`
// and `(R op:)`. Each declines, having read but not evaluated, allocated or changed anything,
// unless it answers exactly as the general path (send_answering_primitive running arith_prim or
// compare_prim) would. Two cases are answered:
//  - both operands read in place (a number written in the message, or a `?` variable bound to
//    one number, operands_in_place's number_in_place), both T_INT: the number computed as
//    integer_step, integer_update or the integer case of compare_answer computes it, with the
//    same wrapping; an in-place update `(`?x +1:)` or `(`?x +=: A)` of a binding to one T_INT
//    writes it as store_bound_number does. Anything else declines, and so does a zero divisor
//    (its message is the general path's).
//  - a receiver that is a message: from its evaluation on, the general path's own steps
//    (operands_after_receiver, arith_answer or compare_answer, the kept reply), except that a
//    value of one T_INT with an argument read in place as one is computed as in the first case.
// No element of a message answered here is a name, so none is a `;` or `,`. The receiver
// evaluated in place of a number is never a name either: the current receiver becomes empty.

[[gnu::always_inline]] inline int reply_number(Val** result, int32_t z, Block* mark, Ctx& cx) {
  Val* v = new_int(z, cx.sp);
  if (v == nullptr) return 1;
  return finish_primitive_reply(result, v, mark, cx);
}

// "TRUE" or NIL. The general path makes a NIL that the kept reply replaces by a fresh one; only
// the fresh one is made.
int reply_relation(bool holds, Val** result, Block* mark, Ctx& cx) {
  if (!holds) return make_nil_result(result, mark, cx);
  Val* t = true_value(cx.sp);
  if (t == nullptr) return 1;
  return finish_primitive_reply(result, t, mark, cx);
}

// x op y for variants 1 to 5 of two T_INT operands, as integer_step and the general fold compute
// it; false for a zero divisor (the general path reports it) and for the other variants.
[[gnu::always_inline]] inline bool integer_result(ArithOp op, int32_t x, int32_t y, int32_t* z) {
  switch (op) {
    case ArithOp::Add: *z = add_wrapped(x, y); return true;
    case ArithOp::Subtract: *z = subtract_wrapped(x, y); return true;
    case ArithOp::Multiply: *z = multiply_wrapped(x, y); return true;
    case ArithOp::Divide:
      if (y == 0) return false;
      *z = divide_wrapped(x, y);
      return true;
    case ArithOp::Remainder:
      if (y == 0) return false;
      *z = remainder_wrapped(x, y);
      return true;
    default: return false;
  }
}

// The T_INT cell an operand reads in place (number_in_place), or null.
[[gnu::always_inline]] inline const Val* int_in_place(Val* e, varl* vl) {
  const Val* c = number_in_place(e, vl);
  return c != nullptr && c->Typ == T_INT ? c : nullptr;
}

// An argument after which nothing follows, and which is neither a name nor a comment.
bool lone_argument(const Val* a) {
  return a->next == nullptr && !is_name_like(a) && a->Typ != T_COMMENT;
}

// The integer case of the second one: the receiver's value `r` one T_INT, the argument one read
// in place. What the general path's own steps would compute from them (operands_after_receiver
// hands on `r` and the argument's cell; arith_answer's integer_step and the divisions' fold, or
// compare_answer's integer case), or kDirectDeclined when they would take another way.
int integers_after_receiver(bool compare, int variant, Val** result, const Val* r, Val* a,
                            Block* mark, Ctx& cx) {
  if (a == nullptr || r->next != nullptr || r->Typ != T_INT || r->tep == nullptr)
    return kDirectDeclined;
  const Val* v = int_in_place(a, cx.vl);
  if (v == nullptr) return kDirectDeclined;
  if (compare) {
    bool decided = false;
    bool holds = integer_relation(static_cast<CmpOp>(variant), r, v, &decided);
    if (!decided) return kDirectDeclined;
    g.current_receiver[0] = '\0';
    return reply_relation(holds, result, mark, cx);
  }
  int32_t z = 0;
  if (!integer_result(static_cast<ArithOp>(variant), int_of(r), int_of(v), &z)) return kDirectDeclined;
  g.current_receiver[0] = '\0';
  return reply_number(result, z, mark, cx);
}

// The second case: `receiver` is a message. What follows its evaluation is the general path's.
int answer_after_evaluated_receiver(bool compare, int variant, Val** result, Val* receiver,
                                    Val* selector, Block* mark, Ctx& cx) {
  Val* a = selector->next;
  Val* r = evaluate(receiver, cx);
  if (r == nullptr) return 1;
  int rc = integers_after_receiver(compare, variant, result, r, a, mark, cx);
  if (rc != kDirectDeclined) return rc;
  Val* recv = nullptr;
  Val* args = nullptr;
  if (operands_after_receiver(r, a, true, nullptr, &recv, &args, cx) != Operands::Ready) return 1;
  Val* value = nullptr;
  rc = compare ? compare_answer(variant, &value, recv, args, cx)
               : arith_answer(variant, &value, recv, args, selector, cx);
  if (rc == PRIM_FAIL) return 1;
  return finish_primitive_reply(result, value, mark, cx);
}

// `(`?x +1:)`, `(`?x -1:)`, `(`?x +=: A)`, `(`?x -=: A)` on a binding to one T_INT.
int update_direct(ArithOp op, Val** result, Val* receiver, Val* a, Block* mark, Ctx& cx) {
  bool by_one = op == ArithOp::Increment || op == ArithOp::Decrement;
  if (by_one ? a != nullptr : (a == nullptr || a->next != nullptr)) return kDirectDeclined;
  if (receiver->Typ != T_QUOTE || receiver->tep == nullptr || cx.vl == nullptr)
    return kDirectDeclined;
  Val* var = sub_of(receiver);
  if (var->Typ != T_VAR || var->next != nullptr || var->tep == nullptr) return kDirectDeclined;
  const Val* step = by_one ? nullptr : int_in_place(a, cx.vl);
  if (!by_one && step == nullptr) return kDirectDeclined;
  // A `*` variable, or a binding made by one, may hold its number as a list's first element.
  Binding* b = lookup_variable(cx.vl, var);
  if (b == nullptr || b->form == VarForm::Star ||
      var_ref_of_cell_text(text_of(var)).form == VarForm::Star)
    return kDirectDeclined;
  Val* cell = b->value;
  if (cell == nullptr || is_one(cell) || cell->Typ != T_INT || cell->tep == nullptr)
    return kDirectDeclined;
  int32_t x = int_of(cell);
  int32_t z = 0;
  switch (op) {
    case ArithOp::Increment: z = add_wrapped(x, 1); break;
    case ArithOp::Decrement: z = subtract_wrapped(x, 1); break;
    case ArithOp::AddTo: z = add_wrapped(x, int_of(step)); break;
    default: z = subtract_wrapped(x, int_of(step)); break;
  }
  set_int_payload(cell, z);
  g.current_receiver[0] = '\0';
  return reply_number(result, z, mark, cx);
}

int arith_direct(int variant, Val** result, Val* receiver, Val* selector, Block* mark, Ctx& cx) {
  auto op = static_cast<ArithOp>(variant);
  Val* a = selector->next;
  if (receiver->Typ == T_LIST) {
    if (a != nullptr && !lone_argument(a)) return kDirectDeclined;
    return answer_after_evaluated_receiver(false, variant, result, receiver, selector, mark, cx);
  }
  if (updates_in_place(op)) return update_direct(op, result, receiver, a, mark, cx);
  if (a == nullptr || a->next != nullptr) return kDirectDeclined;
  const Val* r = int_in_place(receiver, cx.vl);
  const Val* v = r != nullptr ? int_in_place(a, cx.vl) : nullptr;
  if (v == nullptr) return kDirectDeclined;
  int32_t z = 0;
  if (!integer_result(op, int_of(r), int_of(v), &z)) return kDirectDeclined;
  g.current_receiver[0] = '\0';
  return reply_number(result, z, mark, cx);
}

int compare_direct(int variant, Val** result, Val* receiver, Val* selector, Block* mark, Ctx& cx) {
  Val* a = selector->next;
  if (receiver->Typ == T_LIST) {
    if (a != nullptr && !lone_argument(a)) return kDirectDeclined;
    return answer_after_evaluated_receiver(true, variant, result, receiver, selector, mark, cx);
  }
  if (a == nullptr || a->next != nullptr) return kDirectDeclined;
  const Val* r = number_in_place(receiver, cx.vl);
  const Val* v = r != nullptr ? number_in_place(a, cx.vl) : nullptr;
  if (v == nullptr) return kDirectDeclined;
  // The receiver as operands_in_place hands it on: alone, without its successor.
  Val alone{nullptr, r->tep, r->Typ, r->lenge};
  bool decided = false;
  bool holds = integer_relation(static_cast<CmpOp>(variant), &alone, v, &decided);
  if (!decided) return kDirectDeclined;
  g.current_receiver[0] = '\0';
  return reply_relation(holds, result, mark, cx);
}

// ---- sqrt: ----------------------------------------------------------------------------------

int sqrt_prim(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  Num n;
  if (chain_length(recv) != 1 || !number_of_cell(recv, &n) || wide(n) < 0) {
    std::printf("Object must be positive number!\n");
    return give_nil(result, cx);
  }
  Num root = float_num(to_float32(std::sqrt(wide(n))));
  return give_number(result, root, is_one(args) ? nullptr : args, cx);
}

// ---- inside: --------------------------------------------------------------------------------

// The angle constants as the test has always used them (not the exact values of pi).
constexpr double kPi = 3.1416;
constexpr double kTwoPi = 6.2832;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

// A list whose first two elements are integers.
bool point_of(const Val* v, Point* out) {
  if (v == nullptr || is_one(v) || !is_bracketed_type(v->Typ)) return false;
  const Val* first = sub_of(v);
  if (first == nullptr || first->Typ != T_INT) return false;
  const Val* second = first->next;
  if (second == nullptr || is_one(second) || second->Typ != T_INT) return false;
  *out = Point{int_of(first), int_of(second)};
  return true;
}

// The vector from the point to a vertex, and its angle in [0, 2pi) by quadrant.
struct Spoke {
  Point d;
  float theta = 0;
};

float angle_of(Point d) {
  double dx = d.x;
  double dy = d.y;
  if (dx >= 0 && dy >= 0) return static_cast<float>(std::atan2(dy, dx));
  if (dx < 0 && dy >= 0) return static_cast<float>(kPi - std::atan2(dy, -dx));
  if (dx < 0) return static_cast<float>(kPi + std::atan2(-dy, -dx));
  return static_cast<float>(kTwoPi - std::atan2(-dy, dx));
}

Spoke spoke_to(Point vertex, Point q) {
  Point d{subtract_wrapped(vertex.x, q.x), subtract_wrapped(vertex.y, q.y)};
  return Spoke{d, angle_of(d)};
}

// pdy / pdx as a 32-bit float; a zero divisor gives the infinity (or NaN) of IEEE division
// without dividing by zero.
float float_quotient(int32_t num, int32_t den) {
  if (den != 0) return static_cast<float>(num) / static_cast<float>(den);
  if (num > 0) return std::numeric_limits<float>::infinity();
  if (num < 0) return -std::numeric_limits<float>::infinity();
  return std::numeric_limits<float>::quiet_NaN();
}

// +1 for a left turn from `p` to `c`, -1 for a right turn, decided by comparing dy with
// dx * (pdy / pdx) in 32-bit floats; a NaN product counts as not smaller than dy.
int turn_direction(Point p, Point c) {
  float product = static_cast<float>(c.x) * float_quotient(p.y, p.x);
  bool dy_greater = static_cast<float>(c.y) > product;
  if (p.x >= 0) return dy_greater ? 1 : -1;
  return dy_greater ? -1 : 1;
}

// The angle change from `p` to `c`, corrected where the turn crosses the zero angle.
double angle_change(int s, const Spoke& p, const Spoke& c) {
  if (s > 0 && c.d.y >= 0 && p.d.y < 0) return kTwoPi - p.theta + c.theta;
  if (s < 0 && c.d.y < 0 && p.d.y >= 0 && (c.d.x >= 0 || p.d.x >= 0))
    return kTwoPi - (c.theta - p.theta);
  return static_cast<double>(c.theta) - p.theta;
}

enum class Region { Inside, Outside, Open };

Region classify_sum(float sum) {
  if (sum > 6.27f && sum < 6.31f) return Region::Inside;
  if (sum > -0.02f && sum < 0.02f) return Region::Outside;
  return Region::Inside;
}

// Sums the signed turning angles of the spokes from `q` to the vertices until the walk comes
// back to the first vertex. Vertices that are not points are skipped.
Region winding(const Val* vertices, Point q) {
  bool started = false;
  Spoke first;
  Spoke prev;
  float sum = 0;
  for (const Val* v = vertices; v != nullptr && !is_one(v); v = v->next) {
    Point vertex;
    if (!point_of(v, &vertex)) continue;
    Spoke cur = spoke_to(vertex, q);
    if (!started) {
      first = prev = cur;
      started = true;
      continue;
    }
    int s = turn_direction(prev.d, cur.d);
    sum = static_cast<float>(sum + s * std::fabs(angle_change(s, prev, cur)));
    if (cur.d == first.d) return classify_sum(sum);
    prev = cur;
  }
  return Region::Open;
}

bool is_polygon(const Val* p) {
  return p != nullptr && !is_one(p) && is_bracketed_type(p->Typ) && sub_of(p) != nullptr &&
         is_bracketed_type(sub_of(p)->Typ);
}

int inside_prim(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  Point q;
  if (!is_polygon(recv) || is_one(args) || !point_of(args, &q)) return give_nil(result, cx);
  if (winding(sub_of(recv), q) != Region::Outside) {
    Val* copy = copy_cell(args, cx.sp);
    if (copy == nullptr) return PRIM_FAIL;
    return give_value(result, copy);
  }
  if (g.error_report) std::printf("(%d %d) is not inside of region", q.x, q.y);
  return give_nil(result, cx);
}

}  // namespace

void register_arith_prims() {
  struct Member {
    int code;
    PrimHandler handler;
    int variant;
  };
  static constexpr Member kMembers[] = {
      {38, arith_prim, 1},        // +:
      {39, arith_prim, 2},        // -:
      {40, arith_prim, 3},        // *:
      {41, arith_prim, 4},        // /:
      {42, arith_prim, 5},        // %:
      {75, arith_prim, 6},        // +1:
      {76, arith_prim, 7},        // -1:
      {77, arith_prim, 8},        // +=:
      {69, arith_prim, 9},        // -=:
      {43, compare_prim, 1},      // <:
      {44, compare_prim, 2},      // <=:
      {45, compare_prim, 3},      // <>:
      {46, compare_prim, 4},      // >=:
      {47, compare_prim, 5},      // >:
      {48, compare_prim, 6},      // ==:
      {kCodeSqrt, sqrt_prim, 0},  // sqrt:
      {kCodeInside, inside_prim, 0},  // inside:
  };
  for (const Member& m : kMembers) {
    register_answering_prim(m.code, m.handler, m.variant);
    if (m.handler == arith_prim) register_direct_answer(m.code, arith_direct);
    if (m.handler == compare_prim) register_direct_answer(m.code, compare_direct);
  }
}

}  // namespace quarn
