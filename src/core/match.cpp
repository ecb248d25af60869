#include "core/match.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

constexpr int kPrimIs = 9;
constexpr int kPrimGivesTo = 29;  // ->:
constexpr int kPrimMatch = 88;
constexpr int kPrimInstanceOf = 172;  // <<<=: inside a pattern element
constexpr int kPrimTakes = 174;       // <-:

constexpr int kVariableFirst = 1;  // is: and <-: : (variable is/<-: value)
constexpr int kValueFirst = 2;     // ->: : (value ->: variable)

constexpr int kMsgSeveralTargetValues = 2;
constexpr int kMsgNotInstance = 85;
constexpr int kMsgExportViolates = 89;
constexpr int kMsgNotVariable = 260;
constexpr int kMsgSeveralValues = 261;

// How deep exported values are resolved through variables bound to variables; a value that refers
// to itself stops there instead of growing without end.
constexpr int kExportResolveDepth = 8;

InstanceTest instance_test = nullptr;

// Addresses kept in Binding::link by the matcher; they are never dereferenced.
char caller_variable_tag;  // the node binds a variable of the caller's data
char empty_run_tag;        // the node binds a `*` variable to the empty run

void* caller_tag() { return &caller_variable_tag; }
void* empty_tag() { return &empty_run_tag; }

// ---- Cells and runs ---------------------------------------------------------------------------

bool at_end(const Val* c, const Val* end) { return c == nullptr || c == end || is_one(c); }

// The first element at or after `c` that is not a comment; `end` when there is none.
const Val* skip_to_element(const Val* c, const Val* end) {
  while (!at_end(c, end) && c->Typ == T_COMMENT) c = c->next;
  return at_end(c, end) ? end : c;
}

const Val* next_element(const Val* c, const Val* end) { return skip_to_element(c->next, end); }

// Which side of a match a cell belongs to: the pattern, or the data (the caller's values).
enum class Side : unsigned char { Pattern, Data };

Side opposite(Side s) { return s == Side::Pattern ? Side::Data : Side::Pattern; }

// A piece of a sequence: the elements from `first` up to (not including) `end`, and the side
// whose variables they hold.
struct Run {
  const Val* first;
  const Val* end;
  Side side = Side::Data;
};

bool run_empty(Run r) { return at_end(skip_to_element(r.first, r.end), r.end); }

// The only element of a run; null when it has none or several.
const Val* single_element(Run r) {
  const Val* c = skip_to_element(r.first, r.end);
  if (at_end(c, r.end)) return nullptr;
  return at_end(next_element(c, r.end), r.end) ? c : nullptr;
}

Val* chain_or_null(Val* v) { return is_one(v) ? nullptr : v; }

// A list's elements when `v` is one bracketed list, otherwise the chain itself.
Val* elements_or_chain(Val* v) {
  if (v != nullptr && !is_one(v) && v->next == nullptr && is_bracketed_type(v->Typ))
    return sub_of(v);
  return chain_or_null(v);
}

bool is_nil_value(const Val* v) {
  return v == nullptr || is_one(v) || (v->Typ == T_NIL && v->next == nullptr);
}
bool single_variable(const Val* v) { return v != nullptr && v->next == nullptr && v->Typ == T_VAR; }
bool single_atom(const Val* v) {
  return v != nullptr && v->next == nullptr && !is_structured_type(v->Typ) && v->Typ != T_VAR;
}

const char* constraint_text(const Val* c) {
  return c != nullptr && c->tep != nullptr && is_text_type(c->Typ) ? text_of(c) : "?";
}

void append(Val** head, Val** tail, Val* piece) {
  if (*tail != nullptr)
    (*tail)->next = piece;
  else
    *head = piece;
  *tail = piece;
  while ((*tail)->next != nullptr) *tail = (*tail)->next;
}

// Every variable cell inside a value, lists and quotes included.
void collect_variables(Val* v, std::vector<Val*>* out) {
  for (; v != nullptr && !is_one(v); v = v->next) {
    if (v->Typ == T_VAR)
      out->push_back(v);
    else if (is_structured_type(v->Typ))
      collect_variables(sub_of(v), out);
  }
}

// Calls `visit` on every variable cell inside a value, in the order collect_variables lists
// them, without collecting them first (the walk reads no `lenge`, so a visit may change it).
// Stops at the first visit that answers false; false then.
template <class Visit>
bool visit_variables(Val* v, Visit& visit) {
  for (; v != nullptr && !is_one(v); v = v->next) {
    if (v->Typ == T_VAR) {
      if (!visit(v)) return false;
    } else if (is_structured_type(v->Typ) && !visit_variables(sub_of(v), visit)) {
      return false;
    }
  }
  return true;
}

void mark_variables_global(Val* v) {
  auto mark = [](Val* c) {
    c->lenge = kGlobalMark;
    return true;
  };
  visit_variables(v, mark);
}

bool occurs_in(const char* entry, const Val* v) {
  for (; v != nullptr && !is_one(v); v = v->next) {
    if (v->Typ == T_VAR && v->tep != nullptr && var_ref_of_cell_text(text_of(v)).entry == entry)
      return true;
    if (is_structured_type(v->Typ) && occurs_in(entry, sub_of(v))) return true;
  }
  return false;
}

bool all_instances(const Val* chain, const Val* class_name) {
  for (const Val* c = chain; c != nullptr && !is_one(c); c = c->next)
    if (!is_instance(c, class_name)) return false;
  return true;
}

