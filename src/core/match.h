// Pattern matching and the variable primitives: the parts of the variable machinery that varl.h
// does not declare. `match`, `bind_result_to_target`, `var2list` and `Transvarl` are declared in
// varl.h and implemented in match.cpp together with what is declared here.
//
// Invariants:
//  1. A match has no visible effect unless it succeeds: while it searches, bindings are kept as
//     pending ranges into the data and the pattern, and only a successful match copies them into
//     the target list (as new binding nodes, in pattern order, oldest first).
//  2. Alternatives are tried in a fixed order: a pattern variable before a data variable, and a
//     `*` variable's shortest run first.
//  3. One match does bounded work: at most kMatchStepBudget steps and a recursion depth of
//     kMatchDepthLimit. A match that runs out of either reports "no match", so pathological
//     patterns (many `*` variables over long data) end instead of hanging the interpreter.
//  4. Binding values made here follow the evaluator's reading rules: a `?x` or plain binding holds
//     the value itself, a `*x` binding made by the matcher holds the run of elements, and a `*x`
//     bound by a primitive (`is:`, targets, `match:` of a single variable) is a plain binding
//     holding one list, so that reading `*x` gives the elements and `?x` the list.
#pragma once

#include "core/value.h"
#include "core/varl.h"

namespace quarn {

// The `<<<:` instance test of the object database: true when `value` (one cell) is an instance of
// the class named by `class_name`. Until the database installs it, every constraint is
// unsatisfied: without the database no value can be shown to belong to a class, and refusing a
// binding is safer than binding a value that the constraint may forbid.
using InstanceTest = bool (*)(const Val* value, const Val* class_name);
void set_instance_test(InstanceTest test);
bool is_instance(const Val* value, const Val* class_name);

inline constexpr long kMatchStepBudget = 1'000'000;
inline constexpr int kMatchDepthLimit = 4'000;

// `match` for a method's parameters, which also tells whether the match bound nothing but one
// cell per variable that is neither a variable nor a list (nor a quote): then *leaves is true,
// mark_method_parameters would change nothing, and none of these bindings can ever be exported
// (their flags stay local, their links empty), so export_bindings can find something to export
// only among bindings made later. 0 match, 2 no match, 1 failure.
int match_parameters(Val* data, Val* pattern, varl* target, varl* outer, spkette* sp, bool* leaves);

// After a method's arguments matched its parameter pattern (the bindings are in `method`):
// bindings whose value is a `#` variable become global, bindings holding a variable or a list of
// the caller are marked as coming from the caller (their link is the node itself), and every
// variable inside a bound value is marked `#` and entered into `caller` as a global binding, so
// that the body can bind it as an output parameter. 0, or 1 when memory is exhausted.
int mark_method_parameters(varl* method, varl* caller);

// After the method body has run: every caller variable that the method bound (a variable of the
// caller's data bound by the match, or one inside the value of a global, `*` or from-the-caller
// binding) and that is still unbound in `caller` receives a copy of the method's value, converted
// between the `?` and `*` forms and with the variables inside replaced by their values. A value
// that violates the caller binding's constraint is refused (catalogue message 89). 0 or 1.
int export_bindings(varl* caller, varl* method);

// The glob comparison of `match:`: `?` matches one character, `*` any run (the empty one
// included), every other character itself; the whole text must be consumed.
bool glob_match(const char* pattern, const char* text);

}  // namespace quarn