// ---- Bindings ---------------------------------------------------------------------------------

int local_flag() { return g.noundo_count > 0 ? kBindNoUndo : kBindOrdinary; }

// A `*` binding of the matcher may hold the empty run: no value, but bound all the same.
bool is_bound(const Binding* b) {
  if (b->value != nullptr) return true;
  return b->form == VarForm::Star && (b->link == empty_tag() || b->link == caller_tag());
}

std::vector<Binding*> oldest_first(varl* vl) {
  std::vector<Binding*> nodes;
  for (Binding* b = vl->first; b != nullptr; b = b->next) nodes.push_back(b);
  std::reverse(nodes.begin(), nodes.end());  // in place: one vector per call, not two
  return nodes;
}

Binding* find_global(varl* vl, VarRef ref) {
  for (Binding* b = vl->first; b != nullptr; b = b->next)
    if (b->entry == ref.entry && b->form == ref.form && b->flag == kBindGlobal) return b;
  return nullptr;
}

const char* cell_text_for(VarRef ref) {
  // A plain binding other than SELF reads like its `?` form.
  if (ref.form == VarForm::Plain && ref.entry != self_entry())
    return var_text(VarRef{ref.entry, VarForm::Question});
  return var_text(ref);
}

Val* variable_cell_for(VarRef ref, spkette* sp) {
  Val* v = nodtnod(0, 0, sp);
  if (v == nullptr) return nullptr;
  const char* text = cell_text_for(ref);
  v->Typ = T_VAR;
  v->tep = const_cast<char*>(text);
  v->lenge = static_cast<uint8_t>(std::strlen(text) + 1);
  return v;
}

// A copy of the binding's value as the evaluator reads it through a variable of `form`.
Val* read_as(const Binding* b, VarForm form, spkette* sp) {
  const Val* v = b->value;
  bool star = form == VarForm::Star;
  if (b->form == VarForm::Star) {
    Val* run = copy_value(v, nullptr, sp, false);
    return star || run == nullptr ? run : new_list(run, sp);
  }
  if (!star) return copy_value(v, nullptr, sp, false);
  if (v == nullptr || v->next != nullptr || !is_bracketed_type(v->Typ) || v->tep == nullptr)
    return new_nil(sp);
  return copy_value(sub_of(v), nullptr, sp, false);
}

// The binding a primitive assigns through: the one the evaluator reads for `cell`, or a new plain
// binding when there is none, or only a run binding of the matcher (which holds a `*` value as a
// bare run, where a primitive keeps one list).
Binding* assignable_binding(varl* vl, const Val* cell) {
  Binding* b = lookup_variable(vl, cell);
  if (b != nullptr && b->form != VarForm::Star) {
    if (b->flag != kBindGlobal) b->flag = local_flag();
    return b;
  }
  VarRef ref = var_ref_of_cell_text(text_of(cell));
  Binding* made = new_binding_ref(vl, VarRef{ref.entry, VarForm::Plain});
  if (made == nullptr) return nullptr;
  made->flag = cell->lenge == kGlobalMark ? kBindGlobal : local_flag();
  if (b != nullptr) made->constraint = b->constraint;
  return made;
}

// `?x`: a copy of the value; `*x`: one list holding a copy of the value chain. 0 or 1. The copy
// shares what the value already shares with this list's own pool (a list grown at its front
// from the variable's old value costs the same whatever its length).
int store_assigned(varl* vl, Binding* b, bool star, const Val* value) {
  Val* copy = share_copy(value, nullptr, &vl->values, false);
  if (copy == nullptr) return 1;
  if (star) {
    copy = new_list(copy, &vl->values);
    if (copy == nullptr) return 1;
  }
  set_binding_chain(vl, b, copy);
  return 0;
}

// ---- The matcher ------------------------------------------------------------------------------

// A variable as the matcher meets it: the cell, its name and an optional class constraint.
struct VarUse {
  const Val* cell = nullptr;
  VarRef ref;
  const Val* constraint = nullptr;
  bool star() const { return ref.form == VarForm::Star; }
  bool anonymous() const { return ref.entry == anonymous_entry(); }
  bool global_cell() const { return cell->lenge == kGlobalMark; }
};

bool variable_cell(const Val* c, VarUse* out) {
  if (c == nullptr || c->Typ != T_VAR || c->tep == nullptr) return false;
  *out = VarUse{c, var_ref_of_cell_text(text_of(c)), nullptr};
  return out->ref.entry != nullptr;
}

// `(?x <<<=: K)`: the variable ?x, every value of which must be an instance of K.
bool constrained_variable(const Val* c, VarUse* out) {
  if (c == nullptr || c->Typ != T_LIST) return false;
  const Val* var = skip_to_element(sub_of(c), nullptr);
  if (var == nullptr || var->Typ != T_VAR) return false;
  const Val* op = next_element(var, nullptr);
  if (op == nullptr || op->Typ != T_PRIM + kPrimInstanceOf) return false;
  const Val* class_name = next_element(op, nullptr);
  if (class_name == nullptr || next_element(class_name, nullptr) != nullptr) return false;
  if (!variable_cell(var, out)) return false;
  out->constraint = class_name;
  return true;
}

bool pattern_variable(const Val* c, VarUse* out) {
  return variable_cell(c, out) || constrained_variable(c, out);
}

bool satisfies(const Val* constraint, Run run) {
  if (constraint == nullptr) return true;
  for (const Val* c = skip_to_element(run.first, run.end); !at_end(c, run.end);
       c = next_element(c, run.end))
    if (!is_instance(c, constraint)) return false;
  return true;
}

// A run that is nothing but the variable itself: unifying a variable with itself binds nothing.
bool is_itself(const VarUse& v, Side side, Run run) {
  const Val* c = single_element(run);
  VarUse other;
  return run.side == side && variable_cell(c, &other) && other.ref.entry == v.ref.entry;
}

// A binding made by the search and not yet copied into the target: the run stays inside the data
// or the pattern, which outlive the match.
struct Pending {
  VarRef ref;
  Side side;
  bool global;
  Run run;
  const Val* constraint;
};

// What a variable is bound to already.
struct Bound {
  VarForm form = VarForm::Question;
  Run run{nullptr, nullptr};
  const Val* constraint = nullptr;
};

// Two sequences still to be matched (the variables of the `p` sequence are tried first), followed
// by the goals of the enclosing sequences.
struct Goal {
  const Val* d;
  const Val* d_end;
  Side d_side;
  const Val* p;
  const Val* p_end;
  Side p_side;
  const Goal* rest;
};

class DepthGuard {
 public:
  explicit DepthGuard(int* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int* depth_;
};

// Unification with backtracking. Pattern variables are looked up in the target list; variables of
// the data belong to the caller and are looked up among the target's global bindings and in the
// outer list. The search itself allocates no cells: bindings are pending ranges until commit.
class Matcher {
 public:
  Matcher(varl* target, varl* outer) : target_(target), outer_(outer) {}

  bool solve(const Goal* goal);
  const std::vector<Pending>& pending() const { return pending_; }

 private:
  bool spend_step();
  bool first_is_single(const VarUse& pv, const Val* d, const Val* p, const Goal* goal);
  bool first_is_run(const VarUse& pv, const Val* d, const Val* p, const Goal* goal);
  bool second_is_single(const VarUse& dv, const Val* d, const Val* p, const Goal* goal);
  bool second_is_run(const VarUse& dv, const Val* d, const Val* p, const Goal* goal);
  bool bind_then(const VarUse& v, Side side, Run run, const Goal* next);
  bool agree_then(const Bound& old, VarForm form, Run run, const Goal* next);
  bool find_bound(const VarUse& v, Side side, Bound* out) const;
  const Binding* listed_binding(const VarUse& v, Side side) const;

  varl* target_;
  varl* outer_;
  std::vector<Pending> pending_;
  long steps_ = 0;
  int depth_ = 0;
  bool exhausted_ = false;
};

bool Matcher::spend_step() {
  if (++steps_ > kMatchStepBudget) exhausted_ = true;
  return !exhausted_;
}

bool Matcher::solve(const Goal* goal) {
  if (goal == nullptr) return true;
  if (!spend_step()) return false;
  DepthGuard guard(&depth_);
  if (depth_ > kMatchDepthLimit) {
    exhausted_ = true;
    return false;
  }
  const Val* d = skip_to_element(goal->d, goal->d_end);
  const Val* p = skip_to_element(goal->p, goal->p_end);
  bool data_done = at_end(d, goal->d_end);
  if (at_end(p, goal->p_end)) return data_done && solve(goal->rest);
  VarUse pv;
  bool p_is_var = pattern_variable(p, &pv);
  if (data_done) {
    if (!p_is_var || !pv.star()) return false;
    Goal next{d, goal->d_end, goal->d_side, next_element(p, goal->p_end), goal->p_end,
              goal->p_side, goal->rest};
    return bind_then(pv, goal->p_side, Run{d, d, goal->d_side}, &next);
  }
  if (p_is_var) return pv.star() ? first_is_run(pv, d, p, goal) : first_is_single(pv, d, p, goal);
  VarUse dv;
  if (variable_cell(d, &dv))
    return dv.star() ? second_is_run(dv, d, p, goal) : second_is_single(dv, d, p, goal);
  Goal next{next_element(d, goal->d_end), goal->d_end, goal->d_side,
            next_element(p, goal->p_end), goal->p_end, goal->p_side, goal->rest};
  if (is_structured_type(d->Typ) && d->Typ == p->Typ) {
    Goal inside{sub_of(d), nullptr, goal->d_side, sub_of(p), nullptr, goal->p_side, &next};
    return solve(&inside);
  }
  return equal_values(d, p, nullptr, true) && solve(&next);
}

// A `?` variable of the pattern takes one data element.
bool Matcher::first_is_single(const VarUse& pv, const Val* d, const Val* p, const Goal* goal) {
  const Val* d_next = next_element(d, goal->d_end);
  const Val* p_next = next_element(p, goal->p_end);
  Goal next{d_next, goal->d_end, goal->d_side, p_next, goal->p_end, goal->p_side, goal->rest};
  if (bind_then(pv, goal->p_side, Run{d, d_next, goal->d_side}, &next)) return true;
  VarUse dv;
  if (exhausted_ || !variable_cell(d, &dv) || !dv.star()) return false;
  // The data's `*` variable takes this pattern element together with the ones after it.
  for (const Val* cut = p_next; !at_end(cut, goal->p_end);) {
    cut = next_element(cut, goal->p_end);
    Goal rest{d_next, goal->d_end, goal->d_side, cut, goal->p_end, goal->p_side, goal->rest};
    if (bind_then(dv, goal->d_side, Run{p, cut, goal->p_side}, &rest)) return true;
    if (exhausted_) return false;
  }
  return false;
}

// A `*` variable of the pattern takes the shortest run of data elements that lets the rest match.
bool Matcher::first_is_run(const VarUse& pv, const Val* d, const Val* p, const Goal* goal) {
  const Val* p_next = next_element(p, goal->p_end);
  // The last `*` variable of a sequence can only take everything that is left of it.
  const Val* cut = at_end(p_next, goal->p_end) ? goal->d_end : d;
  for (;;) {
    Goal next{cut, goal->d_end, goal->d_side, p_next, goal->p_end, goal->p_side, goal->rest};
    if (bind_then(pv, goal->p_side, Run{d, cut, goal->d_side}, &next)) return true;
    if (exhausted_ || at_end(cut, goal->d_end)) return false;
    cut = next_element(cut, goal->d_end);
  }
}

// A `?` variable of the data (the pattern element is no variable) takes that element.
bool Matcher::second_is_single(const VarUse& dv, const Val* d, const Val* p, const Goal* goal) {
  const Val* p_next = next_element(p, goal->p_end);
  Goal next{next_element(d, goal->d_end), goal->d_end, goal->d_side, p_next, goal->p_end,
            goal->p_side, goal->rest};
  return bind_then(dv, goal->d_side, Run{p, p_next, goal->p_side}, &next);
}

// A `*` variable of the data takes the shortest run of pattern elements that lets the rest match.
bool Matcher::second_is_run(const VarUse& dv, const Val* d, const Val* p, const Goal* goal) {
  const Val* d_next = next_element(d, goal->d_end);
  const Val* cut = at_end(d_next, goal->d_end) ? goal->p_end : p;
  for (;;) {
    Goal next{d_next, goal->d_end, goal->d_side, cut, goal->p_end, goal->p_side, goal->rest};
    if (bind_then(dv, goal->d_side, Run{p, cut, goal->p_side}, &next)) return true;
    if (exhausted_ || at_end(cut, goal->p_end)) return false;
    cut = next_element(cut, goal->p_end);
  }
}

// Binds `v` to `run` (or checks the run against its binding) and goes on with `next`; the binding
// is withdrawn again when `next` fails.
bool Matcher::bind_then(const VarUse& v, Side side, Run run, const Goal* next) {
  if (!satisfies(v.constraint, run)) return false;
  if (v.anonymous() || is_itself(v, side, run)) return solve(next);
  Bound old;
  if (find_bound(v, side, &old))
    return satisfies(old.constraint, run) && agree_then(old, v.ref.form, run, next);
  std::size_t mark = pending_.size();
  bool global = side == Side::Data || v.global_cell();
  pending_.push_back(Pending{v.ref, side, global, run, v.constraint});
  if (solve(next)) return true;
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
  return false;
}

// A variable that is bound already keeps its binding: the new run must match the old value, the
// two seen in the form of the old binding (a `*` binding holds a run, the others a value). The
// check is one more goal in front of `next`, so whatever it binds stays only if the rest matches.
bool Matcher::agree_then(const Bound& old, VarForm form, Run run, const Goal* next) {
  Run fresh = run;
  Run kept = old.run;
  bool old_star = old.form == VarForm::Star;
  if (old_star != (form == VarForm::Star)) {
    Run& single = old_star ? fresh : kept;
    const Val* list = single_element(single);
    if (list == nullptr || !is_bracketed_type(list->Typ)) return false;
    single = Run{sub_of(list), nullptr, single.side};
  }
  Goal check{fresh.first, fresh.end, fresh.side, kept.first, kept.end, kept.side, next};
  return solve(&check);
}

bool Matcher::find_bound(const VarUse& v, Side side, Bound* out) const {
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    if (it->side != side || it->ref.entry != v.ref.entry) continue;
    *out = Bound{it->ref.form, it->run, it->constraint};
    return true;
  }
  const Binding* b = listed_binding(v, side);
  if (b == nullptr) return false;
  *out = Bound{b->form, Run{b->value, nullptr, opposite(side)}, b->constraint};
  return true;
}

const Binding* Matcher::listed_binding(const VarUse& v, Side side) const {
  if (side == Side::Pattern) {
    const Binding* b = lookup_variable(target_, v.cell);
    return b != nullptr && is_bound(b) ? b : nullptr;
  }
  Val global_cell = *v.cell;
  global_cell.next = nullptr;
  global_cell.lenge = kGlobalMark;
  const Binding* b = lookup_variable(target_, &global_cell);
  if (b != nullptr && is_bound(b)) return b;
  b = lookup_variable(outer_, v.cell);
  return b != nullptr && is_bound(b) ? b : nullptr;
}

// Copies the bindings of a successful search into the target, in the order they were made.
int commit(const std::vector<Pending>& pending, varl* target) {
  for (const Pending& p : pending) {
    Binding* b = new_binding_ref(target, p.ref);
    if (b == nullptr) return 1;
    b->flag = p.global ? kBindGlobal : local_flag();
    if (p.side == Side::Data) b->link = caller_tag();
    if (run_empty(p.run)) {
      if (p.side == Side::Pattern) b->link = empty_tag();
    } else if (set_binding_value(target, b, p.run.first, p.run.end) != 0) {
      return 1;
    }
    mark_variables_global(b->value);
    if (p.constraint != nullptr) {
      b->constraint = copy_cell(p.constraint, &target->values);
      if (b->constraint == nullptr) return 1;
    }
  }
  return 0;
}

// ---- Transfer and listing ---------------------------------------------------------------------

// Links that name a node of another list do not survive a copy; the matcher's tags do.
void* portable_link(void* link) {
  return link == caller_tag() || link == empty_tag() ? link : nullptr;
}

Binding* transfer_binding(varl* destination, const Binding* b, bool star_as_list) {
  bool as_list = star_as_list && b->form == VarForm::Star;
  VarRef ref{b->entry, as_list ? VarForm::Plain : b->form};
  Binding* made = ref.form == VarForm::Plain ? find_binding_ref(destination, ref) : nullptr;
  if (made == nullptr) made = new_binding_ref(destination, ref);
  if (made == nullptr) return nullptr;
  made->flag = b->flag;
  made->link = as_list ? nullptr : portable_link(b->link);
  Val* copy = nullptr;
  if (b->value != nullptr) {
    copy = copy_value(b->value, nullptr, &destination->values, false);
    if (copy == nullptr) return nullptr;
  }
  if (as_list && is_bound(b)) {
    copy = copy == nullptr ? new_nil(&destination->values) : new_list(copy, &destination->values);
    if (copy == nullptr) return nullptr;
  }
  set_binding_chain(destination, made, copy);
  if (b->constraint != nullptr) {
    made->constraint = copy_cell(b->constraint, &destination->values);
    if (made->constraint == nullptr) return nullptr;
  }
  return made;
}

// `(var value...)`: the elements of a run for a `*` binding, NIL for a variable without value.
Val* binding_list(const Binding* b, spkette* sp) {
  Val* var = variable_cell_for(VarRef{b->entry, b->form}, sp);
  if (var == nullptr) return nullptr;
  if (b->value != nullptr) {
    var->next = copy_value(b->value, nullptr, sp, false);
    if (var->next == nullptr) return nullptr;
  } else if (!is_bound(b)) {
    var->next = new_nil(sp);
    if (var->next == nullptr) return nullptr;
  }
  return new_list(var, sp);
}

bool listed_already(const std::vector<const Binding*>& listed, const Binding* b) {
  for (const Binding* l : listed)
    if (l->entry == b->entry && l->form == b->form) return true;
  return false;
}

// ---- Method parameters and export -------------------------------------------------------------

bool exportable_variable(VarRef ref) {
  return ref.entry != nullptr && ref.entry != anonymous_entry() && ref.entry != self_entry();
}

int enter_caller_global(varl* caller, const Val* cell) {
  VarRef ref = var_ref_of_cell_text(text_of(cell));
  if (caller == nullptr || !exportable_variable(ref) || find_global(caller, ref) != nullptr)
    return 0;
  Binding* b = new_binding_ref(caller, ref);
  if (b == nullptr) return 1;
  b->flag = kBindGlobal;
  return 0;
}

void add_name(std::vector<VarRef>* names, VarRef ref) {
  if (!exportable_variable(ref)) return;
  for (const VarRef& n : *names)
    if (n.entry == ref.entry && n.form == ref.form) return;
  names->push_back(ref);
}

// The caller variables a method may have bound.
std::vector<VarRef> exported_names(varl* method) {
  std::vector<VarRef> names;
  for (Binding* b : oldest_first(method)) {
    if (b->link == caller_tag()) add_name(&names, VarRef{b->entry, b->form});
    if (b->value == nullptr) continue;
    if (b->flag != kBindGlobal && b->form != VarForm::Star && b->link != b) continue;
    std::vector<Val*> vars;
    collect_variables(b->value, &vars);
    for (Val* c : vars) add_name(&names, var_ref_of_cell_text(text_of(c)));
  }
  return names;
}

// The method's value of a caller variable: its newest global binding that holds a value.
const Binding* method_value_of(varl* method, const char* entry) {
  for (const Binding* b = method->first; b != nullptr; b = b->next)
    if (b->entry == entry && b->flag == kBindGlobal && b->value != nullptr) return b;
  return nullptr;
}

// The caller's binding for `ref`, the one the caller's own code reads; created global if absent.
Binding* caller_binding_for(varl* caller, VarRef ref) {
  const char* text = cell_text_for(ref);
  Val cell{nullptr, const_cast<char*>(text), T_VAR, static_cast<uint8_t>(std::strlen(text) + 1)};
  if (Binding* b = lookup_variable(caller, &cell)) return b;
  if (Binding* b = find_global(caller, ref)) return b;
  Binding* b = new_binding_ref(caller, ref);
  if (b != nullptr) b->flag = kBindGlobal;
  return b;
}

Val* substituted(const Val* chain, varl* method, spkette* sp, int depth);

Val* substituted_cell(const Val* c, varl* method, spkette* sp, int depth) {
  if (is_structured_type(c->Typ)) {
    Val* inner = nullptr;
    if (c->tep != nullptr) {
      inner = substituted(sub_of(c), method, sp, depth);
      if (inner == nullptr) return nullptr;
    }
    Val* list = new_list(inner, sp, c->Typ);
    if (list != nullptr && c->lenge == kBraceMark) list->lenge = kBraceMark;
    return list;
  }
  if (c->Typ == T_VAR && depth < kExportResolveDepth) {
    const Binding* b = lookup_variable(method, c);
    if (b != nullptr && b->value != nullptr) {
      Val* v = read_as(b, var_ref_of_cell_text(text_of(c)).form, sp);
      return v == nullptr ? nullptr : substituted(v, method, sp, depth + 1);
    }
  }
  return copy_cell(c, sp);
}

// A copy of `chain` in which every variable bound in the method list is replaced by its value.
Val* substituted(const Val* chain, varl* method, spkette* sp, int depth) {
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const Val* c = chain; c != nullptr && !is_one(c); c = c->next) {
    if (c->Typ == T_COMMENT) continue;
    Val* piece = substituted_cell(c, method, sp, depth);
    if (piece == nullptr) return nullptr;
    append(&head, &tail, piece);
  }
  return head != nullptr ? head : new_nil(sp);
}

int export_one(varl* caller, varl* method, VarRef ref) {
  const Binding* source = method_value_of(method, ref.entry);
  if (source == nullptr) return 0;
  Binding* target = caller_binding_for(caller, ref);
  if (target == nullptr) return 1;
  if (is_bound(target)) return 0;
  spkette scratch{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  Val* raw = read_as(source, target->form, &scratch);
  Val* value = raw == nullptr ? nullptr : substituted(raw, method, &scratch, 0);
  int rc = 0;
  if (value == nullptr)
    rc = 1;
  else if (target->constraint != nullptr && !all_instances(value, target->constraint))
    err_print(kMsgExportViolates, {constraint_text(target->constraint)});
  else
    rc = set_binding_value(caller, target, value, nullptr);
  release_pool(&scratch);
  return rc;
}

// ---- Primitives -------------------------------------------------------------------------------

int give_copy_failure(const Val* var) {
  std::printf("The value of variable %s is full\n", text_of(var));
  std::fflush(stdout);
  return PRIM_FAIL;
}

// The common part of is:, <-: and ->: once receiver and arguments are evaluated.
int assign_variable(Val* var, Val* value, Val** result, Ctx& cx) {
  if (var == nullptr || is_one(var) || var->Typ != T_VAR || var->tep == nullptr) {
    err_print(kMsgNotVariable);
    return give_nil(result, cx);
  }
  value = chain_or_null(value);
  VarRef ref = var_ref_of_cell_text(text_of(var));
  bool star = ref.form == VarForm::Star;
  bool nil_value = is_nil_value(value);
  if (!star && !nil_value && value->next != nullptr) {
    err_print(kMsgSeveralValues);
    if (Binding* b = lookup_variable(cx.vl, var)) unbind(cx.vl, b);
    return give_nil(result, cx);
  }
  // Without a list, or for the anonymous variable, there is nothing to bind.
  if (cx.vl == nullptr || ref.entry == nullptr || ref.entry == anonymous_entry())
    return nil_value ? give_nil(result, cx) : give_value(result, value);
  Binding* b = assignable_binding(cx.vl, var);
  if (b == nullptr) return give_copy_failure(var);
  if (nil_value) {
    Val* nil = new_nil(&cx.vl->values);
    if (nil == nullptr) return give_copy_failure(var);
    set_binding_chain(cx.vl, b, nil);
    return give_nil(result, cx);
  }
  if (!star && b->constraint != nullptr && !is_instance(value, b->constraint)) {
    err_print(kMsgNotInstance, {constraint_text(b->constraint)});
    return give_nil(result, cx);
  }
  if (!star && overwrite_bound_number(b, value)) return give_value(result, value);
  if (store_assigned(cx.vl, b, star, value) != 0) return give_copy_failure(var);
  return give_value(result, value);
}

// is: and <-: (variant 1): `(variable is: value)`; ->: (variant 2): `(value ->: variable)`.
int prim_assign(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (message_trace_on()) g.argtrace = 1;
  Val* recv = nullptr;
  Val* args = eval_message_parts(&recv, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  if (variant == kValueFirst) {
    Val* var = is_one(args) ? nullptr : args;
    if (var != nullptr && var->next != nullptr) var = nullptr;
    return assign_variable(var, recv, result, cx);
  }
  Val* var = recv != nullptr && !is_one(recv) && recv->next == nullptr ? recv : nullptr;
  return assign_variable(var, args, result, cx);
}

int comparable_type(const Val* v) {
  int32_t t = plain_type(v->Typ);
  return t == T_NAME2 ? T_NAME : t;
}

// The text under which an atom is compared as a name: a number's text, or the atom's own text.
const char* atom_text(const Val* v, char* buf, std::size_t size) {
  if (is_number_type(plain_type(v->Typ))) {
    number_text(v, buf, size);
    return buf;
  }
  return v->tep != nullptr && is_text_type(v->Typ) ? text_of(v) : nullptr;
}

// Two single values that are not lists: two numbers of one type must be equal; otherwise both
// are compared as names (a number by its text, a string by its text without quotes), the
// pattern's text as a glob, so `(5 match: "5")` and `("abc" match: abc)` match.
bool atoms_match(const Val* d, const Val* p) {
  int32_t td = comparable_type(d);
  int32_t tp = comparable_type(p);
  if (td == tp && !is_text_type(td)) return equal_values(d, p, nullptr, true);
  char dbuf[32];
  char pbuf[32];
  const char* dt = atom_text(d, dbuf, sizeof dbuf);
  const char* pt = atom_text(p, pbuf, sizeof pbuf);
  return dt != nullptr && pt != nullptr && glob_match(pt, dt);
}

// `(D match: ?x)` and its mirror: the variable takes the other side whole.
int match_single_variable(Val* var, Val* value, Val** result, Ctx& cx) {
  VarRef ref = var_ref_of_cell_text(text_of(var));
  bool star = ref.form == VarForm::Star;
  if (ref.entry == nullptr || occurs_in(ref.entry, value) || (!star && value->next != nullptr))
    return give_nil(result, cx);
  if (cx.vl != nullptr && ref.entry != anonymous_entry()) {
    Binding* b = assignable_binding(cx.vl, var);
    if (b == nullptr || store_assigned(cx.vl, b, star, value) != 0) return give_copy_failure(var);
  }
  Val* head = copy_cell(var, cx.sp);
  if (head == nullptr) return PRIM_FAIL;
  head->next = copy_value(value, nullptr, cx.sp, false);
  if (head->next == nullptr) return PRIM_FAIL;
  Val* list = new_list(head, cx.sp);
  return list == nullptr ? PRIM_FAIL : give_value(result, list);
}

// Lists or chains on either side: the matcher, its bindings listed and kept by the caller.
int match_sequences(Val* d, Val* p, Val** result, Ctx& cx) {
  varl* fresh = mkvlist();
  if (fresh == nullptr) return PRIM_FAIL;
  enter_used(fresh);
  int rc = match(elements_or_chain(d), elements_or_chain(p), fresh, cx.vl, cx.sp);
  Val* listing = nullptr;
  if (rc == 0) {
    listing = var2list(fresh, nullptr, cx.sp);
    bool listing_failed = listing == nullptr && fresh->first != nullptr;
    if (listing_failed || (cx.vl != nullptr && Transvarl(cx.vl, fresh, 0) != 0)) rc = 1;
  }
  release_varl(fresh);
  if (rc == 1) return PRIM_FAIL;
  if (rc == 2) return give_nil(result, cx);
  return give_value(result, listing != nullptr ? listing : d);
}

int prim_match(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  if (message_trace_on()) g.argtrace = 1;
  Val* d = nullptr;
  Val* args = eval_message_parts(&d, receiver, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  Val* p = chain_or_null(args);
  d = chain_or_null(d);
  if (is_nil_value(d) || is_nil_value(p)) return give_nil(result, cx);
  bool d_var = single_variable(d);
  bool p_var = single_variable(p);
  if (p_var && !d_var) return match_single_variable(p, d, result, cx);
  if (d_var && !p_var) return match_single_variable(d, p, result, cx);
  if (single_atom(d) && single_atom(p))
    return atoms_match(d, p) ? give_value(result, d) : give_nil(result, cx);
  return match_sequences(d, p, result, cx);
}

// A single variable target: `*v` takes one list of the result, `?v` the single result.
int bind_single_target(Val* result, const Val* var, varl* vl) {
  VarRef ref = var_ref_of_cell_text(text_of(var));
  if (ref.entry == nullptr || ref.entry == anonymous_entry()) return 0;
  bool star = ref.form == VarForm::Star;
  if (result == nullptr) {
    if (Binding* b = lookup_variable(vl, var)) unbind(vl, b);
    return 0;
  }
  if (!star && result->next != nullptr) {
    err_print(kMsgSeveralTargetValues, {"?", entry_name(ref.entry)});
    return 0;
  }
  Binding* b = assignable_binding(vl, var);
  if (b == nullptr) return 1;
  return store_assigned(vl, b, star, result);
}

}  // namespace

void set_instance_test(InstanceTest test) { instance_test = test; }

bool is_instance(const Val* value, const Val* class_name) {
  return instance_test != nullptr && instance_test(value, class_name);
}

bool glob_match(const char* pattern, const char* text) {
  const char* star = nullptr;  // the last `*` of the pattern seen so far
  const char* resume = nullptr;  // where the text goes on when that `*` takes one more character
  while (*text != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || (*pattern != '\0' && *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

namespace {

// The commonest method pattern: distinct unbound `?x` parameters, as many as there are data
// elements, none of which is a variable, and no comments on either side. Each parameter takes
// its element, which is what the search below finds (and commit then records) for such a pair,
// made without the search. Sets *rc and returns true when it applied; false, having changed
// nothing, for every other shape.
// *leaves is set when every element taken is one cell that is neither a variable nor a list
// (nor a quote): such a binding holds no variable, so mark_method_parameters has nothing to do
// for it, and it can never be exported.
bool match_plain_parameters(Val* data, Val* pattern, varl* target, int* rc, bool* leaves) {
  constexpr int kMaxParameters = 8;
  const char* seen[kMaxParameters];  // the entries of the `?x` parameters, in order
  int n = 0;
  bool all_leaves = true;
  const Val* d = data;
  for (const Val* p = pattern; p != nullptr; p = p->next, d = d->next) {
    if (d == nullptr || is_one(d) || is_one(p) || n == kMaxParameters) return false;
    if (p->Typ != T_VAR || p->tep == nullptr || p->lenge == kGlobalMark) return false;
    if (d->Typ == T_VAR || d->Typ == T_COMMENT) return false;
    VarRef ref = var_ref_of_cell_text(text_of(p));
    if (ref.entry == nullptr || ref.form != VarForm::Question || ref.entry == anonymous_entry())
      return false;
    for (int i = 0; i < n; ++i)
      if (seen[i] == ref.entry) return false;
    const Binding* listed = lookup_variable(target, p);
    if (listed != nullptr && is_bound(listed)) return false;
    if (is_structured_type(d->Typ)) all_leaves = false;
    seen[n++] = ref.entry;
  }
  if (d != nullptr && !is_one(d)) return false;  // more data than parameters
  *rc = 0;
  *leaves = all_leaves;
  d = data;
  for (int i = 0; i < n; ++i, d = d->next) {
    Binding* b = new_binding_ref(target, VarRef{seen[i], VarForm::Question});
    if (b == nullptr || set_binding_value(target, b, d, d->next) != 0) {
      *rc = 1;
      return true;
    }
    b->flag = local_flag();
    if (!all_leaves) mark_variables_global(b->value);
  }
  return true;
}

}  // namespace

int match(Val* data, Val* pattern, varl* target, varl* outer, spkette* sp) {
  bool leaves = false;
  return match_parameters(data, pattern, target, outer, sp, &leaves);
}

int match_parameters(Val* data, Val* pattern, varl* target, varl* outer, spkette*, bool* leaves) {
  *leaves = false;
  if (target == nullptr) return 1;
  int plain_rc = 0;
  if (pattern != nullptr && !is_one(pattern) &&
      match_plain_parameters(chain_or_null(data), pattern, target, &plain_rc, leaves))
    return plain_rc;
  Matcher m(target, outer);
  Goal whole{chain_or_null(data), nullptr, Side::Data, chain_or_null(pattern), nullptr,
             Side::Pattern, nullptr};
  if (!m.solve(&whole)) return 2;
  return commit(m.pending(), target);
}

int Transvarl(varl* destination, varl* source, int mode) {
  if (destination == nullptr) return 1;
  if (source == nullptr) return 0;
  Binding* newest_made = nullptr;
  for (Binding* b : oldest_first(source)) {
    Binding* made = transfer_binding(destination, b, mode == 1);
    if (made == nullptr) return 1;
    if (b == source->first) newest_made = made;
  }
  if (mode == 3 && source->first != nullptr) source->first->link = newest_made;
  return 0;
}

Val* var2list(varl* a, varl* b, spkette* sp) {
  std::vector<const Binding*> listed;
  Val* head = nullptr;
  Val* tail = nullptr;
  for (varl* vl : {a, b}) {
    if (vl == nullptr) continue;
    for (const Binding* n : oldest_first(vl)) {
      if (listed_already(listed, n)) continue;
      listed.push_back(n);
      Val* entry = binding_list(n, sp);
      if (entry == nullptr) return nullptr;
      append(&head, &tail, entry);
    }
  }
  return head == nullptr ? nullptr : new_list(head, sp);
}

int bind_result_to_target(Val* result, Val* targets, varl* vl, spkette* sp) {
  return match_result_to_target(result, targets, vl, sp) == 1 ? 1 : 0;
}

int match_result_to_target(Val* result, Val* targets, varl* vl, spkette* sp) {
  targets = skip_comments(targets);
  if (targets == nullptr || vl == nullptr) return 0;
  result = chain_or_null(result);
  if (targets->Typ == T_VAR && skip_comments(targets->next) == nullptr)
    return bind_single_target(result, targets, vl);
  varl* fresh = mkvlist();
  if (fresh == nullptr) return 1;
  enter_used(fresh);
  int rc = match(elements_or_chain(result), elements_or_chain(targets), fresh, vl, sp);
  if (rc == 0 && Transvarl(vl, fresh, 0) != 0) rc = 1;
  release_varl(fresh);
  return rc;
}

int mark_method_parameters(varl* method, varl* caller) {
  if (method == nullptr) return 0;
  for (Binding* b = method->first; b != nullptr; b = b->next) {
    if (b->entry == self_entry()) continue;
    if (!is_bound(b)) {
      if (b->form == VarForm::Star) b->link = nullptr;  // unlinked
      continue;
    }
    Val* v = b->value;
    if (v == nullptr) continue;
    if (single_variable(v) && v->lenge == kGlobalMark) b->flag = kBindGlobal;
    bool from_caller_data = b->link == caller_tag();
    if (!from_caller_data && (v->Typ == T_VAR || is_bracketed_type(v->Typ))) b->link = b;
    auto enter = [caller](Val* c) {
      c->lenge = kGlobalMark;
      return enter_caller_global(caller, c) == 0;
    };
    if (!visit_variables(v, enter)) return 1;
  }
  return 0;
}

namespace {

bool has_variables(const Val* v) {
  for (; v != nullptr && !is_one(v); v = v->next) {
    if (v->Typ == T_VAR) return true;
    if (is_structured_type(v->Typ) && has_variables(sub_of(v))) return true;
  }
  return false;
}

// Whether exported_names can name anything: the usual method binds only values of its own.
bool may_export(const varl* method) {
  for (const Binding* b = method->first; b != nullptr; b = b->next) {
    if (b->link == caller_tag()) return true;
    if (b->value == nullptr) continue;
    if (b->flag != kBindGlobal && b->form != VarForm::Star && b->link != b) continue;
    if (has_variables(b->value)) return true;
  }
  return false;
}

}  // namespace

int export_bindings(varl* caller, varl* method) {
  if (caller == nullptr || method == nullptr) return 0;
  if (!may_export(method)) return 0;
  for (VarRef ref : exported_names(method))
    if (export_one(caller, method, ref) != 0) return 1;
  return 0;
}

void register_variable_prims() {
  register_answering_prim(kPrimIs, prim_assign, kVariableFirst);
  register_answering_prim(kPrimTakes, prim_assign, kVariableFirst);
  register_answering_prim(kPrimGivesTo, prim_assign, kValueFirst);
  register_answering_prim(kPrimMatch, prim_match, 0);
}

}  // namespace quarn
